// The windowed engine answers the OS: events SDL queues reach input and the app without a test
// handing them in. Needs a display (make test runs everything under xvfb-run).

#include <gtest/gtest.h>

#include <SDL.h>

#include "app/testkit/WindowedGame.h"
#include "engine/input/Input.h"

namespace {

struct WindowEvents : app::test::WindowedGame {};

TEST_F(WindowEvents, QueuedKeysAndCloseReachTheGame) {
    if (!Open()) return;
    t->Frames(3);  // the display's own enter/motion events go by first
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_ESCAPE;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    e = {};
    e.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    t->Frame();
    auto* input = (*t)->GetSystem<eng::Input>();
    ASSERT_NE(input, nullptr);
    EXPECT_TRUE(input->GetKeyDown("Escape"));
    EXPECT_TRUE((*t)->quitRequested());
}

}  // namespace
