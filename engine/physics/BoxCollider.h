#pragma once
#include "engine/physics/Collider.h"

namespace Engine {

// Box of full size `size` (local units) around `center`.
class BoxCollider : public ComponentT<BoxCollider, Collider> {
public:
    static constexpr const char* c_TypeName = "BoxCollider";
    void Deserialize(const Fields& f) override;
    static const Engine::FieldTable& FieldList();
    ShapeDesc Describe() const override;
    glm::vec3 size{1.0f};
};

} // namespace Engine
