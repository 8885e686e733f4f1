// The strap meshes of authored levels in every rope style, as the player first sees them: a
// record of their size and shape, so a change to how straps are built that was meant to leave
// them as they are shows up here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/GameManager.h"
#include "game/levels/Belt.h"
#include "game/levels/BeltStrap.h"
#include "game/levels/tests/PlayWorld.h"

namespace {

// FNV-1a over the bytes of a mesh: any change to any vertex shows.
struct Hash {
    uint64_t h = 1469598103934665603ull;
    template <class T>
    void Add(const std::vector<T>& v) {
        const auto* p = reinterpret_cast<const unsigned char*>(v.data());
        for (size_t i = 0; i < v.size() * sizeof(T); ++i) h = (h ^ p[i]) * 1099511628211ull;
    }
};

std::string PathOf(const eng::SceneObject& o) {
    std::string path = o.name;
    for (const eng::Transform* t = o.transform().parent(); t; t = t->parent()) path = t->object().name + "/" + path;
    return path;
}

TEST(StrapLevels, DumpFigures) {
    for (int level : {1, 3, 6, 9, 12}) {
        leveltest::PlayWorld w(level);
        w.t.Frames(30);
        std::vector<Belt*> belts = w.t->FindObjectsOfType<Belt>();
        std::sort(belts.begin(), belts.end(),
                  [](Belt* a, Belt* b) { return PathOf(a->object()) < PathOf(b->object()); });
        ASSERT_FALSE(belts.empty()) << "level " << level;
        for (int step = 0; step < 18; ++step) {
            const int rope = step % 9;
            for (Belt* b : belts) b->ChangeRope(rope);
            if (step == 9)  // every end pulled across its car, over whatever sits there
                for (Belt* b : belts) {
                    eng::Transform* end = b->transform().Find("End");
                    if (end) end->localPosition = end->localPosition + eng::Vec3{0.9f, 0.2f, 0.3f};
                }
            w.t.Frames(2);
            Hash all;
            size_t verts = 0, tris = 0, laid = 0;
            double sum = 0;
            for (Belt* b : belts)
                for (auto& r : b->ropes) {
                    auto* s = r->GetComponent<BeltStrap>();
                    if (!s || !s->isActiveAndEnabled()) continue;
                    const eng::Mesh& m = s->strapRenderer()->GetMesh();
                    all.Add(m.positions);
                    all.Add(m.normals);
                    all.Add(m.uvs);
                    all.Add(m.indices);
                    for (const BeltStrap::Ring& r : s->rings()) {
                        float off = 1e9f;
                        for (int k = 0; k <= 400; ++k)
                            off = std::min(off, (r.centre - s->PointAt(static_cast<float>(k) / 400)).Length());
                        if (off > 2e-3f) ++laid;
                    }
                    verts += m.positions.size();
                    tris += m.indices.size() / 3;
                    for (size_t i = 0; i < m.positions.size(); ++i) {
                        const eng::Vec3 p = m.positions[i];
                        sum += static_cast<double>(i % 7 + 1) * (p.x + 2 * p.y + 3 * p.z);
                    }
                }
            std::printf("FIG level %d step %d belts %zu verts %zu tris %zu laid %zu sum %.6f hash %016llx\n", level, step,
                        belts.size(), verts, tris, laid, sum, static_cast<unsigned long long>(all.h));
        }
    }
}

}  // namespace
