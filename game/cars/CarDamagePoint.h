#pragma once
// One of the six damage points of a car ("FrontL", "FrontR", "MiddleL", "MiddleR", "BackL",
// "BackR"): a condition from 1 (intact) to 0 (broken). Ruined at 0.25 or less, broken at 0;
// each state is announced once until the next reset.
#include "engine/core/Component.h"
#include "engine/core/Event.h"

class CarDamagePoint : public Engine::ComponentT<CarDamagePoint> {
public:
    static constexpr const char* c_TypeName = "CarDamagePoint";
    static constexpr float c_RuinedCondition = 0.25f;
    // The player's point that was healthy stops here instead of breaking in one hit.
    static constexpr float c_PlayerProtectedCondition = 0.1f;

    float Condition() const { return m_condition; }
    bool Ruined() const { return m_condition <= c_RuinedCondition; }
    bool Broken() const { return m_condition <= 0.0f; }

    void AddDamage(float amount, bool isPlayer);
    void RepairDamage(float amount);
    void Reset();
    // Tests and tools: sets the condition without notifications.
    void SetCondition(float c) { m_condition = c; }

    Engine::Event<CarDamagePoint*> OnPartRuined;
    Engine::Event<CarDamagePoint*> OnPartBroken;

private:
    float m_condition = 1.0f;
    bool m_wasRuined = false;
    bool m_wasBroken = false;
};
