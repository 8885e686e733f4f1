// SDL events through the event pump, over a real window. They need an X display: CI runs the
// tests under xvfb-run, and without DISPLAY they skip.

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include <SDL.h>

#include "engine/input/EventPump.h"
#include "engine/input/Input.h"
#include "engine/render/Window.h"
#include "engine/testkit/TestKit.h"

namespace eng {
namespace {

bool HaveDisplay() {
    const char* d = std::getenv("DISPLAY");
    return d && *d;
}

struct PauseLog final : Component {
    std::vector<bool> pauses;
    void OnApplicationPause(bool paused) override { pauses.push_back(paused); }
};

struct Pumped : ::testing::Test {
    std::unique_ptr<test::TestApp> t;
    Window* window = nullptr;
    EventPump* pump = nullptr;
    Input* input = nullptr;

    void SetUp() override {
        if (!HaveDisplay()) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        t = std::make_unique<test::TestApp>();
        WindowOptions wo;
        wo.targetFps = 0;
        wo.title = "input test";
        window = &(*t)->AddSystem(std::make_unique<Window>(t->app(), wo));
        ASSERT_TRUE(window->ok()) << "no GL window on this display";
        pump = &(*t)->AddSystem(std::make_unique<EventPump>(t->app()));
        input = &(*t)->AddSystem(std::make_unique<Input>(t->app()));
        t->Frames(3);  // let the display's own enter/motion events go by first
    }
};

TEST_F(Pumped, EventsBecomeInputInDrawablePixelsFromTheBottomLeft) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 100;
    e.button.y = 200;
    pump->HandleEvent(e);
    e = {};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_w;
    pump->HandleEvent(e);
    t->Frame();
    float scale = static_cast<float>(window->drawableHeight()) / 960.0f;
    EXPECT_TRUE(input->GetPointerDown());
    EXPECT_NEAR(input->pointerPosition().x, 100 * scale, 0.5f);
    EXPECT_NEAR(input->pointerPosition().y, window->drawableHeight() - 200 * scale, 0.5f);
    EXPECT_TRUE(input->GetKeyDown("W"));

    // A finger takes over from the mouse; its 0..1 position maps onto the drawable.
    e = {};
    e.type = SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    pump->HandleEvent(e);
    t->Frame();
    e = {};
    e.type = SDL_FINGERDOWN;
    e.tfinger.fingerId = 3;
    e.tfinger.x = 0.25f;
    e.tfinger.y = 0.75f;
    pump->HandleEvent(e);
    SDL_Event second = e;
    second.tfinger.fingerId = 4;  // a second finger does not steer
    second.tfinger.x = 0.9f;
    pump->HandleEvent(second);
    // The frame also drains SDL's own queue: a motion the X server posted for the real pointer
    // (seen on a busy machine) would otherwise move the pointer away from the finger.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    t->Frame();
    EXPECT_TRUE(input->GetPointer());
    EXPECT_NEAR(input->pointerPosition().x, 0.25f * window->drawableWidth(), 0.5f);
    EXPECT_NEAR(input->pointerPosition().y, 0.25f * window->drawableHeight(), 0.5f);

    e = {};
    e.type = SDL_QUIT;
    pump->HandleEvent(e);
    EXPECT_TRUE((*t)->quitRequested());
}

// The pump drains SDL's own queue each frame: what the OS posts reaches the game without a test
// handing it in.
TEST_F(Pumped, QueuedEventsArriveInTheNextFrame) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_SPACE;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    e = {};
    e.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    EXPECT_FALSE((*t)->quitRequested());
    t->Frame();
    EXPECT_TRUE(input->GetKeyDown("Space"));
    EXPECT_TRUE((*t)->quitRequested());
}

// Minimising pauses once however often the window reports it, and restoring resumes once.
TEST_F(Pumped, MinimiseAndRestorePauseOnce) {
    auto& log = (*t)->CreateObject("Log").AddComponent<PauseLog>();
    t->Frame();
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    for (auto event : {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED,
                       SDL_WINDOWEVENT_RESTORED}) {
        e.window.event = static_cast<Uint8>(event);
        pump->HandleEvent(e);
        t->Frame();
    }
    EXPECT_EQ(log.pauses, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace eng
