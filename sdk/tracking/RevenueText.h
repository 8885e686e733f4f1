#pragma once
// Revenue amounts as the tracker sends them: en-US "N15" text, whatever the process locale.

#include <string>

namespace TavoSdk {

/// `amount` with "," digit groups and exactly 15 decimals: 0.0012 -> "0.001200000000000",
/// 1234.5 -> "1,234.500000000000000", -3 -> "-3.000000000000000". NaN and infinities give ""
/// (the tracker drops a revenue event with an empty amount).
std::string FormatRevenueN15(double amount);

}  // namespace TavoSdk
