#include "engine/input/EventPump.h"

#include <SDL.h>

#include <string>

#include "engine/input/Input.h"
#include "engine/render/Window.h"

namespace eng {

namespace {

std::string KeyName(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return std::string(1, static_cast<char>('A' + (k - SDLK_a)));
    if (k >= SDLK_0 && k <= SDLK_9) return std::string(1, static_cast<char>('0' + (k - SDLK_0)));
    switch (k) {
        case SDLK_ESCAPE:
            return "Escape";
        case SDLK_SPACE:
            return "Space";
        case SDLK_RETURN:
            return "Return";
        case SDLK_BACKSPACE:
            return "Backspace";
        case SDLK_TAB:
            return "Tab";
        case SDLK_LEFT:
            return "Left";
        case SDLK_RIGHT:
            return "Right";
        case SDLK_UP:
            return "Up";
        case SDLK_DOWN:
            return "Down";
        case SDLK_AC_BACK:
            return "Escape";  // Android back button
        default:
            return "";
    }
}

}  // namespace

void EventPump::BeginFrame() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) HandleEvent(e);
}

void EventPump::HandleEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            app_.Quit();
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            app_.SendPause(true);
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            app_.SendPause(false);
            break;
        case SDL_WINDOWEVENT:
            HandleWindowEvent(e);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || finger_ >= 0)
                break;
            mouseDown_ = e.type == SDL_MOUSEBUTTONDOWN;
            MousePointer(mouseDown_, static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || finger_ >= 0) break;
            MousePointer(mouseDown_, static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            FingerPointer(e);
            break;
        case SDL_KEYDOWN: {
            if (e.key.repeat) break;
            std::string k = KeyName(e.key.keysym.sym);
            Input* input = app_.GetSystem<Input>();
            if (!k.empty() && input) input->PressKey(k);
            break;
        }
        default:
            break;
    }
}

void EventPump::HandleWindowEvent(const SDL_Event& e) {
    Window* window = app_.GetSystem<Window>();
    switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            app_.SendFocus(true);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            app_.SendFocus(false);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            if (!minimised_) app_.SendPause(true);
            minimised_ = true;
            break;
        case SDL_WINDOWEVENT_RESTORED:
            if (minimised_) app_.SendPause(false);
            minimised_ = false;
            if (window) window->RefreshSize();
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
            if (window) window->RefreshSize();
            break;
        case SDL_WINDOWEVENT_CLOSE:
            app_.Quit();
            break;
        default:
            break;
    }
}

void EventPump::MousePointer(bool pressed, float x, float y) {
    Input* input = app_.GetSystem<Input>();
    Window* window = app_.GetSystem<Window>();
    if (!input || !window) return;
    // Window units -> drawable pixels, flipped so the origin is bottom-left.
    float drawW = static_cast<float>(window->drawableWidth());
    float drawH = static_cast<float>(window->drawableHeight());
    float sx = drawW / static_cast<float>(window->windowWidth());
    float sy = drawH / static_cast<float>(window->windowHeight());
    input->SetPointer(pressed, Vec2{x * sx, drawH - y * sy});
}

void EventPump::FingerPointer(const SDL_Event& e) {
    if (e.type == SDL_FINGERDOWN && finger_ < 0) finger_ = static_cast<long long>(e.tfinger.fingerId);
    if (static_cast<long long>(e.tfinger.fingerId) != finger_) return;  // only the first finger steers
    bool pressed = e.type != SDL_FINGERUP;
    Input* input = app_.GetSystem<Input>();
    Window* window = app_.GetSystem<Window>();
    // Finger positions are 0..1 of the window.
    if (input && window)
        input->SetPointer(pressed, Vec2{e.tfinger.x * static_cast<float>(window->drawableWidth()),
                                        (1 - e.tfinger.y) * static_cast<float>(window->drawableHeight())});
    if (!pressed) finger_ = -1;
}

}  // namespace eng
