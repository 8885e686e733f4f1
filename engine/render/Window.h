#pragma once
// Window: the SDL2 window adapter. Opens a resizable window with an OpenGL 3.3 core context (4x
// MSAA when the driver offers it, without otherwise; or an OpenGL ES 3.0 context when asked), keeps
// eng::Screen at the drawable size, and in BeginFrame presents the previous frame and holds the
// frame rate. SDL's events are read by engine/input's EventPump, which calls RefreshSize when the
// window changes size.
// Presenting at the start of the next frame leaves the last drawn frame in the back buffer, so
// screenshots and pixel reads between frames see exactly what was drawn.

#include <chrono>
#include <memory>
#include <string>

#include "engine/core/App.h"

struct SDL_Window;

namespace eng {

struct WindowOptions {
    std::string title = "Strap & Go";
    int width = 540, height = 960;  ///< window size in screen units; portrait
    bool resizable = true;
    bool vsync = true;
    int msaa = 4;          ///< 0 = off; falls back to off when unavailable
    float targetFps = 60;  ///< frame limiter; 0 = none (tests)
    bool hidden = false;   ///< create without showing (tests)
    bool gles = false;     ///< ask for an OpenGL ES 3.0 context (desktop 3.3 core when none is had)
};

class Window final : public System {
public:
    explicit Window(App& app, WindowOptions options = {});
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// False when no window or context could be made (logged); the app should run headless.
    bool ok() const { return context_ != nullptr; }
    int drawableWidth() const { return drawW_; }
    int drawableHeight() const { return drawH_; }
    /// Window size in screen units (at least 1), the space of SDL's mouse coordinates.
    int windowWidth() const { return winW_; }
    int windowHeight() const { return winH_; }
    int samples() const { return samples_; }
    bool vsyncOn() const { return vsyncOn_; }
    /// True when the context is OpenGL ES 3.0 (asked for and granted).
    bool gles() const { return gles_; }
    /// Show the frame drawn since the last present (BeginFrame does this itself).
    void Present();
    void SetTitle(const std::string& title);

    /// Re-read the window and drawable sizes and bring Screen to the drawable.
    void RefreshSize();

    void BeginFrame() override;
    void Render() override { framePending_ = true; }

private:
    void TryContext(unsigned sdlWindowFlags, bool es, int msaa);

    App& app_;
    WindowOptions options_;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool sdlInited_ = false;
    int drawW_ = 0, drawH_ = 0, winW_ = 1, winH_ = 1;
    int samples_ = 0;
    bool vsyncOn_ = false;
    bool gles_ = false;
    bool framePending_ = false;
    std::chrono::steady_clock::time_point nextFrame_{};
};

}  // namespace eng
