// The click and impression trackers on the wire, as a shown house ad sends them: what the install
// button opens and what the impression ping asks the peer, for creative names a server may send,
// and which answers count as a sent ping.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/houseads/AdCore.h"
#include "sdk/houseads/EndCard.h"
#include "sdk/houseads/Video.h"
#include "sdk/houseads/tests/HouseAdsFixture.h"

namespace {

using houseadstest::HouseAdsApp;
using TavoSdk::TavoAdsCore;
using TavoSdk::Ads::AdCore;

// An ad whose trackers carry the creative names ({2}) and the placement ({1}). The names are put
// into the JSON as they are: none of the cases needs a JSON escape.
std::string AdWithNames(HouseAdsApp& h, const std::string& video, const std::string& card) {
    return R"({"gameName":"Parking Jam","icon":")" + h.server.Url("/media/icon.png") + R"(","videoName":")" +
           video + R"(","videoLink":")" + h.server.Url("/media/names.mp4") + R"(","endCardName":")" + card +
           R"(","endCardLink":")" + h.server.Url("/media/card.gif") + R"(","clickTrackerURL":")" +
           h.server.Url("/click?c={2}") + R"(","impressionTrackerURL":")" +
           h.server.Url("/impression?c={2}&t={1}") + R"("})";
}

// Loads both slots and shows the interstitial; null when it never became ready.
AdCore* ShowInterstitial(HouseAdsApp& h) {
    h.manager->Initialize();
    AdCore* ad = nullptr;
    bool ready = h.RunUntil([&] {
        ad = TavoAdsCore::loadedInterstitial();
        return ad && ad->video && ad->endCard && ad->video->IsVideoReady() && ad->endCard->IsEndCardReady();
    });
    if (!ready || !TavoAdsCore::ShowInterstitial()) return nullptr;
    return ad;
}

std::vector<std::string> ImpressionTargets(HouseAdsApp& h) {
    std::lock_guard lock(h.served.mutex);
    return h.served.impressionTargets;
}

// A name with a space once left both filled links invalid: the install button opened nothing and
// no impression ping went out. Each name is percent-encoded; the "+" joining them is the link's.
TEST(HouseAdTrackers, CreativeNamesReachTheClickAndTheImpressionPeerEncoded) {
    struct Case {
        const char* video;
        const char* card;
        const char* sent;  // {2} as it goes out
    };
    const Case cases[] = {
        {"intro", "cardA", "intro+cardA"},
        {"intro clip", "cardA", "intro%20clip+cardA"},
        {"a&t=rewarded", "d#e", "a%26t%3Drewarded+d%23e"},  // cannot add a parameter or cut the link
        {"caf\xC3\xA9 2", "50%", "caf%C3%A9%202+50%25"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.video) + " / " + c.card);
        HouseAdsApp h;
        h.Serve(AdWithNames(h, c.video, c.card));
        AdCore* ad = ShowInterstitial(h);
        ASSERT_TRUE(ad) << h.LogText();
        ASSERT_TRUE(h.RunUntil([&] { return !ImpressionTargets(h).empty(); })) << h.LogText();
        EXPECT_EQ(ImpressionTargets(h),
                  std::vector<std::string>{"/impression?c=" + std::string(c.sent) + "&t=interstitial"});
        EXPECT_TRUE(h.RunUntil([&] { return h.Logged("[TavoAds] Attribution impression sent."); }));
        ASSERT_TRUE(ad->storeButton && ad->storeButton->button);
        ad->storeButton->button->onClick.Invoke();  // the player's tap on the install button
        EXPECT_EQ(h.opened, std::vector<std::string>{h.server.Url("/click?c=" + std::string(c.sent))});
    }
}

// A tracker that answers 404 or 500 has not counted the view; only a 2xx answer is a sent ping.
TEST(HouseAdTrackers, TheImpressionCountsAsSentOnlyOnA2xxAnswer) {
    struct Case {
        int status;
        const char* line;
    };
    const Case cases[] = {
        {200, "[TavoAds] Attribution impression sent."},
        {204, "[TavoAds] Attribution impression sent."},
        {404, "[TavoAds] Attribution impression failed: HTTP 404"},
        {500, "[TavoAds] Attribution impression failed: HTTP 500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        HouseAdsApp h;
        h.served.impressionStatus = c.status;
        h.Serve(h.AdJson("Parking Jam", "/media/ping.mp4"));
        ASSERT_TRUE(ShowInterstitial(h)) << h.LogText();
        ASSERT_TRUE(h.RunUntil([&] {
            for (auto& line : h.t->log.Lines())
                if (line.text.rfind("[TavoAds] Attribution impression", 0) == 0) return true;
            return false;
        })) << h.LogText();
        EXPECT_TRUE(h.Logged(c.line)) << h.LogText();
        EXPECT_EQ(h.served.impressionHits.load(), 1);
    }
}

}  // namespace
