#pragma once
// Whole-file helpers for the persistent folder. Writes are atomic: a reader (or the next run after
// a crash) sees either the old file or the new one, never a mix.

#include <optional>
#include <string>
#include <string_view>

namespace eng {

/// Whole file as bytes; nullopt when it is missing or cannot be read (not logged: a missing file
/// is the normal first-run case).
std::optional<std::string> ReadWholeFile(const std::string& path);

/// Replace `path` with `bytes`: a temp file in the same folder is written, flushed and fsynced,
/// renamed over the target, then the folder is fsynced. False (and an error line) on any failure;
/// the old file is then untouched. New files are owner-only (0600): this is per-user data.
bool WriteFileAtomic(const std::string& path, std::string_view bytes);

/// Create `path` and its parents when missing. True when it exists as a folder afterwards.
bool EnsureDirectory(const std::string& path);

/// Remove temp files that WriteFileAtomic left next to `path` when the process died mid-write.
/// Call once at start-up for files only this process writes.
void RemoveStaleTempFiles(const std::string& path);

/// Printable form of outside text for a log line: control bytes become '?', long text is cut.
std::string LogSafe(std::string_view text, size_t maxLength = 512);

}  // namespace eng
