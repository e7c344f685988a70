/*
 * Keeps a component's mass, drag and motion settings and passes velocities, forces and moves on to
 * a Bullet body that exists only while the component is registered with its PhysicsWorld. Velocity
 * has three homes: the pending members while m_native is null, the stored values of the native
 * body while it is kinematic, and Bullet itself otherwise. Velocity and force calls first run
 * Push, which brings the body in line with its Transform, and look at m_native only after it,
 * since a sync may change it.
 */
#include "engine/physics/Rigidbody.h"

#include <cmath>

#include "engine/core/FieldTable.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/physics/BulletBridge.h"

namespace Engine {

// Copies settings only. The native body and the pending velocities are left out, so that two
// components don't claim the same Bullet body.
Rigidbody::Rigidbody(const Rigidbody& o)
    : ComponentT<Rigidbody>(o), drag(o.drag), angularDrag(o.angularDrag), horizontalDrag(o.horizontalDrag),
      m_mass(o.m_mass), m_useGravity(o.m_useGravity), m_kinematic(o.m_kinematic), m_continuous(o.m_continuous),
      m_maxAngularVelocity(o.m_maxAngularVelocity) {}

Rigidbody::~Rigidbody() {
    // OnDisable normally unregisters; a body destroyed while its world goes away is freed there.
    if (m_native)
        if (PhysicsWorld* w = World()) w->impl().RemoveBody(this);
}

const Engine::FieldTable& Rigidbody::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("mass", &Rigidbody::m_mass),
        Engine::Field("drag", &Rigidbody::drag),
        Engine::Field("angularDrag", &Rigidbody::angularDrag),
        Engine::Field("horizontalDrag", &Rigidbody::horizontalDrag),
        Engine::Field("useGravity", &Rigidbody::m_useGravity),
        Engine::Field("isKinematic", &Rigidbody::m_kinematic),
        Engine::Field("maxAngularVelocity", &Rigidbody::m_maxAngularVelocity),
        Engine::EnumField("collisionDetection", &Rigidbody::m_continuous, {{"discrete", false}, {"continuous", true}}),
    };
    return table;
}

void Rigidbody::Deserialize(const Fields& f) {
    // Written as a negated test so that NaN fails too; isfinite then catches infinity. Zero is
    // refused because Bullet takes a mass of zero to mean an immovable body.
    if (!(m_mass > 0.0f) || !std::isfinite(m_mass)) f.Fail("mass", "must be a positive number");
    if (drag < 0.0f) f.Fail("drag", "must not be negative");
    if (angularDrag < 0.0f) f.Fail("angularDrag", "must not be negative");
    if (m_maxAngularVelocity < 0.0f) f.Fail("maxAngularVelocity", "must not be negative");
}

PhysicsWorld* Rigidbody::World() const { return gameObject() ? PhysicsWorld::Of(gameObject()->world()) : nullptr; }

void Rigidbody::OnEnable() {
    if (PhysicsWorld* w = World()) w->impl().AddBody(this);
}

void Rigidbody::OnDisable() {
    if (PhysicsWorld* w = World()) {
        if (m_native) {
            // Read before RemoveBody, while Bullet still holds the motion; velocity() answers from
            // the pending value once there is no native body.
            m_pendingVelocity = m_native->storedVelocity = velocity();
            m_pendingAngular = angularVelocity();
        }
        w->impl().RemoveBody(this);
    }
}

void Rigidbody::Push() const {
    if (!isActiveAndEnabled()) return;
    // A force needs this body to exist and to sit where its Transform is; the rest of the
    // scene is brought in step by the next step or query, not by every force. A body that
    // exists knows its world (forces come many times a frame).
    if (m_native && !m_native->world->structureDirty) {
        // Syncs this body alone. The cast is needed because const getters such as velocity() also
        // come through here.
        m_native->world->SyncBody(const_cast<Rigidbody*>(this));
        return;
    }
    PhysicsWorld* w = World();
    if (!w) return;
    w->impl().Sync();
}

