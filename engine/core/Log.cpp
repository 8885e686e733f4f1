/*
 * Turns log calls into lines on stderr, in an optional file and in an optional in-memory capture.
 * The free functions at the end go through Route to the current App's log, or straight to stderr
 * when there is no App. Log::Write derives a module name from the source path, and WriteFrom
 * filters by level, formats the line and hands it to the outputs that are switched on. One mutex
 * guards the settings, the file and the captured lines. Colour tags in the text become terminal
 * codes on a colour stderr and are removed elsewhere, except in the capture, which keeps the raw
 * text.
 */
#include "engine/core/Log.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "engine/core/App.h"

namespace eng {
namespace {

constexpr const char* kReset = "\x1b[0m";

// Lower is more severe. Comparisons go through this mapping, so they do not depend on the order of
// the enum.
int Severity(LogLevel level) {
    switch (level) {
        case LogLevel::Error:
            return 0;
        case LogLevel::Warning:
            return 1;
        case LogLevel::Message:
            return 2;
        case LogLevel::Debug:
            return 3;
    }
    // A value outside the enum ranks as Message, matching the "info" that LogLevelName gives it.
    return 2;
}

const char* LevelColour(LogLevel level) {
    switch (level) {
        case LogLevel::Error:
            return "\x1b[1;31m";
        case LogLevel::Warning:
            return "\x1b[33m";
        case LogLevel::Message:
            return "\x1b[32m";
        case LogLevel::Debug:
            return "\x1b[2m";
    }
    return "";
}

// The named colours of rich text, as the 16 colours every terminal has. White is shown bold: the
// tag marks a name to stand out, and white letters vanish on a light terminal.
std::optional<std::string> NamedColour(std::string_view name) {
    // The size must equal the number of entries: a spare slot would have an empty name and so
    // match the empty value of "<color=>". Names are compared case-sensitively.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 22> kNames{{
        {"black", "30"},  {"red", "31"},      {"maroon", "31"},    {"brown", "31"},   {"green", "32"},
        {"lime", "92"},   {"olive", "33"},    {"yellow", "93"},    {"orange", "33"},  {"blue", "34"},
        {"navy", "34"},   {"darkblue", "34"}, {"lightblue", "94"}, {"magenta", "35"}, {"fuchsia", "35"},
        {"purple", "35"}, {"cyan", "36"},     {"aqua", "36"},      {"teal", "36"},    {"grey", "90"},
        {"gray", "90"},   {"white", "1"},
    }};
    for (const auto& [n, code] : kNames)
        if (n == name) return "\x1b[" + std::string(code) + "m";
    if (name == "silver") return std::string("\x1b[37m");
    return std::nullopt;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "#RRGGBB" or "#RRGGBBAA" as a 24-bit colour code (alpha ignored).
std::optional<std::string> HexColour(std::string_view value) {
    // The leading '#' is not checked here; RenderColourTags calls this only for values that start
    // with it.
    if (value.size() != 7 && value.size() != 9) return std::nullopt;
    int rgb[3];
    for (int i = 0; i < 3; ++i) {
        // For "#FF8000", i = 1 reads characters 3 and 4, '8' and '0', giving 8 * 16 + 0 = 128; the
        // whole code is 255;128;0.
        const int hi = HexDigit(value[1 + 2 * i]), lo = HexDigit(value[2 + 2 * i]);
        if (hi < 0 || lo < 0) return std::nullopt;
        rgb[i] = hi * 16 + lo;
    }
    // The alpha digits are dropped but must still be hex, or the value counts as an unknown
    // colour.
    if (value.size() == 9 && (HexDigit(value[7]) < 0 || HexDigit(value[8]) < 0)) return std::nullopt;
    return "\x1b[38;2;" + std::to_string(rgb[0]) + ";" + std::to_string(rgb[1]) + ";" +
           std::to_string(rgb[2]) + "m";
}

bool IsLayer(std::string_view folder) {
    for (std::string_view layer :
         {"engine", "services", "sdk", "game", "app", "devserver", "bench", "fuzz", "tools"})
        if (folder == layer) return true;
    return false;
}

bool ColourTerminal() {
    // Only stderr is tested, since the log file is written without colour in any case.
    if (::isatty(STDERR_FILENO) != 1) return false;
    const char* noColour = std::getenv("NO_COLOR");  // https://no-color.org: set and not empty
    if (noColour && *noColour) return false;
    const char* term = std::getenv("TERM");
    // An unset TERM does not rule colour out.
    return !(term && std::strcmp(term, "dumb") == 0);
}

}  // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Error:
            return "error";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Message:
            return "info";
        case LogLevel::Debug:
            return "debug";
    }
    return "info";
}

