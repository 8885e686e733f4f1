/*
 * Mirrors a nested JSON-like reply as plain structs, each with a Describe that ties a member name
 * to a field. LocationDetails is the root and holds one LocalityInfo, which holds the two lists of
 * entries.
 */
#pragma once
// The reply of the reverse-geocoding service, read by member name (absent members keep their
// defaults, others are ignored). Only countryCode and countryName are used.

#include <string>
#include <vector>

#include "engine/core/Fields.h"

namespace TavoSdk {

// One entry of the administrative list. Unlike Informative it also carries adminLevel and isoName.
struct Administrative {
    int order = 0;
    int adminLevel = 0;
    std::string name;
    std::string description;
    std::string isoName;
    std::string isoCode;
    std::string wikidataId;
    int geonameId = 0;

    // The strings must match the reply's member names exactly; a field left out here would keep
    // its default even when the reply has it.
    static void Describe(eng::Fields<Administrative>& f) {
        f("order", &Administrative::order)("adminLevel", &Administrative::adminLevel)(
            "name", &Administrative::name)("description", &Administrative::description)(
            "isoName", &Administrative::isoName)("isoCode", &Administrative::isoCode)(
            "wikidataId", &Administrative::wikidataId)("geonameId", &Administrative::geonameId);
    }
};

struct Informative {
    int order = 0;
    std::string name;
    std::string description;
    std::string isoCode;
    std::string wikidataId;
    int geonameId = 0;

    static void Describe(eng::Fields<Informative>& f) {
        f("order", &Informative::order)("name", &Informative::name)("description", &Informative::description)(
            "isoCode", &Informative::isoCode)("wikidataId", &Informative::wikidataId)(
            "geonameId", &Informative::geonameId);
    }
};

struct LocalityInfo {
    // Both lists stay empty when the reply lacks them, so an absent list looks the same as an
    // empty one.
    std::vector<Administrative> administrative;
    std::vector<Informative> informative;

    static void Describe(eng::Fields<LocalityInfo>& f) {
        f("administrative", &LocalityInfo::administrative)("informative", &LocalityInfo::informative);
    }
};

struct LocationDetails {
    // Zero is also a real coordinate, so 0 does not prove that the member was absent.
    double latitude = 0;
    double longitude = 0;
    std::string lookupSource;
    std::string plusCode;
    std::string localityLanguageRequested;
    std::string continent;
    std::string continentCode;
    std::string countryName;
    // Stored as received; TavoCore::GetCountryCode checks it and answers "ZZ" unless it is two
    // ASCII letters.
    std::string countryCode;
    std::string principalSubdivision;
    std::string principalSubdivisionCode;
    std::string city;
    std::string locality;
    std::string postcode;
    LocalityInfo localityInfo;

    // The last entry is itself a described struct, so the names inside localityInfo come from
    // LocalityInfo::Describe.
    static void Describe(eng::Fields<LocationDetails>& f) {
        f("latitude", &LocationDetails::latitude)("longitude", &LocationDetails::longitude)(
            "lookupSource", &LocationDetails::lookupSource)("plusCode", &LocationDetails::plusCode)(
            "localityLanguageRequested", &LocationDetails::localityLanguageRequested)(
            "continent", &LocationDetails::continent)("continentCode", &LocationDetails::continentCode)(
            "countryName", &LocationDetails::countryName)("countryCode", &LocationDetails::countryCode)(
            "principalSubdivision", &LocationDetails::principalSubdivision)(
            "principalSubdivisionCode", &LocationDetails::principalSubdivisionCode)(
            "city", &LocationDetails::city)("locality", &LocationDetails::locality)(
            "postcode", &LocationDetails::postcode)("localityInfo", &LocationDetails::localityInfo);
    }
};

}  // namespace TavoSdk
