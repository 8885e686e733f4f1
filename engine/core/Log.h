#pragma once
// The engine's debug log: message, warning and error lines to stderr and, optionally, a file.
// Thread-safe (the remote-config continuation logs from a worker thread). Tests capture lines and
// assert on exact texts.

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

enum class LogLevel { Message, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
public:
    Log();
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    void Message(std::string_view text) { Write(LogLevel::Message, text); }
    void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    void Error(std::string_view text) { Write(LogLevel::Error, text); }
    void Write(LogLevel level, std::string_view text);

    /// Also append every line to `path` (truncated at open); false if it cannot be opened.
    bool OpenFile(const std::string& path);
    /// Keep lines in memory for Lines() (tests).
    void SetCapture(bool on);
    /// Print to stderr (on by default; tests may turn it off to keep output short).
    void SetEcho(bool on);
    std::vector<LogLine> Lines() const;
    /// True when some captured line equals `text` exactly.
    bool Contains(std::string_view text) const;
    /// Number of captured lines equal to `text`.
    int Count(std::string_view text) const;
    void ClearCaptured();

private:
    mutable std::mutex mutex_;
    bool capture_ = false;
    bool echo_ = true;
    std::vector<LogLine> lines_;
    struct FileCloser {
        void operator()(std::FILE* f) const {
            if (f) std::fclose(f);
        }
    };
    std::unique_ptr<std::FILE, FileCloser> file_;
};

/// Log through the running App's log, or to stderr when no App runs (tools, early start-up).
void LogMessage(std::string_view text);
void LogWarning(std::string_view text);
void LogError(std::string_view text);

}  // namespace eng
