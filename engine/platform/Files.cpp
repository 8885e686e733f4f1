#include "engine/platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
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
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    /// Close now and report the result (close can surface a delayed write error).
    bool Close() {
        int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fd_;
};

bool WriteAll(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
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
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "rb"));
    if (!file) return std::nullopt;
    std::string bytes;
    char buffer[16384];
    for (;;) {
        size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
        bytes.append(buffer, n);
        if (n < sizeof buffer) break;
    }
    if (std::ferror(file.get())) return std::nullopt;  // e.g. a folder, or an I/O error
    return bytes;
}

bool WriteFileAtomic(const std::string& path, std::string_view bytes) {
    if (path.empty()) {
        LogError("WriteFileAtomic: empty path");
        return false;
    }
    std::string tempPath = path + std::string(kTempMarker) + "XXXXXX";
    Fd fd(::mkostemp(tempPath.data(), O_CLOEXEC));
    if (fd.get() < 0) {
        LogError("WriteFileAtomic: cannot create a temp file for " + path + ": " + ErrnoText(errno));
        return false;
    }
    auto fail = [&](const char* step) {
        int err = errno;
        ::unlink(tempPath.c_str());
        LogError("WriteFileAtomic: " + std::string(step) + " failed for " + path + ": " + ErrnoText(err));
        return false;
    };
    if (!WriteAll(fd.get(), bytes)) return fail("write");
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
    if (fs::is_directory(path, ec)) return true;
    LogError("EnsureDirectory: cannot create " + path + (ec ? ": " + ec.message() : std::string()));
    return false;
}

void RemoveStaleTempFiles(const std::string& path) {
    fs::path target(path);
    std::string prefix = target.filename().string() + std::string(kTempMarker);
    std::error_code ec;
    fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        // mkostemp adds exactly six characters after the marker.
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0) {
            std::error_code removeError;
            fs::remove(it->path(), removeError);
        }
    }
}

std::string LogSafe(std::string_view text, size_t maxLength) {
    std::string out;
    out.reserve(std::min(text.size(), maxLength));
    for (char c : text.substr(0, maxLength)) {
        auto u = static_cast<unsigned char>(c);
        out.push_back(u < 0x20 || u == 0x7f ? '?' : c);
    }
    if (text.size() > maxLength) out += "...";
    return out;
}

}  // namespace eng
