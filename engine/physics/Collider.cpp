/*
 * Connects a collider component to the physics world: enabling registers it, disabling or
 * destroying removes it. Edits to trigger state, centre or shape do not touch Bullet directly.
 * They either register the collider again or set dirty flags on the collider, its body and the
 * world, which a later rebuild picks up. Each path copes with a missing world or a collider that
 * has no native part yet.
 */
#include "engine/physics/Collider.h"

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/physics/BulletBridge.h"

namespace Engine {

// m_native is left null: a copy starts unregistered and gets its own native part, so two colliders
// never share one.
Collider::Collider(const Collider& o)
    : Component(o), material(o.material), m_isTrigger(o.m_isTrigger), m_center(o.m_center) {}

Collider::~Collider() {
    if (m_native)
        if (PhysicsWorld* w = PhysicsWorld::Of(gameObject()->world())) w->impl().RemoveCollider(this);
}

void Collider::DeserializeCommon(const Fields& f) {
    f.Get("isTrigger", m_isTrigger);
    f.Get("center", m_center);
    if (f.Has("material")) {
        Fields m = f.Child("material");
        m.Get("dynamicFriction", material.dynamicFriction);
        m.Get("staticFriction", material.staticFriction);
        m.Get("bounciness", material.bounciness);
        std::initializer_list<std::pair<const char*, PhysicCombine>> modes{{"average", PhysicCombine::Average},
                                                                           {"minimum", PhysicCombine::Minimum},
                                                                           {"multiply", PhysicCombine::Multiply},
                                                                           {"maximum", PhysicCombine::Maximum}};
        m.GetEnum("frictionCombine", material.frictionCombine, modes);
        m.GetEnum("bounceCombine", material.bounceCombine, modes);
        if (material.dynamicFriction < 0.0f) m.Fail("dynamicFriction", "must not be negative");
        if (material.bounciness < 0.0f || material.bounciness > 1.0f) m.Fail("bounciness", "must be between 0 and 1");
        // Must follow the reads above, since a key not yet asked for would count as unread.
        m.CheckAllRead();
    }
}

void Collider::OnEnable() {
    if (PhysicsWorld* w = PhysicsWorld::Of(gameObject()->world())) w->impl().AddCollider(this);
}

void Collider::OnDisable() {
    if (PhysicsWorld* w = PhysicsWorld::Of(gameObject()->world())) w->impl().RemoveCollider(this);
}

void Collider::SetTrigger(bool trigger) {
    if (trigger == m_isTrigger) return;
    bool registered = m_native != nullptr;
    // Removed under the old flag and added under the new one, so the world never sees the flag
    // change on a registered collider.
    if (registered) OnDisable();
    m_isTrigger = trigger;
    if (registered) OnEnable();
}

void Collider::SetCenter(const glm::vec3& c) {
    m_center = c;
    ShapeChanged();
}

void Collider::ShapeChanged() {
    if (!m_native) return;
    m_native->shapeDirty = true;
    // The body's shape is built from its colliders, so it is stale too.
    if (m_native->ownerBody && m_native->ownerBody->native()) m_native->ownerBody->native()->shapeDirty = true;
    if (PhysicsWorld* w = PhysicsWorld::Of(gameObject()->world())) w->impl().structureDirty = true;
}

Rigidbody* Collider::attachedRigidbody() const {
    if (m_native) {
        if (PhysicsWorld* w = PhysicsWorld::Of(gameObject()->world())) {
            if (w->impl().structureDirty) w->impl().Rebuild();
        }
        // Tested again because the rebuild may have changed m_native.
        return m_native ? m_native->attached : nullptr;
    }
    // Not registered yet, so the hierarchy gives the answer.
    return gameObject()->GetComponentInParent<Rigidbody>();
}

} // namespace Engine
