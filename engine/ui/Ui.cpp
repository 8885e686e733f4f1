/*
 * Makes the UI component types known to a registry by name, and connects an app's UI hub to its
 * input.
 */
#include "engine/ui/Ui.h"

#include "engine/core/App.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLabel.h"

namespace eng {

void RegisterUiComponents(ComponentRegistry& r) {
    // Authored JSON picks components by these strings in "type", so renaming one breaks existing
    // templates.
    r.Add<RectTransform>("RectTransform");
    r.Add<Canvas>("Canvas");
    r.Add<CanvasGroup>("CanvasGroup");
    r.Add<Image>("Image");
    r.Add<RawImage>("RawImage");
    r.Add<Text>("Text");
    r.Add<Button>("Button");
    r.Add<Shadow>("Shadow");
    r.Add<TextLabel>("TextLabel");
}

void InstallUi(App& app) {
    UiHub::Of(app).ConnectInput();
}

}  // namespace eng
