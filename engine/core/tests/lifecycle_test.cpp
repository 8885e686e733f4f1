// Component lifecycle, active hierarchy, deferred destruction and scene loading.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/App.h"
#include "engine/testkit/TestKit.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

/// Hook calls of every Probe, "Name:Hook", in the order they happened.
struct Journal {
    // Probes, systems, routines and tweens all append to this one list, so an expectation sees how
    // calls of different origin interleave, not only the order within one object.
    std::vector<std::string> lines;
    // Hands over the entries and leaves an empty list, so each expectation covers only what
    // happened since the previous Take. A bare call throws away what the setup produced.
    std::vector<std::string> Take() { return std::exchange(lines, {}); }
};

// Turns hook calls into text that ElementsAre can compare, so a missing, extra or misplaced call
// fails the test. Pause and focus entries also carry their argument.
class Probe : public eng::Component {
public:
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override {
        Note("Update");
        // The Update entry is already in the journal when the callback runs, so whatever the
        // callback sets off (an Awake, a log line) comes after it.
        if (onUpdate) onUpdate(*this);
    }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void OnApplicationPause(bool p) override { Note(p ? "Pause(true)" : "Pause(false)"); }
    void OnApplicationFocus(bool f) override { Note(f ? "Focus(true)" : "Focus(false)"); }

    // Optional per-test action, skipped while empty. A callback meant to run once clears this as
    // its last statement: the assignment destroys the closure and its captures, so nothing
    // captured may be used after it.
    std::function<void(Probe&)> onUpdate;

private:
    // Reaches the journal through the component's own App, the same Service<Journal> instance the
    // fixture holds a reference to.
    void Note(const char* hook) { app().Service<Journal>().lines.push_back(name() + ":" + hook); }
};

// Members are initialized in declaration order and each needs the one before: `app` is bound from
// `t`, and `journal` from `app`. Do not reorder them.
class LifecycleTest : public ::testing::Test {
protected:
    eng::test::TestApp t;
    eng::App& app = t.app();
    Journal& journal = app.Service<Journal>();

    // The object exists before the Probe is attached, so with an active parent chain Awake and
    // OnEnable are already in the journal when this returns. Tests that don't care about them call
    // Take() first.
    Probe& Spawn(const std::string& name, eng::Transform* parent = nullptr) {
        return app.CreateObject(name, parent).AddComponent<Probe>();
    }
};

// Follows one Probe through its whole life. Attaching gives Awake and OnEnable at once, Start
// waits for the next frame and comes before the first Update, and the second frame has no Start.
TEST_F(LifecycleTest, HooksRunInDocumentedOrder) {
    Probe& p = Spawn("A");
    EXPECT_THAT(journal.Take(), ElementsAre("A:Awake", "A:OnEnable"));
    t.Frame();
    EXPECT_THAT(journal.Take(), ElementsAre("A:Start", "A:Update", "A:LateUpdate"));
    t.Frame();
    EXPECT_THAT(journal.Take(), ElementsAre("A:Update", "A:LateUpdate"));

    // SetEnabled calls its hook before it returns, so the entry is there without a frame. The
    // frame that follows must add nothing.
    p.SetEnabled(false);
    EXPECT_THAT(journal.Take(), ElementsAre("A:OnDisable"));
    t.Frame();
    EXPECT_THAT(journal.Take(), IsEmpty());
    p.SetEnabled(true);
    EXPECT_THAT(journal.Take(), ElementsAre("A:OnEnable"));  // no second Awake or Start
    t.Frame();
    EXPECT_THAT(journal.Take(), ElementsAre("A:Update", "A:LateUpdate"));

    // Destroy only queues the object. The empty journal right after it shows that no teardown hook
    // runs inside the call.
    app.Destroy(&p.object());
    EXPECT_THAT(journal.Take(), IsEmpty());
    t.Frame();  // queued for destruction: no more updates, only the teardown hooks
    EXPECT_THAT(journal.Take(), ElementsAre("A:OnDisable", "A:OnDestroy"));
}

