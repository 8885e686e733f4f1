// The strap's geometry stage by stage, from plain values and no scene: where sections go, how a
// strap leaves its housings, lies over bodies, keeps its frames and closes its pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "game/levels/StrapGeometry.h"

namespace {

using eng::Vec3;
using strap::Shape;

// Runs the strap's geometry functions on small hand-written inputs and compares the results with
// numbers that can be worked out on paper. A curve is measured into an arc table, Stations places
// sections along that length, and Rings turns the sections into centres and tangents. Drape,
// Frames and LieFlat then change those rings in place, with LieFlat turning the normals that
// Frames has set. Build goes from end points to a finished mesh, which is counted against stations
// computed separately. The tests share only the helpers that make styles, boxes and a straight
// strap.
strap::Style StyleOf(Shape shape, float twist = 0) {
    strap::Style s;
    s.shape = shape;
    s.width = 0.06f;
    s.thickness = 0.01f;
    s.band = 0.05f;
    s.twist = twist;
    return s;
}

// The box is a cube in line with the axes: toLocal only subtracts the centre, and the result is
// compared with half. A centre at x = 1 with half 0.2 covers x from 0.8 to 1.2.
strap::Housing BoxAt(Vec3 centre, float half) {
    strap::Housing h;
    h.on = true;
    h.toLocal = eng::Mat4::Translate(centre * -1.0f);
    h.half = {half, half, half};
    return h;
}

// A straight strap along x from the origin, its stations and rings.
struct Straight {
    // Members are initialised in the order they are declared, so curve has to stay above arc,
    // which measures it. Without a bow, u runs evenly along x and the length is 1.
    strap::Curve curve = strap::Curve::Between({0, 0, 0}, {1, 0, 0}, {0, 0, 0});
    strap::ArcTable arc = strap::MeasureArc(curve);
    std::vector<strap::Station> stations;
    std::vector<strap::Ring> rings;
    explicit Straight(const strap::Style& style) {
        // Stations and rings match index for index, and Drape is later given both lists, so they
        // must come from the same arc.
        stations = strap::Stations(style, 0, arc.total());
        rings = strap::Rings(curve, arc, stations);
    }
};

TEST(StrapGeometry, ShapesAndTheirPatterns) {
    struct Case {
        const char* mesh;
        float twist;
        Shape shape;
        bool links, spiral;
    } cases[] = {
        {"Box", 0, Shape::Flat, false, false},
        {"Box", 30, Shape::Flat, true, false},
        {"RoundedBox", -45, Shape::Rounded, true, false},
        {"Cylinder", 0, Shape::Tube, false, false},
        {"Capsule", 40, Shape::Tube, false, true},
        {"Sphere", 20, Shape::Beads, false, true},
        {"", 0, Shape::Flat, false, false},
        {"Torus", 0, Shape::Flat, false, false},
    };
    // The same twist means two things: flat and rounded straps break into links, while tubes and
    // beads get a spiral. A negative twist counts as well (-45 gives links), and a name with no
    // shape of its own, such as Torus, falls back to Flat.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mesh);
        EXPECT_EQ(strap::ShapeOf(c.mesh), c.shape);
        EXPECT_EQ(strap::Links(c.shape, c.twist), c.links);
        EXPECT_EQ(strap::Spiral(c.shape, c.twist), c.spiral);
    }
}

TEST(StrapGeometry, PlainStationsStepEvenlyAndCountBandsFromTheTip) {
    struct Case {
        int segments;
        // One more than the number of steps, which is held between 4 and 96: asking for 1 segment
        // gives 5 stations and asking for 500 gives 97.
        size_t stations;
    } cases[] = {{1, 5}, {4, 5}, {12, 13}, {96, 97}, {500, 97}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.segments);
        strap::Style style = StyleOf(Shape::Flat);
        style.segments = c.segments;
        auto st = strap::Stations(style, 0.2f, 1.0f);
        ASSERT_EQ(st.size(), c.stations);
        EXPECT_FLOAT_EQ(st.front().s, 0.2f);
        EXPECT_FLOAT_EQ(st.back().s, 1.2f);
        // v is the distance from the tip in bands, so a length of 1 with bands of 0.05 starts at
        // 20 and ends at 0. The starting offset of 0.2 moves s but leaves v alone.
        EXPECT_FLOAT_EQ(st.front().v, 1.0f / style.band);
        EXPECT_FLOAT_EQ(st.back().v, 0);
        for (size_t i = 1; i < st.size(); ++i) {
            EXPECT_NEAR(st[i].s - st[i - 1].s, 1.0f / static_cast<float>(c.stations - 1), 1e-5f);
            // A plain strap is one unbroken piece. A change of roll between neighbouring stations
            // is what ends a piece, so a stray roll here would cut the strap.
            EXPECT_EQ(st[i].roll, 0);
            EXPECT_EQ(st[i].scale, 1);
        }
    }
}

