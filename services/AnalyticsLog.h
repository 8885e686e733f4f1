#pragma once
// AnalyticsLog: the file the local stand-ins of the analytics-like services write to, one JSON
// line per call: {"service":..., "call":..., "args":{...}, "time":"2024-05-01T12:00:00.250Z"}.
// Shared by the stand-ins; thread-safe. A file that cannot be opened costs one warning and the
// lines are dropped (the game never depends on them).

#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/core/Json.h"

namespace svc {

class AnalyticsLog {
public:
    /// Lines go to `path`, appended (the file is created when absent). `utcNow` gives UTC seconds
    /// since the epoch for the time stamps (the App's clock in the game; the system clock when
    /// empty).
    explicit AnalyticsLog(std::string path, std::function<double()> utcNow = {});
    ~AnalyticsLog();
    AnalyticsLog(const AnalyticsLog&) = delete;
    AnalyticsLog& operator=(const AnalyticsLog&) = delete;

    /// The log file inside the persistent folder: <folder>/analytics.jsonl.
    static std::string PathIn(const std::string& persistentFolder);

    void Append(std::string_view service, std::string_view call, eng::Json args = eng::Json::object());
    const std::string& path() const { return path_; }

private:
    struct FileCloser {
        void operator()(std::FILE* f) const {
            if (f) std::fclose(f);
        }
    };
    std::mutex mutex_;
    std::string path_;
    std::function<double()> utcNow_;
    std::unique_ptr<std::FILE, FileCloser> file_;
    bool failed_ = false;
};

/// `utcSeconds` as ISO-8601 UTC with milliseconds: "2024-05-01T12:00:00.250Z".
std::string FormatUtcIso8601(double utcSeconds);

}  // namespace svc