// Accepts exactly the names LogLevelName returns, so Message is "info" and "message" gives
// nullopt.
std::optional<LogLevel> ParseLogLevel(std::string_view name) {
    for (LogLevel l : {LogLevel::Error, LogLevel::Warning, LogLevel::Message, LogLevel::Debug})
        if (name == LogLevelName(l)) return l;
    return std::nullopt;
}

// With `least` at Message (2), a Warning (1) is shown and a Debug (3) is not.
bool LogLevelShown(LogLevel level, LogLevel least) {
    return Severity(level) <= Severity(least);
}

// Splits the path into folders and searches from the file upwards for a layer folder.
// "/home/game/repo/engine/core/Log.cpp" gives "engine/core", because "engine" is met before
// "game".
std::string ModuleOf(std::string_view sourceFile) {
    // Innermost layer folder wins: a checkout may itself lie under a folder called "game".
    std::vector<std::string_view> parts;
    for (size_t start = 0; start <= sourceFile.size();) {
        const size_t slash = sourceFile.find('/', start);
        const size_t end = slash == std::string_view::npos ? sourceFile.size() : slash;
        // Leading and doubled slashes produce empty pieces, which are dropped.
        if (end > start) parts.push_back(sourceFile.substr(start, end - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    if (parts.empty()) return std::string(sourceFile);
    // Starts at the second-to-last part, so the file name is never taken for a layer. For
    // "engine/main.cpp" nothing lies between layer and file, and the result is "engine". A path
    // without a layer falls through to the bare file name.
    for (size_t i = parts.size() - 1; i-- > 0;) {
        if (!IsLayer(parts[i])) continue;
        // The folder below the layer, unless it is the file itself or a tests folder.
        if (i + 2 < parts.size() && parts[i + 1] != "tests")
            return std::string(parts[i]) + "/" + std::string(parts[i + 1]);
        return std::string(parts[i]);
    }
    return std::string(parts.back());
}

// Copies the text while replacing colour tags with terminal codes, or dropping them when `colour`
// is false. Other markup passes through unchanged.
std::string RenderColourTags(std::string_view text, bool colour) {
    constexpr std::string_view kOpen = "<color=", kClose = "</color>";
    std::string out;
    out.reserve(text.size() + 16);
    std::vector<std::string> open;  // the codes of the tags still open, innermost last
    size_t i = 0;
    while (i < text.size()) {
        const size_t lt = text.find('<', i);
        if (lt == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, lt - i));
        std::string_view rest = text.substr(lt);
        if (rest.starts_with(kClose)) {
            // A reset ends all colour at once, so the enclosing colour is sent again. In
            // "<color=red>a<color=blue>b</color>c</color>" the c turns red again. A closing tag
            // with nothing open is simply removed.
            if (colour && !open.empty()) {
                open.pop_back();
                out += kReset;
                if (!open.empty()) out += open.back();
            }
            i = lt + kClose.size();
            continue;
        }
        const size_t gt = rest.find('>');
        if (rest.starts_with(kOpen) && gt != std::string_view::npos) {
            std::string_view value = rest.substr(kOpen.size(), gt - kOpen.size());
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            const auto code = value.starts_with('#') ? HexColour(value) : NamedColour(value);
            // A tag with an unknown but non-empty colour is still removed from the text; one with
            // an empty value is kept as literal text.
            if (code || !value.empty()) {
                if (colour) {
                    // An unknown colour still opens a tag, so its </color> closes the right one.
                    open.push_back(code.value_or(open.empty() ? std::string() : open.back()));
                    out += open.back();
                }
                // `gt` counts from `lt`, not from the start of the text.
                i = lt + gt + 1;
                continue;
            }
        }
        // Any other '<' is plain text. Moving on by one character lets a real tag right after it
        // be found.
        out += '<';
        i = lt + 1;
    }
    // Keeps an unclosed tag from colouring whatever the terminal prints next.
    if (colour && !open.empty()) out += kReset;
    return out;
}

std::string FormatLogLine(double seconds, LogLevel level, std::string_view module, std::string_view text,
                          bool colour) {
    char head[64];
    std::snprintf(head, sizeof head, "%8.3f", seconds);
    std::string out;
    out.reserve(text.size() + 48);
    const std::string levelName = LogLevelName(level);
    std::string moduleName(module);
    // Pads short names to 15 characters; longer ones are not cut and push the text to the right.
    if (moduleName.size() < 15) moduleName.resize(15, ' ');
    if (colour) {
        out += "\x1b[2m";
        out += head;
        out += kReset;
        out += ' ';
        out += LevelColour(level);
        out += levelName;
        out += kReset;
        // Fills the level column to 8: "info" gets 4 spaces, "warning" gets 1. The min keeps the
        // unsigned subtraction from wrapping if a name were longer than 8.
        out.append(8 - std::min<size_t>(levelName.size(), 7), ' ');
        out += "\x1b[2m";
        out += moduleName;
        out += kReset;
    } else {
        out += head;
        out += ' ';
        out += levelName;
        out.append(8 - std::min<size_t>(levelName.size(), 7), ' ');
        out += moduleName;
    }
    out += ' ';
    out += RenderColourTags(text, colour);
    return out;
}

Log::Log() : colour_(ColourTerminal()) {}
Log::~Log() = default;

void Log::Write(LogLevel level, std::string_view text, Where where) {
    WriteFrom(level, ModuleOf(where.file), text);
}

void Log::WriteFrom(LogLevel level, std::string_view module, std::string_view text) {
    // Taken before the lock, so time spent waiting for it is not counted, and lines from competing
    // threads may appear slightly out of time order.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    std::lock_guard lock(mutex_);
    if (LogLevelShown(level, least_)) {
        // The text goes through "%s", so percent signs in a message are printed as they are.
        if (echo_) std::fprintf(stderr, "%s\n", FormatLogLine(seconds, level, module, text, colour_).c_str());
        if (file_) {
            std::fprintf(file_.get(), "%s\n", FormatLogLine(seconds, level, module, text, false).c_str());
            // Flushed per line, so lines already logged reach the file even if the process crashes
            // afterwards.
            std::fflush(file_.get());
        }
    }
    // Outside the level check: captured lines include those too minor to be shown.
    if (capture_) lines_.push_back({level, std::string(text), std::string(module)});
}

bool Log::OpenFile(const std::string& path) {
    std::lock_guard lock(mutex_);
    // Mode "w" empties an existing file. If opening fails, `file_` is null and a file opened
    // earlier is no longer written to either.
    file_.reset(std::fopen(path.c_str(), "w"));
    return file_ != nullptr;
}

void Log::SetLevel(LogLevel least) {
    std::lock_guard lock(mutex_);
    least_ = least;
}

void Log::SetColour(bool on) {
    std::lock_guard lock(mutex_);
    colour_ = on;
}

void Log::SetCapture(bool on) {
    std::lock_guard lock(mutex_);
    // Switching capture off keeps the lines gathered so far; ClearCaptured drops them.
    capture_ = on;
}

void Log::SetEcho(bool on) {
    std::lock_guard lock(mutex_);
    echo_ = on;
}

std::vector<LogLine> Log::Lines() const {
    std::lock_guard lock(mutex_);
    // Returns a copy made under the lock, so the caller can walk it while other threads log.
    return lines_;
}

bool Log::Contains(std::string_view text) const {
    // Takes no lock here because Count takes it.
    return Count(text) > 0;
}

// Counts lines whose whole text equals `text`, colour tags included; a partial match does not
// count.
int Log::Count(std::string_view text) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(
        std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& l) { return l.text == text; }));
}

void Log::ClearCaptured() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

static void Route(LogLevel level, std::string_view text, Log::Where where) {
    if (App* app = App::TryCurrent()) {
        app->log.Write(level, text, where);
        return;
    }
    // No App, so no start time and no chosen level: the level, the module and the plain text.
    if (level == LogLevel::Debug) return;
    // The minimum level lives in the App's log, so here only Debug is held back.
    std::fprintf(stderr, "%s %s %s\n", LogLevelName(level), ModuleOf(where.file).c_str(),
                 RenderColourTags(text, false).c_str());
}

void LogMessage(std::string_view text, Log::Where where) {
    Route(LogLevel::Message, text, where);
}
void LogWarning(std::string_view text, Log::Where where) {
    Route(LogLevel::Warning, text, where);
}
void LogError(std::string_view text, Log::Where where) {
    Route(LogLevel::Error, text, where);
}
void LogDebug(std::string_view text, Log::Where where) {
    Route(LogLevel::Debug, text, where);
}

}  // namespace eng
