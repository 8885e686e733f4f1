#pragma once
// LevelList: the ordered level templates (a data asset). Level numbers are 1-based.

#include <cstdint>
#include <vector>

#include "engine/core/App.h"
#include "engine/core/Assets.h"

struct LevelList {
    std::vector<eng::Asset<eng::Template>> all;

    static void Describe(eng::Fields<LevelList>& f) { f("all", &LevelList::all); }

    /// all[(level - 1) mod n], the remainder taken non-negative (level 0 gives the last template).
    const eng::Asset<eng::Template>* LoopLevelsByIndex(int level) const {
        if (all.empty()) return nullptr;
        // In 64 bits: level - 1 must not overflow at the int limits.
        const int64_t n = static_cast<int64_t>(all.size());
        const int64_t i = ((static_cast<int64_t>(level) - 1) % n + n) % n;
        return &all[static_cast<size_t>(i)];
    }
};