// The Probe is disabled before any frame has run, so Start is still owed. Frames that pass
// meanwhile neither run it nor lose it: it comes in the first frame after enabling.
TEST_F(LifecycleTest, StartWaitsUntilTheComponentIsFirstEnabled) {
    Probe& p = Spawn("A");
    p.SetEnabled(false);
    // Drops the Awake, OnEnable and OnDisable entries of the two lines above.
    journal.Take();
    t.Frames(2);
    EXPECT_THAT(journal.Take(), IsEmpty());
    p.SetEnabled(true);
    t.Frame();
    EXPECT_THAT(journal.Take(), ElementsAre("A:OnEnable", "A:Start", "A:Update", "A:LateUpdate"));
}

TEST_F(LifecycleTest, ObjectsCreatedDuringUpdateStartNextFrame) {
    Probe& spawner = Spawn("Spawner");
    // Uses up Spawner's Start, so the measured frame opens with its Update.
    t.Frame();
    // Child is created in the middle of the Update pass. It is awoken on the spot, between
    // Spawner's Update and LateUpdate, but takes no part in the rest of that frame's passes.
    spawner.onUpdate = [this](Probe& self) {
        Spawn("Child");
        self.onUpdate = nullptr;
    };
    journal.Take();
    t.Frame();
    EXPECT_THAT(journal.Take(),
                ElementsAre("Spawner:Update", "Child:Awake", "Child:OnEnable", "Spawner:LateUpdate"));
    t.Frame();
    // Start calls come before the whole Update pass, which is why Child:Start precedes the Update
    // of the older Spawner. Within each pass the older object goes first.
    EXPECT_THAT(journal.Take(), ElementsAre("Child:Start", "Spawner:Update", "Child:Update",
                                            "Spawner:LateUpdate", "Child:LateUpdate"));
}

// Every phase of one frame, in the order App.h lists them.
TEST_F(LifecycleTest, FramePhasesRunInOrder) {
    // A system that writes into the same journal as the Probes, so the engine's phases and the
    // component hooks form a single sequence.
    struct Recorder : eng::System {
        Journal* j;
        explicit Recorder(Journal* jj) : j(jj) {}
        void BeginFrame() override { j->lines.push_back("BeginFrame"); }
        void FixedStep(float) override { j->lines.push_back("FixedStep"); }
        void Render() override { j->lines.push_back("Render"); }
        void EndFrame() override { j->lines.push_back("EndFrame"); }
    };
    app.AddSystem(std::make_unique<Recorder>(&journal));
    app.time.fixedDeltaTime = 1.0f / 60.0f;  // exactly one fixed step per frame
    Probe& p = Spawn("A");
    t.Frame();  // Start happens here
    // The journal is a coroutine parameter and not a capture. The lambda object is a temporary
    // that dies with this statement, while the parameter lives in the coroutine frame and is still
    // valid when the routine resumes in a later frame.
    p.StartRoutine([](Journal& j) -> eng::Routine {
        co_await eng::NextFrame();
        j.lines.push_back("routine");
        co_await eng::EndOfFrame();
        j.lines.push_back("endOfFrame");
    }(journal));
    // A delay of 0.001 s is far shorter than a frame of 1/60 s, so the call falls due within the
    // measured frame.
    app.tweens.DelayedCall(
        0.001f, [this] { journal.lines.push_back("tween"); }, false);
    // Queued here, outside a frame, and delivered between BeginFrame and FixedStep of the next
    // one.
    app.SendPause(true);
    // Because A asks for its own destruction in Update, A:LateUpdate is absent from the expected
    // list, and the teardown hooks fall between the end-of-frame routines and EndFrame.
    p.onUpdate = [this](Probe& self) {
        app.Destroy(&self.object());
        self.onUpdate = nullptr;
    };
    journal.Take();
    t.Frame();
    // Destroyed in its Update: its routines run on to the flush, its own hooks stop.
    EXPECT_THAT(journal.Take(),
                ElementsAre("BeginFrame", "A:Pause(true)", "FixedStep", "A:Update", "routine", "tween",
                            "Render", "endOfFrame", "A:OnDisable", "A:OnDestroy", "EndFrame"));
}

