// Shown house ads on the frame clock, the way a player meets them: the interstitial's and the
// rewarded ad's timelines, the buttons pressed as a player presses them, the failures while on
// screen, and the media paths' log lines. The video is scripted (see HouseAdsFixture.h).

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "sdk/ads/Advertisements.h"
#include "sdk/houseads/AdCore.h"
#include "sdk/houseads/Core.h"
#include "sdk/houseads/EndCard.h"
#include "sdk/houseads/Video.h"
#include "sdk/houseads/tests/HouseAdsFixture.h"

namespace {

using houseadstest::HouseAdsApp;
using TavoSdk::Advertisements;
using TavoSdk::TavoAdsCore;
using TavoSdk::Ads::AdCore;

// The slot can hold a player whose parts are not there yet, so each pointer is tested before it is
// used. An ad counts as ready only when both its video and its end card are.
bool Ready(AdCore* ad) {
    return ad && ad->video && ad->endCard && ad->video->IsVideoReady() && ad->endCard->IsEndCardReady();
}

// Base of the tests that put an ad on screen. The show helpers count the caller's open and close
// callbacks here, so a test can check both that a callback ran and that it did not run twice.
struct Shown : ::testing::Test {
    HouseAdsApp h;
    int opens = 0, closes = 0;
    bool openBeforeReturn = false;

