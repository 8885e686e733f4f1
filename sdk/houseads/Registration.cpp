#include "sdk/houseads/Registration.h"

#include "engine/core/Registry.h"
#include "sdk/houseads/AdCore.h"
#include "sdk/houseads/EndCard.h"
#include "sdk/houseads/TavoAdsCore.h"
#include "sdk/houseads/Video.h"

void RegisterHouseAdsComponents(eng::ComponentRegistry& registry) {
    registry.Add<TavoSdk::TavoAdsCore>("TavoAdsCore");
    registry.Add<TavoSdk::Ads::AdCore>("AdCore");
    registry.Add<TavoSdk::Ads::Video>("Video");
    registry.Add<TavoSdk::Ads::StoreButton>("StoreButton");
    registry.Add<TavoSdk::Ads::SkipButton>("SkipButton");
    registry.Add<TavoSdk::Ads::CloseButton>("CloseButton");
    registry.Add<TavoSdk::Ads::Timer>("Timer");
    registry.Add<TavoSdk::Ads::EndCard>("EndCard");
}
