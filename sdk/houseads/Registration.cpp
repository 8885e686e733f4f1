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
    // The game has a StoreButton of its own (the belt store); type names are one flat list.
    registry.Add<TavoSdk::Ads::StoreButton>("Ads.StoreButton");
    registry.Add<TavoSdk::Ads::SkipButton>("SkipButton");
    registry.Add<TavoSdk::Ads::CloseButton>("CloseButton");
    registry.Add<TavoSdk::Ads::Timer>("Timer");
    registry.Add<TavoSdk::Ads::EndCard>("EndCard");
}
