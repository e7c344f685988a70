/*
 * Gives a car its engine and drift loops and its one-off effects. Update needs a player's car,
 * then lets EngineFrame choose the clip, pitch and volume from the smoothed speed in m_state, and
 * DriftFrame play the squeal from CarSkid's drift amount. Impacts, explosions and gear changes go
 * through PlayFxAtDistance, which fades them with distance from the player. Deserialize has to
 * load the profile before Awake reads its clip names and creates the two sources.
 */
#include "game/cars/CarSoundEngine.h"

#include <algorithm>
#include <limits>

#include "engine/core/FieldTable.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/GameObject.h"
#include "engine/core/Rng.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/ParticleSystem.h"
#include "game/audio/SoundManager.h"
#include "game/cars/Car.h"
#include "game/cars/CarContext.h"
#include "game/cars/CarSkid.h"

REGISTER_COMPONENT(CarSoundEngine)

const Engine::FieldTable& CarSoundEngine::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("soundProfile", &CarSoundEngine::m_soundProfile),
    };
    return table;
}

void CarSoundEngine::Deserialize(const Engine::Fields& f) {
    try {
        m_profile = CarEngineSoundProfile::Load(m_soundProfile);
    } catch (const Engine::ContentError& e) {
        // Reports a profile that fails to load as an error of the soundProfile field, keeping the
        // loader's own message.
        f.Fail("soundProfile", e.what());
    }
}

void CarSoundEngine::Awake() {
    m_car.Reset(gameObject()->GetComponentInParent<Car>());
    if (Car* car = m_car.Get()) {
        m_skid.Reset(car->gameObject()->GetComponent<CarSkid>());
        if (Engine::Transform* extra = car->ExtraContent())
            if (Engine::Transform* smoke = extra->Find("FatSmoke"))
                m_speedSmoke.Reset(smoke->gameObject()->GetComponent<Engine::ParticleSystem>());
    }
    auto clip = [](const std::string& name) { return name.empty() ? nullptr : SoundManager::Clip(name); };
    m_offClip = clip(m_profile.EngineOff);
    m_onClipData = clip(m_profile.EngineOn);
    m_driftClip = clip(m_profile.Drift);
    m_engine = std::make_shared<Engine::AudioSource>();
    m_drift = std::make_shared<Engine::AudioSource>();
    m_engine->SetLoop(true);
    m_drift->SetLoop(true);
    m_drift->SetClip(m_driftClip);
}

void CarSoundEngine::OnDisable() { StopLoops(); }

void CarSoundEngine::StopLoops() {
    if (m_engine) {
        m_engine->Stop();
        m_engine->SetClip(nullptr);
    }
    // With the flag cleared, EngineFrame sets a clip and calls Play again if the component comes
    // back. The drift source keeps its clip, since only Awake sets it.
    m_hasClip = false;
    if (m_drift) m_drift->Stop();
}

// Returns the squared distance divided by scale, not a length. Without a player it is the largest
// float, which makes effects inaudible; for the player's own car it is the smallest positive one,
// which PlayFxAtDistance raises to 1 for full volume.
float CarSoundEngine::GetDistanceFromPlayer(float scale) const {
    Car* car = m_car.Get();
    Car* player = car ? car->Context().PlayerCar() : nullptr;
    if (!car || !player) return std::numeric_limits<float>::max();
    if (car == player) return std::numeric_limits<float>::min();
    glm::vec3 d = car->GetPosition() - player->GetPosition();
    return glm::dot(d, d) / scale;
}

void CarSoundEngine::OnCarStartup() {
    if (m_ignited) return;
    m_ignited = true;
    if (Car* car = m_car.Get()) car->Context().Sound("ignition", 1.0f, 1.0f);
}

void CarSoundEngine::PlayFxAtDistance(const std::string& id, float baseVolume) {
    Car* car = m_car.Get();
    if (!car || !car->IsPlaying()) return;
    // Full volume holds up to about 31 units, where the squared distance reaches 1000. An
    // explosion of 0.8 at 100 units gives 10000 / 1000 = 10 and plays at 0.08; at 130 units it
    // gives 0.047 and is dropped.
    float v = baseVolume / std::max(1.0f, GetDistanceFromPlayer(1000.0f));
    if (v > 0.05f) car->Context().Sound(id, v, 1.0f);
}

void CarSoundEngine::ApplyImpact(bool bigImpact) {
    // Comes before the lock test, so a hit whose sound is held back still lowers the note, for
    // example from 0.6 to 0.2.
    m_state.current /= 3.0f; // the note drops on a hit
    if (m_impactLocked) return;
    const char* id = bigImpact ? (Engine::EffectRng::Chance(0.5f) ? "impact1" : "impact2")
                               : (Engine::EffectRng::Chance(0.5f) ? "impact-small1" : "impact-small2");
    PlayFxAtDistance(id, bigImpact ? 0.4f : 0.25f);
    m_impactLocked = true;
    Invoke("UnlockImpact", c_ImpactLock, [this] { m_impactLocked = false; });
}

