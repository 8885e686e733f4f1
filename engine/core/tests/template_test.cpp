// Templates (Instantiate / InstantiateJson), field codecs, state dumps and record JSON mapping.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/App.h"
#include "engine/core/Event.h"
#include "engine/core/Fields.h"
#include "engine/testkit/TestKit.h"

namespace demo {
enum class Mood { Calm, Angry, Sleepy };
}  // namespace demo
// These strings are how JSON spells a Mood, for reading and for writing. A string that is not
// listed is logged as an unknown enum value and the field keeps its default.
ENG_ENUM_NAMES(demo::Mood, {demo::Mood::Calm, "Calm"}, {demo::Mood::Angry, "Angry"},
               {demo::Mood::Sleepy, "Sleepy"});

namespace {

using demo::Mood;

// A plain record without a component base. It is used both as a list element and as a nested
// object, and described in the same way as a component.
struct Stop {
    float at = 0;
    std::string label;
    static void Describe(eng::Fields<Stop>& f) { f("at", &Stop::at)("label", &Stop::label); }
};

/// One field of every kind the codecs support.
class Kit : public eng::Component {
public:
    // The initial values matter: tests compare fields against them to show that bad or absent
    // input changed nothing. The first one loaded in most templates is `count`, where 1 means
    // untouched.
    int count = 1;
    float speed = 2.5f;
    double big = 0;
    bool on = false;
    std::string label = "none";
    eng::Vec3 offset{1, 2, 3};
    eng::Quat turn;
    eng::Color tint = eng::Color::White();
    eng::Color hex = eng::Color::Black();
    Mood mood = Mood::Calm;
    std::vector<int> numbers;
    std::vector<Stop> stops;
    eng::Ref<eng::SceneObject> other;
    eng::Ref<Kit> peer;
    eng::Event clicked;
    // This counter and the two below are left out of Describe, so templates and dumps do not see
    // them. They only record what happened to the Kit.
    int pressed = 0;
    int awakeCount = 0;
    bool peerSetAtAwake = false;

    void Press() { ++pressed; }
    void Awake() override {
        ++awakeCount;
        // Awake is the earliest hook, so a peer seen here proves that references were resolved
        // before any hook of this Kit ran.
        peerSetAtAwake = static_cast<bool>(peer);
    }

