// The house-ad server's reply: the classification rule and the record parser, then the tracker
// templates of whatever record came out filled for both ad kinds (a server hands them over too).

#include <string>

#include "fuzz/FuzzKit.h"
#include "sdk/houseads/Core.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(fuzz::AsText(data, size));
    TavoAds::AdData ad;
    if (TavoAds::Core::ClassifyReply(text, ad) == TavoAds::Core::Reply::Ad) {
        for (bool rewarded : {false, true}) {
            (void)TavoAds::Core::FillTracker(ad.clickTrackerURL, "com.tavogames.strapandgo", rewarded, ad);
            (void)TavoAds::Core::FillTracker(ad.impressionTrackerURL, "com.tavogames.strapandgo", rewarded,
                                             ad);
        }
    }
    // The raw input as a template, too.
    (void)TavoAds::Core::FillTracker(text, "b", true, ad);
    return 0;
}
