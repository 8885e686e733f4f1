#pragma once
// The drawable surface's size in pixels. Headless runs use a virtual 1080x1920 portrait screen so
// every camera and UI computation behaves as on a phone; the window updates it when resized.

namespace eng {

struct Screen {
    int width = 1080;
    int height = 1920;
    float dpi = 160;
    float aspect() const {
        return height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
    }
};

}  // namespace eng
