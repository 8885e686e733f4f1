#pragma once
// EndScreen: what the gift box asks of the end-of-level screen it sits on. The end panel drives
// the box; the box calls back through this, so neither class needs the other's.

/// Implemented by EndGamePanel; found through the panel manager (MenuManager::GetPanel<EndScreen>).
class EndScreen {
public:
    virtual ~EndScreen() = default;
    /// Show or hide Next (the box holds it back while it fills).
    virtual void ShowNext(bool shown) = 0;
    /// Go on as the player pressing Next does.
    virtual void GoOn() = 0;
    /// Hide the result line: the prize takes its place.
    virtual void HideResultLine() = 0;

    /// Owning fewer than this many ropes or reels keeps the reward panels in the flow.
    static constexpr int kOwnedForNoRewards = 9;
    /// The player owns fewer than kOwnedForNoRewards ropes or reels: the reward panels stay on.
    static bool RewardsRemain();
};
