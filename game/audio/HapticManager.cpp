/*
 * Turns named patterns and free requests into two motor strengths and a length, all passed through
 * Rumble. Rumble refuses them when the run cannot vibrate or the switch is off, counts the rest,
 * and then tries the gamepad, the device's own motor and, failing both, a single log line. Play
 * adds the record of patterns on top of that. The repeating light impact lives on a named timer,
 * which StopContinuousHaptic cancels.
 */
#include "game/audio/HapticManager.h"

#include "engine/core/FieldTable.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/platform/Application.h"
#include "game/core/SaveManager.h"

REGISTER_COMPONENT(HapticManager)

namespace {
constexpr const char* c_Tag = "[Haptic Manager] ";
}

const Engine::FieldTable& HapticManager::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("verbose", &HapticManager::m_verbose),
    };
    return table;
}

void HapticManager::Start() {
    // A headless run has no pad at all; a windowed one can rumble a pad plugged in later.
    m_canVibrate = !Engine::Application::IsHeadless();
    if (m_verbose)
        Engine::Log::Info(std::string(c_Tag) +
                          "Haptics status on current device : " + (m_canVibrate ? "True" : "False"));
    // The saved switch is read 0.15 s after the start, and until then requests pass under the
    // current setting. If there is no SaveManager by then, the switch stays as it is.
    Invoke("ApplySave", 0.15f, [this] {
        if (SaveManager* save = SaveManager::Instance()) SetHapticsActive(save->GetHapticsEnabled());
    });
}

const char* HapticManager::Name(HapticType t) {
    switch (t) {
    case HapticType::Selection: return "Selection";
    case HapticType::Success: return "Success";
    case HapticType::Warning: return "Warning";
    case HapticType::Failure: return "Failure";
    case HapticType::LightImpact: return "LightImpact";
    case HapticType::MediumImpact: return "MediumImpact";
    case HapticType::HeavyImpact: return "HeavyImpact";
    case HapticType::None: break;
    }
    return "None";
}

void HapticManager::Rumble(float low, float high, float seconds, const char* what) {
    if (!m_canVibrate || !m_active) return;
    // Counted before a motor is looked for, so a request with no pad connected still counts.
    ++m_played;
    if (m_verbose) Engine::Log::Info(std::string(c_Tag) + "Haptic vibration : " + what);
    if (Engine::Input::GamepadConnected()) {
        // A connected pad takes the request alone; the device's motor is asked only without one,
        // and it gets just the length, not the strengths.
        Engine::Input::RumbleGamepad(low, high, seconds);
    } else if (Engine::Input::VibrateDevice(seconds)) {
        // the phone's own motor (browser build)
    } else if (!m_saidNoPad) {
        m_saidNoPad = true;
        Engine::Log::Info(std::string(c_Tag) + "No gamepad connected: haptic requests do nothing");
    }
}

void HapticManager::Play(HapticType t) {
    // Set before Rumble decides, so LastPlayed names the last pattern asked for, even one that was
    // refused.
    m_last = t;
    const int before = m_played;
    // Light to heavy: the small motor for the crisp ones, both for the heavy ones.
    switch (t) {
    case HapticType::Selection: Rumble(0.0f, 0.25f, 0.03f, Name(t)); break;
    case HapticType::Success: Rumble(0.3f, 0.5f, 0.12f, Name(t)); break;
    case HapticType::Warning: Rumble(0.4f, 0.4f, 0.15f, Name(t)); break;
    case HapticType::Failure: Rumble(0.6f, 0.3f, 0.25f, Name(t)); break;
    case HapticType::LightImpact: Rumble(0.0f, 0.35f, 0.04f, Name(t)); break;
    case HapticType::MediumImpact: Rumble(0.35f, 0.6f, 0.08f, Name(t)); break;
    case HapticType::HeavyImpact: Rumble(0.9f, 0.9f, 0.2f, Name(t)); break;
    case HapticType::None: break;
    }
    // Rumble returns nothing, so a changed count is the sign that it accepted the request; refused
    // ones and None add no entry.
    if (m_played != before) ++m_byType[t];
}

void HapticManager::Vibrate() { Rumble(0.8f, 0.8f, 0.4f, "Vibrate"); }

void HapticManager::StartContinuousHaptic(float intensity, float sharpness, float duration) {
    // Sharpness takes strength from the low motor only: intensity 0.8 with sharpness 0.25 gives
    // low 0.6 and high 0.8, and sharpness 1 leaves the high motor alone.
    Rumble(intensity * (1.0f - sharpness), intensity, duration, "Continuous");
}

void HapticManager::StartCustomContinuousHaptic(float interval) {
    // Cancelled first so that a second start replaces the timer and does not add another beside
    // it.
    CancelInvoke("CustomContinuous");
    // Only this repeating form raises the flag behind IsContinuous; StartContinuousHaptic is one
    // request and leaves it alone.
    m_custom = true;
    HapticLightImpact();
    InvokeRepeating("CustomContinuous", interval, interval, [this] { HapticLightImpact(); });
}

void HapticManager::StopContinuousHaptic() {
    m_custom = false;
    CancelInvoke("CustomContinuous");
    CancelVibration();
}

void HapticManager::TransientHaptic(float intensity, float sharpness) {
    Rumble(intensity * (1.0f - sharpness), intensity, 0.05f, "Transient");
}

void HapticManager::CancelVibration() {
    if (Engine::Input::GamepadConnected()) Engine::Input::RumbleGamepad(0.0f, 0.0f, 0.0f);
}
