#pragma once
// How the services layer's static calls reach their state. Everything the layer keeps between
// calls lives in the running App: per-App state records, the outside services registered by
// interface, the platform. Every static is a no-op (or answers its fallback) without an App, so
// the checks below are the only place that question is asked.

#include "engine/core/App.h"
#include "engine/platform/Platform.h"

namespace TavoSdk::sdkstate {

/// The running App, or nullptr.
inline eng::App* RunningApp() {
    return eng::App::TryCurrent();
}

/// The App's record of type S, made on first use; nullptr without an App.
template <class S>
S* Record() {
    eng::App* app = RunningApp();
    return app ? &app->Service<S>() : nullptr;
}

/// An outside service (or any App service) registered under type I; nullptr when absent.
template <class I>
I* Service() {
    eng::App* app = RunningApp();
    return app ? app->GetService<I>() : nullptr;
}

/// The platform (settings, prefs, device, paths); nullptr without an App or a platform.
inline eng::Platform* PlatformOf() {
    return Service<eng::Platform>();
}

}  // namespace TavoSdk::sdkstate
