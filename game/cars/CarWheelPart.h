#pragma once
// A pooled piece of car (a wheel knocked off): it starts still, tumbles under physics and
// goes back to the pool after a while, or when the car it lies under is reset.
#include "game/core/Poolable.h"

class CarWheelPart : public Engine::ComponentT<CarWheelPart, Poolable> {
public:
    static constexpr const char* c_TypeName = "CarWheelPart";
    static constexpr float c_LifeTime = 20.0f; // seconds of game time

    void PoolInit() override;
    void Update() override;
    float Age() const { return m_age; }

private:
    float m_age = 0.0f;
};