void Rigidbody::SetMass(float mass) {
    if (!(mass > 0.0f) || !std::isfinite(mass)) return;
    m_mass = mass;
    // The comma keeps both actions under the if, and the shape is marked dirty before the rebuild
    // is asked for.
    if (m_native) m_native->shapeDirty = true, World()->impl().RebuildBodyShape(this);
}

void Rigidbody::SetUseGravity(bool use) {
    m_useGravity = use;
    if (m_native) World()->impl().ApplyMassAndKinematic(this);
}

void Rigidbody::SetKinematic(bool kinematic) {
    // More than a shortcut: a second SetKinematic(true) would read the zeroed Bullet velocities
    // and overwrite the stored ones with them.
    if (kinematic == m_kinematic) return;
    Push();
    BodyNative* n = m_native;
    if (n && kinematic) {
        // The velocity is kept aside and comes back if the body turns dynamic again.
        n->storedVelocity = FromBt(n->rb->getLinearVelocity());
        n->storedAngular = FromBt(n->rb->getAngularVelocity());
        n->rb->setLinearVelocity(btVector3(0, 0, 0));
        n->rb->setAngularVelocity(btVector3(0, 0, 0));
    }
    m_kinematic = kinematic;
    if (!n) return;
    PhysicsWorldImpl& w = World()->impl();
    // Bullet sorts a body as static, kinematic or dynamic when it is added, so the change is made
    // while the body is out of the world.
    w.RemoveFromWorld(n->phys);
    w.ApplyMassAndKinematic(this);
    w.AddToWorld(n->phys);
    if (!kinematic) {
        // SetVelocity writes to the stored value while kinematic, so the latest one wins: a body
        // frozen at (5,0,0) and then set to (0,0,2) leaves at (0,0,2).
        n->rb->setLinearVelocity(ToBt(n->storedVelocity));
        n->rb->setAngularVelocity(ToBt(n->storedAngular));
    }
}

void Rigidbody::SetContinuous(bool on) {
    m_continuous = on;
    if (m_native) World()->impl().ApplyMassAndKinematic(this);
}

void Rigidbody::SetMaxAngularVelocity(float r) {
    if (!(r >= 0.0f)) return;
    m_maxAngularVelocity = r;
}

glm::vec3 Rigidbody::velocity() const {
    Push();
    if (!m_native) return m_pendingVelocity;
    return m_kinematic ? m_native->storedVelocity : FromBt(m_native->rb->getLinearVelocity());
}

void Rigidbody::SetVelocity(const glm::vec3& v) {
    if (!IsFinite(v)) return;
    Push();
    if (!m_native) {
        m_pendingVelocity = v;
        return;
    }
    if (m_kinematic)
        m_native->storedVelocity = v;
    else
        m_native->rb->setLinearVelocity(ToBt(v));
}

glm::vec3 Rigidbody::angularVelocity() const {
    Push();
    if (!m_native) return m_pendingAngular;
    return m_kinematic ? m_native->storedAngular : FromBt(m_native->rb->getAngularVelocity());
}

void Rigidbody::SetAngularVelocity(const glm::vec3& w) {
    if (!IsFinite(w)) return;
    Push();
    glm::vec3 capped = w;
    float len = glm::length(w);
    // Shortens the vector but keeps its axis: with a limit of 7, (0,10,0) is scaled by 0.7 to
    // (0,7,0).
    if (len > m_maxAngularVelocity && len > 0.0f) capped *= m_maxAngularVelocity / len;
    if (!m_native) {
        m_pendingAngular = capped;
        return;
    }
    if (m_kinematic)
        m_native->storedAngular = capped;
    else
        m_native->rb->setAngularVelocity(ToBt(capped));
}

glm::vec3 Rigidbody::GetPointVelocity(const glm::vec3& p) const {
    // Adds the spin's share at p: velocity (2,0,0), spin (0,1,0) and an arm of (0,0,3) give
    // (2,0,0) + (3,0,0) = (5,0,0).
    return velocity() + glm::cross(angularVelocity(), p - position());
}

