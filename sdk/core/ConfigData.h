/*
 * Holds the services layer's identifiers as plain text and describes them to eng::Fields, so that
 * they can be filled from data by name. Each struct pairs its members with a Describe function
 * that lists the external names. The values carry no checks or logic of their own, and a
 * default-constructed object has empty strings and empty lists.
 */
#pragma once
// ConfigData: the per-build identifiers of the services layer (ad unit ids, SDK keys, attribution
// tokens), authored in content/resources/Tavo/ConfigData.json. Nothing here is built in; fields
// the game never reads are carried for the build-time set-up of the outside SDKs.

#include <string>
#include <vector>

#include "engine/core/Fields.h"

namespace TavoSdk {

/// One attribution token: the event key the game logs ("lvl_completed") and the SDK's token.
struct TavoAttributionEvent {
    // Has to match the logged key's spelling, which for enum events is the enumerator's name.
    std::string Key;
    // A key without a row yields an empty token in Analytics, so an event added to the enum also
    // needs a row here.
    std::string Value;

    static void Describe(eng::Fields<TavoAttributionEvent>& f) {
        f("Key", &TavoAttributionEvent::Key)("Value", &TavoAttributionEvent::Value);
    }
};

// Ad unit ids and game-analytics keys come in ios_ and android_ variants, so a change for one
// platform usually has a counterpart in the other group. The mediation, social and attribution
// values exist once and have no platform prefix.
struct ConfigData {
    std::string tavoGamesAppID;
    std::string publishingApplicationName;
    std::string bundleId;
    std::string mediationSDK_key;
    std::string ios_GADapplication_id;
    std::string ios_inter_id;
    std::string ios_rw_id;
    std::string ios_banner_id;
    std::string ios_game_analytics_key;
    std::string ios_game_analytics_secret;
    std::string socialAppId;
    std::string android_GADapplication_id;
    std::string android_inter_id;
    std::string android_rw_id;
    std::string android_banner_id;
    std::string android_game_analytics_key;
    std::string android_game_analytics_secret;
    std::string attributionSdkKey;
    std::string attributionAppSecret;
    // A list of rows and not a map, so nothing here prevents two rows with the same Key.
    std::vector<TavoAttributionEvent> attributionEvents;
    // Identifiers for SKAdNetwork, Apple's install attribution framework; they have no android_
    // counterpart.
    std::vector<std::string> skAdNetworkIds;
    std::string googleServicesUrl;
    std::string googleServicesInfoUrl;

    // The quoted names are the data format and the member pointers are the C++ side. A member can
    // be renamed without touching the authored data as long as its quoted name stays, while a new
    // member is unknown to eng::Fields until it gets an entry here.
    static void Describe(eng::Fields<ConfigData>& f) {
        f("tavoGamesAppID", &ConfigData::tavoGamesAppID)                                   //
            ("publishingApplicationName", &ConfigData::publishingApplicationName)          //
            ("bundleId", &ConfigData::bundleId)                                            //
            ("mediationSDK_key", &ConfigData::mediationSDK_key)                            //
            ("ios_GADapplication_id", &ConfigData::ios_GADapplication_id)                  //
            ("ios_inter_id", &ConfigData::ios_inter_id)                                    //
            ("ios_rw_id", &ConfigData::ios_rw_id)                                          //
            ("ios_banner_id", &ConfigData::ios_banner_id)                                  //
            ("ios_game_analytics_key", &ConfigData::ios_game_analytics_key)                //
            ("ios_game_analytics_secret", &ConfigData::ios_game_analytics_secret)          //
            ("socialAppId", &ConfigData::socialAppId)                                      //
            ("android_GADapplication_id", &ConfigData::android_GADapplication_id)          //
            ("android_inter_id", &ConfigData::android_inter_id)                            //
            ("android_rw_id", &ConfigData::android_rw_id)                                  //
            ("android_banner_id", &ConfigData::android_banner_id)                          //
            ("android_game_analytics_key", &ConfigData::android_game_analytics_key)        //
            ("android_game_analytics_secret", &ConfigData::android_game_analytics_secret)  //
            ("attributionSdkKey", &ConfigData::attributionSdkKey)                          //
            ("attributionAppSecret", &ConfigData::attributionAppSecret)                    //
            ("attributionEvents", &ConfigData::attributionEvents)                          //
            ("skAdNetworkIds", &ConfigData::skAdNetworkIds)                                //
            ("googleServicesUrl", &ConfigData::googleServicesUrl)                          //
            ("googleServicesInfoUrl", &ConfigData::googleServicesInfoUrl);
    }
};

}  // namespace TavoSdk
