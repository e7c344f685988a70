/*
 * Forwards a car's requests to the scene's singletons, looked up at the moment of the call and not
 * stored. Where a singleton is absent the request is dropped or gets a neutral answer such as rank
 * 1 or null, so a car can run in a scene that holds only some of them. SoundAt adds logic of its
 * own: it fades the volume by the distance to PlayerCar() and then plays through Sound.
 */
#include "game/match/SceneCarContext.h"

#include <algorithm>

#include "game/cars/Car.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "game/audio/AudioSnapshotActivator.h"
#include "game/audio/HapticManager.h"
#include "game/audio/SoundManager.h"
#include "game/audio/Speaker.h"
#include "game/core/ParticleManager.h"
#include "game/core/Pool.h"
#include "game/core/SaveManager.h"
#include "game/core/TimeManager.h"
#include "game/match/DamageRamp.h"
#include "game/progression/ProgressionManager.h"

float SceneCarContext::DamageRamp() const {
    // Outside a match (the test ground) the ramp stays at its start.
    ProgressionManager* pm = ProgressionManager::Instance();
    return pm ? DamageRampAt(pm->Settings(), 0.0) : 1.0f;
}

int SceneCarContext::PlayerRank() const {
    SaveManager* s = SaveManager::Instance();
    return s ? s->GetLevel() : 1;
}

const GeneralSettings* SceneCarContext::Settings() const {
    ProgressionManager* pm = ProgressionManager::Instance();
    return pm ? &pm->Settings() : nullptr;
}

void SceneCarContext::SlowMo(float duration, float timeScale) {
    if (TimeManager* tm = TimeManager::Instance()) tm->SlowMo(duration, timeScale);
}

Engine::GameObject* SceneCarContext::Particle(const std::string& id, const glm::vec3& at) {
    ParticleManager* pm = ParticleManager::Instance();
    return pm ? pm->CreateParticle(id, at, true) : nullptr;
}

Engine::Transform* SceneCarContext::Pooled(const std::string& id) {
    Pool* pool = Pool::Instance();
    if (!pool) return nullptr;
    // The result is null both without a pool and when the pool hands out nothing for this id, so
    // callers must test it.
    Poolable* p = pool->GetObject(id);
    return p ? p->transform() : nullptr;
}

void SceneCarContext::ReturnPooled(Engine::Transform* object) {
    if (!object) return;
    Pool* pool = Pool::Instance();
    Poolable* p = object->gameObject()->GetComponent<Poolable>();
    // Only an object carrying a Poolable can go back to the pool. One without it, or any object
    // while there is no pool, takes the base class's route.
    if (pool && p)
        pool->PoolObject(p);
    else
        CarContext::ReturnPooled(object);
}

void SceneCarContext::Haptic(CarHaptic kind) {
    HapticManager* h = HapticManager::Instance();
    if (!h) return;
    switch (kind) {
    case CarHaptic::Light: h->HapticLightImpact(); break;
    case CarHaptic::Medium: h->HapticMediumImpact(); break;
    case CarHaptic::Heavy: h->HapticHeavyImpact(); break;
    }
}

bool SceneCarContext::AnnounceKill() {
    Speaker* s = Speaker::Instance();
    // With no speaker the answer is false, the same as when Kill() itself returns false.
    return s && s->Kill();
}

void SceneCarContext::AnnounceDeath() {
    if (Speaker* s = Speaker::Instance()) s->Death();
}

void SceneCarContext::DeadSnapshot() {
    if (AudioSnapshotActivator* a = AudioSnapshotActivator::Instance()) a->ActivateDeadSnapshot();
}

void SceneCarContext::Sound(const std::string& id, float volume, float pitch) {
    if (SoundManager* sm = SoundManager::Instance()) sm->PlaySound(id, volume, pitch);
}

void SceneCarContext::SoundAt(const std::string& id, const glm::vec3& at, float volume) {
    // Full volume within about 30 units of the player's car, then falling with the squared
    // distance, as the car engines do.
    float v = volume;
    if (Car* player = PlayerCar()) {
        const glm::vec3 d = player->GetPosition() - at;
        // At volume 1, a sound 100 units away has a squared distance of 10000, so it is divided by
        // 10 and plays at 0.1. The max keeps near sounds from rising above the requested volume
        // and avoids a division by zero at distance 0.
        v = volume / std::max(1.0f, glm::dot(d, d) / 1000.0f);
    }
    // Volumes of 0.05 or less are not played: at volume 1 that is from about 141 units on. Without
    // a player's car the volume is not faded, but this limit still holds.
    if (v > 0.05f) Sound(id, v, 1.0f);
}

void SceneCarContext::AnnounceImpact() {
    if (Speaker* s = Speaker::Instance()) s->Impact();
}

void SceneCarContext::DriftHaptics(bool on) {
    HapticManager* h = HapticManager::Instance();
    if (!h) return;
    if (on)
        h->StartCustomContinuousHaptic(0.15f);
    else
        h->StopContinuousHaptic();
}
