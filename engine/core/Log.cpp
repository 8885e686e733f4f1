/*
 * Sends each line, under one mutex, to stderr, an open file and an in-memory list, each of which
 * can be on or off by itself. The free functions go through Route to the running App's log, or
 * straight to stderr when there is none.
 */
#include "engine/core/Log.h"

#include <algorithm>

#include "engine/core/App.h"

namespace eng {

Log::Log() = default;
Log::~Log() = default;

void Log::Write(LogLevel level, std::string_view text) {
    std::lock_guard lock(mutex_);
    const char* prefix =
        level == LogLevel::Warning ? "[warning] " : (level == LogLevel::Error ? "[error] " : "");
    // The explicit length is needed because a string_view need not end in a null character.
    if (echo_) std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(text.size()), text.data());
    if (file_) {
        std::fprintf(file_.get(), "%s%.*s\n", prefix, static_cast<int>(text.size()), text.data());
        // Flushing per line keeps the file current if the process dies.
        std::fflush(file_.get());
    }
    if (capture_) lines_.push_back({level, std::string(text)});
}

bool Log::OpenFile(const std::string& path) {
    std::lock_guard lock(mutex_);
    file_.reset(std::fopen(path.c_str(), "w"));
    return file_ != nullptr;
}

void Log::SetCapture(bool on) {
    std::lock_guard lock(mutex_);
    capture_ = on;
}

void Log::SetEcho(bool on) {
    std::lock_guard lock(mutex_);
    echo_ = on;
}

std::vector<LogLine> Log::Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

bool Log::Contains(std::string_view text) const {
    // Takes no lock itself: Count locks the same non-recursive mutex, so holding it here would
    // deadlock.
    return Count(text) > 0;
}

int Log::Count(std::string_view text) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(
        std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& l) { return l.text == text; }));
}

void Log::ClearCaptured() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

static void Route(LogLevel level, std::string_view text) {
    if (App* app = App::TryCurrent()) {
        app->log.Write(level, text);
        return;
    }
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
}

void LogMessage(std::string_view text) {
    Route(LogLevel::Message, text);
}
void LogWarning(std::string_view text) {
    Route(LogLevel::Warning, text);
}
void LogError(std::string_view text) {
    Route(LogLevel::Error, text);
}

}  // namespace eng
