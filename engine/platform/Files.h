#pragma once
// Whole-file helpers for the persistent folder. Writes are atomic: a reader (or the next run after
// a crash) sees either the old file or the new one, never a mix.

#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace eng {

/// Whole file as bytes; nullopt when it is missing or cannot be read (not logged: a missing file
/// is the normal first-run case).
std::optional<std::string> ReadWholeFile(const std::string& path);
/// The same, telling why on failure: `error` is no_such_file_or_directory for a missing file, and
/// another code (is_a_directory, permission_denied, io_error...) for one that exists but does not
/// read. Cleared on success.
std::optional<std::string> ReadWholeFile(const std::string& path, std::error_code& error);

/// Keep `bytes` (the content of a damaged `path`) in a new file beside it: "<path>.corrupt", or
/// "<path>.corrupt.2", ".3"... when earlier copies exist; an earlier copy is never replaced. The
/// copy is on disk when this returns. Its path, or nullopt (and an error line) when none could be
/// written; the caller must then leave `path` alone.
std::optional<std::string> KeepDamagedCopy(const std::string& path, std::string_view bytes);

/// Replace `path` with `bytes`: a temp file in the same folder is written, flushed and fsynced,
/// renamed over the target, then the folder is fsynced. False (and an error line) on any failure;
/// the old file is then untouched. New files are owner-only (0600): this is per-user data.
bool WriteFileAtomic(const std::string& path, std::string_view bytes);

/// Create `path` and its parents when missing. True when it exists as a folder afterwards.
bool EnsureDirectory(const std::string& path);

/// Remove temp files that WriteFileAtomic left next to `path` when the process died mid-write.
/// Call once at start-up for files only this process writes.
void RemoveStaleTempFiles(const std::string& path);
/// The same for every file in `folder` (the persistent folder, once at start-up).
void RemoveStaleTempFilesIn(const std::string& folder);

/// Printable form of outside text for a log line: control bytes become '?', long text is cut.
std::string LogSafe(std::string_view text, size_t maxLength = 512);

}  // namespace eng
