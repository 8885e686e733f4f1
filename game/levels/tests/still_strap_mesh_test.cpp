// The strap meshes of every authored level, held still at rest and fastened in every rope skin,
// down to the last bit: a hash of each level's shown strap meshes against the value recorded when
// the strap drawing was last changed on purpose. Work that only makes the drawing cheaper (fewer
// rebuilds, reused buffers, fewer bodies looked at) must leave these unchanged; a new value means
// the meshes changed, and is recorded only with a change to how straps look.
//
// Recorded on x86-64 (SSE floating point, the same with GCC and clang); other CPUs may round a
// last bit differently, so they skip.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "game/levels/Belt.h"
#include "game/levels/BeltEnd.h"
#include "game/levels/BeltStrap.h"
#include "game/levels/tests/PlayWorld.h"

namespace {

// FNV-1a over the bytes of each mesh, straps in scene order.
struct MeshHash {
    uint64_t h = 1469598103934665603ull;
    void Bytes(const void* data, size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    }
    template <class T>
    void Array(const std::vector<T>& v) {
        const uint64_t n = v.size();
        Bytes(&n, sizeof n);
        if (!v.empty()) Bytes(v.data(), v.size() * sizeof(T));
    }
    void Add(const eng::Mesh& m) {
        Array(m.positions);
        Array(m.normals);
        Array(m.uvs);
        Array(m.indices);
    }
};

void CollectShown(eng::Transform& t, std::vector<const BeltStrap*>& out) {
    if (!t.object().activeInHierarchy()) return;
    if (const BeltStrap* s = t.object().GetComponent<BeltStrap>()) out.push_back(s);
    for (eng::Transform* c : t.children()) CollectShown(*c, out);
}

// Every shown strap of the level; the count goes in too, so a strap that stops drawing shows.
uint64_t HashStraps(eng::App& app, const std::string& root, int& straps) {
    std::vector<const BeltStrap*> shown;
    if (eng::SceneObject* level = app.Find(root)) CollectShown(level->transform(), shown);
    MeshHash hash;
    const uint64_t n = shown.size();
    hash.Bytes(&n, sizeof n);
    for (const BeltStrap* s : shown)
        if (s->strapRenderer()) hash.Add(s->strapRenderer()->GetMesh());
    straps = static_cast<int>(shown.size());
    return hash.h;
}

struct StillMeshHash {
    int level;
    uint64_t hash;  // at rest, fastened as dragged, then re-skinned with rope skins 0 to 8
};

// clang-format off
const StillMeshHash kStillMeshHashes[] = {
    {1, 0xdb2f4da00e0cb50cull}, {2, 0x57003086d93370faull}, {3, 0xa93883305715b65cull},
    {4, 0x7a1f0698fed77532ull}, {5, 0xc4d8430e9e98d291ull}, {6, 0x450ca4b26e71ee97ull},
    {7, 0x9fd83a88fde746d5ull}, {8, 0x87ffaf431affa7d3ull}, {9, 0x505912679be67fe9ull},
    {10, 0x2133af765c2cd555ull}, {11, 0x8f17fca00dda3074ull}, {12, 0x1ea42851f775936bull},
    {13, 0xc393645783fb746ull}, {14, 0xd871626678aad6b8ull}, {15, 0x1c703e4ceb7ed6d3ull},
    {16, 0x323a266af973c8c0ull}, {17, 0x57003086d93370faull}, {18, 0x15471db5a9351b68ull},
    {19, 0xb9bf5e161f2384f1ull}, {20, 0x307a3e6b48e94768ull}, {21, 0xefde4941cd668a5aull},
    {22, 0x92a3a732e1c7d044ull}, {23, 0x24a5929014a36466ull}, {24, 0x2dbe9006a013b098ull},
};
// clang-format on
constexpr int kRopeSkins = 9;

class StillStraps : public ::testing::TestWithParam<StillMeshHash> {};

TEST_P(StillStraps, DrawTheRecordedMeshesAtRestAndFastenedInEveryRopeSkin) {
#if !defined(__x86_64__)
    GTEST_SKIP() << "the hashes were recorded on x86-64";
#endif
    const int level = GetParam().level;
    const std::optional<bot::LevelSolution> sol = leveltest::SolutionOf(level);
    ASSERT_TRUE(sol);
    leveltest::PlayWorld w(level);
    const std::string root = sol->root;
    ASSERT_TRUE(w.t.RunUntil([&] { return w.Shown(root + "/Ropes/Belt1/End") != nullptr; }, 5));
    w.t.RunSeconds(0.3);

    MeshHash all;
    int straps = 0;
    const uint64_t rest = HashStraps(w.t.app(), root, straps);
    EXPECT_GT(straps, 0);
    all.Bytes(&rest, sizeof rest);

    // Fastened the way the bot fastens them (its drag time and pauses).
    eng::Json steps = eng::Json::array();
    for (const auto& [end, buckle] : sol->pairs) {
        steps.push_back({{"waitFor", root + "/" + end}, {"timeout", 10}});
        steps.push_back({{"drag",
                          {{"from", root + "/" + end},
                           {"to", root + "/" + buckle},
                           {"seconds", bot::LoadBotConfig(w.t.app()).dragSeconds}}}});
        steps.push_back({{"wait", 0.25}});
    }
    ASSERT_TRUE(w.input->LoadScript(eng::Json{{"steps", steps}}.dump()));
    ASSERT_TRUE(w.t.RunUntil([&] { return !w.input->scriptRunning(); }, 20));
    w.t.RunSeconds(0.5);
    // What the bot's drags fasten (in one level a drag lands in a neighbouring buckle: the hash
    // takes the meshes as they are).
    int fastened = 0;
    for (const auto& [end, buckle] : sol->pairs)
        if (eng::SceneObject* e = w.t->Find(root + "/" + end))
            if (const BeltEnd* be = e->GetComponent<BeltEnd>()) fastened += be->isConnected ? 1 : 0;
    ASSERT_GT(fastened, 0);
    // As the drag left them: built frame by frame while the ends moved.
    const uint64_t dragged = HashStraps(w.t.app(), root, straps);
    all.Bytes(&dragged, sizeof dragged);

    std::vector<Belt*> belts;
    if (eng::SceneObject* ropes = w.t->Find(root + "/Ropes"))
        for (eng::Transform* c : ropes->transform().children())
            if (Belt* b = c->object().GetComponent<Belt>()) belts.push_back(b);
    ASSERT_FALSE(belts.empty());
    std::string each;  // per skin, for the failure message
    for (int skin = 0; skin < kRopeSkins; ++skin) {
        for (Belt* b : belts) b->ChangeRope(skin);
        w.t.Frames(3);
        const uint64_t h = HashStraps(w.t.app(), root, straps);
        all.Bytes(&h, sizeof h);
        char line[80];
        std::snprintf(line, sizeof line, "\n  skin %d: %d straps, %016llx", skin, straps,
                      static_cast<unsigned long long>(h));
        each += line;
    }
    EXPECT_EQ(all.h, GetParam().hash) << "level " << level << " draws 0x" << std::hex << all.h
                                      << "ull (at rest " << rest << ", as dragged " << dragged << ")" << each;
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, StillStraps, ::testing::ValuesIn(kStillMeshHashes),
                         [](const auto& info) { return "Level" + std::to_string(info.param.level); });

// A level added to the list is drawn by this test from its first day: it needs a recorded hash.
TEST(StillStrapsList, EveryListedLevelHasARecordedHash) {
    for (int level : leveltest::AuthoredLevels()) {
        bool found = false;
        for (const StillMeshHash& r : kStillMeshHashes) found = found || r.level == level;
        EXPECT_TRUE(found) << "level " << level << " has no recorded strap hash";
    }
}

}  // namespace
