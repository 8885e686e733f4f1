// One level save on this disk: DataManager::SetLevel (serialise plus durable atomic write), the
// same write sequence with both fsyncs left out, and the sequence step by step so the share spent
// in fsync is reported directly. The temp folder sits under the system temp folder; set TMPDIR to
// measure another disk.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/BenchKit.h"
#include "engine/core/App.h"
#include "engine/platform/Platform.h"
#include "game/core/DataManager.h"

namespace {

/// The packaged default a first launch copies.
const char* kDefault =
    R"({"firstOpen":false,"isTutorialCompleted":false,"openCount":0,"muteSFX":false,"vibrateOn":true,)"
    R"("isRateUs":false,"version":"","level":1,"ropeIndex":0,"reelIndex":0,"buckleIndex":0,"tipIndex":0,)"
    R"("currentRandomLevel":0,"ropes":[0],"reels":[0],"buckles":[0],"tips":[0],"premiums":[]})";

/// Closes a descriptor on scope exit.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { Close(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool Close() {
        int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fd_;
};

/// An App with the platform over temp folders and a loaded DataManager (a typical mid-game record).
struct SaveRig {
    bench::ScratchDir data, content;
    std::unique_ptr<eng::App> app;
    DataManager* dm = nullptr;
    std::string error;

    SaveRig() {
        std::ofstream(content.str() + "/playerData.json") << kDefault;
        app = bench::QuietApp(data, content);
        dm = &app->CreateObject("DataManager").AddComponent<DataManager>();
        for (int i = 0; i < 600 && !dm->GetIsDone(); ++i) app->RunFrame(1.0 / 60.0);
        if (!dm->GetIsDone() || dm->filePath.empty()) {
            error = "DataManager never loaded";
            return;
        }
        for (int i = 1; i < 12; ++i) {  // a few unlocks, as after some play
            dm->AddToRopesList(i);
            dm->AddToReelsList(i);
            dm->AddToBuckleList(i % 4);
        }
    }
    ~SaveRig() { app.reset(); }  // the App before the folders
    SaveRig(const SaveRig&) = delete;
    SaveRig& operator=(const SaveRig&) = delete;
};

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

/// The atomic write sequence of eng::WriteFileAtomic (temp file, write, fsync, close, rename,
/// folder fsync), `durable` false leaving both fsyncs out. `fsyncSeconds` gets their time.
bool WriteSequence(const std::string& path, const std::string& bytes, bool durable, double& fsyncSeconds) {
    std::string temp = path + ".tmp-XXXXXX";
    Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd.get() < 0) return false;
    for (size_t done = 0; done < bytes.size();) {
        ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            ::unlink(temp.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    if (durable) {
        auto start = Clock::now();
        if (::fsync(fd.get()) != 0) return false;
        fsyncSeconds += Since(start);
    }
    if (!fd.Close() || ::rename(temp.c_str(), path.c_str()) != 0) return false;
    if (durable) {
        Fd dir(::open(std::filesystem::path(path).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        auto start = Clock::now();
        if (dir.get() < 0 || ::fsync(dir.get()) != 0) return false;
        fsyncSeconds += Since(start);
    }
    return true;
}

void BM_SetLevel(benchmark::State& state) {
    SaveRig rig;
    if (!rig.error.empty()) {
        state.SkipWithError(rig.error.c_str());
        return;
    }
    rig.app->log.SetCapture(true);
    int level = 2;
    for (auto _ : state) rig.dm->SetLevel(level++);
    if (rig.app->log.Contains("could not save")) state.SkipWithError("a save failed");
    state.counters["bytes"] = static_cast<double>(eng::ToJson(rig.dm->playerData).size());
}
BENCHMARK(BM_SetLevel)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Same serialise and write, no fsync: what the save would cost without the durability guarantee.
void BM_SetLevelNoFsync(benchmark::State& state) {
    SaveRig rig;
    if (!rig.error.empty()) {
        state.SkipWithError(rig.error.c_str());
        return;
    }
    double unused = 0;
    int level = 2;
    for (auto _ : state) {
        rig.dm->playerData.level = level++;
        if (!WriteSequence(rig.dm->filePath, eng::ToJson(rig.dm->playerData), false, unused)) {
            state.SkipWithError("write failed");
            return;
        }
    }
}
BENCHMARK(BM_SetLevelNoFsync)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The durable sequence with its steps timed: fsync_share and serialise_share of the whole save.
void BM_SetLevelSteps(benchmark::State& state) {
    SaveRig rig;
    if (!rig.error.empty()) {
        state.SkipWithError(rig.error.c_str());
        return;
    }
    double total = 0, fsync = 0, serialise = 0;
    int level = 2;
    for (auto _ : state) {
        auto start = Clock::now();
        rig.dm->playerData.level = level++;
        std::string bytes = eng::ToJson(rig.dm->playerData);
        serialise += Since(start);
        bool ok = WriteSequence(rig.dm->filePath, bytes, true, fsync);
        total += Since(start);
        if (!ok) {
            state.SkipWithError("write failed");
            return;
        }
    }
    if (total > 0) {
        state.counters["fsync_share"] = fsync / total;
        state.counters["serialise_share"] = serialise / total;
        state.counters["fsync_us"] = benchmark::Counter(fsync * 1e6, benchmark::Counter::kAvgIterations);
    }
}
BENCHMARK(BM_SetLevelSteps)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
