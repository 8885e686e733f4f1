#pragma once
// The engine's JSON type: insertion-ordered so that written records keep their declaration order.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace eng {

using Json = nlohmann::ordered_json;

/// Parse `text`; nullopt (never an exception) on malformed input.
std::optional<Json> ParseJson(std::string_view text);

}  // namespace eng
