#pragma once
// UIPanel: base of every game panel. A panel is shown and hidden through the canvas group on its
// own object; derived panels override Open/Close and call the base.

#include "engine/core/Fields.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"

class UIPanel : public eng::Component {
public:
    eng::Ref<eng::CanvasGroup> canvasGroup;

    template <class T>
    static void Describe(eng::Fields<T>& f) {
        f("canvasGroup", &UIPanel::canvasGroup);
    }

    void OnEnable() override { canvasGroup = eng::Ref<eng::CanvasGroup>(GetComponent<eng::CanvasGroup>()); }

    virtual void Open() {
        if (!canvasGroup) return;
        canvasGroup->object().SetActive(true);
        canvasGroup->alpha = 1;
    }
    virtual void Close() {
        if (!canvasGroup) return;
        canvasGroup->alpha = 0;
        canvasGroup->object().SetActive(false);
    }
};
