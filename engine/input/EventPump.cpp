/*
 * Empties the SDL queue at the start of a frame and turns the events it knows into calls on the
 * app, Window or Input. Mouse and touch share one pointer: finger_ names the finger that owns it
 * and mouseDown_ keeps the left button's state between events. ReleasePointer clears both when the
 * app loses the screen or the focus, so that no drag outlives the interruption. Input and Window
 * are looked up anew for the events that need them, and such an event has no effect on a system
 * that is absent.
 */
#include "engine/input/EventPump.h"

#include <SDL.h>

#include <string>

#include "engine/input/Input.h"
#include "engine/render/Screen.h"
#include "engine/render/Window.h"

namespace eng {

namespace {

// SDL's codes for letters and digits run in sequence, so the offset picks the character: SDLK_c is
// 2 past SDLK_a and gives "C". The code ignores Shift, so letters come out as capitals either way.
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

// Runs until the queue is empty, so several motions in one frame overwrite each other in Input and
// only the last position counts.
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
            ReleasePointer();  // a finger lifted while away never reports its up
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
            // SDL also makes mouse events out of touches, marked with SDL_TOUCH_MOUSEID. Letting
            // them through would report the same touch twice, once here and once as a finger.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || finger_) break;
            mouseDown_ = e.type == SDL_MOUSEBUTTONDOWN;
            MousePointer(mouseDown_, static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || finger_) break;
            // A motion event is passed on with the button state remembered from the last button
            // event, so it moves the pointer whether or not the button is held.
            MousePointer(mouseDown_, static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            FingerPointer(e);
            break;
        case SDL_KEYDOWN: {
            // A held key repeats its down event; only the first one counts as a press.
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
            ReleasePointer();
            app_.SendFocus(false);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            // The flag pairs each pause with one resume. SDL also sends RESTORED when a maximised
            // window goes back to normal size, and that must not resume an app that was never
            // paused here.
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
    // With a window of 800x600 and a drawable of 1600x1200, the mouse at (100, 50) becomes (200,
    // 1100).
    input->SetPointer(pressed, Vec2{x * sx, drawH - y * sy});
}

void EventPump::FingerPointer(const SDL_Event& e) {
    const Finger f{static_cast<long long>(e.tfinger.touchId), static_cast<long long>(e.tfinger.fingerId)};
    // Only a new touch can claim the pointer. A second finger already down when the first one
    // lifts does not take over, since its later motions find no owner.
    if (e.type == SDL_FINGERDOWN && !finger_) finger_ = f;
    if (!finger_ || !(*finger_ == f)) return;  // only the first finger steers; others never drag
    bool pressed = e.type != SDL_FINGERUP;
    // Finger positions are 0..1 of the window; Screen is the drawable (the Window keeps it so).
    const Screen& screen = app_.Service<Screen>();
    // On a screen of 1000x800, a touch at (0.25, 0.25) lands on (250, 600), because SDL counts y
    // from the top.
    if (Input* input = app_.GetSystem<Input>())
        input->SetPointer(pressed, Vec2{e.tfinger.x * static_cast<float>(screen.width),
                                        (1 - e.tfinger.y) * static_cast<float>(screen.height)});
    // Ownership ends even when there is no Input, otherwise no later finger could claim the
    // pointer.
    if (!pressed) finger_.reset();
}

void EventPump::ReleasePointer() {
    Input* input = app_.GetSystem<Input>();
    // The release is sent only if something held the pointer, and at its current position so that
    // it does not jump. With finger_ cleared, late events of the old finger are ignored.
    if (input && (finger_ || mouseDown_)) input->SetPointer(false, input->pointerPosition());
    finger_.reset();
    mouseDown_ = false;
}

}  // namespace eng
