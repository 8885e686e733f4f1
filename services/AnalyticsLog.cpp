/*
 * Turns each call into one JSON line and appends it to a file that is opened on first use and then
 * kept open. The line is built before the lock is taken, so the mutex covers just the opening and
 * writing. After one failed open, later lines are dropped without another attempt.
 */
#include "services/AnalyticsLog.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>

#include "engine/core/Log.h"

namespace svc {

namespace {
double SystemUtc() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}
}  // namespace

std::string FormatUtcIso8601(double utcSeconds) {
    if (!std::isfinite(utcSeconds)) utcSeconds = 0;
    // Rounding the whole value first lets milliseconds carry into seconds: 0.9996 gives 1000 ms,
    // printed as 01.000 and not as 00.1000.
    auto totalMs = static_cast<long long>(std::llround(utcSeconds * 1000.0));
    long long secs = totalMs / 1000;
    long long ms = totalMs % 1000;
    // Division truncates toward zero, so times before the epoch need a borrow: -0.25 gives secs 0
    // and ms -250, which become -1 and 750, or 23:59:59.750 on the previous day.
    if (ms < 0) {
        ms += 1000;
        secs -= 1;
    }
    std::time_t t = static_cast<std::time_t>(secs);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03lldZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
    return buf;
}

AnalyticsLog::AnalyticsLog(std::string path, std::function<double()> utcNow)
    : path_(std::move(path)), utcNow_(utcNow ? std::move(utcNow) : std::function<double()>(&SystemUtc)) {}

AnalyticsLog::~AnalyticsLog() = default;

std::string AnalyticsLog::PathIn(const std::string& persistentFolder) {
    return (std::filesystem::path(persistentFolder) / "analytics.jsonl").string();
}

void AnalyticsLog::Append(std::string_view service, std::string_view call, eng::Json args) {
    eng::Json line = eng::Json::object();
    line["service"] = std::string(service);
    line["call"] = std::string(call);
    line["args"] = std::move(args);
    line["time"] = FormatUtcIso8601(utcNow_());
    // Replace invalid UTF-8 instead of throwing: event names come from authoring data.
    std::string text = line.dump(-1, ' ', false, eng::Json::error_handler_t::replace);

    std::lock_guard lock(mutex_);
    if (!file_ && !failed_) {
        std::error_code ec;
        auto parent = std::filesystem::path(path_).parent_path();
        // The error code is ignored because a folder that could not be made shows up as a failed
        // open below.
        if (!parent.empty()) std::filesystem::create_directories(parent, ec);
        file_.reset(std::fopen(path_.c_str(), "a"));
        if (!file_) {
            failed_ = true;
            eng::LogWarning("[Analytics] cannot open " + path_ + "; analytics lines are dropped");
        }
    }
    if (!file_) return;
    std::fputs(text.c_str(), file_.get());
    std::fputc('\n', file_.get());
    std::fflush(file_.get());
}

}  // namespace svc
