#pragma once
// Checks of what the game posts to the collection endpoints: the content type, and that the body
// is one JSON object of exactly the documented members, in order, every value a string. The body
// is read with a SAX pass (no tree is built), which stops at the first thing out of place.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace devsrv {

/// Largest body the collection endpoints accept.
inline constexpr size_t kMaxBodyBytes = 64 * 1024;

struct BodyCheck {
    bool ok = false;
    std::string reason;               ///< why it was refused, when !ok
    std::vector<std::string> values;  ///< the members' values in order, when ok
};

/// `body` against `members`. Refuses: not JSON, not an object, a member missing, extra, repeated or
/// out of order, a value that is not a string, a string holding a NUL character, trailing data.
BodyCheck CheckBody(std::string_view body, const std::vector<std::string>& members);

/// The amount of a revenue body's `Revenue` text: a finite, non-negative decimal number, plain
/// ("0.0012") or with the en-US thousands groups the game's formatting writes ("1,234.500000").
/// nullopt for anything else: a sign, an exponent, hex, "inf", "nan", misplaced commas, overflow.
std::optional<double> ParseRevenue(std::string_view text);

/// True when the Content-Type header names application/json (parameters such as charset allowed,
/// case-insensitive).
bool IsJsonContentType(std::string_view header);

}  // namespace devsrv
