#pragma once
// PlayOnlyHint: fades its object's canvas group out while the game is not in play (the drive,
// the crash, the end panel, the store) and back in when play resumes. It changes only the alpha:
// the shop button's animation owns the scale of the same object.

#include "engine/core/Fields.h"
#include "engine/ui/Canvas.h"

class PlayOnlyHint final : public eng::Component {
public:
    float fadeSeconds = 0.2f;  ///< real seconds for a full fade; 0 or less switches at once

    static void Describe(eng::Fields<PlayOnlyHint>& f) { f("fadeSeconds", &PlayOnlyHint::fadeSeconds); }

    void Awake() override;
    void Update() override;

private:
    eng::Ref<eng::CanvasGroup> group_;
};
