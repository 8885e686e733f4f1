/*
 * Holds the player's progress and settings as plain values, and Describe ties each one to the JSON
 * key it is stored under. A default-built record is already a valid fresh start, at level 1 with
 * empty lists. A new member needs both a default here and an entry in Describe.
 */
#pragma once
// PlayerData: the saved player record, also the layout of playerData.json (members in this order).

#include <string>
#include <vector>

#include "engine/core/Fields.h"

struct PlayerData {
    bool firstOpen = false;
    bool isTutorialCompleted = false;
    int openCount = 0;
    bool muteSFX = false;
    bool vibrateOn = false;
    bool isRateUs = false;
    std::string version;
    int level = 1;
    int ropeIndex = 0;
    int reelIndex = 0;
    int buckleIndex = 0;
    int tipIndex = 0;
    // Zero means no random level is drawn; a drawn index stays here so that a retry or restart
    // loads the same level.
    int currentRandomLevel = 0;
    std::vector<int> ropes;
    std::vector<int> reels;
    std::vector<int> buckles;
    std::vector<int> tips;
    std::vector<int> premiums;

    PlayerData() = default;
    // Sets neither muteSFX nor the lists, which keep false and empty. Neighbouring arguments share
    // types, so a swapped pair still compiles.
    PlayerData(bool firstOpen_, bool tutorial, int openCount_, std::string version_, bool vibrate,
               bool rateUs, int level_, int rope, int reel, int buckle, int tip, int randomLevel)
        : firstOpen(firstOpen_),
          isTutorialCompleted(tutorial),
          openCount(openCount_),
          vibrateOn(vibrate),
          isRateUs(rateUs),
          version(std::move(version_)),
          level(level_),
          ropeIndex(rope),
          reelIndex(reel),
          buckleIndex(buckle),
          tipIndex(tip),
          currentRandomLevel(randomLevel) {}

    // The order of the calls is the order of the keys in the file, which tests compare as whole
    // text.
    static void Describe(eng::Fields<PlayerData>& f) {
        f("firstOpen", &PlayerData::firstOpen)("isTutorialCompleted", &PlayerData::isTutorialCompleted)(
            "openCount", &PlayerData::openCount)("muteSFX", &PlayerData::muteSFX)(
            "vibrateOn", &PlayerData::vibrateOn)("isRateUs", &PlayerData::isRateUs)(
            "version", &PlayerData::version)("level", &PlayerData::level)(
            "ropeIndex", &PlayerData::ropeIndex)("reelIndex", &PlayerData::reelIndex)(
            "buckleIndex", &PlayerData::buckleIndex)("tipIndex", &PlayerData::tipIndex)(
            "currentRandomLevel", &PlayerData::currentRandomLevel)("ropes", &PlayerData::ropes)(
            "reels", &PlayerData::reels)("buckles", &PlayerData::buckles)("tips", &PlayerData::tips)(
            "premiums", &PlayerData::premiums);
    }
};
