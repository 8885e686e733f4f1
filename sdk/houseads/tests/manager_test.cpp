// The house-ad manager: unavailable before anything is loaded, the two load chains' back-off and
// their one "jsonFailed" event, and the reload after a rejected ad.

#include <gtest/gtest.h>

#include "sdk/houseads/AdCore.h"
#include "sdk/houseads/tests/HouseAdsFixture.h"

namespace {

using houseadstest::HouseAdsApp;
using TavoSdk::TavoAdsCore;

TEST(HouseAdManager, UnavailableWithAndWithoutCallbacks) {
    HouseAdsApp h;  // not initialised: nothing is loaded
    int opens = 0, closes = 0;
    EXPECT_FALSE(TavoAdsCore::ShowInterstitial());
    EXPECT_FALSE(TavoAdsCore::ShowInterstitial([&] { ++opens; }, [&] { ++closes; }));
    EXPECT_EQ(closes, 1);  // at once
    EXPECT_FALSE(TavoAdsCore::ShowRewarded());
    EXPECT_FALSE(TavoAdsCore::ShowRewarded([&] { ++opens; }, [&] { ++closes; }));
    EXPECT_EQ(opens, 0);
    EXPECT_EQ(closes, 1);  // neither rewarded callback
    EXPECT_EQ(h.Events("tavoads_inter_unavailable"), 2);
    EXPECT_EQ(h.Events("tavoads_rw_unavailable"), 2);
    h.RunFor(1);
    EXPECT_EQ(h.served.adHits, 0);
}

TEST(HouseAdManager, FailingChainsBackOffLinearlyAndLogJsonFailedOnce) {
    HouseAdsApp h;
    h.Serve("null");
    h.t.dt = 0.05;
    h.manager->Initialize();
    h.manager->Initialize();  // once only
    EXPECT_TRUE(h.Logged("[TavoAds] Initialized."));
    EXPECT_EQ(h.t->log.Count("[TavoAds] Initialized."), 1);
    // Requests (both chains) at about 0, 3, 9 and 18 s. No simulated time passes while a request
    // is on its way, so a slow machine cannot push the schedule.
    auto hitsAt = [&](double t) {
        while (h.t->time.unscaledTime < t) {
            h.http->WaitAll(5);
            h.t.Frame();
        }
        return h.served.adHits.load();
    };
    EXPECT_EQ(hitsAt(1.0), 2);
    EXPECT_EQ(hitsAt(2.8), 2);
    EXPECT_EQ(hitsAt(4.0), 4);
    EXPECT_EQ(hitsAt(8.7), 4);
    EXPECT_EQ(hitsAt(10.0), 6);
    EXPECT_EQ(hitsAt(17.5), 6);
    EXPECT_EQ(hitsAt(19.5), 8);
    EXPECT_EQ(h.Events("tavoads_inter_jsonFailed"), 1);
    EXPECT_EQ(h.Events("tavoads_rw_jsonFailed"), 1);
    // The last replies may still be on their way: the next requests are 12 s off.
    EXPECT_TRUE(h.RunUntil([&] { return h.t->log.Count("[TavoAds] No ads available.") == 8; }, 5));
    EXPECT_EQ(h.served.adHits, 8);
}

TEST(HouseAdManager, OfflineDeviceKeepsBothChainsWaiting) {
    HouseAdsApp h;
    h.http->SetReachability(eng::Reachability::Offline);
    h.t.dt = 0.05;
    h.manager->Initialize();
    h.RunFor(10);
    EXPECT_EQ(h.served.adHits, 0);
    EXPECT_EQ(h.t->log.Count("[TavoAds] No internet connection to load ad."), 6);  // 0, 3, 9 s per chain
    EXPECT_EQ(h.Events("tavoads_inter_jsonFailed"), 1);
    EXPECT_FALSE(TavoAdsCore::ShowInterstitial());
}

TEST(HouseAdManager, RejectedAdReloadsAfterTwoSecondsWithoutJsonFailed) {
    HouseAdsApp h;
    h.Serve(h.AdJson());
    h.served.iconStatus = 404;
    h.t.dt = 0.05;
    h.manager->Initialize();
    // Both chains fetch at once: count from when both were rejected, or a late first request of
    // one chain would read as the other's reload.
    ASSERT_TRUE(h.RunUntil([&] {
        return h.Events("tavoads_inter_iconFailed") >= 1 && h.Events("tavoads_rw_iconFailed") >= 1;
    })) << h.LogText();
    EXPECT_TRUE(h.Logged("[TavoAds] Failed to load ad's icon."));
    int hits = h.served.adHits;
    h.RunFor(1.5);
    EXPECT_EQ(h.served.adHits, hits);
    ASSERT_TRUE(h.RunUntil([&] { return h.served.adHits > hits; }));
    EXPECT_EQ(h.Events("tavoads_inter_jsonFailed"), 0);
    EXPECT_EQ(h.Events("tavoads_rw_jsonFailed"), 0);
    EXPECT_EQ(TavoAdsCore::loadedInterstitial(), nullptr);  // the rejected player is gone
}

}  // namespace
