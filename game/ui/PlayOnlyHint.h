#pragma once
// PlayOnlyHint: fades its object's canvas group out while the game is not in play (the drive,
// the crash, the end panel, the store) and back in when play resumes. With `hideOnceFastened` it
// also fades out for good at the first belt fastened in a level (the player has got it, and the
// hint would cover the back seats) and comes back with the next level or a restart. It changes
// only the alpha: the shop button's animation owns the scale of the same object.
#include <vector>

#include "engine/core/Fields.h"
#include "engine/ui/Canvas.h"

class BeltEnd;
class Level;

class PlayOnlyHint final : public eng::Component {
public:
    float fadeSeconds = 0.2f;  ///< real seconds for a full fade; 0 or less switches at once
    bool hideOnceFastened = false;

    static void Describe(eng::Fields<PlayOnlyHint>& f) {
        f("fadeSeconds", &PlayOnlyHint::fadeSeconds)("hideOnceFastened", &PlayOnlyHint::hideOnceFastened);
    }

    void Awake() override;
    void Update() override;
    /// A belt has been fastened in the level shown now.
    bool fastenedThisLevel() const { return fastened_; }

private:
    void Watch(Level* level);
    eng::Ref<eng::CanvasGroup> group_;
    eng::Ref<Level> level_;
    std::vector<eng::Ref<BeltEnd>> ends_;
    bool fastened_ = false;
};

/// PlayOnlyButton: a button that only acts while the game is in play (the shop button: the store
/// pauses the level and its close resumes play, which would strand a countdown or a drive). Out
/// of play it is drawn dimmed, label and all, through a canvas group on its object, and takes no
/// taps, instead of looking live and doing nothing. The group only dims: the shop button's
/// animation owns the scale of the same object.
class PlayOnlyButton final : public eng::Component {
public:
    float dimmedAlpha = 0.45f;

    static void Describe(eng::Fields<PlayOnlyButton>& f) { f("dimmedAlpha", &PlayOnlyButton::dimmedAlpha); }
    void Awake() override;
    void LateUpdate() override;
    /// The button acts now.
    bool live() const;

private:
    eng::Ref<eng::CanvasGroup> group_;
};
