#pragma once
// ParticleManager: the game's effect spawner. It builds effect templates by number at a point
// (under the "ParticlesHolder" container, made on demand) or in front of the main camera (as the
// camera's child, so the effect moves with the view), and removes them again after a delay.
// Debug keys: 0 plays effect 0 in the camera, 1 to 3 play effects 1 to 3 at the world origin.

#include <vector>

#include "engine/core/App.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "game/core/Singleton.h"

class ParticleManager final : public Singleton<ParticleManager> {
public:
    /// The effect numbers of the authored list the game plays.
    enum Effect { confetti = 0, dustPuff = 1, sparkle = 2, smoke = 3 };

    bool destroyWithDelay = true;
    float destroyDelayDuration = 10;  ///< seconds of game time
    std::vector<eng::Asset<eng::Template>> particleSystemObjects;

    static void Describe(eng::Fields<ParticleManager>& f) {
        f("destroyWithDelay", &ParticleManager::destroyWithDelay)("destroyDelayDuration",
                                                                  &ParticleManager::destroyDelayDuration)(
            "particleSystemObjects", &ParticleManager::particleSystemObjects);
    }

    void Update() override;

    /// Effect `particleIndex` at `spawnPosition`, unrotated, under the container; nullptr (and
    /// nothing built) for an index outside the list or a template that does not build.
    eng::SceneObject* PlayParticleEffect(int particleIndex, eng::Vec3 spawnPosition);
    eng::SceneObject* PlayParticleEffect(int particleIndex, eng::Vec3 spawnPosition, eng::Quat spawnRotation,
                                         eng::Transform* parentTransform);
    /// Effect `particleIndex` at the main camera's pose, as its child; always removed after the
    /// delay, whatever destroyWithDelay says (a camera child would otherwise stay in every view).
    eng::SceneObject* PlayEffectInCamera(int particleIndex);

    /// The game's calls: play `effect` when a manager is there, do nothing otherwise.
    static void Play(Effect effect, eng::Vec3 at);
    static void PlayInCamera(Effect effect);

    /// The container, when one exists (nullptr before the first effect or after it was destroyed).
    eng::SceneObject* container() const { return container_.get(); }

private:
    eng::Transform& Container();
    eng::SceneObject* Spawn(int particleIndex, eng::Vec3 position, eng::Quat rotation,
                            eng::Transform* parent);
    void RemoveLater(eng::SceneObject& effect);

    eng::Ref<eng::SceneObject> container_;
};
