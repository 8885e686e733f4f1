/*
 * Runs the physics system as a scene would use it and checks events, raycasts, motion, joints, the
 * handling of bad values and pointer input. Most cases build objects with the fixture's Box and
 * Body, advance with Steps, then read transforms, velocities or the strings a Recorder logged.
 * Edits are made between steps, so their place in the sequence is part of what is tested. The
 * pointer case also goes through the input system and a camera, and the last one compares the
 * capsule-against-box contact with Bullet's over random poses from a fixed seed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/render/Camera.h"
#include "engine/testkit/TestKit.h"

using namespace eng;

namespace {

/// Some captured log line contains `text`.
bool LogHas(App& app, const std::string& text) {
    for (const LogLine& l : app.log.Lines())
        if (l.text.find(text) != std::string::npos) return true;
    return false;
}

/// Records every physics event its object receives.
class Recorder : public Component {
public:
    // Entries are compared as whole strings in order, so a repeated or surplus event fails a test
    // as surely as a missing one.
    std::vector<std::string> log;
    std::vector<Collision> collisions;
    // An enter logs the other object's tag but an exit logs its name, so the ground tagged "Road"
    // shows up as "enter Road" and later as "exit Ground".
    void OnCollisionEnter(const Collision& c) override {
        log.push_back("enter " + c.gameObject->tag);
        collisions.push_back(c);
    }
    // Stays are only counted. Logging one per step would bury the enters and exits that tests
    // compare exactly.
    void OnCollisionStay(const Collision&) override { ++stays; }
    void OnCollisionExit(const Collision& c) override { log.push_back("exit " + c.gameObject->name); }
    void OnTriggerEnter(Collider& c) override { log.push_back("tenter " + c.object().name); }
    void OnTriggerExit(Collider& c) override { log.push_back("texit " + c.object().name); }
    int Count(const std::string& what) const {
        return static_cast<int>(std::count(log.begin(), log.end(), what));
    }
    int stays = 0;
};

class PhysicsTest : public ::testing::Test {
protected:
    test::TestApp t;
    Physics& physics = t->AddSystem(std::make_unique<Physics>(t.app()));

    // Without a Rigidbody the box is a static collider. Adding one with Body turns it into a solid
    // of that body.
    SceneObject& Box(const std::string& name, Vec3 pos, Vec3 size = Vec3::One()) {
        SceneObject& o = t->CreateObject(name);
        o.transform().localPosition = pos;
        o.AddComponent<BoxCollider>().size = size;
        return o;
    }
    Rigidbody& Body(SceneObject& o, bool gravity = true) {
        auto& rb = o.AddComponent<Rigidbody>();
        rb.useGravity = gravity;
        return rb;
    }
    void Steps(int n) {
        // One fixed step per frame keeps the arithmetic in the tests exact.
        double old = t.dt;
        t.dt = 0.02;
        t.Frames(n);
        t.dt = old;
    }
};

TEST_F(PhysicsTest, BodyPassingThroughTriggerGetsEnterThenExitOnBothSides) {
    SceneObject& gate = Box("Gate", {0, 0, 0}, {2, 2, 0.5f});
    gate.GetComponent<BoxCollider>()->isTrigger = true;
    auto& gateRec = gate.AddComponent<Recorder>();
    SceneObject& ball = t->CreateObject("Ball");
    // At 5 m/s the ball covers 0.1 per step: 15 steps bring it to -1.5 and all 40 to +1. Its
    // radius and the gate's half depth are both 0.25, so they overlap only while |z| is below 0.5.
    ball.transform().localPosition = {0, 0, -3};
    ball.AddComponent<SphereCollider>().radius = 0.25f;
    auto& ballRec = ball.AddComponent<Recorder>();
    Body(ball, false).SetVelocity({0, 0, 5});

    Steps(15);  // z = -1.5: still outside
    EXPECT_TRUE(gateRec.log.empty());
    Steps(25);  // z = +3.5: through and out
    EXPECT_EQ(gateRec.log, (std::vector<std::string>{"tenter Ball", "texit Ball"}));
    EXPECT_EQ(ballRec.log, (std::vector<std::string>{"tenter Gate", "texit Gate"}));
    // Passing through a trigger is not a collision, so no stay may be counted.
    EXPECT_EQ(ballRec.stays, 0);
}

// A trigger pair whose sides have no trigger handler is left out of the collision work; a handler
// added while they overlap hears the enter at the next step, and one removed and added back after
// they parted hears nothing stale.
TEST_F(PhysicsTest, TriggerHandlersAddedLaterHearWhatOverlapsThenAndNothingStale) {
    SceneObject& zone = Box("Zone", {0, 0, 0}, {2, 2, 2});
    zone.GetComponent<BoxCollider>()->isTrigger = true;
    SceneObject& ball = t->CreateObject("Ball");
    ball.AddComponent<SphereCollider>().radius = 0.25f;
    Body(ball, false);
    // The overlap begins here with nobody listening, so the enter heard later cannot come from the
    // moment the shapes first met.
    Steps(3);
    auto& late = zone.AddComponent<Recorder>();
    Steps(2);
    EXPECT_EQ(late.log, std::vector<std::string>{"tenter Ball"});

    t->Destroy(&late);
    Steps(1);
    // Just clear of the zone, its box still over the zone's: the pair stays, the shapes part.
    ball.transform().localPosition = {0, 0, 1.3f};
    // With radius 0.25 the ball now starts at 1.05, just 0.05 beyond the zone's face at 1.
    Steps(3);
    auto& again = zone.AddComponent<Recorder>();
    Steps(3);
    // Neither an enter for the old overlap nor an exit for its end may arrive. front() is
    // evaluated only if the check fails, and then the log is not empty.
    EXPECT_TRUE(again.log.empty()) << again.log.front();
    // A real overlap again, which shows the silence above was not a pair lost for good.
    ball.transform().localPosition = {0, 0, 0.5f};
    Steps(2);
    EXPECT_EQ(again.log, std::vector<std::string>{"tenter Ball"});
}

/// Hears trigger events, and says it acts only on objects tagged "Key".
class KeyListener : public Component {
public:
    static constexpr const char* kTriggerTag = "Key";
    std::vector<std::string> log;
    void OnTriggerEnter(Collider& c) override { log.push_back("tenter " + c.object().name); }
    void OnTriggerExit(Collider& c) override { log.push_back("texit " + c.object().name); }
};

// A handler that keeps to one tag hears the objects so tagged and nothing else; the tag is read as
// it is, so an object tagged while it overlaps is heard from the next step.
TEST_F(PhysicsTest, ATriggerHandlerThatKeepsToATagHearsOnlyObjectsSoTagged) {
    // The class declares only the constant; this checks that triggerTag() reports it. The probe
    // stands at (5, 5, 5), clear of the lock, whose sides reach 1.
    EXPECT_STREQ(Box("Probe", {5, 5, 5}).AddComponent<KeyListener>().triggerTag(), "Key");
    SceneObject& lock = Box("Lock", {0, 0, 0}, {2, 2, 2});
    lock.GetComponent<BoxCollider>()->isTrigger = true;
    auto& heard = lock.AddComponent<KeyListener>();
    SceneObject& key = t->CreateObject("KeyBall");
    key.tag = "Key";
    key.AddComponent<SphereCollider>().radius = 0.25f;
    Body(key, false);
    SceneObject& stone = t->CreateObject("Stone");
    // Well inside the lock, and 0.5 from the other ball, which is the sum of their radii, so the
    // two do not push each other apart.
    stone.transform().localPosition = {0.5f, 0, 0};
    stone.AddComponent<SphereCollider>().radius = 0.25f;
    Body(stone, false);
    Steps(3);
    EXPECT_EQ(heard.log, std::vector<std::string>{"tenter KeyBall"});
    // Nothing moves here. Only the tag changes during a lasting overlap, so the second enter must
    // come from reading the tag afresh.
    stone.tag = "Key";
    Steps(2);
    EXPECT_EQ(heard.log, (std::vector<std::string>{"tenter KeyBall", "tenter Stone"}));
}

TEST_F(PhysicsTest, TriggerWithoutAnyRigidbodyStaysSilent) {
    SceneObject& a = Box("A", {0, 0, 0});
    a.GetComponent<BoxCollider>()->isTrigger = true;
    auto& rec = a.AddComponent<Recorder>();
    // The boxes overlap from the start, so silence can only come from neither side having a
    // Rigidbody.
    Box("B", {0.2f, 0, 0});
    Steps(5);
    EXPECT_TRUE(rec.log.empty());
}

TEST_F(PhysicsTest, CollisionEnterOncePerContactStartWithOtherTag) {
    SceneObject& ground = Box("Ground", {0, -0.5f, 0}, {20, 1, 20});
    ground.tag = "Road";
    SceneObject& crate = Box("Crate", {0, 1, 0});
    crate.tag = "Cargo";
    Body(crate);
    auto& crateRec = crate.AddComponent<Recorder>();
    auto& groundRec = ground.AddComponent<Recorder>();

    // The crate's underside starts 0.5 above the ground and lands after about 0.32 s, or 16 steps.
    // That leaves over 80 steps of contact, well above the 50 stays asked for below.
    Steps(100);  // falls, lands, settles
    EXPECT_EQ(crateRec.Count("enter Road"), 1);
    EXPECT_EQ(groundRec.Count("enter Cargo"), 1);
    EXPECT_GT(crateRec.stays, 50);
    ASSERT_FALSE(crateRec.collisions.empty());
    const Collision& c = crateRec.collisions.front();
    EXPECT_EQ(c.rigidbody, nullptr);        // the ground is static
    EXPECT_GT(c.normal.y, 0.9f);            // from the ground towards the crate
    EXPECT_GT(c.relativeVelocity.y, 1.0f);  // ground minus a falling crate: upwards
    EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.05f);

    // A second contact start: lift it and let it fall again.
    crate.GetComponent<Rigidbody>()->SetVelocity({0, 6, 0});
    // Thrown up at 6 m/s, the crate is back after about 1.22 s, or 61 steps, so 100 steps hold
    // both the exit and the second landing.
    Steps(100);
    EXPECT_EQ(crateRec.Count("enter Road"), 2);
    EXPECT_EQ(crateRec.Count("exit Ground"), 1);
}

TEST_F(PhysicsTest, RaycastReturnsNearestHitAndHonoursLayerMask) {
    SceneObject& near = Box("Near", {0, 0, 5});
    SceneObject& far = Box("Far", {0, 0, 10});
    near.layer = 8;
    far.layer = 9;
    Ray ray{{0, 0, 0}, {0, 0, 1}};

    // No step has run yet, so the query itself must bring the new colliders into the world. The
    // near box is centred at 5 with a half depth of 0.5, so its face is at 4.5.
    auto hit = physics.Raycast(ray);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object, &near);
    EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);
    EXPECT_NEAR(hit->point.z, 4.5f, 1e-3f);
    EXPECT_NEAR(hit->normal.z, -1, 1e-3f);
    EXPECT_EQ(hit->collider, near.GetComponent<BoxCollider>());

    // The mask has only bit 9 set, so the ray must pass through the nearer box on layer 8 rather
    // than stop there and report nothing.
    hit = physics.Raycast(ray, Physics::kInfinity, 1u << 9);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object, &far);
    EXPECT_NEAR(hit->distance, 9.5f, 1e-3f);

    EXPECT_FALSE(physics.Raycast(ray, 4.0f));                          // too short
    EXPECT_FALSE(physics.Raycast(ray, Physics::kInfinity, 1u << 10));  // nothing on that layer

    // Unlimited length: a collider far away is still found.
    SceneObject& distant = Box("Distant", {0, 0, 50000});
    distant.layer = 10;
    hit = physics.Raycast(ray, Physics::kInfinity, 1u << 10);
    ASSERT_TRUE(hit);
    // Floats near 50000 lie about 0.004 apart, so this tolerance is much wider than those above.
    EXPECT_NEAR(hit->distance, 49999.5f, 1.0f);

    // Triggers are found by default, skipped on request; "Ignore Raycast" is skipped by default.
    near.GetComponent<BoxCollider>()->isTrigger = true;
    EXPECT_EQ(physics.Raycast(ray)->object, &near);
    EXPECT_EQ(physics.Raycast(ray, Physics::kInfinity, std::nullopt, QueryTriggers::Ignore)->object, &far);
    // The collider is still a trigger and still the nearest. Only its layer has changed, so the
    // default mask must be what lets the ray through.
    near.layer = t->NameToLayer("Ignore Raycast");
    EXPECT_EQ(physics.Raycast(ray)->object, &far);
}

TEST_F(PhysicsTest, RaycastFindsChildColliderOfCompoundByItsLayer) {
    SceneObject& body = t->CreateObject("Passenger");
    body.transform().localPosition = {0, 0, 5};
    body.AddComponent<BoxCollider>().size = {1, 1, 1};
    Body(body, false);
    SceneObject& buckle = t->CreateObject("Buckle", &body.transform());
    buckle.transform().localPosition = {0, 2, 0};
    buckle.AddComponent<SphereCollider>().radius = 0.3f;
    // The child has its own layer while the body stays on layer 0, so the mask has to be tested
    // against the child that was hit, not against the body.
    buckle.layer = 8;
    Steps(1);

    auto hit = physics.Raycast(Ray{{0, 2, 0}, {0, 0, 1}}, Physics::kInfinity, 1u << 8);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object, &buckle);
    EXPECT_EQ(hit->rigidbody, body.GetComponent<Rigidbody>());
    // The sphere is centred at z = 5 with radius 0.3, so the ray meets it at 4.7.
    EXPECT_NEAR(hit->distance, 4.7f, 1e-2f);
    EXPECT_FALSE(physics.Raycast(Ray{{0, 0, 0}, {0, 0, 1}}, Physics::kInfinity, 1u << 8));  // body is layer 0
}

TEST_F(PhysicsTest, KinematicSwitchedToDynamicKeepsPoseAndFalls) {
    SceneObject& o = Box("Dummy", {1, 3, 2});
    o.transform().localRotation = Quat::Euler(0, 30, 0);
    auto& rb = Body(o);
    // Set before the first step, so the body enters the world as kinematic and the later switch
    // goes through the change of settings on a live body.
    rb.isKinematic = true;
    Steps(20);
    EXPECT_NEAR(o.transform().position().y, 3, 1e-5f);  // frozen
    EXPECT_NEAR(rb.velocity().Length(), 0, 1e-5f);

    rb.isKinematic = false;  // "Go"
    Steps(1);
    EXPECT_NEAR(o.transform().position().x, 1, 1e-4f);
    EXPECT_NEAR(o.transform().position().z, 2, 1e-4f);
    // The first step falls only 9.81 * 0.02 * 0.02, about 0.004, so the tolerance of 0.01 still
    // catches a body that was reset or thrown.
    EXPECT_NEAR(o.transform().position().y, 3, 0.01f);
    EXPECT_LT(Angle(o.transform().rotation(), Quat::Euler(0, 30, 0)), 0.1f);
    Steps(25);  // 26 steps of semi-implicit Euler: g dt^2 n(n+1)/2
    // With n = 26 the sum is 351 and the drop about 1.38, so the box should be near 1.62.
    EXPECT_NEAR(o.transform().position().y, 3 - 9.81f * 0.02f * 0.02f * 26 * 27 / 2, 0.01f);
    EXPECT_LT(rb.velocity().y, -2.0f);
}

TEST_F(PhysicsTest, KinematicFollowsTweenedTransformAndCarriesWhatStandsOnIt) {
    SceneObject& floor = Box("Floor", {0, -0.25f, 0}, {10, 0.5f, 10});
    // The floor's top and the crate's underside both lie at y = 0, so they are in contact from the
    // start.
    auto& floorRb = Body(floor);
    floorRb.isKinematic = true;
    SceneObject& crate = Box("Crate", {0, 0.5f, 0});
    auto& crateRb = Body(crate);
    Steps(30);  // settle

    float crateAt1s = 0;
    for (int i = 0; i < 100; ++i) {  // the truck drives at 3 m/s along x for 2 s
        // The Transform is moved by 0.06 a step and no velocity is set, so the 3 m/s read below
        // must be derived from the motion.
        floor.transform().localPosition.x += 3 * 0.02f;
        Steps(1);
        if (i == 49) crateAt1s = crate.transform().position().x;
    }
    EXPECT_NEAR(floorRb.velocity().x, 3, 0.01f);
    EXPECT_NEAR(crateRb.velocity().x, 3, 0.05f);
    // Friction took it up to speed in the first second; in the second it rides along.
    EXPECT_NEAR(crate.transform().position().x - crateAt1s, 3.0f, 0.1f);
    EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.05f);

    floorRb.isKinematic = false;  // released: keeps the velocity of its motion
    // Without gravity the released floor coasts, so its speed along x shows what it kept from
    // being driven.
    floorRb.useGravity = false;
    Steps(1);
    EXPECT_NEAR(floorRb.velocity().x, 3, 0.05f);
}

TEST_F(PhysicsTest, VelocitySetEveryFrameHoldsSpeed) {
    SceneObject& car = Box("Car", {0, 5, 0});
    auto& rb = Body(car);
    t.dt = 1.0 / 60.0;  // frames and steps interleave unevenly, as in the game
    for (int i = 0; i < 60; ++i) {
        // This sets y to 0 as well, wiping out the fall gathered so far. One second has 60 frames
        // but only 50 fixed steps, so at least one set falls between any two steps.
        rb.SetVelocity({0, 0, 8});
        t.Frame();
    }
    EXPECT_NEAR(rb.velocity().z, 8, 0.2f);
    EXPECT_NEAR(car.transform().position().z, 8.0f, 0.4f);
    // Only one step of gravity acts between two sets: 50 steps of 0.02 s at g * 0.02 m/s.
    EXPECT_NEAR(car.transform().position().y, 5 - 50 * 9.81f * 0.02f * 0.02f, 0.02f);
}

TEST_F(PhysicsTest, ShapeChangeInFlightKeepsTheBodyMoving) {
    SceneObject& o = Box("Ball", {0, 0, 0});
    auto& rb = Body(o, false);
    rb.SetVelocity({2, 0, 0});
    Steps(5);
    rb.SetVelocity({4, 0, 0});  // the last value set, then the body carries on by itself
    Steps(5);
    // The box had been used directly as the body's shape. With a child collider added, the body
    // has to change to a compound while it moves.
    o.GetComponent<BoxCollider>()->size = {2, 2, 2};
    SceneObject& extra = t->CreateObject("Extra", &o.transform());  // grows a child collider
    extra.AddComponent<SphereCollider>();
    // The impulse is added before the rebuild has run, so it must survive it: 4 + 8 = 12 at the
    // default mass.
    rb.AddForce({8, 0, 0}, ForceMode::Impulse);
    Steps(1);
    EXPECT_NEAR(rb.velocity().x, 12, 1e-3f);
    // Switching off takes the body out of the world for two steps. The velocity saved on leaving
    // must be given back on return.
    o.SetActive(false);
    Steps(2);
    o.SetActive(true);
    Steps(1);
    EXPECT_NEAR(rb.velocity().x, 12, 1e-3f);
}

TEST_F(PhysicsTest, GravityChangedMidRunChangesTheFall) {
    SceneObject& o = Box("Ball", {0, 100, 0});
    auto& rb = Body(o);
    Steps(50);  // 1 s of normal gravity
    float v1 = rb.velocity().y;
    EXPECT_NEAR(v1, -9.81f, 0.05f);
    // The field is assigned directly, with no call to announce it, so the running world has to
    // notice the change by itself.
    physics.gravity = {0, 9.81f * 2, 0};  // the level flips it
    EXPECT_EQ(physics.gravity.y, 9.81f * 2);
    Steps(50);
    // One second at twice normal gravity upwards adds 19.62, taking the speed from about -9.81 to
    // +9.81.
    EXPECT_NEAR(rb.velocity().y, v1 + 19.62f, 0.1f);
    physics.gravity = {5, 0, 0};
    Steps(50);
    EXPECT_NEAR(rb.velocity().x, 5, 0.05f);
}

TEST_F(PhysicsTest, ForcesAddedOnSeveralFramesBeforeOneStepSum) {
    SceneObject& o = Box("Sled", {0, 0, 0});
    auto& rb = Body(o, false);
    // A mass other than 1 tells the force modes apart: Force and Impulse are divided by it,
    // VelocityChange and Acceleration are not.
    rb.mass = 2;
    Steps(1);
    t->time.timeScale = 0;  // frames without a fixed step
    int before = physics.stepCount();
    for (int i = 0; i < 3; ++i) {
        rb.AddForce({10, 0, 0});
        rb.AddForce({0, 1, 0}, ForceMode::Impulse);
        t.Frame();
    }
    EXPECT_EQ(physics.stepCount(), before);  // timeScale 0 froze physics
    // The velocity must stay at zero while forces pile up, since they act only when a step runs.
    EXPECT_EQ(rb.velocity(), Vec3{});
    t->time.timeScale = 1;
    Steps(1);
    EXPECT_EQ(physics.stepCount(), before + 1);
    EXPECT_NEAR(rb.velocity().x, 30.0f / 2 * 0.02f, 1e-4f);  // 3 * 10 N on 2 kg for one step
    EXPECT_NEAR(rb.velocity().y, 3.0f / 2, 1e-4f);           // 3 impulses of 1 N s
    Steps(1);                                                // consumed: nothing more
    EXPECT_NEAR(rb.velocity().x, 0.3f, 1e-4f);

    rb.AddForce({0, 0, 4}, ForceMode::VelocityChange);
    rb.AddForce({0, 0, 50}, ForceMode::Acceleration);
    Steps(1);
    // 4 comes at once and 50 * 0.02 = 1 over the step, 5 in all. Dividing by the mass of 2 would
    // give 2.5.
    EXPECT_NEAR(rb.velocity().z, 4 + 50 * 0.02f, 1e-4f);
}

/// Destroys the other object from inside a collision handler.
class Crusher : public Component {
public:
    // The collision being reported involves the object destroyed here, so the physics system must
    // cope with losing it while it is still handing out events.
    void OnCollisionEnter(const Collision& c) override { app().Destroy(c.gameObject); }
};

TEST_F(PhysicsTest, BodyDestroyedMidContactLeavesNoDanglingPointer) {
    SceneObject& ground = Box("Ground", {0, -0.5f, 0}, {20, 1, 20});
    auto& groundRec = ground.AddComponent<Recorder>();
    SceneObject& a = Box("A", {0, 0.5f, 0});
    Body(a);
    SceneObject& b = Box("B", {3, 0.5f, 0});
    Body(b);
    Steps(10);
    // Neither box was given a tag, so both enters read "Untagged" and are counted together.
    ASSERT_EQ(groundRec.Count("enter Untagged"), 2);

    t->Destroy(&a);
    Steps(1);
    EXPECT_EQ(groundRec.Count("exit A"), 1);  // leaving rule: exit as it goes
    // Only the component goes. Its slot is dropped and the box collider, now without a body, must
    // be placed again as a static solid.
    t->Destroy(b.GetComponent<Rigidbody>());  // body gone, collider stays as a static one
    Steps(10);
    auto onB = physics.Raycast(Ray{{3, 5, 0}, {0, -1, 0}});
    ASSERT_TRUE(onB);
    EXPECT_EQ(onB->object, &b);
    EXPECT_EQ(onB->rigidbody, nullptr);

    // Handler destroying the other side, then more steps and raycasts over the same world.
    ground.AddComponent<Crusher>();
    // The box falls 1.5 before touching the ground, about 0.55 s or 28 steps, so the 60 steps
    // below go on well past its destruction.
    SceneObject& c = Box("C", {-3, 2, 0});
    Body(c);
    Steps(60);
    EXPECT_EQ(t->Find("C"), nullptr);
    // The ray must reach the ground. A leftover of the destroyed box would stop it half a metre
    // higher or more.
    auto hit = physics.Raycast(Ray{{-3, 5, 0}, {0, -1, 0}});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object, &ground);
}

TEST_F(PhysicsTest, DeactivatedOrDisabledInsideTriggerProducesExit) {
    SceneObject& zone = Box("Zone", {0, 0, 0}, {4, 4, 4});
    zone.GetComponent<BoxCollider>()->isTrigger = true;
    auto& zoneRec = zone.AddComponent<Recorder>();
    SceneObject& p1 = Box("P1", {0, 0, 0}, {0.5f, 0.5f, 0.5f});
    Body(p1, false);
    // The boxes stand 1 apart with half sizes of 0.25, so they do not touch and every event logged
    // comes from the zone.
    SceneObject& p2 = Box("P2", {1, 0, 0}, {0.5f, 0.5f, 0.5f});
    Body(p2, false);
    Steps(2);
    ASSERT_EQ(zoneRec.Count("tenter P1") + zoneRec.Count("tenter P2"), 2);

    p1.SetActive(false);
    // No step runs between the switch and this check, so the exit has to be raised inside
    // SetActive itself.
    EXPECT_EQ(zoneRec.Count("texit P1"), 1);  // at once
    p2.GetComponent<BoxCollider>()->SetEnabled(false);
    EXPECT_EQ(zoneRec.Count("texit P2"), 1);
    Steps(3);
    EXPECT_EQ(zoneRec.Count("texit P1"), 1);  // and only once
    EXPECT_EQ(zoneRec.Count("texit P2"), 1);

    p1.SetActive(true);  // back in: enters again
    Steps(2);
    EXPECT_EQ(zoneRec.Count("tenter P1"), 2);
}

TEST_F(PhysicsTest, LayerMatrixSeparatesLayersAndReparentingKeepsBody) {
    physics.IgnoreLayerCollision(8, 9);
    SceneObject& ground = Box("Ground", {0, -0.5f, 0}, {20, 1, 20});
    ground.layer = 8;
    SceneObject& ghost = Box("Ghost", {0, 1, 0});
    ghost.layer = 9;
    Body(ghost);
    SceneObject& solid = Box("Solid", {3, 1, 0});
    Body(solid);
    Steps(50);
    // Fifty steps of free fall cover about 5, which puts the ghost near -4, far below the ground
    // it would have rested on.
    EXPECT_LT(ghost.transform().position().y, -2);  // fell through
    EXPECT_NEAR(solid.transform().position().y, 0.5f, 0.05f);

    // Re-parent the resting box under a moved parent: world pose and body survive.
    SceneObject& holder = t->CreateObject("Holder");
    holder.transform().localPosition = {10, 0, 0};
    holder.transform().localRotation = Quat::Euler(0, 90, 0);
    Vec3 before = solid.transform().position();
    // `true` keeps the world pose, so the local pose has to absorb the holder's offset and its 90
    // degree turn.
    solid.transform().SetParent(&holder.transform(), true);
    Steps(5);
    EXPECT_LT(Distance(solid.transform().position(), before), 0.02f);
    // Just the ghost and the solid. Reparenting must not leave an old body behind or add a second
    // one.
    EXPECT_EQ(physics.bodyCount(), 2);
}

TEST(PhysicsLayers, MatrixLoadsFromContent) {
    test::TempDir dir;
    dir.Write("layers.json", R"({ "layers": { "8": "Buckle", "9": "Passenger" } })");
    // One good pair, one with an unknown name and one entry that is not a pair. Each bad entry
    // must be logged without undoing the good one.
    dir.Write("physics.json", R"({ "ignore": [["Buckle", "Passenger"], ["Nope", "Buckle"], 7] })");
    test::TestApp other({.contentDir = dir.str()});
    auto& p = other->AddSystem(std::make_unique<Physics>(other.app()));
    EXPECT_TRUE(p.GetIgnoreLayerCollision(8, 9));
    // The file lists the pair in one order only, so the matrix must be filled symmetrically.
    EXPECT_TRUE(p.GetIgnoreLayerCollision(9, 8));
    EXPECT_FALSE(p.GetIgnoreLayerCollision(8, 8));
    EXPECT_TRUE(LogHas(other.app(), "unknown layer"));
    EXPECT_TRUE(LogHas(other.app(), "not [\"Layer\", \"Layer\"]"));
}

TEST_F(PhysicsTest, CompoundAndJointsHoldTogether) {
    // A two-part body (colliders on children) hanging from a fixed joint and a character joint.
    SceneObject& hook = t->CreateObject("Hook");
    hook.transform().localPosition = {0, 5, 0};
    // The hook has no collider at all, so its body runs on the empty shape and serves only as an
    // anchor.
    auto& hookRb = Body(hook);
    hookRb.isKinematic = true;
    SceneObject& arm = t->CreateObject("Arm");
    arm.transform().localPosition = {0, 4, 0};
    auto& armRb = Body(arm);
    // The arm itself has no collider. Two capsules of height 1 centred at -0.5 and 0.5 meet end to
    // end and become children of a compound.
    for (float y : {-0.5f, 0.5f}) {
        SceneObject& part = t->CreateObject("Part", &arm.transform());
        part.transform().localPosition = {0, y, 0};
        part.AddComponent<CapsuleCollider>().radius = 0.2f;
        part.GetComponent<CapsuleCollider>()->height = 1;
    }
    auto& joint = arm.AddComponent<CharacterJoint>();
    joint.connectedBody = &hookRb;
    // One above the arm at (0, 4, 0) is exactly the hook's position, so the joint starts without
    // any stretch to pull in.
    joint.anchor = {0, 1, 0};
    Steps(100);
    EXPECT_TRUE(joint.IsConnected());
    EXPECT_NEAR(Distance(arm.transform().TransformPoint({0, 1, 0}), hook.transform().position()), 0, 0.05f);
    EXPECT_GT(armRb.position().y, 3.5f);

    t->Destroy(&joint);
    Steps(50);
    // One second of free fall covers about 5, taking the arm from 4 to about -1. Still hanging, it
    // would be far above 0.
    EXPECT_LT(arm.transform().position().y, 0.0f);  // let go
}

TEST_F(PhysicsTest, BadAuthoringDataIsLoggedAndMadeSafe) {
    struct Case {
        const char* name;
        // Breaks one setting of an object that was valid until then.
        std::function<void(SceneObject&)> spoil;
        const char* logText;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<Case> cases = {
        {"ZeroBox",
         [](SceneObject& o) {
             o.GetComponent<BoxCollider>()->size = {0, 1, 1};
         },
         "not positive"},
        {"NegBox",
         [](SceneObject& o) {
             o.GetComponent<BoxCollider>()->size = {-1, 1, 1};
         },
         "not positive"},
        {"NanBox",
         [&](SceneObject& o) {
             o.GetComponent<BoxCollider>()->size = {nan, 1, 1};
         },
         "not positive"},
        {"NegMass", [](SceneObject& o) { o.GetComponent<Rigidbody>()->mass = -3; }, "mass"},
        {"ZeroMass", [](SceneObject& o) { o.GetComponent<Rigidbody>()->mass = 0; }, "mass"},
        {"NanVel",
         [&](SceneObject& o) {
             o.GetComponent<Rigidbody>()->SetVelocity({nan, 0, 0});
         },
         "velocity"},
        {"NanPos",
         [&](SceneObject& o) {
             o.transform().localPosition = {nan, 0, 0};
         },
         "non-finite pose"},
        {"NanCenter",
         [&](SceneObject& o) {
             o.GetComponent<BoxCollider>()->center = {0, nan, 0};
         },
         "centre"},
        {"BadCapsule",
         [](SceneObject& o) {
             auto& c = o.AddComponent<CapsuleCollider>();
             c.radius = -1;
             c.direction = 7;
         },
         "direction"},
    };
    float x = 0;
    for (auto& c : cases) {
        // The objects stand 3 apart, so they do not touch and a spoilt one cannot disturb the next
        // case.
        SceneObject& o = Box(c.name, {x += 3, 2, 0});
        Body(o);
        // The object first enters the world with good values, so the bad one arrives as a change
        // to something already placed.
        Steps(1);
        c.spoil(o);
        Steps(3);
        EXPECT_TRUE(LogHas(t.app(), c.logText)) << c.name;
        EXPECT_TRUE(LogHas(t.app(), std::string("\"") + c.name + "\"")) << c.name;  // names the object
        Vec3 p = o.GetComponent<Rigidbody>()->position();
        EXPECT_TRUE(p.IsFinite()) << c.name;
    }
    SceneObject& sphere = t->CreateObject("TinySphere");
    sphere.AddComponent<SphereCollider>().radius = 0;
    Steps(2);
    EXPECT_TRUE(LogHas(t.app(), "\"TinySphere\""));
    // A ray with a NaN origin must give no hit rather than some arbitrary collider.
    EXPECT_FALSE(physics.Raycast(Ray{{nan, 0, 0}, {0, 0, 1}}));
}

TEST_F(PhysicsTest, TemplatesDescribeEveryPhysicsField) {
    RegisterPhysicsComponents(t->registry);
    const ComponentType* rb = t->registry.Find("Rigidbody");
    const ComponentType* box = t->registry.Find("BoxCollider");
    const ComponentType* cap = t->registry.Find("CapsuleCollider");
    ASSERT_TRUE(rb && box && cap && t->registry.Find("SphereCollider") &&
                t->registry.Find("CharacterJoint") && t->registry.Find("FixedJoint"));
    // Written from a default-constructed component, so fields must appear even when they hold
    // their default values.
    auto json = rb->write(Rigidbody{});
    for (const char* k : {"mass", "isKinematic", "useGravity", "drag", "angularDrag"})
        EXPECT_TRUE(json.contains(k)) << k;
    json = cap->write(CapsuleCollider{});
    for (const char* k : {"center", "radius", "height", "direction", "isTrigger", "friction", "bounciness"})
        EXPECT_TRUE(json.contains(k)) << k;
    EXPECT_TRUE(box->write(BoxCollider{}).contains("size"));
}

// ---------------------------------------------------------------- pointer

class Grabber : public Component {
public:
    std::vector<std::string> log;
    // Marks the component as a target for pointer events; the object also needs a collider for the
    // ray to find.
    bool WantsPointer() const override { return true; }
    void OnPointerDown(const PointerEventData& e) override {
        log.push_back("down");
        hitZ = e.worldPosition.z;
        world = e.hasWorldHit;
    }
    void OnDrag(const PointerEventData&) override { log.push_back("drag"); }
    void OnPointerUp(const PointerEventData&) override { log.push_back("up"); }
    float hitZ = 0;
    bool world = false;
};

/// A UI layer that claims the left half of the screen.
class LeftHalfUi : public PointerRaycaster {
public:
    SceneObject* panel = nullptr;
    int Order() const override { return 0; }
    std::optional<PointerHit> Raycast(Vec2 p) override {
        // Points at 540 and beyond are left to whatever lies behind. That is why the test presses
        // at 500 to be blocked and at 540 to get through.
        if (p.x >= 540) return std::nullopt;
        return PointerHit{panel, 0, {}, {}, false};
    }
};

TEST(PhysicsPointer, DownDragUpReachColliderUnderPointerThroughCameraRay) {
    test::TestApp t;
    auto& input = t->AddSystem(std::make_unique<Input>(t.app()));
    t->AddSystem(std::make_unique<Physics>(t.app()));
    SceneObject& camObj = t->CreateObject("Camera");
    camObj.tag = "MainCamera";
    camObj.transform().localPosition = {0, 0, -10};
    auto& cam = camObj.AddComponent<Camera>();

    SceneObject& passenger = t->CreateObject("Passenger");
    passenger.transform().localPosition = {1, 0, 0};
    passenger.AddComponent<CapsuleCollider>();
    auto& grab = passenger.AddComponent<Grabber>();
    // The child has a collider but no handler, so a press on it has to travel up to the Grabber on
    // the passenger.
    SceneObject& buckle = t->CreateObject("Buckle", &passenger.transform());  // handler is on the parent
    // Half of the buckle's 0.1 depth puts its front face at z = -0.55, the value expected for the
    // hit.
    buckle.transform().localPosition = {0, 0, -0.5f};
    auto& bc = buckle.AddComponent<BoxCollider>();
    bc.size = {0.3f, 0.3f, 0.1f};
    bc.isTrigger = true;
    t.Frame();

    // The screen point is computed by the camera, so the test does not depend on its projection
    // settings.
    Vec3 sp = cam.WorldToScreenPoint({1, 0, 0});
    input.SetPointer(true, {sp.x, sp.y});
    t.Frame();
    EXPECT_EQ(grab.log, (std::vector<std::string>{"down"}));
    EXPECT_TRUE(grab.world);
    EXPECT_NEAR(grab.hitZ, -0.55f, 0.01f);  // the buckle, in front of the body
    input.SetPointer(true, {10, 10});       // dragged off the object: still the same target
    // Two frames with the button held give exactly two drags in the log.
    t.Frames(2);
    input.SetPointer(false, {10, 10});
    t.Frame();
    EXPECT_EQ(grab.log, (std::vector<std::string>{"down", "drag", "drag", "up"}));

    // Nothing under the pointer: nothing happens. UI in front: it takes the press first.
    input.SetPointer(true, {1000, 100});
    t.Frame();
    input.SetPointer(false, {1000, 100});
    t.Frame();
    EXPECT_EQ(grab.log.size(), 4u);
    LeftHalfUi ui;
    SceneObject& panel = t->CreateObject("Panel");
    ui.panel = &panel;
    input.AddRaycaster(&ui);
    camObj.transform().localPosition = {1, 0, -10};  // passenger now under the screen centre
    // The passenger would be close to this point now that the camera has moved, but x = 500 lies
    // in the panel's half, so the panel must take the press.
    input.SetPointer(true, {500, 960});
    t.Frame();
    input.SetPointer(false, {500, 960});
    t.Frame();
    EXPECT_EQ(grab.log.size(), 4u);  // blocked by the panel
    input.RemoveRaycaster(&ui);
    input.SetPointer(true, {540, 960});
    t.Frame();
    EXPECT_EQ(grab.log.back(), "down");
    input.SetPointer(false, {540, 960});
    t.Frame();

    // The automation script goes down the same path.
    grab.log.clear();
    ASSERT_TRUE(input.LoadScript(
        R"({ "steps": [ { "drag": { "from": "Passenger", "to": [10, 10], "seconds": 0.1 } } ] })"));
    ASSERT_TRUE(t.RunUntil([&] { return !input.scriptRunning(); }, 5));
    t.Frames(2);
    EXPECT_FALSE(input.scriptFailed());
    // How many drags fit into 0.1 s depends on the frame length, so only the least possible number
    // is asked for and the ends are checked by name.
    ASSERT_GE(grab.log.size(), 3u);
    EXPECT_EQ(grab.log.front(), "down");
    EXPECT_EQ(grab.log[1], "drag");
    EXPECT_EQ(grab.log.back(), "up");
}

}  // namespace

namespace {

// The capsule-against-box contact is worked out directly; it must agree with Bullet's GJK, which
// it replaces, wherever the two shapes are near: the same gap and normal for every axis of the
// capsule and either order of the pair, and a contact still for a capsule sunk into the box.
TEST(CapsuleBox, AgreesWithBulletsGjkOnTheGapAndTheNormal) {
    btDefaultCollisionConfiguration config;
    // Both dispatchers start from the same configuration. Only `direct` has its two capsule and
    // box entries replaced, so the pair of results differs in that algorithm alone.
    btCollisionDispatcher gjk(&config), direct(&config);
    detail::CapsuleBoxFunc capsuleBox, boxCapsule;
    capsuleBox.deep = config.getCollisionAlgorithmCreateFunc(CAPSULE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE);
    boxCapsule.deep = config.getCollisionAlgorithmCreateFunc(BOX_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE);
    boxCapsule.m_swapped = true;
    direct.registerCollisionCreateFunc(CAPSULE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &capsuleBox);
    direct.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE, &boxCapsule);

    struct Deepest {
        int points = 0;
        // Starts above any real gap, so the first contact point always replaces it.
        float gap = 1e9f;
        btVector3 normal;
    };
    // The deepest point of the pair's manifold after one pass, its normal as seen from the box.
    auto contact = [](btCollisionDispatcher& d, const btCollisionObjectWrapper& first,
                      const btCollisionObjectWrapper& second, bool boxFirst) {
        // No manifold is passed in, so the algorithm makes its own, and it is read back below
        // through getAllContactManifolds.
        btCollisionAlgorithm* algo = d.findAlgorithm(&first, &second, nullptr, BT_CONTACT_POINT_ALGORITHMS);
        btManifoldResult result(&first, &second);
        algo->processCollision(&first, &second, btDispatcherInfo(), &result);
        btManifoldArray manifolds;
        algo->getAllContactManifolds(manifolds);
        Deepest out;
        for (int m = 0; m < manifolds.size(); ++m)
            for (int k = 0; k < manifolds[m]->getNumContacts(); ++k) {
                const btManifoldPoint& pt = manifolds[m]->getContactPoint(k);
                ++out.points;
                if (pt.getDistance() < out.gap) {
                    out.gap = pt.getDistance();
                    // Bullet's normal points from the second object towards the first. With the
                    // box first it therefore points at the box, and turning it round makes both
                    // orders comparable.
                    out.normal = boxFirst ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB;
                }
            }
        // The dispatcher builds algorithms in its own pool, so the destructor is called by hand
        // and the memory then goes back to that pool; delete would be wrong here.
        algo->~btCollisionAlgorithm();
        d.freeCollisionAlgorithm(algo);
        return out;
    };

    // The fixed seed gives the same poses on every run, so a pose number in a failure can be
    // looked up again.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1, 1), unit(0, 1);
    int compared = 0, sunk = 0;
    for (int i = 0; i < 20000; ++i) {  // most poses are clear apart or deep inside
        const float r = 0.05f + 0.15f * unit(rng), half = 0.1f + 0.3f * unit(rng);
        const btVector3 he(0.1f + unit(rng), 0.1f + unit(rng), 0.1f + unit(rng));
        btBoxShape box(he);
        // The rule BuildShape uses, written for half extents: half of the smallest half extent is
        // a quarter of the smallest side.
        box.setMargin(std::min(0.04f, 0.5f * std::min({he.x(), he.y(), he.z()})));
        btCapsuleShapeX capX(r, 2 * half);
        btCapsuleShape capY(r, 2 * half);
        btCapsuleShapeZ capZ(r, 2 * half);
        btCapsuleShape* caps[3] = {&capX, &capY, &capZ};
        // Three axes here and two orders of the pair below go through all six combinations in
        // every six poses.
        btCapsuleShape& cap = *caps[i % 3];
        btCollisionObject capObj, boxObj;
        capObj.setCollisionShape(&cap);
        boxObj.setCollisionShape(&box);
        capObj.setWorldTransform(
            btTransform(btQuaternion(btVector3(u(rng), u(rng), u(rng)).normalized(), 3.2f * u(rng)),
                        btVector3(u(rng), u(rng), u(rng)) * 1.5f));
        // The box stays within 0.2 of the origin on each axis and the capsule within 1.5, so the
        // poses run from clear apart to deep inside.
        boxObj.setWorldTransform(
            btTransform(btQuaternion(btVector3(u(rng), u(rng), u(rng)).normalized(), 3.2f * u(rng)),
                        btVector3(u(rng), u(rng), u(rng)) * 0.2f));
        btCollisionObjectWrapper capW(nullptr, &cap, &capObj, capObj.getWorldTransform(), -1, -1);
        btCollisionObjectWrapper boxW(nullptr, &box, &boxObj, boxObj.getWorldTransform(), -1, -1);
        const bool boxFirst = i % 2;
        const btCollisionObjectWrapper& first = boxFirst ? boxW : capW;
        const btCollisionObjectWrapper& second = boxFirst ? capW : boxW;
        const Deepest want = contact(gjk, first, second, boxFirst),
                      got = contact(direct, first, second, boxFirst);
        SCOPED_TRACE("pose " + std::to_string(i));
        // Both must agree on whether there is a contact at all, before any gap is compared.
        EXPECT_EQ(got.points > 0, want.points > 0) << "GJK's gap " << want.gap << ", this one's " << got.gap;
        if (!want.points || !got.points) continue;
        // With radius 0.2 this means a gap below -0.1. Such poses are checked only for still
        // overlapping, not for equal depth.
        if (want.gap < -0.5f * r) {
            ++sunk;  // deep: both come from GJK and EPA
            EXPECT_LT(got.gap, 0);
            continue;
        }
        ++compared;
        EXPECT_NEAR(got.gap, want.gap, 1e-4f);
        EXPECT_LT((got.normal - want.normal).length(), 1e-3f);
    }
    // Guards against a run that passes because nearly every pose was skipped: both the near and
    // the sunk cases must have occurred often enough.
    EXPECT_GT(compared, 200);
    EXPECT_GT(sunk, 50);
}

}  // namespace
