#pragma once
// The scene's services as a car's context: effects from the pool and the particle manager,
// sounds, the announcer, haptics, the mixer's snapshots, slow motion, the saved rank and the shared tuning. The match
// director builds on it with the match itself; the driving test ground uses it as it is.
#include "game/cars/CarContext.h"

class SceneCarContext : public CarContext {
public:
    float DamageRamp() const override;
    int PlayerRank() const override;
    const GeneralSettings* Settings() const override;
    void SlowMo(float duration, float timeScale) override;
    Engine::GameObject* Particle(const std::string& id, const glm::vec3& at) override;
    Engine::Transform* Pooled(const std::string& id) override;
    void ReturnPooled(Engine::Transform* object) override;
    void Haptic(CarHaptic kind) override;
    bool AnnounceKill() override;
    void AnnounceDeath() override;
    void DeadSnapshot() override;
    void Sound(const std::string& id, float volume, float pitch) override;
    void SoundAt(const std::string& id, const glm::vec3& at, float volume) override;
    void AnnounceImpact() override;
    void DriftHaptics(bool on) override;
};
