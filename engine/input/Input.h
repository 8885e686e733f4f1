#pragma once
// Input: one pointer (mouse, or the first finger), keys pressed this frame, and pointer routing.
// Sources (the SDL event pump, the automation script, tests) report raw state with SetPointer and
// PressKey; in BeginFrame the Input system turns it into this frame's state and routes it:
//   press   -> the first raycaster (lowest Order: UI before colliders) that hits something takes
//              it; the hit object, or its nearest ancestor with a component that WantsPointer,
//              gets OnPointerDown (a hit with no handler still blocks what is behind it)
//   held    -> the pressed object gets OnDrag every frame while the pointer stays down
//   release -> the pressed object gets OnPointerUp wherever the pointer is, and OnPointerClick
//              when the release is over the same object

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/App.h"
#include "engine/core/Math.h"

namespace eng {

struct PointerEventData {
    Vec2 position;  ///< screen pixels, origin bottom-left
    Vec2 delta;     ///< movement since the last frame
    Vec2 pressPosition;
    Ref<SceneObject> pointerPress;  ///< the object that took the press
    bool hasWorldHit = false;       ///< the press came through a collider
    Vec3 worldPosition, worldNormal;
    float distance = 0;
};

struct PointerHit {
    SceneObject* object = nullptr;
    float distance = 0;
    Vec3 worldPosition, worldNormal;
    bool world = false;
};

/// Something that can find what lies under a screen point (the UI canvas, the physics world).
class PointerRaycaster {
public:
    virtual ~PointerRaycaster() = default;
    /// Lower runs first; UI uses 0, colliders 100.
    virtual int Order() const = 0;
    virtual std::optional<PointerHit> Raycast(Vec2 screenPoint) = 0;
};

class InputScript;

class Input final : public System {
public:
    explicit Input(App& app);
    ~Input() override;

    // ---- sources ----
    /// Raw pointer state from a source; the last call before the frame wins, except that a press
    /// released before any frame saw it is still seen: pressed one frame, released the next.
    void SetPointer(bool pressed, Vec2 screenPoint);
    /// A key went down ("W", "Q", "P", "0".."3", "Escape"...).
    void PressKey(const std::string& key);

    // ---- this frame ----
    Vec2 pointerPosition() const { return position_; }
    bool GetPointerDown() const { return down_; }  ///< pressed this frame
    bool GetPointer() const { return held_; }      ///< held
    bool GetPointerUp() const { return up_; }      ///< released this frame
    bool GetKeyDown(const std::string& key) const;

    // ---- routing ----
    void AddRaycaster(PointerRaycaster* r);
    void RemoveRaycaster(PointerRaycaster* r);
    /// What the routing would hit at `screenPoint` (tests and the script use it).
    std::optional<PointerHit> RaycastAll(Vec2 screenPoint);
    SceneObject* pressedObject() const { return pressTarget_.get(); }

    // ---- locating objects on screen (for the automation script) ----
    using Locator = std::function<std::optional<Vec2>(SceneObject&)>;
    /// Locators are asked in the order added; the first answer wins. The default, asked last,
    /// projects the object's position through the main camera.
    void AddLocator(Locator l) { locators_.push_back(std::move(l)); }
    std::optional<Vec2> ScreenPointOf(SceneObject& obj) const;

    // ---- automation ----
    /// Play an input script (docs/automation.md); false (logged) when it does not parse.
    bool LoadScript(const std::string& jsonText);
    bool scriptRunning() const;
    bool scriptFailed() const;

    void BeginFrame() override;

private:
    void Route();
    App& app_;
    bool rawPressed_ = false;
    bool pressUnseen_ = false;   // pressed since the last frame began, from up
    bool releaseLater_ = false;  // ... and already released: apply after the next frame
    Vec2 rawPosition_;
    Vec2 position_, lastPosition_;
    bool down_ = false, held_ = false, up_ = false;
    std::vector<std::string> keysPending_, keysThisFrame_;
    std::vector<PointerRaycaster*> raycasters_;
    std::vector<Locator> locators_;
    Ref<SceneObject> pressTarget_;
    PointerEventData data_;
    std::unique_ptr<InputScript> script_;
};

}  // namespace eng