void CarSoundEngine::ApplyShieldImpact() {
    if (m_impactLocked) return;
    PlayFxAtDistance("impact-shield", 1.0f);
    // The lock is the one ApplyImpact uses, so a shield ring also holds back an impact sound until
    // it runs out, and the reverse.
    m_impactLocked = true;
    Invoke("UnlockImpact", c_ImpactLock, [this] { m_impactLocked = false; });
}

void CarSoundEngine::Explode() {
    PlayFxAtDistance(Engine::EffectRng::Chance(0.5f) ? "explosion1" : "explosion2", 0.8f);
}

void CarSoundEngine::PlayHonk() {
    if (!Engine::EffectRng::Chance(0.1f)) return;
    // A second honk drawn within the 0.3 s delay replaces the waiting one, so the two give a
    // single honk.
    CancelInvoke("Honk");
    Invoke("Honk", 0.3f, [this] { Honk(); });
}

void CarSoundEngine::Update() {
    Car* car = m_car.Get();
    if (!car) return;
    Car* player = car->Context().PlayerCar();
    if (!player) return; // until the match has a player's car, the frame only looks for it
    EngineFrame(*car, *player);
    DriftFrame(*car, *player);
}

void CarSoundEngine::EngineFrame(Car& car, Car& player) {
    if (!m_isOn || !car.Alive()) {
        if (m_engine->IsPlaying() || m_hasClip) {
            m_engine->Stop();
            m_engine->SetClip(nullptr);
            m_hasClip = false;
        }
        if (m_speedSmoke && m_speedSmoke->isEmitting()) m_speedSmoke->Stop();
        return;
    }
    float target = car.GetSpeed();
    // Step also moves m_state, so it has to run before the smoke test and the pitch below, which
    // read the new value.
    if (m_profile.Step(m_state, target, Engine::Time::deltaTime, !car.OnGround())) {
        PlayFxAtDistance("gear", 1.0f);
        if (car.IsPlayer()) car.Context().Haptic(CarHaptic::Light);
    }
    if (Engine::ParticleSystem* smoke = m_speedSmoke.Get()) {
        // Smoke shows only while the car drives forward and the note is still climbing: target 1
        // with current 0.4 smokes, current 0.8 or a reversing car does not.
        bool on = target > 0.1f && m_state.current > 0.0f && m_state.current < CarEngineSoundProfile::c_TopSpeed;
        if (on && !smoke->isEmitting())
            smoke->Play();
        else if (!on && smoke->isEmitting())
            smoke->Stop();
    }
    bool onClip = std::abs(target) > 0.1f;
    // The clip is set and started only when the car crosses the 0.1 limit or none is set, so the
    // loop is not restarted every frame. Reversing faster than 0.1 uses the driving loop too.
    if (!m_hasClip || onClip != m_onClip) {
        m_onClip = onClip;
        m_hasClip = true;
        m_engine->SetClip(onClip ? m_onClipData : m_offClip);
        m_engine->SetLoop(true);
        m_engine->Play();
    }
    m_engine->SetPitch(m_profile.Pitch(m_state.current, car.IsBigSized()));
    glm::vec3 d = car.GetPosition() - player.GetPosition();
    m_engine->SetVolume(m_profile.EngineVolume(&car == &player, glm::dot(d, d)));
    if (Engine::AudioMixer* m = Engine::AudioMixer::Main()) {
        auto groups = m->FindMatchingGroups("Effects");
        Engine::AudioMixerGroup* g = groups.empty() ? nullptr : groups.front();
        // Looked up each frame, so a mixer that appears or changes after Awake is still picked up;
        // without an Effects group both sources get null.
        if (m_engine->group() != g) m_engine->SetGroup(g);
        if (m_drift->group() != g) m_drift->SetGroup(g);
    }
}

void CarSoundEngine::DriftFrame(Car& car, Car& player) {
    CarSkid* skid = m_skid.Get();
    // A standing or reversing car never squeals, whatever its drift amount.
    if (!m_isOn || !car.Alive() || car.GetSpeed() <= 0.0f || !skid) {
        if (m_drift->IsPlaying()) m_drift->Stop();
        return;
    }
    float q = skid->GetDirftAmount();
    if (q > 0.9f) {
        if (!m_drift->IsPlaying()) m_drift->Play();
        // As q lies between 0.9 and 1, the player hears 0.3 to 0.33 from the own car and half that
        // from others, with no fading by distance here.
        m_drift->SetVolume(&car == &player ? q / 3.0f : q / 6.0f);
    } else if (m_drift->IsPlaying()) {
        m_drift->Stop();
    }
}
