// Transform hierarchy maths: re-parenting, LookAt, sibling order and path lookup.

#include <gtest/gtest.h>

#include "engine/core/App.h"
#include "engine/testkit/TestKit.h"

namespace {

// The tolerance is absolute and applied per axis, so a failure shows which component is off.
// Angles in degrees are compared with a wider eps by the caller.
void ExpectNear(eng::Vec3 a, eng::Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

class TransformTest : public ::testing::Test {
protected:
    eng::test::TestApp t;
    eng::App& app = t.app();
    // Makes a named object in the app and hands back its transform by reference. googletest builds
    // a new fixture for each test, so the root list holds only what that test creates, and the
    // index checks on roots rely on this.
    eng::Transform& Make(const char* name, eng::Transform* parent = nullptr) {
        return app.CreateObject(name, parent).transform();
    }
};

TEST_F(TransformTest, SetParentKeepsTheWorldPose) {
    eng::Transform& parent = Make("Parent");
    parent.localPosition = {10, 0, 0};
    parent.localRotation = eng::Quat::Euler(0, 90, 0);
    parent.localScale = {2, 2, 2};
    eng::Transform& child = Make("Child");
    child.localPosition = {10, 0, 4};
    child.localRotation = eng::Quat::Euler(0, 30, 0);

    child.SetParent(&parent);
    ExpectNear(child.position(), {10, 0, 4});
    // The world yaw of 30 survives under a parent turned by 90 because the child's local yaw
    // becomes -60.
    ExpectNear(child.eulerAngles(), {0, 30, 0}, 1e-2f);
    ExpectNear(child.lossyScale(), {1, 1, 1});
    // +z of the parent's space is world +x after the 90 degree turn: 4 world units are 2 local.
    ExpectNear(child.localPosition, {-2, 0, 0});

    child.SetParent(nullptr);
    ExpectNear(child.position(), {10, 0, 4});
    // Under the parent of scale 2 the local scale had to be 0.5 to keep a world scale of 1, so
    // detaching must write 1 back.
    ExpectNear(child.localScale, {1, 1, 1});

    // Without worldPositionStays the local pose is kept and the world pose moves with the parent.
    child.localPosition = {1, 0, 0};
    // The local point (1, 0, 0) is scaled to (2, 0, 0), turned by 90 degrees to (0, 0, -2) and
    // moved by the parent's 10 on x, which gives (10, 0, -2).
    child.SetParent(&parent, false);
    ExpectNear(child.localPosition, {1, 0, 0});
    ExpectNear(child.position(), {10, 0, -2});
    ExpectNear(parent.TransformPoint({1, 0, 0}), child.position());
    ExpectNear(parent.InverseTransformPoint(child.position()), {1, 0, 0});
}

TEST_F(TransformTest, SetParentRefusesCycles) {
    eng::Transform& a = Make("A");
    eng::Transform& b = Make("B", &a);
    // B already hangs under A, so this would close a loop. The refusal must leave both links as
    // they were, not half changed.
    a.SetParent(&b);
    EXPECT_EQ(a.parent(), nullptr);
    EXPECT_EQ(b.parent(), &a);
    EXPECT_TRUE(app.log.Contains("SetParent: \"A\" cannot become a child of its own descendant \"B\""));
    a.SetParent(&a);
    EXPECT_EQ(a.parent(), nullptr);
}

TEST_F(TransformTest, SetParentUnderInactiveParentDeactivates) {
    eng::Transform& off = Make("Off");
    off.object().SetActive(false);
    eng::Transform& c = Make("C");
    // Only the parent was switched off, so c's state in the hierarchy has to come back by itself
    // once it is detached.
    c.SetParent(&off);
    EXPECT_FALSE(c.object().activeInHierarchy());
    c.SetParent(nullptr);
    EXPECT_TRUE(c.object().activeInHierarchy());
    EXPECT_EQ(app.roots().back(), &c);
}

TEST_F(TransformTest, LookAtPointsForwardAtTheTarget) {
    struct Case {
        eng::Vec3 from, at;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 5}},  {{0, 0, 0}, {3, 0, 0}},
        {{1, 2, 3}, {-4, 7, 1}}, {{0, 0, 0}, {0, 5, 0}},  // straight up: forward parallel to the up hint
        {{0, 0, 0}, {0, 0, -2}},
    };
    for (const Case& c : cases) {
        eng::Transform& tr = Make("Eye");
        tr.localPosition = c.from;
        tr.LookAt(c.at);
        ExpectNear(tr.forward(), (c.at - c.from).Normalized());
        // Up is checked only for a level line of sight. A pitched eye tips its up vector away from
        // world up, and looking straight up leaves the roll open.
        if (std::fabs(c.at.y - c.from.y) < 1e-3f) ExpectNear(tr.up(), {0, 1, 0});
    }
    // Under a rotated parent the world forward still points at the target.
    eng::Transform& p = Make("P");
    p.localRotation = eng::Quat::Euler(20, 70, 10);
    eng::Transform& eye = Make("E", &p);
    eye.LookAt({5, 1, -3});
    ExpectNear(eye.forward(), (eng::Vec3{5, 1, -3} - eye.position()).Normalized());
}

