// Names of the service enums (for logs and the analytics lines) and the typed value views.

#include <charconv>
#include <cmath>
#include <string>

#include "services/Attribution.h"
#include "services/GameAnalytics.h"
#include "services/RemoteConfigProvider.h"
#include "services/ReviewService.h"

namespace svc {

// The switch has no default label, so compilers can warn when a new enumerator lacks a name. The
// return after it serves values outside the enum. The views point to string literals and stay
// valid for the whole run.
std::string_view ToString(DependencyStatus s) {
    switch (s) {
        case DependencyStatus::Available:
            return "Available";
        case DependencyStatus::Missing:
            return "Missing";
        case DependencyStatus::Disabled:
            return "Disabled";
        case DependencyStatus::UpdateRequired:
            return "UpdateRequired";
        case DependencyStatus::Failed:
            return "Failed";
    }
    return "Failed";
}

std::string_view ToString(FetchStatus s) {
    switch (s) {
        case FetchStatus::Success:
            return "Success";
        case FetchStatus::Failure:
            return "Failure";
        case FetchStatus::Pending:
            return "Pending";
    }
    return "Pending";
}

std::string_view ToString(TaskResult r) {
    switch (r) {
        case TaskResult::Completed:
            return "Completed";
        case TaskResult::Faulted:
            return "Faulted";
        case TaskResult::Canceled:
            return "Canceled";
    }
    return "Faulted";
}

// These names are written into the analytics lines, so changing one changes the log's content.
std::string_view ToString(ProgressionStatus s) {
    switch (s) {
        case ProgressionStatus::Start:
            return "Start";
        case ProgressionStatus::Complete:
            return "Complete";
        case ProgressionStatus::Fail:
            return "Fail";
    }
    return "Start";
}

std::string_view ToString(AttributionEnvironment e) {
    // Whatever is not Sandbox reads as Production.
    return e == AttributionEnvironment::Sandbox ? "Sandbox" : "Production";
}

std::string_view ToString(AttributionLogLevel l) {
    switch (l) {
        case AttributionLogLevel::Verbose:
            return "Verbose";
        case AttributionLogLevel::Debug:
            return "Debug";
        case AttributionLogLevel::Info:
            return "Info";
        case AttributionLogLevel::Warn:
            return "Warn";
        case AttributionLogLevel::Error:
            return "Error";
        case AttributionLogLevel::Suppress:
            return "Suppress";
    }
    return "Info";
}

std::string_view ToString(ReviewError e) {
    switch (e) {
        case ReviewError::None:
            return "None";
        case ReviewError::Unavailable:
            return "Unavailable";
        case ReviewError::InvalidRequest:
            return "InvalidRequest";
        case ReviewError::QuotaExceeded:
            return "QuotaExceeded";
        case ReviewError::Internal:
            return "Internal";
    }
    // The same value that a ReviewFlow holds before completion.
    return "Internal";
}

namespace {

// Uses a fixed set of blanks, so the locale has no say. The result is a view into the caller's
// text and must not outlive it.
std::string_view Trim(std::string_view s) {
    auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// from_chars takes no leading "+"; the remote texts may have one.
std::string_view SkipPlus(std::string_view s) {
    // "+5" becomes "5". A lone "+", "+-5" and "++5" keep their plus, so from_chars rejects them;
    // stripping it from "+-5" would let it pass as -5.
    if (s.size() > 1 && s.front() == '+' && s[1] != '-' && s[1] != '+') s.remove_prefix(1);
    return s;
}

bool ParseDouble(std::string_view s, double& out) {
    s = SkipPlus(Trim(s));
    if (s.empty()) return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out, std::chars_format::general);
    // The whole text must be used: "1.5x" stops at the x and fails. The finite test turns away
    // "inf" and "nan", which from_chars accepts. The output may have been written even when this
    // returns false.
    return ec == std::errc() && end == s.data() + s.size() && std::isfinite(out);
}

}  // namespace

int64_t ConfigValue::Int64() const {
    std::string_view s = SkipPlus(Trim(text));
    int64_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // Whole integers are taken first because a double is exact only up to 2^53: 9007199254740993
    // comes back intact here but would lose its last digit through a double.
    if (!s.empty() && ec == std::errc() && end == s.data() + s.size()) return v;
    // Second try for other spellings: "3.0" gives 3 and "1e3" gives 1000, while "3.5" has a
    // fraction and reads 0. "9223372036854775808" overflows the integer parse, becomes exactly
    // 2^63 here, fails the upper bound and also reads 0.
    double d = 0;
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (ParseDouble(text, d) && d == std::trunc(d) && d >= -9223372036854775808.0 &&
        d < 9223372036854775808.0)
        return static_cast<int64_t>(d);
    return 0;
}

double ConfigValue::Double() const {
    double d = 0;
    // The result decides, not d, since a rejected text may have left a partial or non-finite
    // number there.
    return ParseDouble(text, d) ? d : 0;
}

}  // namespace svc