// Components with only the empty per-frame hooks leave the frame's passes; many of them come and
// go (so the pass lists compact) while the ones that update keep their creation order, and one
// created, disabled or destroyed along the way is handled as before.
TEST_F(LifecycleTest, IdleComponentsLeaveThePassesWithoutDisturbingTheOnesThatUpdate) {
    // Overrides no hook at all, which makes it a candidate for leaving the per-frame passes.
    class Idle : public eng::Component {};
    std::vector<eng::SceneObject*> idle;
    // A is created after idle100, B after idle200 and C after the loop, so the Probes are spread
    // among 300 idle components and any compaction has to move entries around them.
    for (int i = 0; i < 300; ++i) {
        idle.push_back(&app.CreateObject("idle" + std::to_string(i)));
        idle.back()->AddComponent<Idle>();
        if (i == 100) Spawn("A");
        if (i == 200) Spawn("B");
    }
    Probe& c = Spawn("C");
    t.Frame();
    journal.Take();
    t.Frame();
    EXPECT_THAT(journal.Take(), ElementsAre("A:Update", "B:Update", "C:Update", "A:LateUpdate",
                                            "B:LateUpdate", "C:LateUpdate"));
    // All 300 idle objects and B go in one flush, which leaves A and C as the only Probes.
    for (eng::SceneObject* o : idle) app.Destroy(o);
    app.Destroy(app.Find("B"));
    t.Frame();  // B still runs this frame: it goes at the end of it, with the idle ones
    // Discards B's last updates and its teardown hooks.
    journal.Take();
    c.SetEnabled(false);
    Spawn("D");
    journal.Take();
    t.Frame();
    EXPECT_THAT(journal.Take(),
                ElementsAre("D:Start", "A:Update", "D:Update", "A:LateUpdate", "D:LateUpdate"));
    // C returns to its old place instead of joining at the end: it updates before D, which was
    // created while C was disabled.
    c.SetEnabled(true);
    journal.Take();
    t.Frame();
    EXPECT_THAT(journal.Take(), ElementsAre("A:Update", "C:Update", "D:Update", "A:LateUpdate",
                                            "C:LateUpdate", "D:LateUpdate"));
}

// Covers both ways to miss a broadcast: Off is disabled on an active object, while Hidden is
// enabled on an inactive one.
TEST_F(LifecycleTest, PauseAndFocusReachOnlyActiveEnabledComponents) {
    Spawn("On");
    Spawn("Off").SetEnabled(false);
    Probe& hidden = Spawn("Hidden");
    hidden.object().SetActive(false);
    journal.Take();
    // Both messages are delivered in the order they were sent. They also reach On ahead of its
    // Start, since no frame has run yet.
    app.SendFocus(false);
    app.SendPause(true);
    EXPECT_THAT(journal.Take(), IsEmpty()) << "delivered in the frame, not at once";
    t.Frame();
    EXPECT_THAT(journal.Take(),
                ElementsAre("On:Focus(false)", "On:Pause(true)", "On:Start", "On:Update", "On:LateUpdate"));
}

TEST_F(LifecycleTest, DeactivatingAParentDisablesTheSubtree) {
    Probe& parent = Spawn("P");
    Probe& child = Spawn("C", &parent.transform());
    t.Frame();
    journal.Take();

    // The hooks run inside SetActive, parent before child. Only C's inherited state changes: its
    // own switch stays on, so activeSelf is still true while activeInHierarchy and
    // isActiveAndEnabled turn false.
    parent.object().SetActive(false);
    EXPECT_THAT(journal.Take(), ElementsAre("P:OnDisable", "C:OnDisable"));
    EXPECT_TRUE(child.object().activeSelf());
    EXPECT_FALSE(child.object().activeInHierarchy());
    EXPECT_FALSE(child.isActiveAndEnabled());
    t.Frame();
    EXPECT_THAT(journal.Take(), IsEmpty());

    // A child switched off on its own stays off when the parent comes back.
    child.object().SetActive(false);
    // C's own switch is off by now, so the reactivation stops at P and C waits for its own
    // SetActive(true).
    parent.object().SetActive(true);
    EXPECT_THAT(journal.Take(), ElementsAre("P:OnEnable"));
    child.object().SetActive(true);
    EXPECT_THAT(journal.Take(), ElementsAre("C:OnEnable"));
    t.Frame();
    // No Start entries, because both Probes were started by the first frame and a later
    // reactivation does not repeat it.
    EXPECT_THAT(journal.Take(), ElementsAre("P:Update", "C:Update", "P:LateUpdate", "C:LateUpdate"));
}