    // Each name is the JSON key of its member, and the call order is the order in which a dump
    // writes the fields. A member added here is loaded and dumped without further code.
    static void Describe(eng::Fields<Kit>& f) {
        f("count", &Kit::count)("speed", &Kit::speed)("big", &Kit::big)("on", &Kit::on)("label", &Kit::label)(
            "offset", &Kit::offset)("turn", &Kit::turn)("tint", &Kit::tint)("hex", &Kit::hex)(
            "mood", &Kit::mood)("numbers", &Kit::numbers)("stops", &Kit::stops)("other", &Kit::other)(
            "peer", &Kit::peer)("clicked", &Kit::clicked);
        // Makes Press reachable by name, so an authored event can bind to it. A method name that
        // is not registered is logged when the event is loaded.
        f.Method("Press", &Kit::Press);
    }
};

// Compares each axis within 0.001, because Euler angles pass through a quaternion and back and do
// not return bit for bit.
void ExpectNearLoose(eng::Vec3 a, eng::Vec3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

class TemplateTest : public ::testing::Test {
protected:
    eng::test::TempDir dir;
    std::unique_ptr<eng::test::TestApp> t;
    eng::App& app() { return t->app(); }

    // Kit has to be registered before the first Build, since templates name component types by
    // string. The registry belongs to the App, so this is repeated for each test.
    void SetUp() override {
        eng::test::TestAppOptions o;
        o.contentDir = dir.str();
        t = std::make_unique<eng::test::TestApp>(o);
        app().registry.Add<Kit>("Kit");
    }
    // Instantiates JSON text as a root object. Text that does not parse fails the test and gives
    // nullptr. Well-formed JSON that is no object, such as a list, also gives nullptr but without
    // a failure here, so callers check the result.
    eng::SceneObject* Build(const std::string& text) {
        auto j = eng::ParseJson(text);
        EXPECT_TRUE(j) << text;
        return j ? app().InstantiateJson(*j, nullptr, "test") : nullptr;
    }
};

TEST_F(TemplateTest, EveryFieldKindLoads) {
    eng::SceneObject* root = Build(R"({
      "name": "Board", "tag": "Player", "layer": "UI",
      "transform": {"position": [1, 2, 3], "euler": [0, 90, 0], "scale": [2, 2, 2]},
      "components": [{"type": "Kit", "count": 7, "speed": 0.25, "big": 1e12, "on": true, "label": "hi",
                      "offset": [4, 5, 6], "turn": [10, 20, 30], "tint": [0.5, 0.25, 1], "hex": "#FF800040",
                      "mood": "Angry", "numbers": [3, 1, 2], "stops": [{"at": 1.5, "label": "a"}, {"at": 3}],
                      "other": "Target", "peer": {"ref": "Target", "component": "Kit"},
                      "clicked": [{"target": {"ref": "Target", "component": "Kit"}, "method": "Press"}]}],
      "children": [{"name": "Target", "components": [{"type": "Kit", "enabled": false}]}]
    })");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->tag, "Player");
    // The authored layer name "UI" is stored as its index, 5.
    EXPECT_EQ(root->layer, 5);
    ExpectNearLoose(root->transform().localPosition, {1, 2, 3});
    ExpectNearLoose(root->transform().localEulerAngles(), {0, 90, 0});
    ExpectNearLoose(root->transform().localScale, {2, 2, 2});

    Kit* k = root->GetComponent<Kit>();
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->count, 7);
    EXPECT_FLOAT_EQ(k->speed, 0.25f);
    EXPECT_DOUBLE_EQ(k->big, 1e12);
    EXPECT_TRUE(k->on);
    EXPECT_EQ(k->label, "hi");
    ExpectNearLoose(k->offset, {4, 5, 6});
    ExpectNearLoose(k->turn.EulerAngles(), {10, 20, 30});
    // Three numbers were authored, and the missing alpha becomes 1.
    EXPECT_EQ(k->tint, (eng::Color{0.5f, 0.25f, 1, 1}));
    EXPECT_NEAR(k->hex.r, 1, 1e-6);
    // "#FF800040" is read in pairs as RRGGBBAA: FF gives 255/255 = 1, 80 gives 128/255, 00 gives 0
    // and 40 gives an alpha of 64/255.
    EXPECT_NEAR(k->hex.g, 128 / 255.0, 1e-6);
    EXPECT_NEAR(k->hex.b, 0, 1e-6);
    EXPECT_NEAR(k->hex.a, 64 / 255.0, 1e-6);
    EXPECT_EQ(k->mood, Mood::Angry);
    EXPECT_EQ(k->numbers, (std::vector<int>{3, 1, 2}));
    ASSERT_EQ(k->stops.size(), 2u);
    EXPECT_FLOAT_EQ(k->stops[0].at, 1.5f);
    EXPECT_EQ(k->stops[0].label, "a");
    // The second stop was authored without a label, so that member keeps the default of a new
    // Stop.
    EXPECT_EQ(k->stops[1].label, "");

    eng::SceneObject* target = app().Find("Board/Target");
    ASSERT_NE(target, nullptr);
    Kit* tk = target->GetComponent<Kit>();
    EXPECT_FALSE(tk->enabled());
    // `other` was authored as a bare path and `peer` as an object that also names the component.
    // Both lead to the child, one to the object and one to its Kit.
    EXPECT_EQ(k->other.get(), target);
    EXPECT_EQ(k->peer.get(), tk);
    EXPECT_TRUE(k->peerSetAtAwake) << "references resolve before Awake";
    EXPECT_EQ(k->awakeCount, 1);
    // The event is bound to the child's Kit, so its counter rises and the one of `k` stays 0. That
    // the target is disabled does not stop the call.
    k->clicked.Invoke();
    EXPECT_EQ(tk->pressed, 1);
    EXPECT_EQ(k->pressed, 0);

