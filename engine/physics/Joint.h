#pragma once
// Base of the joints. A joint sits on an object with a Rigidbody and ties it to
// connectedBody (or to a fixed point in the world when there is none). Anchors are in the
// local frame of each body; the connected anchor is computed from the anchor's world point
// when the joint is first made, unless autoConfigureConnectedAnchor is false.
#include <string>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace Engine {

struct JointNative;
class Rigidbody;

class Joint : public Component {
public:
    Joint() = default;
    Joint(const Joint& other);
    ~Joint() override;

    void OnEnable() override;
    void OnDisable() override;

    Handle<Rigidbody> connectedBody;
    // Template form: path of the connected body's object from the template root.
    std::string connectedBodyPath;
    glm::vec3 anchor{0.0f};
    glm::vec3 connectedAnchor{0.0f};
    bool autoConfigureConnectedAnchor = true;
    // Force (newtons) above which the joint breaks and disables itself; infinity never.
    float breakForce = 1e30f;
    bool enableCollision = false;

    void SetConnectedBody(Rigidbody* body);
    bool IsBroken() const { return m_broken; }
    // Call after changing settings so the physics remakes the joint.
    void SettingsChanged();

    JointNative* native() const { return m_native; }

protected:
    void DeserializeCommon(const Fields& f);

private:
    friend struct PhysicsWorldImpl;
    JointNative* m_native = nullptr;
    bool m_broken = false;
};

// Pulls the two anchors together with a spring (newtons per unit of distance) and a damper
// (newton-seconds per unit); rotation stays free (a wrecking ball on a rope).
class SpringJoint : public ComponentT<SpringJoint, Joint> {
public:
    static constexpr const char* c_TypeName = "SpringJoint";
    void Deserialize(const Fields& f) override;
    static const Engine::FieldTable& FieldList();
    float spring = 10.0f;
    float damper = 0.2f;
};

// Holds the two bodies in their relative pose.
class FixedJoint : public ComponentT<FixedJoint, Joint> {
public:
    static constexpr const char* c_TypeName = "FixedJoint";
    void Deserialize(const Fields& f) override;
};

// Lets the body turn only about `axis` (local) through the anchor, optionally within limits
// (degrees).
class HingeJoint : public ComponentT<HingeJoint, Joint> {
public:
    static constexpr const char* c_TypeName = "HingeJoint";
    void Deserialize(const Fields& f) override;
    static const Engine::FieldTable& FieldList();
    glm::vec3 axis{1.0f, 0.0f, 0.0f};
    bool useLimits = false;
    float minAngle = -45.0f;
    float maxAngle = 45.0f;
    // Current angle about the axis, degrees.
    float angle() const;
};

} // namespace Engine
