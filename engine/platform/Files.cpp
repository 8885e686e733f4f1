/*
 * Reads, replaces and tidies up whole files with POSIX calls and std::filesystem. New content goes
 * to a uniquely named temp file beside its target and takes over the target's name by a rename, so
 * a process killed before that step leaves just a stray temp file. The cleanup functions recognise
 * such strays purely by the shape of their names, so the naming in the writer and the matching
 * here must change together. Failures come back as false or nullopt, and nothing is remembered
 * between calls.
 */
#include "engine/platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/core/Log.h"

namespace eng {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTempMarker = ".tmp-";

std::string ErrnoText(int err) {
    return std::system_category().message(err);
}

// Owns a POSIX descriptor; closing failures matter only where checked explicitly.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor twice.
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    /// Close now and report the result (close can surface a delayed write error).
    bool Close() {
        // Forget the number before closing it, so the destructor cannot close it again once the
        // system may have given it to another open file.
        int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fd_;
};

// write may take fewer bytes than offered, so the loop carries on from where it stopped: if 4096
// of 10000 go out first, 5904 remain for the next round. On false, errno still holds the reason
// for the caller's message.
bool WriteAll(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            // A signal arrived before anything was written; the same range is tried again.
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

std::string ParentOf(const std::string& path) {
    fs::path parent = fs::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

}  // namespace

std::optional<std::string> ReadWholeFile(const std::string& path) {
    std::error_code ignored;
    return ReadWholeFile(path, ignored);
}

std::optional<std::string> ReadWholeFile(const std::string& path, std::error_code& error) {
    error.clear();
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        error.assign(errno, std::generic_category());
        return std::nullopt;
    }
    std::string bytes;
    char buffer[16384];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            error.assign(errno, std::generic_category());  // e.g. a folder, or an I/O error
            return std::nullopt;
        }
        // Zero bytes read means end of file. An empty file therefore gives an empty string, which
        // callers can tell from nullopt.
        if (n == 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    return bytes;
}

bool WriteFileAtomic(const std::string& path, std::string_view bytes) {
    if (path.empty()) {
        LogError("WriteFileAtomic: empty path");
        return false;
    }
    // The temp file must share the target's folder because rename cannot cross file systems.
    // mkostemp overwrites the six X in place, so tempPath holds the real name from then on.
    std::string tempPath = path + std::string(kTempMarker) + "XXXXXX";
    Fd fd(::mkostemp(tempPath.data(), O_CLOEXEC));
    if (fd.get() < 0) {
        LogError("WriteFileAtomic: cannot create a temp file for " + path + ": " + ErrnoText(errno));
        return false;
    }
    // errno is saved first because unlink may change it before the message is built.
    auto fail = [&](const char* step) {
        int err = errno;
        ::unlink(tempPath.c_str());
        LogError("WriteFileAtomic: " + std::string(step) + " failed for " + path + ": " + ErrnoText(err));
        return false;
    };
    if (!WriteAll(fd.get(), bytes)) return fail("write");
    // The data must reach the disk before the rename; otherwise a power cut could leave the
    // target's name on a file with missing content.
    if (::fsync(fd.get()) != 0) return fail("fsync");
    if (!fd.Close()) return fail("close");
    if (::rename(tempPath.c_str(), path.c_str()) != 0) return fail("rename");

    // The rename is durable only once the folder entry is on disk too.
    std::string folder = ParentOf(path);
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0 || ::fsync(dir.get()) != 0) {
        // The new content is in place; only its durability across a power cut is in doubt.
        LogWarning("WriteFileAtomic: cannot fsync folder " + folder + ": " + ErrnoText(errno));
    }
    return true;
}

bool EnsureDirectory(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    fs::create_directories(path, ec);
    // The check decides, not the result of create_directories, which is also false when the folder
    // was already there.
    if (fs::is_directory(path, ec)) return true;
    LogError("EnsureDirectory: cannot create " + path + (ec ? ": " + ec.message() : std::string()));
    return false;
}

std::optional<std::string> KeepDamagedCopy(const std::string& path, std::string_view bytes) {
    constexpr int kMaxCopies = 999;
    for (int n = 1; n <= kMaxCopies; ++n) {
        std::string copy = path + ".corrupt";
        if (n > 1) copy.append(".").append(std::to_string(n));
        // O_EXCL: an earlier copy under this name is never opened, let alone truncated.
        Fd fd(::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (fd.get() < 0) {
            // Only a taken name is worth another try: n = 1 gives ".corrupt", n = 2 gives
            // ".corrupt.2".
            if (errno == EEXIST) continue;
            LogError("KeepDamagedCopy: cannot create " + copy + ": " + ErrnoText(errno));
            return std::nullopt;
        }
        if (WriteAll(fd.get(), bytes) && ::fsync(fd.get()) == 0 && fd.Close()) return copy;
        int err = errno;
        ::unlink(copy.c_str());
        LogError("KeepDamagedCopy: cannot write " + copy + ": " + ErrnoText(err));
        return std::nullopt;
    }
    LogError("KeepDamagedCopy: " + path + " already has " + std::to_string(kMaxCopies) + " damaged copies");
    return std::nullopt;
}

namespace {

// "<name>.tmp-XXXXXX" with the six characters mkostemp adds; `name` empty: any name.
bool IsTempOf(const std::string& fileName, const std::string& name) {
    // For "prefs.json.tmp-Ab12Cd" the marker starts at 10, and 10 + 5 + 6 equals the length of 21.
    // A marker at position 0 is refused, since no target name precedes it.
    if (name.empty()) {
        size_t marker = fileName.rfind(kTempMarker);
        return marker != std::string::npos && marker > 0 &&
               fileName.size() == marker + kTempMarker.size() + 6;
    }
    std::string prefix = name + std::string(kTempMarker);
    return fileName.size() == prefix.size() + 6 && fileName.compare(0, prefix.size(), prefix) == 0;
}

void RemoveTempsIn(const fs::path& folder, const std::string& name) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!IsTempOf(it->path().filename().string(), name)) continue;
        // Kept apart from ec, so one file that cannot be removed does not end the scan.
        std::error_code removeError;
        fs::remove(it->path(), removeError);
    }
}

}  // namespace

void RemoveStaleTempFiles(const std::string& path) {
    fs::path target(path);
    RemoveTempsIn(target.parent_path().empty() ? fs::path(".") : target.parent_path(),
                  target.filename().string());
}

void RemoveStaleTempFilesIn(const std::string& folder) {
    RemoveTempsIn(folder.empty() ? fs::path(".") : fs::path(folder), std::string());
}

std::string LogSafe(std::string_view text, size_t maxLength) {
    std::string out;
    out.reserve(std::min(text.size(), maxLength));
    // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass for a control
    // byte without the cast.
    for (char c : text.substr(0, maxLength)) {
        auto u = static_cast<unsigned char>(c);
        out.push_back(u < 0x20 || u == 0x7f ? '?' : c);
    }
    // The dots come on top of the limit: 600 bytes with a limit of 512 give 515.
    if (text.size() > maxLength) out += "...";
    return out;
}

}  // namespace eng
