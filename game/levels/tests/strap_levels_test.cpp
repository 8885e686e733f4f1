// The strap meshes of authored levels in every rope style, at rest and pulled across the car: a
// record of their size and shape, so a change to how straps are built that was meant to leave
// them as they are shows up here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/core/GameManager.h"
#include "game/levels/Belt.h"
#include "game/levels/BeltStrap.h"
#include "game/levels/tests/PlayWorld.h"

namespace {

std::string PathOf(const eng::SceneObject& o) {
    std::string path = o.name;
    for (const eng::Transform* t = o.transform().parent(); t; t = t->parent())
        path = t->object().name + "/" + path;
    return path;
}

// What the shown straps of a level draw at one step: vertices, triangles, rings laid over a body
// (off the plain curve), and a weighted sum of the vertex positions.
struct Figures {
    int level, step;
    size_t vertices, triangles, laid;
    double sum;
};

// Steps 0-8 show rope styles 0-8 as the level starts; steps 9-17 the same with every end pulled
// across its car, over whatever sits there. Recorded from the strap as it was when these figures
// were taken; a change meant to alter the strap's look updates them (STRAPGO_STRAP_FIGURES=1
// prints every step).
constexpr Figures kRecorded[] = {
    {4, 0, 122, 112, 0, 1961.005127},       {4, 1, 197, 314, 0, 2182.967153},
    {4, 3, 554, 868, 0, 6205.637086},       {4, 4, 197, 314, 0, 2183.094090},
    {4, 9, 122, 112, 0, 2621.316237},       {4, 10, 197, 314, 5, 3008.662714},
    {4, 12, 1078, 1736, 0, 16558.358894},   {4, 13, 197, 314, 6, 3011.206942},
    {11, 0, 488, 448, 0, -788.887855},      {11, 1, 788, 1256, 0, 4969.534560},
    {11, 3, 2216, 3472, 0, 14200.148324},   {11, 4, 788, 1256, 0, 4970.608918},
    {11, 9, 488, 448, 0, 1857.229960},      {11, 10, 788, 1256, 10, 8243.657649},
    {11, 12, 4312, 6944, 0, 45528.860554},  {11, 13, 788, 1256, 12, 8247.559092},
    {22, 0, 610, 560, 6, -3454.006844},     {22, 1, 985, 1570, 15, 4446.613264},
    {22, 3, 2770, 4340, 12, 12677.977201},  {22, 4, 985, 1570, 20, 4464.141841},
    {22, 9, 610, 560, 3, -144.784005},      {22, 10, 985, 1570, 11, 8508.613014},
    {22, 12, 5390, 8680, 12, 47057.354794}, {22, 13, 985, 1570, 12, 8512.461864},
};

Figures Measure(const std::vector<Belt*>& belts, int level, int step) {
    Figures f{level, step, 0, 0, 0, 0};
    for (Belt* b : belts)
        for (auto& r : b->ropes) {
            auto* s = r->GetComponent<BeltStrap>();
            if (!s || !s->isActiveAndEnabled()) continue;
            const eng::Mesh& m = s->strapRenderer()->GetMesh();
            f.vertices += m.positions.size();
            f.triangles += m.indices.size() / 3;
            for (uint32_t i : m.indices) EXPECT_LT(i, m.positions.size()) << PathOf(*r);
            for (size_t i = 0; i < m.positions.size(); ++i) {
                const eng::Vec3 p = m.positions[i];
                EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
                f.sum += static_cast<double>(i % 7 + 1) * (p.x + 2 * p.y + 3 * p.z);
            }
            for (const BeltStrap::Ring& ring : s->rings()) {
                float off = 1e9f;
                for (int k = 0; k <= 400; ++k)
                    off = std::min(off, (ring.centre - s->PointAt(static_cast<float>(k) / 400)).Length());
                if (off > 2e-3f) ++f.laid;
            }
        }
    return f;
}

TEST(StrapLevels, MeshesOfAuthoredLevelsInEveryRopeStyleAreAsRecorded) {
    const bool print = std::getenv("STRAPGO_STRAP_FIGURES") != nullptr;
    for (int level : {4, 11, 22}) {  // one, four and five riders
        leveltest::PlayWorld w(level);
        w.t.Frames(30);
        std::vector<Belt*> belts = w.t->FindObjectsOfType<Belt>();
        std::sort(belts.begin(), belts.end(),
                  [](Belt* a, Belt* b) { return PathOf(a->object()) < PathOf(b->object()); });
        ASSERT_FALSE(belts.empty()) << "level " << level;
        for (int step = 0; step < 18; ++step) {
            for (Belt* b : belts) b->ChangeRope(step % 9);
            if (step == 9)
                for (Belt* b : belts)
                    if (eng::Transform* end = b->transform().Find("End"))
                        end->localPosition = end->localPosition + eng::Vec3{0.9f, 0.2f, 0.3f};
            w.t.Frames(2);
            const Figures got = Measure(belts, level, step);
            if (print)
                std::printf("    {%d, %d, %zu, %zu, %zu, %.6f},\n", level, step, got.vertices, got.triangles,
                            got.laid, got.sum);
            for (const Figures& want : kRecorded) {
                if (want.level != level || want.step != step) continue;
                SCOPED_TRACE("level " + std::to_string(level) + " step " + std::to_string(step));
                EXPECT_EQ(got.vertices, want.vertices);
                EXPECT_EQ(got.triangles, want.triangles);
                EXPECT_EQ(got.laid, want.laid);
                EXPECT_NEAR(got.sum, want.sum, 5e-3);
            }
        }
    }
}

}  // namespace
