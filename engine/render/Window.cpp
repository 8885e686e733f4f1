/*
 * Opens an SDL window with an OpenGL context, stepping down through weaker requests until one is
 * granted, and then paces and presents frames. Render only marks a frame as pending; the swap
 * happens in the next BeginFrame or in an explicit Present. When setup fails, the object stays
 * alive with a null window and context, and the methods that need a window return early.
 */
#include "engine/render/Window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <thread>

#include "engine/render/Screen.h"

namespace eng {

Window::Window(App& app, WindowOptions options) : app_(app), options_(std::move(options)) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        app_.log.Error(std::string("Window: SDL video could not start: ") + SDL_GetError());
        return;
    }
    sdlInited_ = true;
    // Touch reaches us as finger events; SDL's synthetic mouse copies would double every tap.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    // The opposite direction is switched off as well, so a mouse click does not also arrive as a
    // finger event.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options_.resizable) flags |= SDL_WINDOW_RESIZABLE;
    flags |= options_.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    // Ask for what was wanted, then without MSAA; an ES request that no driver grants falls back
    // to desktop GL rather than to no window at all.
    for (bool es : {options_.gles, false}) {
        // With gles off, the first pass already has es false and the loop breaks after it; the
        // second entry only matters after a failed ES request.
        TryContext(flags, es, options_.msaa);
        if (!context_ && options_.msaa > 0) TryContext(flags, es, 0);
        if (context_ || !es) break;
        app_.log.Warning("Window: no OpenGL ES 3.0 context; drawing through desktop OpenGL instead");
    }
    if (!context_) {
        app_.log.Error("Window: no OpenGL context could be created");
        return;
    }
    SDL_GL_MakeCurrent(window_, context_);
    // SDL returns 0 when the interval was accepted, so vsyncOn_ records what was granted, not what
    // was asked for.
    vsyncOn_ = options_.vsync && SDL_GL_SetSwapInterval(1) == 0;
    if (!options_.vsync) SDL_GL_SetSwapInterval(0);
    // ES has no GL_MULTISAMPLE switch: a multisampled surface always resolves.
    if (samples_ > 0 && !gles_) glEnable(GL_MULTISAMPLE);
    RefreshSize();
    app_.log.Message(std::string("Window: ") + std::to_string(drawW_) + "x" + std::to_string(drawH_) + ", " +
                     reinterpret_cast<const char*>(glGetString(GL_VERSION)) + ", msaa " +
                     std::to_string(samples_) + (vsyncOn_ ? ", vsync" : ""));
    nextFrame_ = std::chrono::steady_clock::now();
}

// Makes one attempt with one set of attributes. SDL reads them when it creates the window and
// context, so they must be set first and each attempt needs a new window. On return, window_ and
// context_ are either both set or both null.
void Window::TryContext(unsigned flags, bool es, int msaa) {
    SDL_GL_ResetAttributes();
    if (es) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    } else {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, msaa > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, msaa > 0 ? msaa : 0);
    const std::string what = std::string(es ? "ES 3.0" : "3.3 core") + ", msaa " + std::to_string(msaa);
    window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               options_.width, options_.height, flags);
    if (!window_) {
        app_.log.Warning("Window: could not open (" + what + "): " + SDL_GetError());
        return;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        app_.log.Warning("Window: no GL context (" + what + "): " + SDL_GetError());
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        return;
    }
    samples_ = msaa;
    gles_ = es;
}

Window::~Window() {
    // Teardown runs in reverse order of creation: the context before its window, and the video
    // subsystem last.
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    if (sdlInited_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Window::RefreshSize() {
    if (!window_) return;
    SDL_GL_GetDrawableSize(window_, &drawW_, &drawH_);
    SDL_GetWindowSize(window_, &winW_, &winH_);
    // Keeping at least 1 lets callers divide by the window size when they scale mouse coordinates.
    winW_ = std::max(1, winW_);
    winH_ = std::max(1, winH_);
    Screen& s = app_.Service<Screen>();
    // An empty drawable leaves Screen at its last usable size.
    if (drawW_ > 0 && drawH_ > 0) {
        s.width = drawW_;
        s.height = drawH_;
    }
}

void Window::SetTitle(const std::string& title) {
    if (window_) SDL_SetWindowTitle(window_, title.c_str());
}

void Window::Present() {
    // A second call within the same frame does nothing, because the flag is cleared after the
    // swap.
    if (!window_ || !framePending_) return;
    SDL_GL_SwapWindow(window_);
    framePending_ = false;
}

void Window::BeginFrame() {
    Present();
    if (options_.targetFps > 0) {
        // Hold the frame rate where vsync does not (off, or a virtual display).
        auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(1.0 / options_.targetFps));
        auto now = std::chrono::steady_clock::now();
        // The deadline advances from the previous deadline, not from the current time, so a
        // slightly late frame is made up by a shorter wait. At 60 fps the period is about 16.7 ms,
        // and the schedule restarts from now once it is more than about 67 ms behind.
        nextFrame_ += period;
        if (nextFrame_ > now)
            std::this_thread::sleep_until(nextFrame_);
        else if (now - nextFrame_ > period * 4)
            nextFrame_ = now;  // fell far behind: do not race to catch up
    }
}

}  // namespace eng
