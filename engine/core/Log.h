#pragma once
// The engine's debug log: message, warning and error lines (and debug lines, shown on request) to
// stderr and, optionally, a file. Thread-safe (the remote-config continuation logs from a worker
// thread). Tests capture lines and assert on exact texts.
//
// A line is written out as "   1.234 warning sdk/core        [Location] ...": seconds since the
// log began, the level, the module (the source folder that logged it) and the text as the system
// logs it. Rich-text colour tags in the text ("<color=white>[GameManager]</color>") become
// terminal colours on a terminal and are stripped in files and pipes. Captured lines keep the text
// exactly as logged, tags and all.

#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

/// Message is the engine's plain line, written out as "info".
enum class LogLevel { Message, Warning, Error, Debug };

/// "info", "warning", "error", "debug".
const char* LogLevelName(LogLevel level);
/// The level a name (as LogLevelName gives it) stands for; nullopt for any other text.
std::optional<LogLevel> ParseLogLevel(std::string_view name);
/// True when a line of `level` is shown under a threshold of `least` (error < warning < info < debug).
bool LogLevelShown(LogLevel level, LogLevel least);

struct LogLine {
    LogLevel level;
    std::string text;    ///< exactly as logged
    std::string module;  ///< ModuleOf the source file that logged it
};

/// The module a source file belongs to: its layer folder and the folder below it
/// ("/src/engine/render/Window.cpp" -> "engine/render", "app/main.cpp" -> "app"); the file's name
/// when it lies in no layer folder.
std::string ModuleOf(std::string_view sourceFile);
/// `text` with its rich-text colour tags (<color=NAME> or <color=#RRGGBB[AA]>, </color>) turned
/// into terminal colour codes (`colour`), or removed. Other text, "<" included, stays as it is.
std::string RenderColourTags(std::string_view text, bool colour);
/// One line as written out, without its newline: time, level, module, text (see above).
std::string FormatLogLine(double seconds, LogLevel level, std::string_view module, std::string_view text,
                          bool colour);

/// Where a line is logged from: the caller's source file, taken by a default argument
/// (`LogSite::Here()`) at the call site. (std::source_location is not there for every compiler
/// the project builds with.)
struct LogSite {
    const char* file = "";
    static LogSite Here(const char* file = __builtin_FILE()) { return LogSite{file}; }
};

class Log {
public:
    using Where = LogSite;

    Log();
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    void Message(std::string_view text, Where where = Where::Here()) {
        Write(LogLevel::Message, text, where);
    }
    void Warning(std::string_view text, Where where = Where::Here()) {
        Write(LogLevel::Warning, text, where);
    }
    void Error(std::string_view text, Where where = Where::Here()) { Write(LogLevel::Error, text, where); }
    /// Detail for whoever asks for it (--log-level debug): hidden by default.
    void Debug(std::string_view text, Where where = Where::Here()) { Write(LogLevel::Debug, text, where); }
    void Write(LogLevel level, std::string_view text, Where where = Where::Here());
    /// Write with the module given by name (lines that come from a library, say).
    void WriteFrom(LogLevel level, std::string_view module, std::string_view text);

    /// Also append every shown line to `path` (truncated at open, never coloured); false if it
    /// cannot be opened.
    bool OpenFile(const std::string& path);
    /// The least severe level written to stderr and the file (default Message). Capture keeps all.
    void SetLevel(LogLevel least);
    /// Colour codes on stderr. By default on when stderr is a terminal, NO_COLOR is unset and TERM
    /// is not "dumb".
    void SetColour(bool on);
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
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    LogLevel least_ = LogLevel::Message;
    bool colour_ = false;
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
void LogMessage(std::string_view text, Log::Where where = Log::Where::Here());
void LogWarning(std::string_view text, Log::Where where = Log::Where::Here());
void LogError(std::string_view text, Log::Where where = Log::Where::Here());
void LogDebug(std::string_view text, Log::Where where = Log::Where::Here());

}  // namespace eng
