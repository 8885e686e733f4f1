#include "sdk/tracking/RevenueText.h"

#include <charconv>
#include <cmath>

namespace TavoSdk {

std::string FormatRevenueN15(double amount) {
    if (!std::isfinite(amount)) return "";
    bool negative = std::signbit(amount);
    double magnitude = std::fabs(amount);
    char buf[400];  // DBL_MAX has 309 integer digits
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::fixed, 15);
    if (ec != std::errc()) return "";
    std::string digits(buf, end);
    size_t point = digits.find('.');
    std::string whole = digits.substr(0, point);
    std::string out;
    // A value that rounds to zero shows no sign, as en-US formatting does.
    if (negative && digits.find_first_not_of("0.") != std::string::npos) out += '-';
    for (size_t i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0) out += ',';
        out += whole[i];
    }
    out += digits.substr(point);
    return out;
}

}  // namespace TavoSdk
