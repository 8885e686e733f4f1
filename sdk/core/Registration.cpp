/*
 * Ties component types to string names; changing a string would leave scenes that use the old name
 * without a match.
 */
#include "sdk/core/Registration.h"

#include "engine/core/Registry.h"
#include "sdk/analytics/RemoteManager.h"
#include "sdk/core/TavoCore.h"
#include "sdk/tracking/EventTracker.h"

void RegisterSdkComponents(eng::ComponentRegistry& registry) {
    registry.Add<TavoSdk::TavoCore>("TavoCore");
    registry.Add<TavoSdk::EventTracker>("EventTracker");
    registry.Add<TavoSdk::RemoteManager>("RemoteManager");
}
