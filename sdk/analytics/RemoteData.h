#pragma once
// The local defaults of the remote settings (data asset "Tavo/RemoteData"), and the en-US number
// parsing the default list is read with.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Fields.h"

namespace TavoSdk {

/// One default: a setting name (compared exactly) and its value as text.
struct RemoteElement {
    std::string key;
    std::string value;

    RemoteElement() = default;
    RemoteElement(std::string k, std::string v) : key(std::move(k)), value(std::move(v)) {}

    static void Describe(eng::Fields<RemoteElement>& f) {
        f("key", &RemoteElement::key)("value", &RemoteElement::value);
    }
};

struct RemoteData {
    std::vector<RemoteElement> remoteElements;

    static void Describe(eng::Fields<RemoteData>& f) { f("remoteElements", &RemoteData::remoteElements); }
};

/// A 32-bit integer in the en-US style: blanks around it, an optional sign, decimal digits.
/// nullopt for anything else, or out of range.
std::optional<int> ParseIntEnUs(std::string_view text);
/// A single-precision number in the en-US style: blanks around it, an optional sign, digits with
/// optional "," groups before an optional "." fraction, an optional exponent. nullopt for anything
/// else (a "," decimal point included) and for values beyond float range.
std::optional<float> ParseFloatEnUs(std::string_view text);

}  // namespace TavoSdk
