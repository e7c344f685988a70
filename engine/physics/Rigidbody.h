#pragma once
// A simulated body. The colliders on its object and below it (down to the next body) form
// its shape; triggers below it move with it but stay separate volumes. The body and its
// Transform stay in step both ways: the step writes dynamic bodies back into their
// Transforms, and a Transform moved by code teleports its body before the next step or query.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/physics/Physics.h"

namespace Engine {

struct BodyNative;
class PhysicsWorld;

class Rigidbody : public ComponentT<Rigidbody> {
public:
    static constexpr const char* c_TypeName = "Rigidbody";

    Rigidbody() = default;
    Rigidbody(const Rigidbody& other);
    ~Rigidbody() override;

    void Deserialize(const Fields& f) override;

    static const Engine::FieldTable& FieldList();
    void OnEnable() override;
    void OnDisable() override;

    // Mass in kilograms (> 0). Drag: linear and angular damping, 1/s (v *= 1/(1 + dt·drag)).
    float mass() const { return m_mass; }
    void SetMass(float mass);
    float drag = 0.0f;
    float angularDrag = 0.05f;
    // Linear drag on the horizontal plane only: a rolling car is held at its top speed but
    // still falls freely off an edge.
    bool horizontalDrag = false;
    bool useGravity() const { return m_useGravity; }
    void SetUseGravity(bool use);
    // Kinematic bodies are moved only by their Transform and push dynamic ones; switchable
    // at run time either way (velocities are kept while dynamic, zeroed when it turns kinematic).
    bool isKinematic() const { return m_kinematic; }
    void SetKinematic(bool kinematic);
    // Continuous collision detection for fast bodies (no tunnelling through thin walls).
    bool continuous() const { return m_continuous; }
    void SetContinuous(bool on);
    // Cap on the angular speed, radians per second.
    float maxAngularVelocity() const { return m_maxAngularVelocity; }
    void SetMaxAngularVelocity(float radiansPerSecond);

    // World space, units/s and radians/s.
    glm::vec3 velocity() const;
    void SetVelocity(const glm::vec3& v);
    glm::vec3 angularVelocity() const;
    void SetAngularVelocity(const glm::vec3& w);
    glm::vec3 GetPointVelocity(const glm::vec3& worldPoint) const;

    void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);
    // A force at a world point: pushes and spins the body.
    void AddForceAtPosition(const glm::vec3& force, const glm::vec3& worldPoint, ForceMode mode = ForceMode::Force);

    glm::vec3 position() const;
    glm::quat rotation() const;
    // Moves the body and its Transform at once, keeping its velocities.
    void Teleport(const glm::vec3& position, const glm::quat& rotation);
    void MovePosition(const glm::vec3& position);

    // Internal.
    BodyNative* native() const { return m_native; }

private:
    friend class PhysicsWorld;
    friend struct PhysicsWorldImpl;
    PhysicsWorld* World() const;
    void Push() const; // makes sure the native body exists and matches the Transform

    float m_mass = 1.0f;
    bool m_useGravity = true;
    bool m_kinematic = false;
    bool m_continuous = false;
    float m_maxAngularVelocity = 7.0f;
    // Held until the native body exists.
    glm::vec3 m_pendingVelocity{0.0f};
    glm::vec3 m_pendingAngular{0.0f};
    BodyNative* m_native = nullptr;
};

} // namespace Engine
