// The full gift box as laid out on phone shapes, with and without a banner under the canvas: its
// no-thanks button sits below the plate with clear space (never over the gauge or its
// percentage), Collect above the plate, and every part on the screen; the plate and the button
// are opaque, so nothing of the level or the map shows through them.
#include <gtest/gtest.h>

#include <string>

#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "game/ui/tests/StoreWorld.h"

namespace {

using storetest::StoreWorld;

const std::string kGiftPanel = "Canvas/WatchAndGetPanel";

bool RectsMeet(const eng::Rect& a, const eng::Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

std::string RectText(const eng::Rect& r) {
    return "[" + std::to_string(r.x) + ", " + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height) + "]";
}

TEST(GiftBoxLayout, NoThanksKeepsClearOfTheGaugeOnEveryShape) {
    StoreWorld w(4, {0}, {0});
    w.remote().remote_watchandget_interval = 4;
    w.remote().remote_direct_inter_on_off = false;
    w.remote().remote_overworld_on_off = false;
    w.Win();
    ASSERT_TRUE(w.t().RunUntil([&] { return w.Shown(kGiftPanel + "/NoThanksButton"); }, 8));
    ASSERT_EQ(w.gift().boxPercentageText->text, "%100");

    // Phones of 16:9 and taller, with the banner the ads keep at the bottom, and a 4:3 tablet
    // without one (the 960 x 1660 reference pixels every panel keeps within).
    struct Shape {
        int width, height;
        float topInset, banner;  // screen pixels
    } shapes[] = {
        {1080, 1920, 0, 0},     {540, 960, 0, 0},    {1080, 1920, 0, 160}, {540, 960, 0, 80},
        {1080, 2400, 132, 160}, {720, 1280, 0, 100}, {1536, 2048, 64, 0},
    };
    eng::Screen& screen = w.app().Service<eng::Screen>();
    eng::UiHub& hub = eng::UiHub::Of(w.app());
    for (const Shape& s : shapes) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height) + " banner " +
                     std::to_string(s.banner));
        screen.width = s.width;
        screen.height = s.height;
        hub.SetTopInset(s.topInset);
        const float banner = s.banner;
        hub.SetBottomInset("test banner", [banner](int, int) { return banner; });
        auto rect = [&](const std::string& path) {
            eng::SceneObject* o = w.app().Find(kGiftPanel + "/" + path);
            EXPECT_TRUE(o) << path;
            return o ? eng::UiRectOf(o->transform(), s.width, s.height) : eng::Rect{};
        };
        const eng::Rect noThanks = rect("NoThanksButton"), plate = rect("GiftBox/Plate"),
                        gauge = rect("GiftBox/Bar"), percent = rect("GiftBox/Percent"),
                        collect = rect("CollectButton");
        const float px = eng::CanvasScaleFactor(static_cast<float>(s.width), static_cast<float>(s.height));
        for (auto [name, r] : {std::pair{"gauge", gauge}, std::pair{"percentage", percent},
                               std::pair{"plate", plate}, std::pair{"collect", collect}})
            EXPECT_FALSE(RectsMeet(noThanks, r))
                << "no thanks " << RectText(noThanks) << " over the " << name << " " << RectText(r);
        EXPECT_GE(plate.y - (noThanks.y + noThanks.height), 20 * px) << "clear space under the plate";
        EXPECT_FALSE(RectsMeet(percent, gauge));
        EXPECT_FALSE(RectsMeet(collect, plate));
        // On the screen, above the banner and below the cut-out.
        for (const eng::Rect& r : {noThanks, plate, collect}) {
            EXPECT_GE(r.y, banner);
            EXPECT_LE(r.y + r.height, static_cast<float>(s.height) - s.topInset);
        }
    }
    hub.ClearBottomInset("test banner");

    for (const char* path : {"NoThanksButton", "GiftBox/Plate"}) {
        auto* image = w.app().Find(kGiftPanel + "/" + path)->GetComponent<eng::Image>();
        ASSERT_TRUE(image) << path;
        EXPECT_FLOAT_EQ(image->color.a, 1) << path << " is opaque";
    }
}

}  // namespace