    // Once the target is gone the call is skipped.
    app().Destroy(target);
    // The flush frees the child here. `target` and `tk` dangle from now on, so only the Ref and
    // the event of `k` are used below.
    t->Frame();
    k->clicked.Invoke();
    EXPECT_FALSE(k->peer);
}

TEST_F(TemplateTest, BadValuesAreLoggedAndDefaultsKept) {
    struct Case {
        const char* field;
        const char* json;
        const char* log;
    };
    const Case cases[] = {
        {"count", R"("seven")", "Authoring data: O Kit.count: expected a number"},
        {"on", R"("yes")", "Authoring data: O Kit.on: expected a bool"},
        {"label", "5", "Authoring data: O Kit.label: expected a string"},
        {"offset", "[1, 2]", "Authoring data: O Kit.offset: expected [x, y, z]"},
        {"offset", R"([1, "2", 3])", "Authoring data: O Kit.offset: expected [x, y, z]"},
        {"turn", "7",
         "Authoring data: O Kit.turn: expected Euler degrees [x, y, z] or a quaternion [x, y, z, w]"},
        {"tint", R"("#12345")", "Authoring data: O Kit.tint: expected \"#RRGGBB\" or \"#RRGGBBAA\""},
        {"tint", R"("#GG0000")", "Authoring data: O Kit.tint: expected \"#RRGGBB\" or \"#RRGGBBAA\""},
        {"mood", R"("Grumpy")", "Authoring data: O Kit.mood: unknown enum value \"Grumpy\""},
        {"numbers", "{}", "Authoring data: O Kit.numbers: expected a list"},
        {"stops", "[5]", "Authoring data: O Kit.stops: expected an object"},
        {"peer", "12", "Authoring data: O Kit.peer: expected a reference { \"ref\": \"path\" }"},
        {"clicked", R"([{"method": "Press"}])",
         "Authoring data: O Kit.clicked: event call needs \"target\" and \"method\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field + std::string(" = ") + c.json);
        app().log.ClearCaptured();
        // Puts the case into a one-component template. The first case gives {"name": "O",
        // "components": [{"type": "Kit", "count": "seven"}]}.
        eng::SceneObject* o = Build(std::string(R"({"name": "O", "components": [{"type": "Kit", ")") +
                                    c.field + "\": " + c.json + "}]}");
        ASSERT_NE(o, nullptr);
        Kit* k = o->GetComponent<Kit>();
        ASSERT_NE(k, nullptr);
        EXPECT_TRUE(app().log.Contains(c.log)) << "log:\n"
                                               << [&] {
                                                      // Joins the captured lines, so a failed match shows
                                                      // what was logged instead. It is only evaluated on
                                                      // failure.
                                                      std::string s;
                                                      for (auto& l : app().log.Lines()) s += l.text + "\n";
                                                      return s;
                                                  }();
        // A Kit that is attached to nothing supplies the defaults, so the checks stay right when a
        // default in the class changes.
        Kit fresh;
        EXPECT_EQ(k->count, fresh.count);
        EXPECT_EQ(k->on, fresh.on);
        EXPECT_EQ(k->label, fresh.label);
        EXPECT_EQ(k->offset, fresh.offset);
        EXPECT_EQ(k->turn, fresh.turn);
        EXPECT_EQ(k->tint, fresh.tint);
        EXPECT_EQ(k->mood, fresh.mood);
        EXPECT_TRUE(k->numbers.empty());
        EXPECT_FALSE(k->peer);
        // Each case builds another root named "O". Destroy only queues the old one, so the frame
        // is needed to remove it before the next case.
        app().Destroy(o);
        t->Frame();
    }
}

// 1e30 is a valid JSON number but does not fit an int, and converting it anyway is undefined in
// C++. The codec logs it and count keeps its 1.
TEST_F(TemplateTest, OutOfRangeNumbersAreRefused) {
    eng::SceneObject* o = Build(R"({"name": "O", "components": [{"type": "Kit", "count": 1e30}]})");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->GetComponent<Kit>()->count, 1);
    EXPECT_TRUE(app().log.Contains("Authoring data: O Kit.count: number out of range"));
}

TEST_F(TemplateTest, UnknownComponentTypeIsLoggedAndSkipped) {
    // The good Kit stands between an unknown type and an entry without a type, so it shows that
    // loading goes on after the first fault. The missing type is reported as an empty name.
    eng::SceneObject* o = Build(
        R"({"name": "O", "components": [{"type": "Nope"}, {"type": "Kit", "count": 3}, {"count": 1}]})");
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(app().log.Contains("Authoring data: O: unknown component type \"Nope\""));
    EXPECT_TRUE(app().log.Contains("Authoring data: O: unknown component type \"\""));
    ASSERT_NE(o->GetComponent<Kit>(), nullptr);
    EXPECT_EQ(o->GetComponent<Kit>()->count, 3);
}

// Authoring nodes of the wrong kind (fuzzed inputs among them): each is logged once and skipped, the
// rest of the node is built, nothing throws.
TEST_F(TemplateTest, BadlyTypedNodesAreLoggedOnceAndSkipped) {
    struct Case {
        const char* node;  // members of the object "O" besides its name and a good Kit
        const char* log;
    };
    const Case cases[] = {
        {R"("components": [{"type": 5}, {"type": "Kit", "count": 3}])",
         "Authoring data: O component 0: \"type\" is not a type name; skipped"},
        {R"("components": [{"type": []}, {"type": "Kit", "count": 3}])",
         "Authoring data: O component 0: \"type\" is not a type name; skipped"},
        {R"("components": ["Kit", {"type": "Kit", "count": 3}])",
         "Authoring data: O component 0 is not an object; skipped"},
        {R"("components": [{"type": "Kit", "count": 3, "enabled": "no"}])",
         "Authoring data: O Kit: \"enabled\" is not a bool; ignored"},
        {R"("components": [{"type": "Kit", "count": 3}], "tag": 4)",
         "Authoring data: O: \"tag\" is not a string; ignored"},
        {R"("components": [{"type": "Kit", "count": 3}], "layer": 99)",
         "Authoring data: O: \"layer\" must be a layer name or an index 0-31; ignored"},
        {R"("components": [{"type": "Kit", "count": 3}], "layer": [1])",
         "Authoring data: O: \"layer\" must be a layer name or an index 0-31; ignored"},
        {R"("components": [{"type": "Kit", "count": 3}], "active": "yes")",
         "Authoring data: O: \"active\" is not a bool; the object stays active"},
        {R"("components": [{"type": "Kit", "count": 3}], "children": 5)",
         "Authoring data: O: \"children\" is not a list; none built"},
        {R"("components": [{"type": "Kit", "count": 3}], "children": [5, {"name": "C"}])",
         "Template node at O is not an object; skipped"},
        {R"("components": [{"type": "Kit", "count": 3}], "template": 7)",
         "Authoring data: top: \"template\" is not a path; built without it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        app().log.ClearCaptured();
        // Completes the node, for example {"name": "O", "components": [...], "layer": 99}. The Kit
        // with count 3 in each case is the part that must survive.
        eng::SceneObject* o = Build(std::string(R"({"name": "O", )") + c.node + "}");
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(app().log.Count(c.log), 1);
        // Together with the count above: the expected message appears once and no other message
        // comes with it.
        EXPECT_EQ(app().log.Lines().size(), 1u) << app().log.Lines().front().text;
        ASSERT_EQ(o->GetComponents<Kit>().size(), 1u);
        EXPECT_EQ(o->GetComponent<Kit>()->count, 3);
        // Matters for the case where "active" is the string "yes": the value is ignored and the
        // object is not switched off.
        EXPECT_TRUE(o->activeSelf());
        app().Destroy(o);
        t->Frame();
    }
    app().log.ClearCaptured();
    // The first message says "top" because the node has no usable name yet. The second already
    // uses the fallback name "Object".
    eng::SceneObject* unnamed = Build(R"({"name": 5, "components": {"type": "Kit"}})");
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(unnamed->name, "Object");
    EXPECT_TRUE(app().log.Contains("Authoring data: top: \"name\" is not a string; named \"Object\""));
    EXPECT_TRUE(app().log.Contains("Authoring data: Object: \"components\" is not a list; none attached"));
    // A list cannot be a node, so nothing is built and nullptr comes back.
    EXPECT_EQ(Build("[1, 2]"), nullptr);
    EXPECT_TRUE(app().log.Contains("Template node at top is not an object; skipped"));
}

// Overrides of a nested template with entries of the wrong kind merge without throwing; the bad
// entries are then skipped as at the top level.
TEST_F(TemplateTest, BadlyTypedOverridesOfANestedTemplateAreSkipped) {
    // The base already holds bad entries (5 among the components, 7 among the children), so the
    // merge meets wrong kinds on both sides.
    dir.Write("t/base.json", R"({"name": "Base", "components": [{"type": "Kit", "count": 1}, 5],
        "children": [{"name": "Arm"}, 7, {"name": ["x"]}]})");
    eng::SceneObject* o = Build(R"({"name": "Top", "children": [{"template": "t/base.json", "name": "B",
        "components": [{"type": 5}, 9, {"type": "Kit", "count": 2}],
        "children": [{"name": "Arm", "remove": "yes"}, {"name": 3}, 4]}]})");
    ASSERT_NE(o, nullptr);
    eng::SceneObject* b = app().Find("Top/B");
    ASSERT_NE(b, nullptr);
    // The override's Kit is merged into the base's by type, giving one Kit with count 2 even
    // though bad entries stand before it.
    ASSERT_EQ(b->GetComponents<Kit>().size(), 1u);
    EXPECT_EQ(b->GetComponent<Kit>()->count, 2);
    EXPECT_NE(app().Find("Top/B/Arm"), nullptr) << "a \"remove\" that is not a bool removes nothing";
    // The index counts in the merged list. Base entries come first (Kit at 0, the number 5 at 1),
    // followed by the override's {"type": 5} at 2.
    EXPECT_TRUE(
        app().log.Contains("Authoring data: Top/B component 2: \"type\" is not a type name; skipped"));
    // The two are the 7 from the base's children and the 4 from the override's. Entries that are
    // objects with an unusable name are still built.
    EXPECT_EQ(app().log.Count("Template node at Top/B is not an object; skipped"), 2);
}

