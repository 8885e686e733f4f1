/*
 * Spawns effects from a list of templates and clears them away on a timer. World effects and
 * camera effects differ only in pose and parent: both go through Spawn, which checks the index,
 * instantiates the template and restarts its particles. RemoveLater then schedules the
 * destruction. The static calls do nothing when there is no instance.
 */
#include "game/levels/ParticleManager.h"

#include <string>

#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"

void ParticleManager::Update() {
    eng::Input* input = app().GetSystem<eng::Input>();
    if (!input) return;
    if (input->GetKeyDown("0")) PlayEffectInCamera(0);
    for (int i = 1; i <= 3; ++i)
        if (input->GetKeyDown(std::to_string(i))) PlayParticleEffect(i, eng::Vec3::Zero());
}

eng::Transform& ParticleManager::Container() {
    // A container already marked for destruction still answers through the reference, but effects
    // parented to it would go down with it, so a new one is made.
    if (!container_ || container_->IsDestroyRequested()) container_ = &app().CreateObject("ParticlesHolder");
    return container_->transform();
}

eng::SceneObject* ParticleManager::PlayParticleEffect(int particleIndex, eng::Vec3 spawnPosition) {
    // Checked before Container() is evaluated, so a bad index neither creates an empty holder nor
    // reaches the log in Spawn.
    if (particleIndex < 0 || particleIndex >= static_cast<int>(particleSystemObjects.size())) return nullptr;
    return PlayParticleEffect(particleIndex, spawnPosition, eng::Quat::Identity(), &Container());
}

eng::SceneObject* ParticleManager::PlayParticleEffect(int particleIndex, eng::Vec3 spawnPosition,
                                                      eng::Quat spawnRotation,
                                                      eng::Transform* parentTransform) {
    // Called for its side effect: the holder exists afterwards even if the caller passed another
    // parent.
    Container();
    eng::SceneObject* effect = Spawn(particleIndex, spawnPosition, spawnRotation, parentTransform);
    if (effect && destroyWithDelay) RemoveLater(*effect);
    return effect;
}

eng::SceneObject* ParticleManager::PlayEffectInCamera(int particleIndex) {
    eng::Camera* cam = eng::Camera::main(app());
    if (!cam) return nullptr;
    eng::Transform& t = cam->transform();
    eng::SceneObject* effect = Spawn(particleIndex, t.position(), t.rotation(), &t);
    if (effect) RemoveLater(*effect);
    return effect;
}

eng::SceneObject* ParticleManager::Spawn(int particleIndex, eng::Vec3 position, eng::Quat rotation,
                                         eng::Transform* parent) {
    if (particleIndex < 0 || particleIndex >= static_cast<int>(particleSystemObjects.size())) {
        Log("no effect " + std::to_string(particleIndex) + " among " +
            std::to_string(particleSystemObjects.size()));
        return nullptr;
    }
    const eng::Template* tmpl = particleSystemObjects[particleIndex].get();
    if (!tmpl) {
        Log("effect " + std::to_string(particleIndex) + " has no template");
        return nullptr;
    }
    eng::SceneObject* effect = app().Instantiate(*tmpl, parent);
    if (!effect) return nullptr;
    // The pose is set after parenting, so it replaces whatever placement the effect got from its
    // template and parent.
    effect->transform().SetPosition(position);
    effect->transform().SetRotation(rotation);
    // Systems that played on creation fired their burst where the template stood; fire it again
    // where the effect belongs.
    std::vector<eng::ParticleSystem*> systems;
    effect->GetComponentsInChildren(systems);
    for (eng::ParticleSystem* ps : systems)
        if (ps->isPlaying()) {
            ps->Clear();
            ps->Play();
        }
    return effect;
}

void ParticleManager::RemoveLater(eng::SceneObject& effect) {
    // The callback holds a reference and the app, not this manager, so it can run after the
    // manager is gone and skips an effect that was destroyed earlier, for instance along with its
    // camera.
    eng::Ref<eng::SceneObject> ref(&effect);
    eng::App* a = &app();
    a->tweens.DelayedCall(
        destroyDelayDuration,
        [a, ref] {
            if (ref) a->Destroy(ref.get());
        },
        false);
}

void ParticleManager::Play(Effect effect, eng::Vec3 at) {
    if (ParticleManager* pm = Instance()) pm->PlayParticleEffect(effect, at);
}

void ParticleManager::PlayInCamera(Effect effect) {
    if (ParticleManager* pm = Instance()) pm->PlayEffectInCamera(effect);
}
