// Fingers through the event pump into the same pointer path as the mouse, without a window (the
// finger's 0..1 position maps onto Screen): the first finger drives the pointer, a second one
// never starts a second drag, a tap shorter than a frame still clicks, and a finger whose up never
// comes (the app went to the background) does not leave touch dead.

#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "engine/input/EventPump.h"
#include "engine/input/Input.h"
#include "engine/render/Screen.h"
#include "engine/testkit/TestKit.h"

namespace eng {
namespace {

// Left half of the screen is "A", the right half "B".
struct HalvesRaycaster final : PointerRaycaster {
    SceneObject* a = nullptr;
    SceneObject* b = nullptr;
    int Order() const override { return 0; }
    std::optional<PointerHit> Raycast(Vec2 p) override { return PointerHit{p.x < 540 ? a : b}; }
};

struct Recorder final : Component {
    std::vector<std::string> events;
    bool WantsPointer() const override { return true; }
    void OnPointerDown(const PointerEventData&) override { events.push_back("down"); }
    void OnDrag(const PointerEventData&) override {
        if (events.empty() || events.back() != "drag") events.push_back("drag");
    }
    void OnPointerUp(const PointerEventData&) override { events.push_back("up"); }
    void OnPointerClick(const PointerEventData&) override { events.push_back("click"); }
};

using Events = std::vector<std::string>;

struct Touch : ::testing::Test {
    test::TestApp t;
    Input* input = nullptr;
    EventPump pump{t.app()};
    HalvesRaycaster ray;
    Recorder *a = nullptr, *b = nullptr;

    void SetUp() override {
        input = &t->AddSystem(std::make_unique<Input>(t.app()));
        auto& oa = t->CreateObject("A");
        auto& ob = t->CreateObject("B");
        a = &oa.AddComponent<Recorder>();
        b = &ob.AddComponent<Recorder>();
        ray.a = &oa;
        ray.b = &ob;
        input->AddRaycaster(&ray);
        t->Service<Screen>() = Screen{1080, 1920};
        t.Frame();
    }
    void TearDown() override { input->RemoveRaycaster(&ray); }

    void Finger(Uint32 type, long long id, float x, float y, long long touch = 1) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = touch;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        pump.HandleEvent(e);
    }
};

TEST_F(Touch, FirstFingerDragsASecondFingerNeverStartsAnother) {
    Finger(SDL_FINGERDOWN, 7, 0.25f, 0.5f);  // on A
    t.Frame();
    EXPECT_TRUE(input->GetPointerDown());
    EXPECT_NEAR(input->pointerPosition().x, 270, 0.5f);
    EXPECT_NEAR(input->pointerPosition().y, 960, 0.5f);

    // A second finger lands on B, moves and lifts while the first one drags: nothing of it counts.
    Finger(SDL_FINGERDOWN, 8, 0.75f, 0.5f);
    Finger(SDL_FINGERMOTION, 7, 0.30f, 0.40f);
    t.Frame();
    Finger(SDL_FINGERMOTION, 8, 0.80f, 0.20f);
    t.Frame();
    EXPECT_TRUE(input->GetPointer());
    EXPECT_NEAR(input->pointerPosition().x, 324, 0.5f);
    EXPECT_NEAR(input->pointerPosition().y, 1152, 0.5f);
    Finger(SDL_FINGERUP, 8, 0.80f, 0.20f);
    t.Frame();
    EXPECT_TRUE(input->GetPointer()) << "the second finger's up ended the first finger's drag";

    Finger(SDL_FINGERUP, 7, 0.30f, 0.40f);
    t.Frame();
    EXPECT_TRUE(input->GetPointerUp());
    EXPECT_EQ(a->events, (Events{"down", "drag", "up", "click"}));
    EXPECT_TRUE(b->events.empty());

    // A finger still down after the first lifted does not take over; a new one does.
    Finger(SDL_FINGERMOTION, 8, 0.9f, 0.5f);
    t.Frame();
    EXPECT_FALSE(input->GetPointer());
    Finger(SDL_FINGERDOWN, 9, 0.9f, 0.5f);
    t.Frame();
    EXPECT_EQ(b->events, (Events{"down"}));
}

TEST_F(Touch, ATapShorterThanAFrameStillClicks) {
    Finger(SDL_FINGERDOWN, 1, 0.75f, 0.5f);
    Finger(SDL_FINGERUP, 1, 0.75f, 0.5f);
    t.Frame();
    EXPECT_TRUE(input->GetPointerDown());
    t.Frame();
    EXPECT_TRUE(input->GetPointerUp());
    EXPECT_EQ(b->events, (Events{"down", "up", "click"}));
    EXPECT_TRUE(a->events.empty());
}

TEST_F(Touch, FingersOfAnotherTouchDeviceWithTheSameIdDoNotSteer) {
    Finger(SDL_FINGERDOWN, 0, 0.25f, 0.5f, /*touch=*/1);
    t.Frame();
    Finger(SDL_FINGERUP, 0, 0.75f, 0.5f, /*touch=*/2);
    t.Frame();
    EXPECT_TRUE(input->GetPointer());
}

TEST_F(Touch, GoingToTheBackgroundMidDragLiftsThePointer) {
    Finger(SDL_FINGERDOWN, 4, 0.25f, 0.5f);
    t.Frame();
    SDL_Event e{};
    e.type = SDL_APP_WILLENTERBACKGROUND;
    pump.HandleEvent(e);
    t.Frame();
    EXPECT_TRUE(input->GetPointerUp());
    // The up of finger 4 never arrives; the next touch works all the same.
    Finger(SDL_FINGERDOWN, 5, 0.75f, 0.5f);
    t.Frame();
    EXPECT_EQ(b->events, (Events{"down"}));
}

}  // namespace
}  // namespace eng