// The frame asks each component, not its object, whether it is active: every way an object turns
// on or off must reach its components, or they update while hidden or stop while shown.
TEST_F(LifecycleTest, EveryWayAnObjectTurnsOnOrOffReachesTheUpdatesOfItsComponents) {
    app.registry.Add<Probe>("Probe");
    struct Way {
        const char* name;
        std::function<Probe&()> hide;             // builds a probe on a hidden object
        std::function<void(Probe&)> show, again;  // shows it; hides it once more
    };
    eng::SceneObject& off = app.CreateObject("Off");
    off.SetActive(false);
    const std::vector<Way> ways = {
        {"created under a hidden parent", [&]() -> Probe& { return Spawn("Under", &off.transform()); },
         [&](Probe& p) { p.transform().SetParent(nullptr); },
         [&](Probe& p) { p.transform().SetParent(&off.transform()); }},
        {"added to a hidden object",
         [&]() -> Probe& {
             eng::SceneObject& o = app.CreateObject("Added");
             o.SetActive(false);
             return o.AddComponent<Probe>();
         },
         [&](Probe& p) { p.object().SetActive(true); }, [&](Probe& p) { p.object().SetActive(false); }},
        {"built hidden from a template",
         [&]() -> Probe& {
             auto j =
                 eng::ParseJson(R"({"name": "Built", "active": false, "components": [{"type": "Probe"}]})");
             return *app.InstantiateJson(*j, nullptr, "test")->GetComponent<Probe>();
         },
         [&](Probe& p) { p.object().SetActive(true); }, [&](Probe& p) { p.object().SetActive(false); }},
        {"inside a template built hidden",
         [&]() -> Probe& {
             auto j = eng::ParseJson(R"({"name": "Outer", "active": false, "children": [
                 {"name": "Inner", "components": [{"type": "Probe"}]}]})");
             eng::SceneObject* o = app.InstantiateJson(*j, nullptr, "test");
             return *o->transform().Find("Inner")->object().GetComponent<Probe>();
         },
         [&](Probe& p) { p.transform().parent()->object().SetActive(true); },
         [&](Probe& p) { p.transform().parent()->object().SetActive(false); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        Probe& p = way.hide();
        const std::string update = p.name() + ":Update";
        auto updated = [&] {
            t.Frame();
            auto lines = journal.Take();
            return std::find(lines.begin(), lines.end(), update) != lines.end();
        };
        EXPECT_FALSE(p.isActiveAndEnabled());
        EXPECT_FALSE(updated());
        way.show(p);
        EXPECT_TRUE(p.isActiveAndEnabled());
        EXPECT_TRUE(updated());
        way.again(p);
        EXPECT_FALSE(p.isActiveAndEnabled());
        EXPECT_FALSE(updated());
        way.show(p);
        p.SetEnabled(false);
        EXPECT_FALSE(updated());
        p.SetEnabled(true);
        EXPECT_TRUE(updated());
    }
}

// The physics hands its events only to the types that handle them; a type that hides its handler
// counts as handling it, and one made through the registry is known as well as one added directly.
namespace hooks {
struct None : eng::Component {};
struct Exits : eng::Component {
    void OnTriggerExit(eng::Collider&) override {}
};
struct Inherits : Exits {};
class Hidden : public eng::Component {
    void OnCollisionStay(const eng::Collision&) override {}
};
}  // namespace hooks
static_assert(eng::Component::PhysicsHooksOf<hooks::None>() == 0);
static_assert(eng::Component::PhysicsHooksOf<hooks::Exits>() == eng::Component::kTriggerExitHook);
static_assert(eng::Component::PhysicsHooksOf<hooks::Inherits>() == eng::Component::kTriggerExitHook);
static_assert(eng::Component::PhysicsHooksOf<hooks::Hidden>() == eng::Component::kCollisionStayHook);

