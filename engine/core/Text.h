#pragma once
// Small text helpers shared by the parsers of settings and remote values.
#include <string_view>

namespace eng {

/// `text` without leading and trailing ASCII blanks (space, tab, line breaks, vertical tab, form feed).
inline std::string_view TrimBlanks(std::string_view text) {
    auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace eng
