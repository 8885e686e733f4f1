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