TEST_F(LifecycleTest, ComponentsKnowWhichPhysicsHandlersTheirTypeHas) {
    app.registry.Add<hooks::Exits>("Exits");
    eng::SceneObject& o = app.CreateObject("O");
    EXPECT_EQ(o.AddComponent<hooks::None>().physicsHooks(), 0);
    EXPECT_EQ(o.Attach(app.registry.Create("Exits")).physicsHooks(), eng::Component::kTriggerExitHook);
    EXPECT_EQ(o.Attach(std::make_unique<hooks::None>()).physicsHooks(), eng::Component::kAllPhysicsHooks)
        << "made where its type was not known: hears everything";
}

TEST_F(LifecycleTest, AwakeWaitsForFirstActivation) {
    eng::SceneObject& inactive = app.CreateObject("I");
    // The object must be inactive before the Probe is attached, otherwise Awake would run inside
    // AddComponent.
    inactive.SetActive(false);
    inactive.AddComponent<Probe>();
    // U is switched on itself but hangs under the inactive I, so its Probe has to wait just the
    // same.
    eng::SceneObject& under = app.CreateObject("U", &inactive.transform());
    under.AddComponent<Probe>();
    EXPECT_FALSE(under.activeInHierarchy());
    t.Frame();
    EXPECT_THAT(journal.Take(), IsEmpty());

    inactive.SetActive(true);
    EXPECT_THAT(journal.Take(), ElementsAre("I:Awake", "I:OnEnable", "U:Awake", "U:OnEnable"));
    t.Frame();
    EXPECT_THAT(journal.Take(),
                ElementsAre("I:Start", "U:Start", "I:Update", "U:Update", "I:LateUpdate", "U:LateUpdate"));
}

// OnDisable and OnDestroy are the counterparts of hooks that never ran here, so the Probe is
// removed silently. The object itself still goes, which the count of 0 shows.
TEST_F(LifecycleTest, NeverAwokenComponentGetsNoDestroyHooks) {
    eng::SceneObject& o = app.CreateObject("I");
    o.SetActive(false);
    o.AddComponent<Probe>();
    app.Destroy(&o);
    t.Frame();
    EXPECT_THAT(journal.Take(), IsEmpty());
    EXPECT_EQ(app.ObjectCount(), 0u);
}

// Root and Kid are older than Other, so both have had their Update when Other asks for the
// destruction. What they lose is their LateUpdate. In the flush the whole subtree gets OnDisable
// before the first OnDestroy.
TEST_F(LifecycleTest, DestroyIsDeferredToTheEndOfTheFrameAndTakesChildren) {
    Probe& root = Spawn("Root");
    Probe& child = Spawn("Kid", &root.transform());
    Probe& other = Spawn("Other");
    t.Frame();
    journal.Take();

    // A Ref turns false once its target is gone, so the handles can be tested after the flush,
    // when the references `root` and `child` may no longer be used.
    eng::Ref<eng::SceneObject> rootRef(root.object());
    eng::Ref<eng::SceneObject> childRef(child.object());
    eng::Ref<Probe> childProbe(child);
    bool seenAfterDestroy = false;
    other.onUpdate = [&](Probe& self) {
        app.Destroy(rootRef.get());
        // Still in the scene for the rest of this frame.
        seenAfterDestroy = childRef && childProbe && rootRef->IsDestroyRequested();
        self.onUpdate = nullptr;
    };
    t.Frame();
    EXPECT_TRUE(seenAfterDestroy);
    // From the request on the subtree runs no update; only the teardown hooks.
    EXPECT_THAT(journal.Take(),
                ElementsAre("Root:Update", "Kid:Update", "Other:Update", "Other:LateUpdate", "Root:OnDisable",
                            "Kid:OnDisable", "Root:OnDestroy", "Kid:OnDestroy"));
    EXPECT_FALSE(rootRef);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(childProbe);
    // Other is all that remains, in the object count, among the roots and for the finders.
    EXPECT_EQ(app.ObjectCount(), 1u);
    EXPECT_EQ(app.roots().size(), 1u);
    EXPECT_EQ(app.FindFirstObjectOfType<Probe>(), &other);
}

