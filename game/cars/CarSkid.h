#pragma once
// Drift and skid marks: the drift amount rises while the car slides and falls when it grips;
// past half, each front wheel lays a strip of marks on the match's skid-mark layer. The
// player's car also pulses the haptics while it drifts hard.
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "game/cars/CarListener.h"

class Car;
namespace Engine {
class Collider;
class SkidMarks;
class Transform;
} // namespace Engine

class CarSkid : public Engine::ComponentT<CarSkid>, public CarListener {
public:
    static constexpr const char* c_TypeName = "CarSkid";
    static constexpr float c_DriftDot = 0.88f; // sliding below this heading-to-motion dot
    static constexpr float c_MinSpeed = 0.5f;  // speed factor needed to drift
    static constexpr float c_Rise = 2.0f;      // amount per second while sliding
    static constexpr float c_Fall = 1.0f;      // per second while gripping
    static constexpr float c_MarkFrom = 0.5f;  // marks from this amount on
    static constexpr float c_HapticsFrom = 0.9f;

    bool m_vibratesInDrifts = true;

    void Start() override;
    void LateUpdate() override;
    void OnDisable() override;

    // The two front wheels (the car calls it; Start finds them otherwise).
    void Init(Engine::Transform* wheelL, Engine::Transform* wheelR);
    float GetDirftAmount() const { return m_quantity; }
    bool IsDrifting() const { return m_isDrifting; }
    int LastSkidLeft() const { return lastSkidLeft; }
    int LastSkidRight() const { return lastSkidRight; }

    void OnCarJump() override { m_marksEnabled = false; }

private:
    void Mark(Engine::Transform* wheel, Engine::Collider* col, int& last);
    void SetDriftHaptics(bool on);
    void EndStrips();
    Engine::Handle<Car> m_car;
    Engine::SkidMarks* m_controller = nullptr;
    Engine::Transform* m_wheelL = nullptr;
    Engine::Transform* m_wheelR = nullptr;
    Engine::Handle<Engine::Collider> m_colL, m_colR;
    int lastSkidLeft = -1, lastSkidRight = -1;
    float m_quantity = 0.0f;
    bool m_isDrifting = false;
    bool m_marksEnabled = true;
};