TEST(StrapGeometry, LinksAndBeadsAreWholeFromTheTipAndGrowLongerRatherThanMoreNumerous) {
    struct Case {
        Shape shape;
        float twist, length;
        // The count after the limit is applied. Links of 0.09 on a length of 10 would need 112, so
        // 64 are made and each grows to about 0.156.
        int pieces;
    } cases[] = {
        {Shape::Flat, 30, 1.0f, 12},     // links 1.5 widths long: 11.1 links, the last cut at the reel
        {Shape::Beads, 0, 0.6f, 10},     // beads a width long
        {Shape::Flat, 30, 10.0f, 64},    // never more than 64 pieces
        {Shape::Beads, 0, 100.0f, 64},   //
        {Shape::Rounded, 45, 0.03f, 1},  // shorter than one link
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const strap::Style style = StyleOf(c.shape, c.twist);
        auto st = strap::Stations(style, 0, c.length);
        ASSERT_FALSE(st.empty());
        // Equal neighbours are allowed, because where two links meet one ends and the next begins
        // at the same distance, with different rolls.
        for (size_t i = 1; i < st.size(); ++i) EXPECT_LE(st[i - 1].s, st[i].s + 1e-6f) << i;
        EXPECT_NEAR(st.front().s, 0, 1e-5f);
        EXPECT_NEAR(st.back().s, c.length, 1e-5f);
        // The tip's link is whole and unturned; pieces count up towards the reel.
        EXPECT_EQ(st.back().roll, 0);
        EXPECT_FLOAT_EQ(st.back().v, 0);
        // v counts pieces from the tip: the reel end's v is the number of pieces, the last cut.
        EXPECT_EQ(static_cast<int>(std::ceil(st.front().v - 1e-4f)), c.pieces);
        std::set<float> rolls;
        for (const strap::Station& s : st) rolls.insert(s.roll);
        // Every link needs a roll of its own, even at 64 links, since two neighbours with equal
        // rolls would be joined into one piece. The untwisted beads share a single roll and stay
        // one skin.
        EXPECT_EQ(rolls.size(), c.shape == Shape::Beads ? 1u : static_cast<size_t>(c.pieces));
        for (const strap::Station& s : st) {
            // The lower bound keeps the profile from shrinking to nothing between pieces, and the
            // upper one keeps the strap from growing wider than its style.
            EXPECT_GT(s.scale, 0.29f);  // the waist
            EXPECT_LE(s.scale, 1.0f);
        }
    }
}