// Destroying a component defers its removal just like destroying an object, but the flush then
// takes only that component.
TEST_F(LifecycleTest, DestroyingAComponentKeepsItsObject) {
    Probe& p = Spawn("A");
    eng::Ref<eng::Component> ref(&p);
    t.Frame();
    journal.Take();
    app.Destroy(&p);
    EXPECT_TRUE(ref) << "deferred";
    t.Frame();
    EXPECT_THAT(journal.Take(), ElementsAre("A:OnDisable", "A:OnDestroy"));
    EXPECT_FALSE(ref);
    ASSERT_NE(app.Find("A"), nullptr);
    EXPECT_EQ(app.Find("A")->GetComponent<Probe>(), nullptr);
    // A Transform is part of its object and cannot go alone, so this request is logged and
    // refused.
    app.Destroy(&app.Find("A")->transform());
    EXPECT_TRUE(app.log.Contains("Destroy: a Transform cannot be removed; destroy its object instead"));
}

// The request for B is made while the flush for A is already running. One Frame must remove both,
// so the flush has to pick up requests added during its own work.
TEST_F(LifecycleTest, DestroyRequestedFromOnDestroyRunsInTheSameFlush) {
    Probe& a = Spawn("A");
    Probe& b = Spawn("B");
    eng::Ref<eng::SceneObject> bRef(b.object());
    struct Chain : eng::Component {
        eng::Ref<eng::SceneObject> next;
        void OnDestroy() override { app().Destroy(next.get()); }
    };
    a.object().AddComponent<Chain>().next = bRef;
    app.Destroy(&a.object());
    t.Frame();
    EXPECT_FALSE(bRef);
    EXPECT_EQ(app.ObjectCount(), 0u);
}

// A parent cleaning up its child's component from OnDestroy: the child goes in the same pass, so
// the queued component must not be touched afterwards (run under the asan preset).
TEST_F(LifecycleTest, ComponentQueuedFromOnDestroyOfADyingSubtree) {
    struct Cleaner : eng::Component {
        eng::Component* victim = nullptr;
        void OnDestroy() override { app().Destroy(victim); }
    };
    eng::SceneObject& parent = app.CreateObject("P");
    Probe& childProbe = Spawn("C", &parent.transform());
    // C hangs under P, so destroying P dooms both, and Cleaner then asks for a component that is
    // already on its way out.
    parent.AddComponent<Cleaner>().victim = &childProbe;
    app.Destroy(&parent);
    t.Frame();
    EXPECT_EQ(app.ObjectCount(), 0u);
}

// An Awake that destroys its own object (a second copy of a manager): nothing else of the object
// or of its children runs, neither now nor in the frame before it goes, and only the component
// that was awoken gets OnDestroy.
TEST_F(LifecycleTest, ObjectDestroyedInItsOwnAwakeRunsNothingElse) {
    struct Quitter : eng::Component {
        // The entry is written before the Destroy call and names the hook itself, since Quitter is
        // not a Probe.
        void Awake() override {
            app().Service<Journal>().lines.push_back(name() + ":Quitter.Awake");
            app().Destroy(&object());
        }
    };
    // Quitter is listed ahead of the Probe on the same object and Kid sits below it, so both
    // Probes would normally be awoken after the Destroy call.
    const eng::Json node = eng::Json::parse(R"({"name": "Copy", "components": [{"type": "Quitter"},
        {"type": "Probe"}], "children": [{"name": "Kid", "components": [{"type": "Probe"}]}]})");
    // The type names in the JSON are looked up in the registry, so both types have to be added
    // before InstantiateJson.
    app.registry.Add<Quitter>("Quitter");
    app.registry.Add<Probe>("Probe");
    Spawn("Other");
    journal.Take();
    // The doomed object is still returned, because its removal waits for the flush of the next
    // frame. The Ref lets the test see it go.
    eng::Ref<eng::SceneObject> copy(app.InstantiateJson(node, nullptr, "copy"));
    ASSERT_TRUE(copy);
    EXPECT_THAT(journal.Take(), ElementsAre("Copy:Quitter.Awake"));
    // Added to the doomed object afterwards, or re-enabled: still nothing.
    Probe& late = copy->AddComponent<Probe>();
    late.SetEnabled(false);
    late.SetEnabled(true);
    app.SendFocus(true);
    t.Frame();
    EXPECT_THAT(journal.Take(),
                ElementsAre("Other:Focus(true)", "Other:Start", "Other:Update", "Other:LateUpdate"));
    EXPECT_FALSE(copy);
}

