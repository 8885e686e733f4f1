#pragma once
// CoveredHud: on the in-game panel, fades the panel's title and buttons out while a full-screen
// panel (the store, the end panel, the reward panels, the settings, the level map) is open over
// it, and back in when the last one closes, so the covering panel's own title and buttons are
// not drawn over the in-game ones. It fades through a second canvas group of its own on the same
// object: the first one belongs to the panel, whose Open and Close set it.
#include <vector>

#include "engine/core/Fields.h"
#include "engine/ui/Canvas.h"
#include "game/core/UIPanel.h"

class CoveredHud final : public eng::Component {
public:
    std::vector<eng::Ref<UIPanel>> covers;  ///< the full-screen panels
    float fadeSeconds = 0.15f;              ///< real seconds for a full fade; 0 or less switches at once

    static void Describe(eng::Fields<CoveredHud>& f) {
        f("covers", &CoveredHud::covers)("fadeSeconds", &CoveredHud::fadeSeconds);
    }

    void Awake() override;
    void LateUpdate() override;
    /// One of `covers` is open now.
    bool covered() const;
    /// The fade's own group (its alpha multiplies the panel's).
    eng::CanvasGroup* fade() const { return fade_.get(); }

private:
    eng::Ref<eng::CanvasGroup> fade_;
};