// The scene loader without files: a scene given as parsed JSON, with bad nodes among good ones.
TEST_F(TemplateTest, SceneFromJsonSkipsBadNodes) {
    auto scene = eng::ParseJson(R"({"objects": [5, {"name": "A", "components": [{"type": {}},
        {"type": "Kit", "count": 4}]}, {"name": "B"}]})");
    ASSERT_TRUE(scene);
    // The scene number is taken as passed, without asking a scene index. Bad nodes do not make the
    // load fail.
    EXPECT_TRUE(app().LoadSceneJson(*scene, 3, "fuzz"));
    EXPECT_EQ(app().activeSceneIndex(), 3);
    ASSERT_NE(app().Find("A"), nullptr);
    EXPECT_EQ(app().Find("A")->GetComponent<Kit>()->count, 4);
    EXPECT_NE(app().Find("B"), nullptr);
    EXPECT_TRUE(app().log.Contains("Template node at top is not an object; skipped"));
    // An "objects" member of the wrong kind still counts as a load: the result is true, the old
    // scene is replaced and the new one is empty. Only a document that is not an object is
    // refused, as the last line shows.
    EXPECT_TRUE(app().LoadSceneJson(eng::Json::parse(R"({"objects": {"name": "C"}})"), 0, "fuzz"));
    EXPECT_EQ(app().Find("A"), nullptr) << "the scene was replaced";
    EXPECT_TRUE(app().log.Contains("Scene \"fuzz\": \"objects\" is not a list; the scene is empty"));
    EXPECT_FALSE(app().LoadSceneJson(eng::Json::array(), 0, "fuzz"));
}

