#pragma once
// Surface values of a collider. When two colliders touch, each value is combined with the
// other collider's by the higher-ranked rule of the two (Average < Minimum < Multiply <
// Maximum).
namespace Engine {

enum class PhysicCombine { Average = 0, Minimum = 1, Multiply = 2, Maximum = 3 };

struct PhysicMaterial {
    float dynamicFriction = 0.6f; // 0 (ice) to 1 and above
    float staticFriction = 0.6f;
    float bounciness = 0.0f; // 0 (no bounce) to 1 (keeps all speed)
    PhysicCombine frictionCombine = PhysicCombine::Average;
    PhysicCombine bounceCombine = PhysicCombine::Average;

    static float Combine(float a, PhysicCombine ma, float b, PhysicCombine mb);
};

} // namespace Engine
