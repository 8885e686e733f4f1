#pragma once
// EventPump: the SDL2 event adapter. In BeginFrame it drains SDL's queue and turns the events into
// engine input and app events:
//   mouse and the first finger -> Input::SetPointer (drawable pixels, origin bottom-left); while
//           a finger is down, other fingers and the mouse are ignored, so a second finger never
//           starts a second drag; going to the background or losing focus lifts the pointer
//   keys -> Input::PressKey ("A".."Z", "0".."9", "Escape", "Space", "Return", "Backspace", "Tab",
//           "Left", "Right", "Up", "Down"; Android's back button reads as "Escape")
//   focus -> App::SendFocus; minimise/restore and background/foreground -> App::SendPause
//   resize and restore -> Window::RefreshSize, so Screen follows the drawable
//   close -> App::Quit
// Not handled: text input, gestures of two fingers, mouse buttons other than the left one,
// gamepads. Add it right after the Window: each frame then presents and holds its rate before the
// events are read. Mouse events need the Window (window units -> drawable pixels); without one
// they are dropped. Finger positions map onto Screen.

#include <optional>

#include "engine/core/App.h"

union SDL_Event;

namespace eng {

class EventPump final : public System {
public:
    explicit EventPump(App& app) : app_(app) {}

    void BeginFrame() override;
    /// Handle one SDL event (BeginFrame feeds them; tests may hand in synthetic ones).
    void HandleEvent(const SDL_Event& e);

private:
    void HandleWindowEvent(const SDL_Event& e);
    /// A mouse position in window units, as Input's pointer.
    void MousePointer(bool pressed, float x, float y);
    void FingerPointer(const SDL_Event& e);
    /// Lift whatever holds the pointer (its up may never come: the app went away).
    void ReleasePointer();

    struct Finger {
        long long touch = 0, id = 0;  // SDL_TouchID, SDL_FingerID
        bool operator==(const Finger&) const = default;
    };

    App& app_;
    bool mouseDown_ = false;
    std::optional<Finger> finger_;  // the finger that drives the pointer
    bool minimised_ = false;
};

}  // namespace eng
