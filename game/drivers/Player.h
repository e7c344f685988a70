#pragma once
// The human's driver: turns the stick's world-direction deflection into the car's speed and
// steering factors every frame (with the desktop arrow keys as a fallback and L to recover),
// and keeps the race camera's framing offset in step with the car's speed and heading.
#include <functional>

#include <glm/glm.hpp>

#include "game/core/MinMax.h"
#include "game/drivers/Pilot.h"

namespace Engine {
class VirtualCamera;
}

class Player : public Engine::ComponentT<Player, Pilot> {
public:
    // Gamepad stick deflection below which the pad counts as released.
    static constexpr float c_GamepadDeadZone = 0.15f;
    static constexpr const char* c_TypeName = "Player";

    void Deserialize(const Engine::Fields& f) override;
    void Awake() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnDestroy() override;

    void StartGame() override;
    void Reset() override;

    // The stick handler: (sx, sy) world-direction deflection, length <= 1.
    void OnSpeedDirectionChange(const glm::vec2& stick);
    // Called by the car every physics step.
    void UpdateCameraDistance(float ratio, const glm::vec3& forward);
    void OnLookAhead(float ratio, const glm::vec3& forward) override { UpdateCameraDistance(ratio, forward); }
    // Called when the match view opens: points the match cameras at the car (through the
    // camera rig once it exists) and zeroes both ratios. framing receives the race camera's
    // tracked-object offset every physics step; without one the framing is skipped.
    void SetupCameras(std::function<void(const glm::vec3&)> framing = nullptr);
    // Points the rig's match cameras at a car (also used when a computer drives the player's car).
    static Engine::VirtualCamera* AimMatchCameras(Car* car);

    glm::vec3 TrackedObjectOffset() const { return m_trackedObjectOffset; }
    float CurrentCamRatio() const { return m_currentCamRatio; }
    bool KeyboardInputs() const { return m_keyboardInputs; }
    bool StickSubscribed() const { return m_stickSubscribed; }

    // Editor values.
    MinMaxFloat m_raceCameraRangeY{110.0f, 140.0f};
    MinMaxFloat m_raceCameraRangeZ{-48.0f, -36.0f};
    // Up to this player rank the player's car cannot be destroyed (GeneralSettings).
    int m_noDeathMaxRank = 2;
    // Thresholds of the forward/reverse hysteresis on the car-frame stick (v.z).
    float m_reverseThreshold = -0.85f;
    float m_forwardThreshold = 0.65f;

private:
    bool m_keyboardInputs = false;
    bool m_stickSubscribed = false;
    float m_currentCamRatio = 0.0f;
    float m_destCamRatio = 0.0f;
    glm::vec3 m_carForward{0.0f, 0.0f, 1.0f};
    glm::vec3 m_trackedObjectOffset{0.0f};
    std::function<void(const glm::vec3&)> m_framing;
};