TEST_F(LifecycleTest, FindersSkipInactiveUnlessAsked) {
    // Mid carries no Probe of its own, so a search that starts there has to go down to Deep or up
    // to Root.
    Probe& root = Spawn("Root");
    eng::SceneObject& mid = app.CreateObject("Mid", &root.transform());
    Probe& deep = Spawn("Deep", &mid.transform());
    EXPECT_EQ(root.GetComponentInChildren<Probe>(), &root) << "the object itself comes first";
    EXPECT_EQ(mid.GetComponentInChildren<Probe>(), &deep);
    EXPECT_EQ(deep.GetComponentInParent<Probe>(), &deep);
    EXPECT_EQ(mid.GetComponentInParent<Probe>(), &root);

    mid.SetActive(false);
    // Deep's own switch is on, but it is inactive through Mid. The default search skips it, and
    // passing true includes it.
    EXPECT_EQ(mid.GetComponentInChildren<Probe>(), nullptr);
    EXPECT_EQ(mid.GetComponentInChildren<Probe>(true), &deep);
    root.object().SetActive(false);
    EXPECT_EQ(app.FindFirstObjectOfType<Probe>(), nullptr);
    EXPECT_EQ(app.FindFirstObjectOfType<Probe>(true), &root);
    // Two and not three: Root and Deep have a Probe, Mid does not.
    EXPECT_EQ(app.FindObjectsOfType<Probe>(true).size(), 2u);
}

// ---------------------------------------------------------------- scenes

class SceneTest : public ::testing::Test {
protected:
    // Declared before `t`, so it is destroyed after it and the App never outlives its content
    // directory.
    eng::test::TempDir dir;
    std::unique_ptr<eng::test::TestApp> t;

    void SetUp() override {
        // Scene numbers are positions in this list: 0 is a.json and 1 is b.json. The files are
        // written before the App is built on the directory.
        dir.Write("scenes/index.json", R"({"scenes": ["scenes/a.json", "scenes/b.json"]})");
        dir.Write("scenes/a.json",
                  R"({"objects": [{"name": "Music", "children": [{"name": "Track"}]}, {"name": "LevelA"}]})");
        dir.Write("scenes/b.json", R"({"objects": [{"name": "LevelB"}]})");
        eng::test::TestAppOptions o;
        o.contentDir = dir.str();
        t = std::make_unique<eng::test::TestApp>(o);
    }
    eng::App& app() { return t->app(); }
};

