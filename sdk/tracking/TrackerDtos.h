/*
 * Plain records that carry tracker data to JSON, each with a static Describe that pairs a key's
 * text with a member pointer for eng::Fields. The two AWS records are flat, one request body each,
 * with the user's identifiers copied into them. The game event records nest instead: a bundle
 * holds a list of events, and an event holds a user record. None of them checks or fills its own
 * values, so whoever builds a record sets the members before it is written.
 */
#pragma once
// The tracker's body records. Members are written in declaration order, compact, as UTF-8.

#include <string>
#include <vector>

#include "engine/core/Fields.h"

namespace TavoSdk {

// Nested whole inside GameEventDto. The flat request bodies carry just the IDFA, IDFV and
// platform, under keys prefixed with TrackerUser, and have no place for the numeric id or the
// email.
struct TrackerUserDto {
    int TrackerUserId = 0;
    std::string IDFA;
    std::string IDFV;
    std::string UserEmail;
    std::string Platform;

    // Each call on `f` returns something callable again, which is what lets the pairs chain. Keys
    // are string literals, so renaming a member leaves the JSON unchanged, while a member left out
    // of the chain is not described at all. Keep the chain in declaration order.
    static void Describe(eng::Fields<TrackerUserDto>& f) {
        f("TrackerUserId", &TrackerUserDto::TrackerUserId)("IDFA", &TrackerUserDto::IDFA)(
            "IDFV", &TrackerUserDto::IDFV)("UserEmail", &TrackerUserDto::UserEmail)(
            "Platform", &TrackerUserDto::Platform);
    }
};

/// Body of an event request to the event collection endpoint.
struct AWSEventDto {
    std::string AppVersion;
    std::string BundleId;
    std::string EventTime;
    std::string GameEventName;
    std::string GameEventValue;
    std::string TrackerUserIDFA;
    std::string TrackerUserIDFV;
    std::string TrackerUserPlatform;
    std::string Location;

    static void Describe(eng::Fields<AWSEventDto>& f) {
        f("AppVersion", &AWSEventDto::AppVersion)("BundleId", &AWSEventDto::BundleId)(
            "EventTime", &AWSEventDto::EventTime)("GameEventName", &AWSEventDto::GameEventName)(
            "GameEventValue", &AWSEventDto::GameEventValue)("TrackerUserIDFA", &AWSEventDto::TrackerUserIDFA)(
            "TrackerUserIDFV", &AWSEventDto::TrackerUserIDFV)(
            "TrackerUserPlatform", &AWSEventDto::TrackerUserPlatform)("Location", &AWSEventDto::Location);
    }
};

/// Body of a revenue request to the revenue collection endpoint.
struct AWSRevenueEventDto {
    std::string AppVersion;
    std::string BundleId;
    std::string EventTime;
    std::string NetworkName;
    std::string Placement;
    // Text rather than a number: FormatRevenueN15 groups digits, so 1234.5 becomes
    // "1,234.500000000000000", which is not a valid JSON number.
    std::string Revenue;
    std::string TrackerUserIDFA;
    std::string TrackerUserIDFV;
    std::string TrackerUserPlatform;
    std::string Location;

    static void Describe(eng::Fields<AWSRevenueEventDto>& f) {
        f("AppVersion", &AWSRevenueEventDto::AppVersion)("BundleId", &AWSRevenueEventDto::BundleId)(
            "EventTime", &AWSRevenueEventDto::EventTime)("NetworkName", &AWSRevenueEventDto::NetworkName)(
            "Placement", &AWSRevenueEventDto::Placement)("Revenue", &AWSRevenueEventDto::Revenue)(
            "TrackerUserIDFA", &AWSRevenueEventDto::TrackerUserIDFA)("TrackerUserIDFV",
                                                                     &AWSRevenueEventDto::TrackerUserIDFV)(
            "TrackerUserPlatform", &AWSRevenueEventDto::TrackerUserPlatform)("Location",
                                                                             &AWSRevenueEventDto::Location);
    }
};

/// One batched event. The tracker never batches; the records describe the file format only.
struct GameEventDto {
    int GameEventId = 0;
    TrackerUserDto TrackerUser;
    // A separate key from the TrackerUserId inside TrackerUser. Nothing here ties the two
    // together, so code that fills one must also set the other.
    int TrackerUserId = 0;
    std::string GameEventName;
    std::string AppName;
    std::string GameEventValue;
    std::string BundleId;
    std::string EventTime;

    static void Describe(eng::Fields<GameEventDto>& f) {
        f("GameEventId", &GameEventDto::GameEventId)("TrackerUser", &GameEventDto::TrackerUser)(
            "TrackerUserId", &GameEventDto::TrackerUserId)("GameEventName", &GameEventDto::GameEventName)(
            "AppName", &GameEventDto::AppName)("GameEventValue", &GameEventDto::GameEventValue)(
            "BundleId", &GameEventDto::BundleId)("EventTime", &GameEventDto::EventTime);
    }
};

// With its default values this has the same keys, order and empty contents as
// EventTracker::EMPTY_BUNDLE, so a change to the names or order here has to be made in that
// constant too.
struct GameEventBundleDto {
    std::vector<GameEventDto> GameEventList;
    std::string TimeOfSend;

    static void Describe(eng::Fields<GameEventBundleDto>& f) {
        f("GameEventList", &GameEventBundleDto::GameEventList)("TimeOfSend", &GameEventBundleDto::TimeOfSend);
    }
};

}  // namespace TavoSdk
