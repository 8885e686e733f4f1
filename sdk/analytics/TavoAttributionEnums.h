/*
 * Gives the attribution events compile-time names and maps each to the text used as its lookup
 * key. The enum and the name table below are two separate lists that have to be kept in step by
 * hand.
 */
#pragma once
// Attribution event keys: an enumerator's name is the key looked up in ConfigData's
// attributionEvents; its number means nothing.

#include "engine/core/Fields.h"

namespace TavoSdk {

// Since only the names matter, entries can be reordered freely, but renaming a key also means
// changing its row in the configuration data.
enum class TavoAttributionEnums {
    inter_impression,
    lvl_completed,
    rw_impression,
    rw_watch_and_get,
    rw_offer_impression,
    unlock_button_pressed,
    rw_skip_level,
    item_unlocked,
    store_button_pressed,
    rw_unlock_random,
};

}  // namespace TavoSdk

// Stands outside the namespace, hence the fully qualified names. A new enumerator needs its own
// row here.
ENG_ENUM_NAMES(TavoSdk::TavoAttributionEnums,
               {TavoSdk::TavoAttributionEnums::inter_impression, "inter_impression"},
               {TavoSdk::TavoAttributionEnums::lvl_completed, "lvl_completed"},
               {TavoSdk::TavoAttributionEnums::rw_impression, "rw_impression"},
               {TavoSdk::TavoAttributionEnums::rw_watch_and_get, "rw_watch_and_get"},
               {TavoSdk::TavoAttributionEnums::rw_offer_impression, "rw_offer_impression"},
               {TavoSdk::TavoAttributionEnums::unlock_button_pressed, "unlock_button_pressed"},
               {TavoSdk::TavoAttributionEnums::rw_skip_level, "rw_skip_level"},
               {TavoSdk::TavoAttributionEnums::item_unlocked, "item_unlocked"},
               {TavoSdk::TavoAttributionEnums::store_button_pressed, "store_button_pressed"},
               {TavoSdk::TavoAttributionEnums::rw_unlock_random, "rw_unlock_random"});