// The error says what is wrong with the scene index, not only that a scene is missing from it.
TEST_F(SceneTest, SceneThatCannotLoadIsReportedWithTheIndexFault) {
    struct Case {
        std::optional<std::string> index;  // nullopt: no index file
        int scene;
        std::string said;
    } cases[] = {
        {std::nullopt, 0,
         "Scene 0 cannot be loaded: the scene index " + dir.str() +
             "/scenes/index.json is missing or cannot be read"},
        {R"({"list": ["scenes/a.json"]})", 0,
         "Scene 0 cannot be loaded: the scene index scenes/index.json has no \"scenes\" list"},
        {R"({"scenes": [7]})", 0,
         "Scene 0 cannot be loaded: its entry in scenes/index.json is not a file name"},
        {R"({"scenes": ["scenes/a.json"]})", 3, "Scene 3 is not listed in scenes/index.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        // Clears the index left by SetUp or by the previous case, so the nullopt case really has
        // no file. All cases share one App, which therefore has to read the index again for each
        // load.
        std::filesystem::remove(dir.path() / "scenes/index.json");
        if (c.index) dir.Write("scenes/index.json", *c.index);
        // Without this, Contains could match a message from an earlier case.
        app().log.ClearCaptured();
        EXPECT_FALSE(app().LoadSceneNow(c.scene));
        EXPECT_TRUE(app().log.Contains(c.said));
    }
    dir.Write("scenes/index.json", "{\"scenes\": [");
    app().log.ClearCaptured();
    EXPECT_FALSE(app().LoadSceneNow(0));
    // Guards the back() calls below, which are undefined on an empty list.
    ASSERT_FALSE(app().log.Lines().empty());
    // rfind(text, 0) == 0 is a starts-with test. It fixes the message up to the word "column" and
    // leaves the number and the parser's own wording open.
    EXPECT_EQ(
        app().log.Lines().back().text.rfind(
            "Scene 0 cannot be loaded: the scene index scenes/index.json is not valid JSON (line 1, column ",
            0),
        0u)
        << app().log.Lines().back().text;
}

TEST_F(SceneTest, DontDestroyOnLoadKeepsTheWholeRootAcrossLoads) {
    ASSERT_TRUE(app().LoadSceneNow(0));
    EXPECT_EQ(app().SceneCount(), 2);
    eng::Ref<eng::SceneObject> level(app().Find("LevelA"));
    ASSERT_TRUE(level);
    // Track is a child of Music, and keeping it means keeping Music with it. LevelA is not marked,
    // so the next load removes it.
    app().DontDestroyOnLoad(*app().Find("Music/Track"));  // marks its root

    ASSERT_TRUE(app().LoadSceneNow(1));
    EXPECT_FALSE(level);
    EXPECT_NE(app().Find("Music/Track"), nullptr);
    EXPECT_NE(app().Find("LevelB"), nullptr);
    EXPECT_EQ(app().activeSceneIndex(), 1);

    // The deferred form waits for the end of the frame.
    app().LoadScene(0);
    // LoadScene has only noted the request here: LevelB is still present until the frame has run.
    EXPECT_NE(app().Find("LevelB"), nullptr);
    t->Frame();
    EXPECT_EQ(app().Find("LevelB"), nullptr);
    EXPECT_NE(app().Find("LevelA"), nullptr);
    // Each object has one Transform, so this counts objects: 2 kept (Music, Track) plus 3 loaded
    // from a.json (Music, Track, LevelA) make 5. The kept pair is not merged with the new one of
    // the same name.
    EXPECT_EQ(app().FindObjectsOfType<eng::Transform>().size(), 5u)
        << "kept Music/Track, then scene a's three";
}

// Destroys queued before LoadSceneNow frees their targets must not touch them at the next flush.
TEST_F(SceneTest, DestroyQueuedBeforeAnImmediateLoadIsHarmless) {
    ASSERT_TRUE(app().LoadSceneNow(0));
    eng::SceneObject* level = app().Find("LevelA");
    ASSERT_NE(level, nullptr);
    Probe& p = level->AddComponent<Probe>();
    // Queues the component and then its object. The load below runs outside a frame and replaces
    // the scene at once, so the flush in the following Frame meets requests whose targets are
    // gone.
    app().Destroy(&p);
    app().Destroy(level);
    ASSERT_TRUE(app().LoadSceneNow(1));
    t->Frame();
    EXPECT_NE(app().Find("LevelB"), nullptr);
}

// Loading at once from inside a frame would free the caller under its own feet: it is deferred.
TEST_F(SceneTest, LoadSceneNowDuringAFrameIsDeferredAndLogged) {
    ASSERT_TRUE(app().LoadSceneNow(0));
    Probe& p = app().Find("LevelA")->AddComponent<Probe>();
    p.onUpdate = [](Probe& self) {
        self.app().LoadSceneNow(1);
        self.onUpdate = nullptr;  // touches the component after the call
    };
    // A single Frame covers both the call in Update and the deferred load at its end.
    t->Frame();
    EXPECT_TRUE(app().log.Contains(
        "LoadSceneNow called during a frame; the scene loads at the end of it (use LoadScene)"));
    EXPECT_EQ(app().Find("LevelA"), nullptr);
    EXPECT_NE(app().Find("LevelB"), nullptr);
}

TEST_F(SceneTest, MissingSceneIsRefusedAndTheCurrentOneStays) {
    ASSERT_TRUE(app().LoadSceneNow(1));
    // The number is checked before anything is unloaded, so a refused load leaves the objects and
    // the active index as they were.
    EXPECT_FALSE(app().LoadSceneNow(7));
    EXPECT_TRUE(app().log.Contains("Scene 7 is not listed in scenes/index.json"));
    EXPECT_NE(app().Find("LevelB"), nullptr);
    EXPECT_EQ(app().activeSceneIndex(), 1);
}

}  // namespace
