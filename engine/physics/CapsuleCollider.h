#pragma once
#include "engine/physics/Collider.h"

namespace Engine {

// Capsule along local axis `direction` (0 x, 1 y, 2 z); `height` includes both caps.
class CapsuleCollider : public ComponentT<CapsuleCollider, Collider> {
public:
    static constexpr const char* c_TypeName = "CapsuleCollider";
    void Deserialize(const Fields& f) override;
    static const Engine::FieldTable& FieldList();
    ShapeDesc Describe() const override;
    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1;
};

} // namespace Engine
