#pragma once
// CursorCanvas: a visible pointer drawn on a screen-space overlay, for recording videos of the
// game: a hand or one of eight cursors follows the pointer (kept on the screen), swaps to its
// pressed picture while the button is held, plays the "clicked" animation and leaves a fading,
// growing highlight ring where the press happened. Change `cursorType` at any time.
// CursorOverlaySwitch builds it from its template when the setting "ui.cursorOverlay" is on.
#include <memory>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/App.h"
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Registry.h"
#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"

class CursorCanvas final : public eng::Component {
public:
    enum class CursorType {
        Default,
        Cursor_1,
        Cursor_2,
        Cursor_3,
        Cursor_4,
        Cursor_5,
        Cursor_6,
        Cursor_7,
        Cursor_8
    };

    bool isHighlightOn = true;
    CursorType cursorType = CursorType::Default;
    float cursorSize = 0.5f;
    eng::Ref<eng::SceneObject> cursorHolder;
    eng::Ref<eng::Image> cursorImage;
    eng::Ref<eng::SceneObject> highlightTransform;
    eng::Ref<eng::Animator> clickAnimator;

    /// Picture asset paths of a type (under pictures/, without ".png"): normal, pressed, pivot source.
    struct Pictures {
        const char* normal;
        const char* pressed;
        const char* pivot;
    };
    /// The pictures of `type`, or nullptr for a type outside the table.
    static const Pictures* PicturesOf(CursorType type);

    static void Describe(eng::Fields<CursorCanvas>& f);
    void Start() override;
    void Update() override;

    void SetCursor();
    void CursorHighlight();
    void ChangeCursor();

    float alphaAmount() const { return alphaAmount_; }
    float scaleAmount() const { return scaleAmount_; }

private:
    std::shared_ptr<eng::Sprite> Load(const char* picture);
    eng::Vec2 PivotOf(const char* picture);

    std::shared_ptr<eng::Sprite> defaultCursorSprite_, pressedCursorSprite_;
    std::string defaultPath_, pressedPath_;
    CursorType currentCursorType_ = CursorType::Default;
    eng::Ref<eng::Image> highlightImage_;
    float alphaAmount_ = 1;
    float scaleAmount_ = 1;
    float clampedX_ = 0, clampedY_ = 0;
};

ENG_ENUM_NAMES(
    CursorCanvas::CursorType, {CursorCanvas::CursorType::Default, "Default"},
    {CursorCanvas::CursorType::Cursor_1, "Cursor_1"}, {CursorCanvas::CursorType::Cursor_2, "Cursor_2"},
    {CursorCanvas::CursorType::Cursor_3, "Cursor_3"}, {CursorCanvas::CursorType::Cursor_4, "Cursor_4"},
    {CursorCanvas::CursorType::Cursor_5, "Cursor_5"}, {CursorCanvas::CursorType::Cursor_6, "Cursor_6"},
    {CursorCanvas::CursorType::Cursor_7, "Cursor_7"}, {CursorCanvas::CursorType::Cursor_8, "Cursor_8"});

/// Builds `overlay` (the cursor canvas template) once, kept across scene loads, when the setting
/// `setting` is on; does nothing otherwise (the default).
class CursorOverlaySwitch final : public eng::Component {
public:
    eng::Asset<eng::Template> overlay;
    std::string setting = "ui.cursorOverlay";

    static void Describe(eng::Fields<CursorOverlaySwitch>& f) {
        f("overlay", &CursorOverlaySwitch::overlay)("setting", &CursorOverlaySwitch::setting);
    }
    void Start() override;
};