TEST(StrapGeometry, TheStrapStartsAndEndsWhereItLeavesTheHousings) {
    const strap::Curve curve = strap::Curve::Between({0, 0, 0}, {1, 0, 0}, {0, 0, 0});
    const strap::Housing none, reel = BoxAt({0, 0, 0}, 0.1f), tongue = BoxAt({1, 0, 0}, 0.2f);
    const strap::Housing huge = BoxAt({0.5f, 0, 0}, 2.0f);
    // Faces a hair inside the box: 0.97 of the half size.
    struct Case {
        const char* name;
        strap::Housing from, into;
        // The part of the curve left to draw. On this straight unit curve u equals the distance
        // from the start, so a reel of half 0.1 cuts at 0.97 * 0.1 = 0.097 and a tongue of half
        // 0.2 at 1 - 0.194 = 0.806.
        float u0, u1;
    } cases[] = {
        {"no housings", none, none, 0, 1},
        {"a reel at the anchor", reel, none, 0.097f, 1},
        {"a tongue at the tip", none, tongue, 0, 1 - 0.194f},
        {"both", reel, tongue, 0.097f, 1 - 0.194f},
        {"housings over the whole strap: all of it drawn", huge, huge, 0, 1},
        {"housings that overlap in the middle: all of it drawn", BoxAt({0, 0, 0}, 0.6f),
         BoxAt({1, 0, 0}, 0.6f), 0, 1},
        {"housings that leave a sliver between them: all of it drawn", BoxAt({0, 0, 0}, 0.5f),
         BoxAt({1, 0, 0}, 0.5f), 0, 1},
        {"a housing off the curve's end is not cut", BoxAt({0, 1, 0}, 0.1f), none, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The two cuts are dropped together when too little would remain. Halves of 0.6 cut at
        // 0.582 and 0.418, which have crossed, and halves of 0.5 cut at 0.485 and 0.515, which
        // leave only 0.03; both give back 0 to 1.
        strap::Span span = strap::OutsideHousings(curve, c.from, c.into);
        EXPECT_NEAR(span.u0, c.u0, 1e-3f);
        EXPECT_NEAR(span.u1, c.u1, 1e-3f);
        // A cut end must still lie within the full-size box, so that no gap shows between strap
        // and housing. With u0 at 0 nothing was cut, and the start may well be outside, as with
        // the box one unit above it.
        if (c.from.on && span.u0 > 0) {
            EXPECT_TRUE(c.from.Contains(curve.At(span.u0)));
        }
        if (c.into.on && span.u1 < 1) {
            EXPECT_TRUE(c.into.Contains(curve.At(span.u1)));
        }
    }
}

TEST(StrapGeometry, RingsFollowTheCurveByArcLength) {
    // A strongly bowed curve: even steps of u would bunch up; the rings stay evenly spaced.
    const strap::Curve curve = strap::Curve::Between({0, 0, 0}, {1, 0, 0}, {0, 0.8f, 0});
    const strap::ArcTable arc = strap::MeasureArc(curve);
    // The ends are 1 apart, so this makes sure the bow is strong enough for uneven spacing to show
    // up below.
    EXPECT_GT(arc.total(), 1.3f);
    strap::Style style = StyleOf(Shape::Flat);
    style.segments = 20;
    auto st = strap::Stations(style, 0, arc.total());
    auto rings = strap::Rings(curve, arc, st);
    ASSERT_EQ(rings.size(), st.size());
    EXPECT_NEAR((rings.front().centre - curve.a).Length(), 0, 1e-5f);
    EXPECT_NEAR((rings.back().centre - curve.b).Length(), 0, 1e-4f);
    const float step = arc.total() / 20;
    for (size_t i = 1; i < rings.size(); ++i) {
        // The distance between two centres is a straight chord, slightly shorter than the arc it
        // spans, hence the 5% allowance.
        EXPECT_NEAR((rings[i].centre - rings[i - 1].centre).Length(), step, step * 0.05f) << i;
        EXPECT_NEAR(rings[i].tangent.Length(), 1, 1e-5f);
        // Checks the direction as well as the length: a tangent pointing back towards the start
        // would give about -1.
        EXPECT_GT(eng::Dot(rings[i].tangent, (rings[i].centre - rings[i - 1].centre).Normalized()), 0.95f)
            << i;
    }
    // A curve folded back on itself (the bow straight back along the strap) still has tangents.
    const strap::Curve folded = strap::Curve::Between({0, 0, 0}, {0, 0, 0}, {0, 0, 0.5f});
    // Where the curve turns back its slope falls to zero and has no direction, and the middle one
    // of 21 evenly spaced stations lands right there. The ring at that spot still needs a unit
    // tangent.
    const strap::ArcTable farc = strap::MeasureArc(folded);
    for (const strap::Ring& r : strap::Rings(folded, farc, strap::Stations(style, 0, farc.total())))
        EXPECT_NEAR(r.tangent.Length(), 1, 1e-5f);
}

// A strap routed through points passes through each of them, in order, and bends round each
// without a kink; the points it cannot hold are left out rather than read past the end.
TEST(StrapGeometry, ARoutedCurvePassesThroughItsPointsWithOneTangentAtEach) {
    const Vec3 a{0, 1.3f, -0.25f}, b{0.7f, 0.68f, 0.12f};
    struct Case {
        const char* name;
        std::vector<Vec3> via;
    } cases[] = {
        {"shoulder and chest", {{0.21f, 1.4f, -0.1f}, {0.43f, 1.12f, 0.08f}}},
        {"one point", {{0.3f, 1.5f, 0}}},
        {"a point doubling back", {{0.5f, 1.2f, 0}, {-0.2f, 1.0f, 0.1f}, {0.6f, 0.9f, 0}}},
        {"too many", {{0, 1, 0}, {0.1f, 1, 0}, {0.2f, 1, 0}, {0.3f, 1, 0}, {0.4f, 1, 0}, {0.5f, 1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const strap::Curve curve = strap::Curve::Through(a, c.via, b, {0, 0.12f, 0.18f});
        // Points beyond the limit are dropped from the end of the list, so the first ones keep
        // their places and the curve still finishes at b.
        const int kept = std::min<int>(static_cast<int>(c.via.size()), strap::Curve::kMaxVia);
        ASSERT_EQ(curve.pieces, kept + 1);
        EXPECT_NEAR((curve.At(0) - a).Length(), 0, 1e-6f);
        EXPECT_NEAR((curve.At(1) - b).Length(), 0, 1e-6f);
        for (int k = 1; k <= kept; ++k) {
            // Each piece takes an equal share of u whatever its length: two points make three
            // pieces, and the points sit at u = 1/3 and 2/3.
            const float u = static_cast<float>(k) / static_cast<float>(curve.pieces);
            EXPECT_NEAR((curve.At(u) - c.via[static_cast<size_t>(k - 1)]).Length(), 0, 1e-5f) << k;
            // The same direction leaving the point as arriving at it.
            const Vec3 in = curve.Slope(u - 1e-4f).Normalized(), out = curve.Slope(u + 1e-4f).Normalized();
            EXPECT_GT(eng::Dot(in, out), 0.999f) << k;
        }
        for (int k = 0; k <= 200; ++k) {
            // Covers the stretches between the points too, where sharp reversals and closely
            // spaced points could lead to a division by zero.
            const Vec3 p = curve.At(static_cast<float>(k) / 200);
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        }
    }
    // No points: the plain bowed curve, the quadratic through the bowed middle.
    const Vec3 bow{0, 0.12f, 0.18f};
    const strap::Curve plain = strap::Curve::Through(a, {}, b, bow);
    // c is a control point and not a point on the curve, which reaches only half the bow: (0,
    // 0.06, 0.09) from the straight line at u = 0.5.
    const Vec3 c = (a + b) * 0.5f + bow;
    for (float u : {0.0f, 0.2f, 0.5f, 0.9f, 1.0f}) {
        const float v = 1 - u;
        EXPECT_NEAR((plain.At(u) - (a * (v * v) + c * (2 * v * u) + b * (u * u))).Length(), 0, 1e-6f) << u;
        // Slope is the derivative by u and not a unit vector. At u = 0 it equals 2 * (c - a), so
        // callers that want a direction have to normalise it.
        EXPECT_NEAR((plain.Slope(u) - ((c - a) * (2 * v) + (b - c) * (2 * u))).Length(), 0, 1e-5f) << u;
    }
}

TEST(StrapGeometry, PushOutMovesInsidePointsOntoTheGrownSurface) {
    strap::Obstacle ball;
    ball.kind = strap::Obstacle::Round;
    // bound is the radius of a sphere that encloses the whole obstacle. For a ball that is its own
    // radius; for the box below it is the distance to a corner, about 0.173.
    ball.radius = ball.bound = 0.2f;
    strap::Obstacle box;
    box.kind = strap::Obstacle::Box;
    box.half = {0.1f, 0.1f, 0.1f};
    box.scale = {1, 1, 1};
    box.bound = box.half.Length();
    const float clear = 0.01f;
    const Vec3 up{0, 1, 0}, along{1, 0, 0};
    struct Case {
        const char* name;
        // Held by reference, so ball and box must be declared before the table and outlive it.
        const strap::Obstacle& o;
        Vec3 p;
        bool moved;
        Vec3 surface;  // expected outward normal where it moved
        // The surface is grown by the clearance: 0.2 + 0.01 = 0.21 for the ball and 0.1 + 0.01 =
        // 0.11 for the box. That is why a point at 0.105, already outside the box, still moves.
        float height;  // expected y after the push
    } cases[] = {
        {"just inside a ball", ball, {0, 0.15f, 0}, true, up, 0.21f},
        {"at a ball's centre: out on the away side", ball, {0, 0, 0}, true, up, 0.21f},
        {"below a ball's centre: out below", ball, {0, -0.15f, 0}, true, up * -1.0f, -0.21f},
        {"clear of a ball", ball, {0, 0.3f, 0}, false, {}, 0.3f},
        {"inside a box, out through its top", box, {0, 0.05f, 0}, true, up, 0.11f},
        {"beside a box", box, {0, 0.105f, 0}, true, up, 0.11f},
        {"clear of a box", box, {0, 0.2f, 0}, false, {}, 0.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // PushOut moves the point in place and writes the normal through its last argument, so the
        // table's own point is copied first.
        Vec3 p = c.p, surface;
        // up is the side to leave by when the point gives no direction of its own, as at the
        // ball's centre. A point below the centre still goes down, by the shorter way.
        EXPECT_EQ(strap::PushOut(p, c.o, clear, up, along, surface), c.moved);
        EXPECT_NEAR(p.y, c.height, 1e-4f);
        EXPECT_NEAR(p.x, c.p.x, 1e-5f) << "the push goes across the strap, never along it";
        if (c.moved) {
            EXPECT_NEAR((surface - c.surface).Length(), 0, 1e-3f);
        }
    }
}

TEST(StrapGeometry, DrapeLaysTheStrapOverABodyAndKeepsTheEnds) {
    const strap::Style style = StyleOf(Shape::Flat);
    strap::Obstacle ball;
    ball.kind = strap::Obstacle::Round;
    // With both ends at the centre the round obstacle is a plain ball. Its top is at -0.05 + 0.15
    // = 0.1, so it sticks up through the strap, which runs along y = 0.
    ball.a = ball.b = ball.centre = {0.5f, -0.05f, 0};
    ball.radius = ball.bound = 0.15f;
    Straight s(style);
    // Copied before the call, because Drape moves the rings and rewrites the stations it is given.
    const auto plain = s.rings;
    const auto bodyNormal = strap::Drape(s.rings, s.stations, {ball}, style, {0, 0.1f, 0});
    ASSERT_EQ(bodyNormal.size(), s.rings.size());
    EXPECT_NEAR((s.rings.front().centre - plain.front().centre).Length(), 0, 1e-6f);
    EXPECT_NEAR((s.rings.back().centre - plain.back().centre).Length(), 0, 1e-6f);
    int laid = 0;
    for (size_t i = 0; i < s.rings.size(); ++i) {
        const float d = (s.rings[i].centre - ball.centre).Length();
        // Half the thickness is added because a ring's centre is the middle of the strap: at 0.15
        // + 0.005 its underside just touches the ball.
        EXPECT_GE(d, ball.radius + 0.5f * style.thickness) << "ring " << i << " is inside the body";
        EXPECT_NEAR(s.rings[i].tangent.Length(), 1, 1e-5f);
        // A zero vector marks a ring that no body holds up; the others carry the body's outward
        // normal, which LieFlat uses to turn the strap.
        if (bodyNormal[i].SqrLength() > 0) {
            ++laid;
            EXPECT_GT(bodyNormal[i].y, 0.5f) << "the strap lies over the top, the bow's side";
        }
    }
    EXPECT_GE(laid, 3);
    // Bands are measured along the laid strap: longer than the straight one.
    EXPECT_GT(s.stations.front().v, 1.0f / style.band);
    EXPECT_FLOAT_EQ(s.stations.back().v, 0);

    Straight clear(style);
    const auto none = strap::Drape(clear.rings, clear.stations, {}, style, {0, 0.1f, 0});
    // Without obstacles the rings stay exactly on y = 0, which shows that the bow passed to Drape
    // only picks a side and does not bend the strap.
    for (size_t i = 0; i < clear.rings.size(); ++i) {
        EXPECT_EQ(none[i].SqrLength(), 0);
        EXPECT_EQ(clear.rings[i].centre.y, 0);
    }
}

TEST(StrapGeometry, FramesFaceTheViewerAndNeverFlipOrRoll) {
    struct Case {
        const char* name;
        Vec3 bow, face;
    } cases[] = {
        {"a flat arc, seen from above", {0, 0, 0.3f}, {0, 1, 0}},
        {"a steep arc over the top", {0, 0.9f, 0}, {0, 0, -1}},
        {"a corkscrew of a bow", {0, 0.6f, 0.6f}, {0.3f, 1, 0}},
        {"leaving straight at the viewer", {0, 0, 0}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const strap::Curve curve = strap::Curve::Between({0, 0, 0}, {1, 0, 0}, c.bow);
        const strap::ArcTable arc = strap::MeasureArc(curve);
        strap::Style style = StyleOf(Shape::Flat);
        style.segments = 40;
        auto rings = strap::Rings(curve, arc, strap::Stations(style, 0, arc.total()));
        strap::Frames(rings, c.face, {0, 1, 0});
        const Vec3 t0 = rings[0].tangent;
        // The part of face that lies across the strap, since a normal cannot lean along the
        // tangent. For the flat arc nothing is removed and the wanted normal is (0, 1, 0).
        const Vec3 wanted = c.face - t0 * eng::Dot(c.face, t0);
        // When the strap leaves almost straight towards the viewer hardly anything remains to aim
        // at, so only the checks on the frames below apply.
        if (wanted.Length() > 0.1f) {
            EXPECT_GT(eng::Dot(rings[0].normal, wanted.Normalized()), 0.99f);
        }
        for (size_t i = 0; i < rings.size(); ++i) {
            const strap::Ring& r = rings[i];
            EXPECT_NEAR(r.side.Length(), 1, 1e-4f);
            EXPECT_NEAR(eng::Dot(r.side, r.tangent), 0, 1e-4f);
            // Fixes the handedness: normal is tangent cross side, in that order. Swapping them
            // would turn the strap's face to the back.
            EXPECT_NEAR((r.normal - eng::Cross(r.tangent, r.side)).Length(), 0, 1e-4f);
            if (i > 0) {
                // Neighbouring sides may differ by about 25 degrees at most. A flip would give a
                // value near -1 and twist the skin between the two rings.
                EXPECT_GT(eng::Dot(r.side, rings[i - 1].side), 0.9f) << "flipped at " << i;
            }
        }
    }
}

TEST(StrapGeometry, AFlatStrapTurnsFlatOntoTheBodyUnderIt) {
    Straight s(StyleOf(Shape::Flat));
    strap::Frames(s.rings, {0, 0, 1}, {0, 1, 0});  // face towards +z, edge up
    std::vector<Vec3> bodyNormal(s.rings.size());
    const size_t mid = s.rings.size() / 2;
    // Only three rings in the middle rest on a body whose normal is a quarter turn away from the
    // strap's face. There are at least 5 rings, so these indices exist.
    for (size_t i = mid - 1; i <= mid + 1; ++i) bodyNormal[i] = {0, 1, 0};
    const Vec3 firstNormal = s.rings[0].normal;
    strap::LieFlat(s.rings, bodyNormal);
    EXPECT_NEAR((s.rings[0].normal - firstNormal).Length(), 0, 1e-6f) << "the anchor keeps its face";
    // The sign is left open because either face of a flat strap can rest on the body.
    EXPECT_GT(std::fabs(s.rings[mid].normal.y), 0.97f) << "flat on the body";
    EXPECT_GT(std::fabs(s.rings.back().normal.y), 0.97f) << "the turn holds on to the tip";
    for (size_t i = 0; i < s.rings.size(); ++i) {
        EXPECT_NEAR(s.rings[i].normal.Length(), 1, 1e-4f);
        EXPECT_NEAR(eng::Dot(s.rings[i].normal, s.rings[i].tangent), 0, 1e-4f);
        if (i > 0) {
            // Allows about 45 degrees between neighbours, so the quarter turn has to be spread
            // over several rings before the body is reached.
            EXPECT_GT(eng::Dot(s.rings[i].normal, s.rings[i - 1].normal), 0.7f) << "a jump at " << i;
        }
    }
    // Nothing under it: the frames stay as they were.
    Straight t(StyleOf(Shape::Flat));
    strap::Frames(t.rings, {0, 0, 1}, {0, 1, 0});
    const auto before = t.rings;
    // A list of zero vectors means that no ring touches a body. It must be as long as the rings,
    // as one entry belongs to each.
    strap::LieFlat(t.rings, std::vector<Vec3>(t.rings.size()));
    for (size_t i = 0; i < t.rings.size(); ++i) EXPECT_EQ(t.rings[i].normal.z, before[i].normal.z);
}

TEST(StrapGeometry, EveryStyleIsClosedSkinAndCapsWithIndicesInRange) {
    // Vertices: one ring of corners per section, and a centre and a ring per cap. Triangles: two
    // per joined corner between sections of a piece, one per corner per cap.
    struct Case {
        const char* name;
        Shape shape;
        float twist;
        // A flat profile has two corners for each face (8 for 4), so a sharp edge does not share a
        // normal between faces. The tube has one corner more than it has faces, 13 for 12.
        size_t corners, faces;  // corners in the profile, faces round it
    } cases[] = {
        {"flat", Shape::Flat, 0, 8, 4},
        {"rounded", Shape::Rounded, 0, 14, 14},
        {"tube", Shape::Tube, 0, 13, 12},
        {"candy cane", Shape::Tube, 30, 13, 12},
        {"beads", Shape::Beads, 0, 13, 12},
        {"chain", Shape::Flat, 30, 8, 4},
        {"rounded chain", Shape::Rounded, 45, 14, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        strap::Input in;
        in.a = {0, 0, 0};
        in.b = {1, 0, 0};
        in.bow = {0, 0.1f, 0.1f};
        in.viewer = Vec3{0, 3, -3};
        in.style = StyleOf(c.shape, c.twist);
        in.style.colors = 2;
        in.place = {eng::Mat4::Identity(), eng::Mat4::Identity()};
        std::vector<strap::Ring> rings;
        eng::Mesh mesh;
        strap::Build(in, rings, mesh);
        ASSERT_FALSE(rings.empty());
        const std::vector<strap::Corner> profile = strap::Profile(in.style);
        ASSERT_EQ(profile.size(), c.corners);
        // A piece ends wherever the roll changes (a chain's links).
        const auto st =
            strap::Stations(in.style, 0, strap::MeasureArc(strap::Curve::Between(in.a, in.b, in.bow)).At(1));
        // No housing cuts the strap here, so stations made for the full arc match the rings that
        // Build used, and their rolls tell where the pieces end.
        ASSERT_EQ(st.size(), rings.size());
        size_t joins = 0;
        for (size_t i = 0; i + 1 < st.size(); ++i) joins += st[i].roll == st[i + 1].roll;
        // Stations minus joins is the number of pieces, each closed at both ends. A plain flat
        // strap of 13 stations has 12 joins and 2 caps: 13 * 8 + 2 * 9 = 122 vertices and 12 * 4 *
        // 2 + 2 * 8 = 112 triangles.
        const size_t caps = 2 * (st.size() - joins);
        EXPECT_EQ(mesh.positions.size(), rings.size() * c.corners + caps * (c.corners + 1));
        EXPECT_EQ(mesh.normals.size(), mesh.positions.size());
        EXPECT_EQ(mesh.uvs.size(), mesh.positions.size());
        EXPECT_EQ(mesh.indices.size(), 3 * (joins * c.faces * 2 + caps * c.corners));
        // Stops the test at a bad index, because the winding check below reads positions and
        // normals without looking at the range.
        for (uint32_t i : mesh.indices) ASSERT_LT(i, mesh.positions.size());
        for (Vec3 n : mesh.normals) EXPECT_NEAR(n.Length(), 1, 1e-4f);
        // Every triangle is wound the way its normals face, so culling keeps the outside.
        int wrong = 0;
        for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
            const uint32_t i0 = mesh.indices[t], i1 = mesh.indices[t + 1], i2 = mesh.indices[t + 2];
            const Vec3 n =
                eng::Cross(mesh.positions[i1] - mesh.positions[i0], mesh.positions[i2] - mesh.positions[i0]);
            // Such a triangle has no area and so no direction; its product would be about 0 and be
            // counted as wrong.
            if (n.Length() < 1e-9f) continue;  // the zero-width seams between links
            if (eng::Dot(n, mesh.normals[i0] + mesh.normals[i1] + mesh.normals[i2]) <= 0) ++wrong;
        }
        EXPECT_EQ(wrong, 0);
        if (c.twist != 0 && c.shape != Shape::Tube) {
            EXPECT_GT(caps, 2u) << "links are pieces of their own";
        }
    }
}

TEST(StrapGeometry, NothingToDrawLeavesEverythingEmpty) {
    strap::Input in;
    in.a = in.b = {0.3f, 0.2f, 0};
    // The bow has to be zero too: ends that coincide still make a strap with length if it bows out
    // and returns.
    in.bow = {0, 0, 0};
    // The outputs start with old contents, so the test fails if Build returns early without
    // clearing them and leaves the last strap on show.
    std::vector<strap::Ring> rings(3);
    eng::Mesh mesh;
    mesh.positions.resize(5);
    mesh.indices.resize(3);
    strap::Build(in, rings, mesh);
    EXPECT_TRUE(rings.empty());
    EXPECT_TRUE(mesh.positions.empty());
    EXPECT_TRUE(mesh.indices.empty());
}

}  // namespace
