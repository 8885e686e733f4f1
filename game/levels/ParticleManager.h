#pragma once
// ParticleManager: the game scene's effects manager. Its effects and debug keys arrive with the
// effects work; it already takes its place among the scene's single-instance managers.

#include "game/core/Singleton.h"

class ParticleManager final : public Singleton<ParticleManager> {
public:
    static void Describe(eng::Fields<ParticleManager>&) {}
};
