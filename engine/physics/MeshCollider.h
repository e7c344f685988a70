#pragma once
#include "engine/physics/Collider.h"

namespace Engine {

// A shape from points: the convex hull of `vertices` when convex, otherwise the triangle
// mesh `triangles` (static colliders only; on a body a mesh acts as its convex hull, since
// moving concave meshes are not simulated). In a template either give "vertices" (and
// "triangles"), or "shape": "ramp" with "size" [x, y, z]: a wedge rising from z = -size.z/2
// (height 0) to z = +size.z/2 (height size.y), resting on y = 0.
class MeshCollider : public ComponentT<MeshCollider, Collider> {
public:
    static constexpr const char* c_TypeName = "MeshCollider";
    void Deserialize(const Fields& f) override;
    static const Engine::FieldTable& FieldList();
    ShapeDesc Describe() const override;
    bool convex = false;
    std::vector<glm::vec3> vertices;
    std::vector<int> triangles;

    // The ramp wedge described above.
    static void BuildRamp(const glm::vec3& size, std::vector<glm::vec3>& vertices, std::vector<int>& triangles);
};

} // namespace Engine
