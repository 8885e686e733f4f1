#pragma once
// Shared pieces of the libFuzzer targets: a scratch folder per fuzzing process, the repository's
// content folder, and an App whose log stays quiet (a fuzzer feeds it bad input on purpose; the
// lines would drown libFuzzer's own report).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/App.h"

namespace fuzz {

/// The fuzz input as text (libFuzzer hands over raw bytes).
inline std::string_view AsText(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

/// The repository's top folder: STRAPGO_SOURCE when set, else where the build was configured.
std::string SourceDir();

/// A folder of this process under the temp folder, made on first use and removed at exit. Each
/// target runs in it, so nothing a component writes lands in the folder the fuzzer started in.
const std::filesystem::path& Scratch();

/// Remove everything inside `dir` (the folder itself stays).
void Empty(const std::filesystem::path& dir);

/// Write `text` to `file`, creating its folder.
void WriteFile(const std::filesystem::path& file, std::string_view text);

/// A headless App over `contentDir` with its log neither echoed nor kept.
std::unique_ptr<eng::App> QuietApp(const std::string& contentDir);

/// QuietApp with an offline platform whose persistent folder is `dataDir`.
std::unique_ptr<eng::App> QuietAppWithPlatform(const std::string& contentDir, const std::string& dataDir);

}  // namespace fuzz