// Two different faults: "Ghost" matches no object, while "Child" is found but offers no method
// "Explode". Neither stops the object from being built.
TEST_F(TemplateTest, MissingReferenceAndMethodAreLogged) {
    eng::SceneObject* o = Build(R"({"name": "O", "components": [{"type": "Kit", "other": "Ghost",
        "clicked": [{"target": {"ref": "Child"}, "method": "Explode"}]}], "children": [{"name": "Child"}]})");
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(app().log.Contains("Authoring data: reference \"Ghost\" not found"));
    EXPECT_TRUE(app().log.Contains("Authoring data: O Kit.clicked: no method \"Explode\" on \"O/Child\""));
    o->GetComponent<Kit>()->clicked.Invoke();  // nothing bound, nothing happens
}

TEST_F(TemplateTest, NestedTemplatesMergeOverrides) {
    // The base gives Inner its defaults. Position, count and Arm's label are overridden in the
    // outer file, while scale, label and Arm's count are not and must come through.
    dir.Write("t/base.json", R"({
      "name": "Base", "transform": {"position": [1, 1, 1], "scale": [3, 3, 3]},
      "components": [{"type": "Kit", "count": 1, "label": "base", "other": "Arm"}],
      "children": [{"name": "Arm", "components": [{"type": "Kit", "count": 5}]}, {"name": "Tail"}]
    })");
    dir.Write("t/outer.json", R"({
      "name": "Outer",
      "children": [{"template": "t/base.json", "name": "Inner", "transform": {"position": [0, 9, 0]},
                    "components": [{"type": "Kit", "count": 7}],
                    "children": [{"name": "Arm", "components": [{"type": "Kit", "label": "arm"}]},
                                 {"name": "Tail", "remove": true},
                                 {"name": "Leg"}]}]
    })");
    eng::SceneObject* outer = app().Instantiate("t/outer.json");
    ASSERT_NE(outer, nullptr);
    eng::SceneObject* inner = app().Find("Outer/Inner");
    ASSERT_NE(inner, nullptr);
    ExpectNearLoose(inner->transform().localPosition, {0, 9, 0});
    // The override names only the position, so the base's scale of 3 stays. A transform is merged
    // member by member and not replaced as a whole.
    ExpectNearLoose(inner->transform().localScale, {3, 3, 3});
    ASSERT_EQ(inner->GetComponents<Kit>().size(), 1u) << "components merge by type";
    Kit* k = inner->GetComponent<Kit>();
    EXPECT_EQ(k->count, 7);
    EXPECT_EQ(k->label, "base");
    // The base says just "Arm", which is looked up from Inner and not from the root of the outer
    // template.
    EXPECT_EQ(k->other.get(), app().Find("Outer/Inner/Arm")) << "paths resolve inside the nested template";

    // The base has Arm and Tail. The override removes Tail and adds Leg, which leaves Arm and Leg.
    ASSERT_EQ(inner->transform().childCount(), 2);
    Kit* arm = app().Find("Outer/Inner/Arm")->GetComponent<Kit>();
    // Arm is matched by name and its Kit by type: 5 is from the base, "arm" from the override.
    EXPECT_EQ(arm->count, 5);
    EXPECT_EQ(arm->label, "arm");
    EXPECT_EQ(app().Find("Outer/Inner/Tail"), nullptr);
    EXPECT_NE(app().Find("Outer/Inner/Leg"), nullptr);

    // The cached template is not changed by the overrides.
    eng::SceneObject* plain = app().Instantiate("t/base.json");
    // Built from the same file after the overrides were merged. Count 1 and two children, Tail
    // included, show that the merge worked on a copy.
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetComponent<Kit>()->count, 1);
    EXPECT_EQ(plain->transform().childCount(), 2);
}

