#pragma once
// A body piece that flies off when its damage points are worn down: its collider is enabled,
// it gets its own light physics body, leaves the car for the arena, is thrown up and a little
// forward, and is destroyed some seconds later.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

class CarDamagePoint;

struct BreakingPartCondition {
    std::string DamagePoint; // name of a damage point of the same car
    float TargetCondition = 0.0f;
    Engine::Handle<CarDamagePoint> point; // resolved on first check
};

class CarBreakablePart : public Engine::ComponentT<CarBreakablePart> {
public:
    static constexpr const char* c_TypeName = "CarBreakablePart";

    std::vector<BreakingPartCondition> m_breakingConditions;
    bool m_mustValidateAll = false;
    float m_ejectionForce = 120.0f;
    float m_destructionTime = 10.0f;

    void Deserialize(const Engine::Fields& f) override;
    void Awake() override;
    // Breaks the part when its conditions are met.
    void CheckBreak();
    void ForceBreak();
    bool Broken() const { return m_broken; }

private:
    bool Met(BreakingPartCondition& c);
    void Break();
    bool m_broken = false;
};
