#pragma once
// AdData: one house ad as the house-ad server describes it. Every field is text and may be empty;
// nothing here is validated (the media loaders and the player find empty links).

#include <string>

#include "engine/core/Fields.h"

namespace TavoAds {

struct AdData {
    std::string gameName;
    std::string campaignName;
    std::string icon;
    std::string videoName;
    std::string videoLink;
    std::string endCardName;
    std::string endCardLink;
    std::string clickTrackerURL;
    std::string impressionTrackerURL;

    static void Describe(eng::Fields<AdData>& f) {
        f("gameName", &AdData::gameName)("campaignName", &AdData::campaignName)("icon", &AdData::icon)(
            "videoName", &AdData::videoName)("videoLink", &AdData::videoLink)(
            "endCardName", &AdData::endCardName)("endCardLink", &AdData::endCardLink)(
            "clickTrackerURL", &AdData::clickTrackerURL)("impressionTrackerURL",
                                                         &AdData::impressionTrackerURL);
    }
};

}  // namespace TavoAds
