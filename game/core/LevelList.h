#pragma once
// LevelList: the ordered level templates (a data asset). Level numbers are 1-based.

#include <vector>

#include "engine/core/App.h"
#include "engine/core/Assets.h"

struct LevelList {
    std::vector<eng::Asset<eng::Template>> all;

    static void Describe(eng::Fields<LevelList>& f) { f("all", &LevelList::all); }

    /// all[(level - 1) mod n], the remainder taken non-negative (level 0 gives the last template).
    const eng::Asset<eng::Template>* LoopLevelsByIndex(int level) const {
        if (all.empty()) return nullptr;
        int n = static_cast<int>(all.size());
        int i = ((level - 1) % n + n) % n;
        return &all[static_cast<size_t>(i)];
    }
};
