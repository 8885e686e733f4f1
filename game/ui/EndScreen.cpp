/*
 * Judges by owned counts: 9 ropes with 8 reels still gives true, 9 of each false.
 */
#include "game/ui/EndScreen.h"

#include "game/core/DataManager.h"

bool EndScreen::RewardsRemain() {
    DataManager* dm = DataManager::Instance();
    if (!dm) return false;
    return static_cast<int>(dm->playerData.ropes.size()) < kOwnedForNoRewards ||
           static_cast<int>(dm->playerData.reels.size()) < kOwnedForNoRewards;
}