    // Loads one ad into each slot and waits until the wanted one is ready.
    AdCore* Load(bool rewarded, const std::string& videoPath) {
        // The reply is set before Initialize because both chains ask for an ad straight away.
        // Tests also script h.video before calling Load.
        h.Serve(h.AdJson("Parking Jam", videoPath));
        h.manager->Initialize();
        AdCore* ad = nullptr;
        bool ok = h.RunUntil([&] {
            ad = rewarded ? TavoAdsCore::loadedRewarded() : TavoAdsCore::loadedInterstitial();
            return Ready(ad);
        });
        EXPECT_TRUE(ok) << h.LogText();
        // The pointer is raw and dangles once the player is destroyed. Tests that go on past that
        // point keep an eng::Ref beside it and ask that instead.
        return ok ? ad : nullptr;
    }
    bool ShowInterstitial() {
        return TavoAdsCore::ShowInterstitial([this] { ++opens; }, [this] { ++closes; });
    }
    bool ShowRewarded() {
        return TavoAdsCore::ShowRewarded([this] { ++opens; }, [this] { ++closes; });
    }
    // The cast is unchecked, so pass only components that derive from Element.
    static float A(const eng::Component* c) { return static_cast<const TavoSdk::Ads::Element*>(c)->Alpha(); }
    // Runs the click listeners directly, with no test of whether the button is visible or
    // reachable. The ASSERT returns from this helper only, so after a missing button the calling
    // test carries on.
    static void Press(const eng::Ref<eng::Button>& b) {
        ASSERT_TRUE(b);
        b->onClick.Invoke();
    }
};

// Follows one ad from show to close. Most steps are checked just before and just after they are
// due, so a change to a delay in the player fails here at the step it moved.
TEST_F(Shown, InterstitialTimeline) {
    h.video.length = 8;
    AdCore* ad = Load(false, "/media/inter8.mp4");
    ASSERT_TRUE(ad);
    // Turns false when the player is destroyed, which lets the end of the test check for that
    // without touching ad.
    eng::Ref<AdCore> alive(ad);
    Advertisements::ShowBanner();
    ASSERT_TRUE(TavoAdsCore::ShowInterstitial([&] { openBeforeReturn = true; }, [this] { ++closes; }));
    EXPECT_TRUE(openBeforeReturn);  // before ShowAd returned
    ASSERT_TRUE(ad->onScreen);
    EXPECT_TRUE(ad->onScreen->activeInHierarchy());
    EXPECT_EQ(h.Events("tavoads_inter_impression"), 1);
    // The overlay is up and the banner, shown a moment ago, is hidden for as long as the ad runs.
    // The close has to undo both.
    EXPECT_TRUE(h.overlay->activeSelf());
    EXPECT_FALSE(Advertisements::isBannerActive());
    EXPECT_EQ(A(ad->video.get()), 1);
    EXPECT_EQ(A(ad->timer.get()), 1);
    EXPECT_EQ(ad->timer->time->text, "5");
    // Two separate refusals: the manager turns down the other slot, and the player turns down a
    // second ShowAd on itself.
    EXPECT_FALSE(TavoAdsCore::ShowRewarded());  // one house ad on screen at a time
    EXPECT_FALSE(ad->ShowAd());

    h.RunFor(4.9);
    EXPECT_EQ(A(ad->storeButton.get()), 0);
    EXPECT_EQ(A(ad->skipButton.get()), 0);
    // At 4.9 s about 0.1 s of the countdown is left, which rounds up to "1".
    EXPECT_EQ(ad->timer->time->text, "1");
    h.RunFor(0.15);  // 5.05 s: the install button and, the countdown over, the skip button slide in
    EXPECT_EQ(A(ad->storeButton.get()), 1);
    EXPECT_EQ(A(ad->timer.get()), 0);
    EXPECT_EQ(A(ad->skipButton.get()), 1);
    // The button is fully opaque from the start of its slide, so its position is what shows the
    // movement. It starts to the left of initPos and has to be exactly there 0.25 s later.
    float skipStart = ad->skipButton->pivot->localPosition.x;
    EXPECT_LT(skipStart, ad->skipButton->initPos.x);
    h.RunFor(0.25);
    EXPECT_FLOAT_EQ(ad->skipButton->pivot->localPosition.x, ad->skipButton->initPos.x);
    EXPECT_FLOAT_EQ(ad->storeButton->pivot->localPosition.x, ad->storeButton->initPos.x);

    // The install button opens the click tracker and keeps the ad.
    Press(ad->storeButton->button);
    ASSERT_EQ(h.opened.size(), 1u);
    // The tracker template is filled with the bundle id, the slot's type and the two creative
    // names.
    EXPECT_EQ(h.opened[0],
              h.server.Url("/click?app=com.tavogames.strapandgo&type=interstitial&creative=intro+cardA"));
    EXPECT_TRUE(alive);

    // Skipping has to stop the video as well as hide it, or it would go on playing behind the end
    // card.
    Press(ad->skipButton->button);
    EXPECT_TRUE(ad->onEndCard);
    EXPECT_EQ(A(ad->endCard.get()), 1);
    EXPECT_EQ(A(ad->video.get()), 0);
    EXPECT_FALSE(ad->video->videoPlayer->isPlaying());
    // The close button is due about 1 s after the end card opens: still hidden at 0.9 s, visible
    // at 1.1 s.
    h.RunFor(0.9);
    EXPECT_EQ(A(ad->closeButton.get()), 0);
    EXPECT_NE(ad->endCard->card->texture.get(), nullptr);  // the GIF runs
    h.RunFor(0.2);
    EXPECT_EQ(A(ad->closeButton.get()), 1);
    ASSERT_TRUE(h.RunUntil([&] { return h.Logged("[TavoAds] Attribution impression sent."); }));
    EXPECT_EQ(h.served.impressionHits.load(), 1);

    h.Serve("null");  // the reload after the close finds nothing
    // Closing happens in two stages. The banner comes back and the ad disappears at once, while
    // the overlay, the close callback and the player's destruction wait about half a second. The
    // checks at 0.45 s and 0.55 s bracket that delay.
    Press(ad->closeButton->button);
    EXPECT_TRUE(Advertisements::isBannerActive());  // restored at once
    EXPECT_FALSE(ad->onScreen->activeInHierarchy());
    EXPECT_EQ(A(ad->endCard.get()), 0);
    EXPECT_TRUE(h.overlay->activeSelf());
    h.RunFor(0.45);
    EXPECT_EQ(closes, 0);
    h.RunFor(0.1);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(h.overlay->activeSelf());
    EXPECT_FALSE(alive);
    EXPECT_EQ(TavoAdsCore::loadedInterstitial(), nullptr);
    EXPECT_NEAR(Advertisements::lastAdShowTime(), h.t->clock.LocalSeconds(), 1.0);
    EXPECT_FALSE(TavoAdsCore::ShowInterstitial());  // until the next load completes
}

// The 3 s video ends before the 5 s countdown does, so the countdown runs out with the end card
// already open. The skip button must not appear then, as there is no video left to skip.
TEST_F(Shown, ShortInterstitialOpensTheEndCardAndNeverShowsSkip) {
    h.video.length = 3;
    AdCore* ad = Load(false, "/media/inter3.mp4");
    ASSERT_TRUE(ad);
    ASSERT_TRUE(ShowInterstitial());
    double shownAt = h.t->time.unscaledTime;
    EXPECT_EQ(opens, 1);
    ASSERT_TRUE(h.RunUntil([&] { return ad->onEndCard; }, 10));
    EXPECT_NEAR(h.t->time.unscaledTime - shownAt, 3.0, 0.15);  // the video's end opened it
    // Brings the time to about 5.5 s after the show, past the countdown's end at 5 s and past the
    // close button's delay, which began at 3 s.
    h.RunFor(2.5);                                             // the countdown runs out
    EXPECT_EQ(A(ad->timer.get()), 0);
    EXPECT_EQ(A(ad->skipButton.get()), 0);
    EXPECT_EQ(A(ad->closeButton.get()), 1);
}

// The countdown takes the video's length, not a fixed 5 s, and the close callback is what pays the
// reward. It must not run when the end card opens, only after the ad is closed.
TEST_F(Shown, RewardedPaysOnlyWhenWatchedToItsEnd) {
    h.video.length = 4.2;
    AdCore* ad = Load(true, "/media/rw42.mp4");
    ASSERT_TRUE(ad);
    // The counterpart of the interstitial's banner check: closing restores the banner's earlier
    // state, so one that was hidden must stay hidden.
    Advertisements::HideBanner();
    ASSERT_TRUE(ShowRewarded());
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(h.Events("tavoads_rw_impression"), 1);
    EXPECT_EQ(ad->timer->time->text, "5");  // 4.2 s rounded up
    ad->SkipClick();                        // no way on but the video's end
    EXPECT_FALSE(ad->onEndCard);
    h.RunFor(4.0);
    EXPECT_FALSE(ad->onEndCard);
    // About 9.5 s in all, well past the 5 s at which an interstitial brings in its install and
    // skip buttons. A rewarded ad shows neither, even after its video has ended.
    h.RunFor(5.5);
    EXPECT_EQ(A(ad->storeButton.get()), 0);
    EXPECT_EQ(A(ad->skipButton.get()), 0);
    ASSERT_TRUE(ad->onEndCard);
    EXPECT_EQ(closes, 0);
    Press(ad->endCard->button);  // the end card's install button
    EXPECT_EQ(h.opened.size(), 1u);
    EXPECT_NE(h.opened[0].find("type=rewarded"), std::string::npos);
    ad->CloseClick();
    h.RunFor(0.6);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(Advertisements::isBannerActive());  // it was hidden when the ad opened
}

// name is used twice, in the test's name and in the video path, so it has to work in both.
struct FailCase {
    const char* name;
    bool rewarded;
    int closesAfter;  // the caller's close callback: the game goes on, a reward is not granted
    const char* event;
};

// Shown already derives from ::testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
struct FailingVideo : Shown, ::testing::WithParamInterface<FailCase> {};

TEST_P(FailingVideo, MidPlayRestoresTheScreenAndGrantsNothing) {
    const FailCase& c = GetParam();
    h.video.length = 8;
    // The error comes 2 s into an 8 s video, after the open callback and well before the end card.
    h.video.failAt = 2;
    AdCore* ad = Load(c.rewarded, std::string("/media/fail_") + c.name + ".mp4");
    ASSERT_TRUE(ad);
    eng::Ref<AdCore> alive(ad);
    Advertisements::ShowBanner();
    ASSERT_TRUE(c.rewarded ? ShowRewarded() : ShowInterstitial());
    EXPECT_EQ(opens, 1);
    // The player destroys itself on this path, so ad must not be used from here on.
    ASSERT_TRUE(h.RunUntil([&] { return !alive; }, 10));
    EXPECT_TRUE(h.Logged("[TavoAds] Error loading video."));
    EXPECT_EQ(h.Events(c.event), 1);
    EXPECT_FALSE(h.overlay->activeSelf());
    EXPECT_TRUE(Advertisements::isBannerActive());
    EXPECT_EQ(closes, c.closesAfter);
    // One more second catches a callback that arrives late: a second close for the interstitial,
    // or a reward for the rewarded ad.
    h.RunFor(1);
    EXPECT_EQ(closes, c.closesAfter);
}

INSTANTIATE_TEST_SUITE_P(Slots, FailingVideo,
                         ::testing::Values(FailCase{"interstitial", false, 1, "tavoads_inter_videoFailed"},
                                           FailCase{"rewarded", true, 0, "tavoads_rw_videoFailed"}),
                         [](const auto& info) { return std::string(info.param.name); });

// An empty icon or gif keeps the fixture's own good bytes, so each case spoils one thing only. It
// also means that an empty body cannot be tested through this table.
struct MediaCase {
    const char* name;
    int iconStatus;
    std::string icon;
    int gifStatus;
    std::string gif;
    std::string logLine;
    const char* event;
};

// Without its last byte the file breaks off where the decoder still expects a block. With that
// byte it is a valid GIF of no frames, which is accepted, so the two must not be confused.
std::string HeaderOnlyGif() {
    auto bytes = eng::test::MakeGif(4, 4, {});
    bytes.pop_back();  // the trailer
    return std::string(bytes.begin(), bytes.end());
}

// Pictures that once got past the icon's decoder: a JPEG whose scan selects Huffman tables no
// segment defines, a 573-byte PNG whose second image data chunk declares 1.3 GB.
std::string SeedPicture(const char* name) {
    std::ifstream in(eng::test::SourceDir() + "/fuzz/corpus/picture/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct MediaFailures : ::testing::TestWithParam<MediaCase> {};

// The wait is for the slot's analytics event, and the log line is checked after it. The ad is then
// gone from the slot, so a show has to be refused.
TEST_P(MediaFailures, RejectTheAdWithTheirLogLine) {
    const MediaCase& c = GetParam();
    HouseAdsApp h;
    h.Serve(h.AdJson());
    h.served.iconStatus = c.iconStatus;
    if (!c.icon.empty()) h.served.icon = c.icon;
    h.served.gifStatus = c.gifStatus;
    if (!c.gif.empty()) h.served.gif = c.gif;
    h.manager->Initialize();
    ASSERT_TRUE(h.RunUntil([&] { return h.Events(c.event) >= 1; })) << h.LogText();
    EXPECT_TRUE(h.Logged(c.logLine)) << c.logLine << "\n" << h.LogText();
    EXPECT_FALSE(TavoAdsCore::ShowInterstitial());
}

INSTANTIATE_TEST_SUITE_P(
    Media, MediaFailures,
    ::testing::Values(
        MediaCase{"iconMissing", 404, "", 200, "", "[TavoAds] Failed to load ad's icon.",
                  "tavoads_inter_iconFailed"},
        MediaCase{"iconNotAPicture", 200, "<html>hello</html>", 200, "",
                  "[TavoAds] Error trying to parse icon.", "tavoads_inter_iconFailed"},
        MediaCase{"iconJpegWithUndefinedHuffmanTables", 200,
                  SeedPicture("jpeg-scan-selects-undefined-huffman-table.jpg"), 200, "",
                  "[TavoAds] Error trying to parse icon.", "tavoads_inter_iconFailed"},
        MediaCase{"iconPngDeclaringAHugeChunk", 200, SeedPicture("png-second-idat-declares-1300mb.png"), 200,
                  "", "[TavoAds] Error trying to parse icon.", "tavoads_inter_iconFailed"},
        MediaCase{"gifMissing", 200, "", 404, "", "card.gif: Error: HTTP 404", "tavoads_inter_cardFailed"},
        MediaCase{"gifGarbage", 200, "", 200, "GIF89a but not really", "[TavoAds] Error trying to parse gif.",
                  "tavoads_inter_cardFailed"},
        // A header and no frames, cut before the trailer: the decoder errs at the end.
        MediaCase{"gifCutAfterTheHeader", 200, "", 200, HeaderOnlyGif(),
                  "[TavoAds] Error trying to parse gif.", "tavoads_inter_cardFailed"}),
    [](const auto& info) { return std::string(info.param.name); });

// Two loads through the same routine: a GIF with four frames, then a valid one with none. The
// second must reach the success callback with an empty list, not the failure callback.
TEST(EndCardGif, FrameTimesRowOrderCommentsAndNoFrames) {
    HouseAdsApp h;
    auto& runner = h.app().CreateObject("Runner").AddComponent<houseadstest::Runner>();
    using eng::test::SolidFrame;
    auto top = SolidFrame(2, 2, 2, 0);
    top.indices = {1, 1, 2, 2};  // top row red, bottom row green
    top.commentBefore = "Hello from the end card";
    // The last argument is the frame's delay in hundredths of a second. The frames carry 0, 1, 2
    // and 10, which come back as 0.1, 0.1, 0.02 and 0.1 s.
    std::vector<eng::test::GifMakerFrame> frames = {top, SolidFrame(2, 2, 1, 1), SolidFrame(2, 2, 1, 2),
                                                    SolidFrame(2, 2, 1, 10)};
    auto bytes = eng::test::MakeGif(2, 2, frames);
    h.served.gif.assign(bytes.begin(), bytes.end());
    std::vector<std::shared_ptr<eng::Texture>> got;
    std::vector<float> delays;
    bool done = false;
    runner.StartRoutine(TavoAds::Core::LoadGif(
        h.server.Url("/media/card.gif"),
        [&](auto f, auto d) {
            got = std::move(f);
            delays = std::move(d);
            done = true;
        },
        [&] { done = true; }));
    ASSERT_TRUE(h.RunUntil([&] { return done; }));
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(delays, (std::vector<float>{0.1f, 0.1f, 0.02f, 0.1f}));
    EXPECT_TRUE(h.Logged("Hello from the end card"));
    // With four bytes a pixel and two pixels a row, px[1] is the green byte of the bottom row's
    // first pixel, and px[8] is the red byte of the top row's first pixel.
    const auto& px = got[0]->pixels();  // bottom row first: green, then red
    EXPECT_EQ(px[1], 255);
    EXPECT_EQ(px[8], 255);

    auto empty = eng::test::MakeGif(4, 4, {});
    h.served.gif.assign(empty.begin(), empty.end());
    // done is still true from the first load and has to be cleared, or the next wait would end at
    // once. ok is set only by the success callback, so a failure leaves it false.
    done = false;
    got.clear();
    bool ok = false;
    runner.StartRoutine(TavoAds::Core::LoadGif(
        h.server.Url("/media/card.gif"),
        [&](auto f, auto) {
            ok = f.empty();
            done = true;
        },
        [&] { done = true; }));
    ASSERT_TRUE(h.RunUntil([&] { return done; }));
    EXPECT_TRUE(ok);
}

// A file that cannot be opened gives an empty string, not an error, so the caller has to check for
// that. Binary mode keeps the image bytes unchanged.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The end-card GIF of the test media, made by ffmpeg and given a comment block, through the whole
// player: the comment is logged as it is, with no prefix, and every frame becomes a texture.
TEST(EndCardGif, TestMediaCommentIsLoggedOnTheWayToReady) {
    HouseAdsApp h;
    h.served.gif = ReadFile(std::string(STRAPGO_TEST_MEDIA_DIR) + "/card.gif");
    ASSERT_FALSE(h.served.gif.empty());
    h.Serve(h.AdJson());
    h.manager->Initialize();
    ASSERT_TRUE(h.RunUntil([&] { return Ready(TavoAdsCore::loadedInterstitial()); }, 20)) << h.LogText();
    EXPECT_TRUE(h.Logged(STRAPGO_TEST_GIF_COMMENT)) << h.LogText();
    // The two literals are joined at compile time, so the macro has to be a string literal and not
    // a variable.
    EXPECT_FALSE(h.Logged("[TavoAds] " STRAPGO_TEST_GIF_COMMENT));
    EXPECT_EQ(TavoAdsCore::loadedInterstitial()->endCard->frames.size(), 24u);
}

// A well-formed GIF with no image frames is no failure: the ad becomes ready, shows, and its end
// card opens without a picture while the GIF loop idles.
TEST(EndCardGif, NoFramesStillShowsTheEndCardWithoutAPicture) {
    HouseAdsApp h;
    auto empty = eng::test::MakeGif(4, 4, {});
    h.served.gif.assign(empty.begin(), empty.end());
    h.video.length = 2;
    h.Serve(h.AdJson());
    h.manager->Initialize();
    AdCore* ad = nullptr;
    // ad is assigned on every poll, so when the wait ends it points to the very player that was
    // found ready.
    ASSERT_TRUE(h.RunUntil([&] { return Ready(ad = TavoAdsCore::loadedInterstitial()); })) << h.LogText();
    EXPECT_TRUE(ad->endCard->frames.empty());
    eng::Ref<AdCore> alive(ad);
    int closes = 0;
    ASSERT_TRUE(TavoAdsCore::ShowInterstitial(nullptr, [&] { ++closes; }));
    ASSERT_TRUE(h.RunUntil([&] { return ad->onEndCard; }));
    // Gives the GIF loop time to run with nothing to draw. The card must stay visible, with no
    // texture and no late parse error.
    h.RunFor(1.2);
    EXPECT_EQ(ad->endCard->Alpha(), 1);
    EXPECT_EQ(ad->endCard->card->texture.get(), nullptr);
    EXPECT_FALSE(h.Logged("[TavoAds] Error trying to parse gif."));
    EXPECT_EQ(h.Events("tavoads_inter_cardFailed"), 0);
    ad->CloseClick();
    h.RunFor(0.6);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(alive);
}

// A 360x640 clip once sat in two 1080x1920 buffers, one per slot, from set-up on. The target
// takes the video's own size, keeps the 1080x1920 shape so the picture fills the player as
// before, and both slots' players share the one download of the campaign's video.
TEST(HouseAdVideo, TheTargetTextureTakesTheVideosSizeAndBothSlotsShareItsDownload) {
    HouseAdsApp h;
    h.app().RemoveService<eng::VideoStreamSource>();  // the real demuxer and decoder
    h.served.video = ReadFile(std::string(STRAPGO_TEST_MEDIA_DIR) + "/ad.mp4");  // 360x640
    h.Serve(h.AdJson("Parking Jam", "/media/real.mp4"));
    h.manager->Initialize();
    AdCore *inter = nullptr, *rewarded = nullptr;
    ASSERT_TRUE(h.RunUntil(
        [&] {
            inter = TavoAdsCore::loadedInterstitial();
            rewarded = TavoAdsCore::loadedRewarded();
            return Ready(inter) && Ready(rewarded);
        },
        20))
        << h.LogText();
    EXPECT_EQ(h.served.videoHits.load(), 1);
    for (AdCore* ad : {inter, rewarded}) {
        auto target = ad->video->videoPlayer->targetTexture();
        EXPECT_LE(target->pixels().size(), size_t{360} * 640 * 4);
        auto* screen = ad->video->videoPlayer->GetComponent<eng::RawImage>();
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->texture.get(), target.get());  // the raw image shows the player's target
    }
    ASSERT_TRUE(TavoAdsCore::ShowInterstitial());
    h.RunFor(0.5);
    auto target = inter->video->videoPlayer->targetTexture();
    EXPECT_GT(inter->video->videoPlayer->framesShown(), 0);
    EXPECT_EQ(target->width(), 360);
    EXPECT_EQ(target->height(), 640);
    EXPECT_EQ(target->pixels().size(), size_t{360} * 640 * 4);
}

// layerSize is relative to the anchors: 0 on an axis stretched from 0 to 1 fills the parent, while
// on an axis whose anchors meet it is the actual size.
struct RatioCase {
    int w, h;
    eng::Vec2 anchorMin, anchorMax;
    eng::Vec2 layerSize;  // sizeDelta after
    eng::Vec2 gifSize;
};

// The bands go by height divided by width. At 1.33 the layer keeps its full height and becomes
// 1920 / (16/9) = 1080 wide. At 2.22 it keeps its full width and becomes 900 * 16/9 = 1600 high.
// The case at exactly 1.6 fixes which side of the limit that ratio belongs to.
TEST(HouseAdLayout, ResizeByRatioBands) {
    HouseAdsApp h;
    auto tmpl = h.app().assets.Load<eng::Template>(TavoAdsCore::TEMPLATE_PATH);
    ASSERT_TRUE(tmpl);
    const RatioCase cases[] = {
        {1080, 1920, {0, 0}, {1, 1}, {0, 0}, {900, 900}},                         // 1.78: fills, square GIF
        {1536, 2048, {0.5f, 0}, {0.5f, 1}, {1920 / (16.0f / 9), 0}, {900, 900}},  // 1.33: vertical band
        {1080, 2400, {0, 0.5f}, {1, 0.5f}, {0, 900 * 16.0f / 9}, {900, 900}},     // 2.22: horizontal band
        {1000, 1600, {0, 0}, {1, 1}, {0, 0}, {900, 900}},                         // exactly 1.6: as authored
    };
    for (const RatioCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        // Each case gets a fresh instance, because ResizeByRatio changes the object it is called
        // on. On a reused one, the cases that expect the authored layout would see what the case
        // before them left.
        eng::SceneObject* obj = h.app().Instantiate(*tmpl);
        ASSERT_TRUE(obj);
        AdCore* ad = obj->GetComponent<AdCore>();
        ad->ResizeByRatio(c.w, c.h);
        EXPECT_EQ(ad->responsiveLayer->anchorMin, c.anchorMin);
        EXPECT_EQ(ad->responsiveLayer->anchorMax, c.anchorMax);
        EXPECT_NEAR(ad->responsiveLayer->sizeDelta.x, c.layerSize.x, 0.01);
        EXPECT_NEAR(ad->responsiveLayer->sizeDelta.y, c.layerSize.y, 0.01);
        EXPECT_NEAR(ad->gif->sizeDelta.x, c.gifSize.x, 0.01);
        EXPECT_NEAR(ad->gif->sizeDelta.y, c.gifSize.y, 0.01);
        h.app().Destroy(obj);
        h.t.Frame();
    }
}

// Removes the first component of `type` anywhere in a template's object tree.
bool RemoveComponent(eng::Json& node, const std::string& type) {
    if (node.contains("components"))
        for (auto it = node["components"].begin(); it != node["components"].end(); ++it)
            if (it->value("type", "") == type) {
                node["components"].erase(it);
                return true;
            }
    if (node.contains("children"))
        for (eng::Json& child : node["children"])
            if (RemoveComponent(child, type)) return true;
    return false;
}

// The player finds its six elements, sets each up and hides it at once; a template that lacks any
// one of them is rejected before anything is set up.
TEST(HouseAdSetUp, EveryElementIsFoundAndHiddenAndATemplateLackingOneIsRejected) {
    for (const char* missing :
         {"", "Video", "Ads.StoreButton", "SkipButton", "CloseButton", "Timer", "EndCard"}) {
        SCOPED_TRACE(*missing ? std::string("without ") + missing : std::string("complete"));
        HouseAdsApp h;
        auto doc = eng::ParseJson(*h.app().ReadContent("resources/Tavo/TavoAdsUI.json"));
        ASSERT_TRUE(doc);
        if (*missing) {
            ASSERT_TRUE(RemoveComponent(*doc, missing));
        }
        eng::SceneObject* root = h.app().InstantiateJson(*doc, nullptr, "house-ad template");
        ASSERT_NE(root, nullptr);
        AdCore* ad = root->GetComponent<AdCore>();
        ASSERT_NE(ad, nullptr);
        // Every element starts visible here, so the hide at set-up shows.
        std::vector<eng::CanvasGroup*> groups;
        root->GetComponentsInChildren<eng::CanvasGroup>(groups, true);
        for (eng::CanvasGroup* group : groups) group->alpha = 1;
        int rejected = 0;
        ad->Subscribe(nullptr, nullptr, [&](bool) { ++rejected; });
        eng::Ref<AdCore> alive(ad);
        TavoAds::AdData data;
        data.icon = h.server.Url("/media/icon.png");
        ad->Initialize(data, false);
        h.t.Frame();
        const bool lacked = h.Logged("[TavoAds] The house-ad template lacks one of its elements.");
        if (*missing) {
            EXPECT_TRUE(lacked);
            EXPECT_EQ(rejected, 1);
            EXPECT_FALSE(alive);
            continue;
        }
        EXPECT_FALSE(lacked);
        EXPECT_EQ(rejected, 0);
        ASSERT_TRUE(alive);
        const TavoSdk::Ads::Element* elements[] = {ad->video.get(),      ad->storeButton.get(),
                                                   ad->skipButton.get(), ad->closeButton.get(),
                                                   ad->timer.get(),      ad->endCard.get()};
        for (const TavoSdk::Ads::Element* e : elements) {
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->Alpha(), 0) << e->object().name << " was not hidden at set-up";
        }
    }
}

}  // namespace
