#pragma once
// The outside services as scriptable fakes, registered in the App by interface type (the way the
// app registers its stand-ins). The fakes belong to this bundle, which must be destroyed before
// the App it was registered in.

#include <memory>

#include "engine/core/App.h"
#include "services/Dispatcher.h"
#include "services/FakeRemoteConfig.h"
#include "services/FakeServices.h"

namespace sdktest {

struct ServiceFakes {
    svc::Dispatcher& dispatcher;
    svc::FakeRemoteConfig remote{dispatcher};
    svc::FakeMobileAnalytics mobile{false};
    svc::FakeGameAnalytics gameAnalytics;
    svc::FakeAttribution attribution;
    svc::FakeSocialSdk social{dispatcher};
    svc::FakeReviewService review{dispatcher};

    explicit ServiceFakes(eng::App& app) : dispatcher(app.AddSystem(std::make_unique<svc::Dispatcher>())) {
        Register<svc::RemoteConfigProvider>(app, remote);
        Register<svc::MobileAnalytics>(app, mobile);
        Register<svc::GameAnalytics>(app, gameAnalytics);
        Register<svc::Attribution>(app, attribution);
        Register<svc::SocialSdk>(app, social);
        Register<svc::ReviewService>(app, review);
    }

    template <class Interface, class Fake>
    static void Register(eng::App& app, Fake& fake) {
        // Not owned by the App: the fakes go first, while the dispatcher still exists.
        app.SetService<Interface>(std::shared_ptr<Interface>(std::shared_ptr<void>(), &fake));
    }
};

}  // namespace sdktest
