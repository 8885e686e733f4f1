#include "engine/core/Json.h"

namespace eng {

std::optional<Json> ParseJson(std::string_view text) {
    Json j = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) return std::nullopt;
    return j;
}

std::optional<Json> ParseJson(std::string_view text, std::string& error) {
    error.clear();
    if (std::optional<Json> j = ParseJson(text)) return j;
    // Parse again for the parser's own account of the fault; only malformed input pays for it.
    try {
        Json unexpected = Json::parse(text.begin(), text.end());
        (void)unexpected;  // the first parse failed, so this one throws
        error = "malformed JSON";
    } catch (const Json::exception& e) {
        std::string what = e.what();
        const std::string marker = "parse error at ";
        size_t at = what.find(marker);
        error = at == std::string::npos ? what : what.substr(at + marker.size());
        // The account quotes the input: keep it printable and short for a log line.
        constexpr size_t kMaxLength = 200;
        if (error.size() > kMaxLength) error = error.substr(0, kMaxLength) + "...";
        for (char& c : error)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    }
    return std::nullopt;
}

}  // namespace eng
