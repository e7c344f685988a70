#pragma once
#include "engine/physics/Collider.h"

namespace Engine {

// Sphere of `radius` (local units, scaled by the largest axis of the Transform's scale).
class SphereCollider : public ComponentT<SphereCollider, Collider> {
public:
    static constexpr const char* c_TypeName = "SphereCollider";
    void Deserialize(const Fields& f) override;
    static const Engine::FieldTable& FieldList();
    ShapeDesc Describe() const override;
    float radius = 0.5f;
};

} // namespace Engine
