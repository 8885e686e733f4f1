/*
 * Ties each component type to the string that scenes and templates know it by, so changing a
 * string here breaks the data that still uses the old one.
 */
#include "sdk/ads/Registration.h"

#include "engine/core/Registry.h"
#include "sdk/ads/Advertisements.h"
#include "sdk/ads/Example.h"
#include "sdk/ads/Gear.h"
#include "sdk/ads/OnAdPanel.h"
#include "sdk/core/FakeNative.h"
#include "sdk/core/GDPRPanel.h"

void RegisterAdsComponents(eng::ComponentRegistry& registry) {
    registry.Add<TavoSdk::Advertisements>("Advertisements");
    registry.Add<TavoSdk::OnAdPanel>("OnAdPanel");
    registry.Add<TavoSdk::Example>("Example");
    registry.Add<TavoSdk::Gear>("Gear");
    registry.Add<TavoSdk::GDPRPanel>("GDPRPanel");
    registry.Add<TavoSdk::FakeNative>("FakeNative");
}
