#pragma once
// The UI module's entry points. Include the component headers for the types themselves:
// RectTransform.h, Canvas.h (Canvas, CanvasGroup, UiHub), Graphic.h (Image, RawImage, Text,
// Shadow), Button.h, TextLabel.h, Font.h.

#include "engine/core/Registry.h"

namespace eng {

class App;

/// RectTransform, Canvas, CanvasGroup, Image, RawImage, Text, Button, Shadow, TextLabel.
void RegisterUiComponents(ComponentRegistry& registry);
/// Hook the UI raycaster and locator into the App's Input system (canvases also do this when
/// they are enabled; call it once Input exists if canvases were built before it).
void InstallUi(App& app);

}  // namespace eng