TEST_F(TemplateTest, SelfIncludingTemplatesAreRefused) {
    // Two self-includes per level would build 2^depth objects if only depth were checked.
    dir.Write("t/loop.json",
              R"({"name": "Loop", "children": [{"template": "t/loop.json"}, {"template": "t/loop.json"}]})");
    dir.Write("t/a.json", R"({"name": "A", "children": [{"template": "t/b.json"}]})");
    dir.Write("t/b.json", R"({"name": "B", "children": [{"template": "t/a.json"}]})");
    // The outermost Loop is built, and both of its self-includes are refused.
    eng::SceneObject* loop = app().Instantiate("t/loop.json");
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->transform().childCount(), 0);
    EXPECT_TRUE(app().log.Contains("Template \"t/loop.json\" includes itself (at Loop)"));

    // Here the cycle takes two steps. A and B are built, and the second request for a.json is
    // refused below B, so the whole chain of open templates is checked and not only the direct
    // parent.
    eng::SceneObject* a = app().Instantiate("t/a.json");
    ASSERT_NE(a, nullptr);
    EXPECT_NE(app().Find("A/B"), nullptr);
    EXPECT_EQ(app().Find("A/B")->transform().childCount(), 0);
    EXPECT_TRUE(app().log.Contains("Template \"t/a.json\" includes itself (at A/B)"));
    // Three objects exist at this point: Loop, A and B. The loose bound is there to catch runaway
    // growth.
    EXPECT_LT(app().ObjectCount(), 10u);
}