void Rigidbody::AddForce(const glm::vec3& force, ForceMode mode) {
    if (!IsFinite(force)) return;
    Push();
    // A force on a kinematic or unregistered body is dropped, not kept for later.
    if (!m_native || m_kinematic) return;
    btRigidBody* b = m_native->rb.get();
    // The first two modes add up in Bullet until the step; the last two change the velocity at
    // once. For mass 2 and (0,4,0), Force accelerates by 2, Acceleration by 4, Impulse adds 2 to
    // the speed and VelocityChange adds 4.
    switch (mode) {
    case ForceMode::Force: b->applyCentralForce(ToBt(force)); break;
    case ForceMode::Acceleration: b->applyCentralForce(ToBt(force * m_mass)); break;
    case ForceMode::Impulse: b->applyCentralImpulse(ToBt(force)); break;
    case ForceMode::VelocityChange: b->setLinearVelocity(b->getLinearVelocity() + ToBt(force)); break;
    }
}

void Rigidbody::AddRelativeForce(const glm::vec3& force, ForceMode mode) {
    AddForce(transform()->rotation() * force, mode);
}

void Rigidbody::AddTorque(const glm::vec3& torque, ForceMode mode) {
    if (!IsFinite(torque)) return;
    Push();
    if (!m_native || m_kinematic) return;
    btRigidBody* b = m_native->rb.get();
    switch (mode) {
    case ForceMode::Force: b->applyTorque(ToBt(torque)); break;
    case ForceMode::Acceleration: {
        // Torque that gives this angular acceleration whatever the inertia.
        btMatrix3x3 invI = b->getInvInertiaTensorWorld();
        // Inverting the inverse tensor gives the inertia: 0.5 on each axis becomes 2, so a wanted
        // (0,3,0) needs torque (0,6,0). A near-zero determinant, as when an axis cannot turn, has
        // no usable inverse and nothing is applied.
        if (std::abs(invI.determinant()) > 1e-12f) b->applyTorque(invI.inverse() * ToBt(torque));
        break;
    }
    case ForceMode::Impulse: b->applyTorqueImpulse(ToBt(torque)); break;
    case ForceMode::VelocityChange: b->setAngularVelocity(b->getAngularVelocity() + ToBt(torque)); break;
    }
}

void Rigidbody::AddRelativeTorque(const glm::vec3& torque, ForceMode mode) {
    AddTorque(transform()->rotation() * torque, mode);
}

void Rigidbody::AddForceAtPosition(const glm::vec3& force, const glm::vec3& point, ForceMode mode) {
    if (!IsFinite(force) || !IsFinite(point)) return;
    Push();
    if (!m_native || m_kinematic) return;
    btRigidBody* b = m_native->rb.get();
    // Bullet wants the arm from the centre of mass, in world axes, not the world point itself.
    btVector3 rel = ToBt(point) - b->getCenterOfMassPosition();
    switch (mode) {
    case ForceMode::Force: b->applyForce(ToBt(force), rel); break;
    case ForceMode::Acceleration: b->applyForce(ToBt(force * m_mass), rel); break;
    case ForceMode::Impulse: b->applyImpulse(ToBt(force), rel); break;
    // Multiplying by mass makes the linear change independent of it; the spin gained still depends
    // on the inertia and the arm.
    case ForceMode::VelocityChange: b->applyImpulse(ToBt(force * m_mass), rel); break;
    }
}

glm::vec3 Rigidbody::position() const { return transform()->position(); }
glm::quat Rigidbody::rotation() const { return transform()->rotation(); }

void Rigidbody::Teleport(const glm::vec3& p, const glm::quat& q) {
    if (!IsFinite(p)) return;
    transform()->SetPositionAndRotation(p, q);
    // Moves the native body right away instead of at the next step; the velocity is not set here.
    Push();
}

// An immediate jump that keeps the rotation, not a sweep towards p.
void Rigidbody::MovePosition(const glm::vec3& p) { Teleport(p, transform()->rotation()); }

} // namespace Engine