TEST_F(TransformTest, SiblingIndexReordersChildrenAndRoots) {
    eng::Transform& p = Make("P");
    eng::Transform& a = Make("A", &p);
    eng::Transform& b = Make("B", &p);
    eng::Transform& c = Make("C", &p);
    EXPECT_EQ(c.GetSiblingIndex(), 2);
    // The children go from A B C to C A B, then to C B A when A is made last, and to B C A when
    // the index -5 is clamped to 0.
    c.SetAsFirstSibling();
    EXPECT_EQ(p.GetChild(0), &c);
    EXPECT_EQ(a.GetSiblingIndex(), 1);
    a.SetAsLastSibling();
    EXPECT_EQ(p.GetChild(2), &a);
    b.SetSiblingIndex(-5);
    EXPECT_EQ(b.GetSiblingIndex(), 0);
    EXPECT_EQ(p.GetChild(3), nullptr);

    eng::Transform& r2 = Make("R2");
    // A, B and C are children of P and do not count as roots, so R2 comes second after P.
    EXPECT_EQ(r2.GetSiblingIndex(), 1);
    r2.SetAsFirstSibling();
    EXPECT_EQ(app.roots().front(), &r2);
    EXPECT_EQ(p.GetSiblingIndex(), 1);
}

TEST_F(TransformTest, FindByPath) {
    eng::Transform& root = Make("Root");
    eng::Transform& arm = Make("Arm", &root);
    eng::Transform& hand = Make("Hand", &arm);
    Make("Arm", &root);  // a second "Arm": the first match wins
    EXPECT_EQ(root.Find("Arm/Hand"), &hand);
    EXPECT_EQ(root.Find(""), &root);
    // Each ".." climbs one parent, here from Hand to Arm to Root.
    EXPECT_EQ(hand.Find("../.."), &root);
    EXPECT_EQ(root.Find("Arm/Foot"), nullptr);
    // A search through the app starts at the roots, so the first name must be a root's. A leading
    // slash changes nothing, and the result is the object, not its transform.
    EXPECT_EQ(app.Find("Root/Arm/Hand"), &hand.object());
    EXPECT_EQ(app.Find("/Root/Arm"), &arm.object());
    EXPECT_EQ(app.Find("Nope/Arm"), nullptr);
    EXPECT_EQ(hand.object().Path(), "Root/Arm/Hand");
    // IsChildOf accepts any ancestor, not just the direct parent: Hand is a grandchild of Root.
    EXPECT_TRUE(hand.IsChildOf(root));
    EXPECT_FALSE(root.IsChildOf(hand));
    EXPECT_EQ(hand.root(), &root);
}

}  // namespace