TEST_F(TemplateTest, BrokenTemplateFilesFailSoftly) {
    dir.Write("t/bad.json", "{ not json");
    EXPECT_EQ(app().Instantiate("t/bad.json"), nullptr);
    EXPECT_TRUE(app().log.Contains("Template \"t/bad.json\" is not a JSON object"));
    EXPECT_EQ(app().Instantiate("t/missing.json"), nullptr);
    EXPECT_TRUE(app().log.Contains("Template \"t/missing.json\" could not be read"));
    // Neither failure leaves a half-built object behind.
    EXPECT_EQ(app().ObjectCount(), 0u);
}

TEST_F(TemplateTest, AwakeRunsOnceTheWholeTemplateExists) {
    eng::SceneObject* o = Build(R"({"name": "O", "components": [{"type": "Kit", "peer": "Late"}],
        "children": [{"name": "Off", "active": false, "components": [{"type": "Kit"}]},
                     {"name": "Late", "components": [{"type": "Kit"}]}]})");
    ASSERT_NE(o, nullptr);
    // Late comes after O in the file. Its Kit can only be known to O's Awake if all objects are
    // created and references resolved before the first Awake.
    EXPECT_TRUE(o->GetComponent<Kit>()->peerSetAtAwake);
    Kit* off = app().Find("O/Off")->GetComponent<Kit>();
    EXPECT_EQ(off->awakeCount, 0) << "created inactive: Awake waits";
    // Activation makes up for the Awake that was held back, and it runs just once.
    app().Find("O/Off")->SetActive(true);
    EXPECT_EQ(off->awakeCount, 1);
}

TEST_F(TemplateTest, DumpStateWritesEveryDescribedField) {
    eng::SceneObject* o = Build(R"({"name": "Board", "components": [{"type": "Kit", "mood": "Sleepy",
        "hex": "#FF0000", "peer": {"ref": "Target", "component": "Kit"}, "other": "Target",
        "clicked": [{"target": {"ref": "Target", "component": "Kit"}, "method": "Press"}]}],
        "children": [{"name": "Target", "components": [{"type": "Kit"}]}]})");
    ASSERT_NE(o, nullptr);
    t->Frame();
    // The dump lists roots at the top, with descendants nested under "children". The frame above
    // makes its frame number 1.
    eng::Json state = app().DumpState();
    EXPECT_EQ(state["frame"], 1);
    ASSERT_EQ(state["objects"].size(), 1u);
    const eng::Json& board = state["objects"][0];
    EXPECT_EQ(board["path"], "Board");
    // The authored Kit is second, because the object's Transform is always the first component.
    ASSERT_EQ(board["components"].size(), 2u);
    EXPECT_EQ(board["components"][0]["type"], "Transform");
    const eng::Json& kit = board["components"][1];
    EXPECT_EQ(kit["type"], "Kit");
    std::vector<std::string> keys;
    for (auto it = kit["fields"].begin(); it != kit["fields"].end(); ++it) keys.push_back(it.key());
    std::vector<std::string> expected;
    for (auto& f : eng::DescriptionOf<Kit>().list) expected.push_back(f.name);
    // Compared as ordered lists, not as sets. The expected names come from Kit's own description,
    // so a newly described field is covered without a change here.
    EXPECT_EQ(keys, expected);
    const eng::Json& f = kit["fields"];
    EXPECT_EQ(f["mood"], "Sleepy");
    // The color was authored as "#FF0000" but is dumped as four numbers, with the alpha filled in
    // as 1.
    EXPECT_EQ(f["hex"], eng::Json::parse("[1.0, 0.0, 0.0, 1.0]"));
    EXPECT_EQ(f["offset"], eng::Json::parse("[1.0, 2.0, 3.0]"));
    EXPECT_EQ(f["other"], eng::Json::parse(R"({"ref": "Board/Target"})"));
    // A component reference also names its type. One to an object, like `other`, needs only the
    // path.
    EXPECT_EQ(f["peer"], eng::Json::parse(R"({"ref": "Board/Target", "component": "Kit"})"));
    EXPECT_EQ(f["clicked"][0]["method"], "Press");
    EXPECT_EQ(f["clicked"][0]["target"]["ref"], "Board/Target");
    EXPECT_EQ(board["children"][0]["name"], "Target");

    // A dump reads back through the same codecs.
    Kit copy;
    eng::LoadContext ctx;
    eng::ReadFields(f, copy, ctx);
    EXPECT_EQ(copy.mood, Mood::Sleepy);
    EXPECT_EQ(copy.hex, (eng::Color{1, 0, 0, 1}));
}

