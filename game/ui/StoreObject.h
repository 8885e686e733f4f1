#pragma once
// StoreObject and StoreObjectList: the store's items as authored data assets
// ("Store/Ropes", "Store/Reels"). An item's index is its position in its list.

#include <string>
#include <vector>

#include "engine/core/Assets.h"
#include "engine/core/Fields.h"
#include "engine/render/Texture.h"

struct StoreObject {
    enum class ObjectType { rope = 0, buckle = 1, tip = 2, reel = 3, premium = 4 };

    ObjectType objectType = ObjectType::rope;
    eng::Asset<eng::Sprite> screenshot;  ///< the item's picture on buttons and reward panels
    std::string name;                    ///< for logs and the bot's report

    static void Describe(eng::Fields<StoreObject>& f) {
        f("objectType", &StoreObject::objectType)("screenshot", &StoreObject::screenshot)("name",
                                                                                          &StoreObject::name);
    }
};

ENG_ENUM_NAMES(StoreObject::ObjectType, {StoreObject::ObjectType::rope, "rope"},
               {StoreObject::ObjectType::buckle, "buckle"}, {StoreObject::ObjectType::tip, "tip"},
               {StoreObject::ObjectType::reel, "reel"}, {StoreObject::ObjectType::premium, "premium"});

struct StoreObjectList {
    std::vector<StoreObject> storeObjects;

    static void Describe(eng::Fields<StoreObjectList>& f) {
        f("storeObjects", &StoreObjectList::storeObjects);
    }
};
