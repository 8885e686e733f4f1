#include "sdk/core/Registration.h"

#include "engine/core/Registry.h"
#include "sdk/core/TavoCore.h"
#include "sdk/tracking/EventTracker.h"
#ifdef STRAP_SDK_HAS_SERVICES
#include "sdk/analytics/RemoteManager.h"
#endif

void RegisterSdkComponents(eng::ComponentRegistry& registry) {
    registry.Add<TavoSdk::TavoCore>("TavoCore");
    registry.Add<TavoSdk::EventTracker>("EventTracker");
#ifdef STRAP_SDK_HAS_SERVICES
    registry.Add<TavoSdk::RemoteManager>("RemoteManager");
#endif
}