// ---------------------------------------------------------------- record mapping

struct Settings {
    int volume = 80;
    std::string name = "player";
    bool music = true;
    std::vector<float> marks;
    Stop last;
    Mood mood = Mood::Calm;
    // A static Describe is all a plain struct needs for ToJson and FromJson. The order of the
    // names fixes the order of the keys in the output.
    static void Describe(eng::Fields<Settings>& f) {
        f("volume", &Settings::volume)("name", &Settings::name)("music", &Settings::music)(
            "marks", &Settings::marks)("last", &Settings::last)("mood", &Settings::mood);
    }
};

TEST(RecordJson, ToJsonIsCompactInDeclarationOrder) {
    Settings s;
    s.marks = {1.5f, 2};
    s.last.at = 0.5f;
    s.last.label = "q\"x";
    s.mood = Mood::Angry;
    // Whole floats keep a decimal part, so 2 is written as 2.0, and the quote inside the label is
    // escaped. No spaces are written between members.
    EXPECT_EQ(
        eng::ToJson(s),
        R"({"volume":80,"name":"player","music":true,"marks":[1.5,2.0],"last":{"at":0.5,"label":"q\"x"},"mood":"Angry"})");
}

TEST(RecordJson, FromJsonMapsMembersByName) {
    Settings s;
    ASSERT_TRUE(
        eng::FromJson(R"({"mood": "Sleepy", "extra": [1, 2], "volume": 5, "last": {"label": "z"}})", s));
    EXPECT_EQ(s.volume, 5);
    EXPECT_EQ(s.mood, Mood::Sleepy);
    EXPECT_EQ(s.name, "player") << "absent members keep defaults";
    EXPECT_TRUE(s.music);
    // The nested record is filled member by member too. Only its label was given.
    EXPECT_EQ(s.last.label, "z");

    Settings round;
    ASSERT_TRUE(eng::FromJson(eng::ToJson(s), round));
    // Comparing the two texts covers each described member at once, without an equality operator
    // for Settings.
    EXPECT_EQ(eng::ToJson(round), eng::ToJson(s));
}

TEST(RecordJson, MalformedTextLeavesTheRecordUntouched) {
    // Empty and cut-off text, valid JSON that is not an object, a comma before the closing brace,
    // and text after a complete object.
    const char* bad[] = {"",
                         "{",
                         R"({"volume": 5)",
                         "[1, 2]",
                         "42",
                         "\"text\"",
                         "null",
                         R"({"volume": 5,})",
                         "{\"volume\": 5} trailing"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        Settings s;
        // 11 is neither the default 80 nor the 5 found in several texts, so both a reset and a
        // partly applied read would be noticed.
        s.volume = 11;
        EXPECT_FALSE(eng::FromJson(text, s));
        EXPECT_EQ(s.volume, 11);
        EXPECT_EQ(s.name, "player");
    }
}

}  // namespace
