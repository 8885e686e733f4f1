#pragma once
// The engine's JSON type: insertion-ordered so that written records keep their declaration order.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace eng {

using Json = nlohmann::ordered_json;

/// Parse `text`; nullopt (never an exception) on malformed input.
std::optional<Json> ParseJson(std::string_view text);
/// The same; on malformed input `error` says where and why ("line 1, column 5: syntax error
/// ..."), printable and at most about 200 characters (it may quote a little of the input).
std::optional<Json> ParseJson(std::string_view text, std::string& error);

}  // namespace eng
