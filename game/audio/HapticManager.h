#pragma once
// The one place the game asks for vibration. On desktop the patterns drive a connected
// gamepad's rumble motors; without a pad (or with the switch off) a request does nothing,
// and says so in the log once.
#include <map>
#include <string>

#include "game/core/SingletonMB.h"

enum class HapticType {
    Selection = 0,
    Success = 1,
    Warning = 2,
    Failure = 3,
    LightImpact = 4,
    MediumImpact = 5,
    HeavyImpact = 6,
    None = 9
};

class HapticManager : public Engine::ComponentT<HapticManager, SingletonMB<HapticManager>> {
public:
    static constexpr const char* c_TypeName = "HapticManager";

    bool m_verbose = false; // log every request
    bool m_canVibrate = true;

    static const Engine::FieldTable& FieldList();
    void Awake() override { RegisterSingleton(); }
    void Start() override;

    void HapticSelection() { Play(HapticType::Selection); }
    void HapticSuccess() { Play(HapticType::Success); }
    void HapticWarning() { Play(HapticType::Warning); }
    void HapticFailure() { Play(HapticType::Failure); }
    void HapticLightImpact() { Play(HapticType::LightImpact); }
    void HapticMediumImpact() { Play(HapticType::MediumImpact); }
    void HapticHeavyImpact() { Play(HapticType::HeavyImpact); }
    void Vibrate();
    // Intensity and sharpness 0..1, duration in seconds.
    void StartContinuousHaptic(float intensity, float sharpness, float duration);
    // A light impact now and every interval seconds of game time, until stopped.
    void StartCustomContinuousHaptic(float interval);
    void StopContinuousHaptic();
    void TransientHaptic(float intensity, float sharpness);
    void CancelVibration();
    // The global switch (the settings view also saves it).
    void SetHapticsActive(bool active) { m_active = active; }
    bool HapticsActive() const { return m_active; }

    bool IsContinuous() const { return m_custom; }
    // Requests that reached a motor or would have (pattern allowed, switch on), for checks.
    int PlayedCount() const { return m_played; }
    HapticType LastPlayed() const { return m_last; }
    // The same requests by pattern.
    const std::map<HapticType, int>& PlayedByType() const { return m_byType; }

    static const char* Name(HapticType t);

private:
    void Play(HapticType t);
    // Motor strengths (low, high 0..1) and length for one request.
    void Rumble(float low, float high, float seconds, const char* what);
    bool m_active = true;
    bool m_custom = false;
    bool m_saidNoPad = false;
    int m_played = 0;
    HapticType m_last = HapticType::None;
    std::map<HapticType, int> m_byType;
};
