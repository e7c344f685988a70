#pragma once
// Base of the collider shapes. A collider below a Rigidbody becomes part of that body's
// shape; one without a body is static (it may still be moved by its Transform). A trigger
// collider pushes nothing and raises OnTriggerEnter/Stay/Exit instead of collision hooks;
// its exit is raised too when it or the other collider is disabled or destroyed.
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/physics/PhysicMaterial.h"

namespace Engine {

struct ColliderNative;
class Rigidbody;
class PhysicsWorld;

// Shape in the collider's local frame, before the Transform's scale.
struct ShapeDesc {
    enum class Kind { Box, Sphere, Capsule, Convex, TriangleMesh } kind = Kind::Box;
    glm::vec3 size{1.0f}; // box: full size
    float radius = 0.5f;  // sphere, capsule
    float height = 2.0f;  // capsule: full height including the caps
    int direction = 1;    // capsule axis: 0 x, 1 y, 2 z
    std::vector<glm::vec3> vertices;
    std::vector<int> triangles; // three indices per triangle (triangle mesh)
};

class Collider : public Component {
public:
    Collider() = default;
    Collider(const Collider& other);
    ~Collider() override;

    void OnEnable() override;
    void OnDisable() override;

    bool isTrigger() const { return m_isTrigger; }
    void SetTrigger(bool trigger);
    glm::vec3 center() const { return m_center; }
    void SetCenter(const glm::vec3& c);
    PhysicMaterial material;

    // The body this collider belongs to (nullptr when static or a trigger without body).
    Rigidbody* attachedRigidbody() const;

    virtual ShapeDesc Describe() const = 0;
    // Call after changing a shape's size so the physics rebuilds it.
    void ShapeChanged();

    // Internal.
    ColliderNative* native() const { return m_native; }

protected:
    void DeserializeCommon(const Fields& f);

private:
    friend class PhysicsWorld;
    friend struct PhysicsWorldImpl;
    bool m_isTrigger = false;
    glm::vec3 m_center{0.0f};
    ColliderNative* m_native = nullptr;
};

} // namespace Engine
