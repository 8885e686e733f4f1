#pragma once
// SocialSdk: the social platform's SDK. Its callbacks arrive on the main thread.

#include <functional>

namespace svc {

class SocialSdk {
public:
    virtual ~SocialSdk() = default;
    virtual bool IsInitialized() const = 0;
    /// Start the SDK. `onInitComplete` runs once when the attempt ends (check IsInitialized);
    /// `onHide` runs whenever the platform covers (false) or uncovers (true) the game.
    virtual void Init(std::function<void()> onInitComplete, std::function<void(bool isGameShown)> onHide) = 0;
    /// Report that the app was activated (opened).
    virtual void ActivateApp() = 0;
};

}  // namespace svc
