#pragma once
// A car's sound: the engine loop whose note follows the throttle with gear changes, the tyre
// squeal of a drift, and the one-shot sounds of its hits, weapons and bonuses, quieter with
// the distance to the player's car. Only the cars the match director picks play their loops.
#include <memory>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "game/cars/CarEngineSoundProfile.h"
#include "game/cars/CarListener.h"

class Car;
class CarSkid;
namespace Engine {
class ParticleSystem;
}

class CarSoundEngine : public Engine::ComponentT<CarSoundEngine>, public CarListener {
public:
    static constexpr const char* c_TypeName = "CarSoundEngine";
    static constexpr float c_ImpactLock = 0.25f; // seconds between two impact sounds

    std::string m_soundProfile = "medium"; // name in content/audio/engine_profiles.json

    void Deserialize(const Engine::Fields& f) override;

    static const Engine::FieldTable& FieldList();
    void Awake() override;
    void Update() override;
    void OnDisable() override;

    // The director switches the loops on for the player's car and the nearest others.
    void SetEligibility(bool on) { m_isOn = on; }
    bool IsEligible() const { return m_isOn; }
    void ApplyImpact(bool bigImpact);
    void ApplyShieldImpact();
    void Explode();
    // A one-shot at baseVolude / max(1, squared distance to the player / 1000); dropped at
    // 0.05 or below. Only while the car plays.
    void PlayFxAtDistance(const std::string& id, float baseVolume);
    void PlayBullet() { PlayFxAtDistance("bullet", 0.4f); }
    void PlayRepair() { PlayFxAtDistance("repair", 1.0f); }
    void PlayReload() { PlayFxAtDistance("reload", 1.0f); }
    void PlayChains() { PlayFxAtDistance("chains", 1.0f); }
    void PlaySizeUp() { PlayFxAtDistance("bassdrop", 1.0f); }
    void PlayShieldUp() { PlayFxAtDistance("shield-up", 2.0f); }
    void PlayIgnition() { PlayFxAtDistance("ignition", 2.0f); }
    void PlayHammer() { PlayFxAtDistance("thud", 2.0f); }
    // Honks one time in ten, 0.3 s later.
    void PlayHonk();
    void Honk() { PlayFxAtDistance(m_profile.Horn, 0.4f); }
    // Squared distance to the player's car / scale; tiny for the player's car, huge when
    // either car is unknown.
    float GetDistanceFromPlayer(float scale) const;

    // CarListener.
    void OnCarExplode() override { Explode(); }
    void OnCarImpact(bool big) override { ApplyImpact(big); }
    void OnCarShieldImpact() override { ApplyShieldImpact(); }
    void OnCarHonk() override { PlayHonk(); }
    // The engine starts as the match opens (before the car plays): the ignition, once for
    // the car's life (the match start asks for its shake again).
    void OnCarStartup() override;

    // What the loops do now (checks, the match console).
    float EngineSpeed() const { return m_state.current; }
    const Engine::AudioSource& EngineSource() const { return *m_engine; }
    const Engine::AudioSource& DriftSource() const { return *m_drift; }
    const CarEngineSoundProfile& Profile() const { return m_profile; }
    bool EngineOnClip() const { return m_onClip; }

private:
    void EngineFrame(Car& car, Car& player);
    void DriftFrame(Car& car, Car& player);
    void StopLoops();
    CarEngineSoundProfile m_profile;
    CarEngineSoundProfile::State m_state;
    std::shared_ptr<Engine::AudioClip> m_offClip, m_onClipData, m_driftClip;
    std::shared_ptr<Engine::AudioSource> m_engine, m_drift;
    Engine::Handle<Car> m_car;
    Engine::Handle<CarSkid> m_skid;
    Engine::Handle<Engine::ParticleSystem> m_speedSmoke;
    bool m_isOn = false;
    bool m_impactLocked = false;
    bool m_onClip = false;
    bool m_hasClip = false;
    bool m_ignited = false;
};
