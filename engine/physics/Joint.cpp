/*
 * Loads and checks joint settings and turns them into Bullet constraints. Enabling a joint hands
 * it to the physics world and disabling it takes it out again; BuildJoint makes the constraint
 * once the bodies at both ends have native bodies, and returns early until then, so it can be
 * called repeatedly. The native side lives in a JointNative, which owns the constraint and
 * remembers whether the connected anchor was already worked out. New settings reach Bullet only
 * through a rebuild.
 */
#include "engine/physics/Joint.h"

#include <cmath>

#include "engine/core/FieldTable.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/physics/BulletBridge.h"

namespace Engine {

// A copy starts with no native part and unbroken, so two joints never share a constraint. The
// connectedBody handle is not copied either; BuildJoint finds the copy's own body from the path.
Joint::Joint(const Joint& o)
    : Component(o), connectedBodyPath(o.connectedBodyPath), anchor(o.anchor), connectedAnchor(o.connectedAnchor),
      autoConfigureConnectedAnchor(o.autoConfigureConnectedAnchor), breakForce(o.breakForce),
      enableCollision(o.enableCollision) {}

Joint::~Joint() {
    if (m_native)
        if (PhysicsWorld* w = PhysicsWorld::Of(gameObject()->world())) w->impl().RemoveJoint(this);
}

void Joint::DeserializeCommon(const Fields& f) {
    f.Get("connectedBody", connectedBodyPath);
    f.Get("anchor", anchor);
    // Giving the anchor in data must turn the automatic one off, or BuildJoint would overwrite the
    // value on the first build.
    if (f.Has("connectedAnchor")) {
        f.Get("connectedAnchor", connectedAnchor);
        autoConfigureConnectedAnchor = false;
    }
    f.Get("breakForce", breakForce);
    // Written as a negated test so that NaN is refused too.
    if (!(breakForce > 0.0f)) f.Fail("breakForce", "must be positive");
    f.Get("enableCollision", enableCollision);
}

void Joint::OnEnable() {
    m_broken = false;
    if (PhysicsWorld* w = PhysicsWorld::Of(gameObject()->world())) w->impl().AddJoint(this);
}

void Joint::OnDisable() {
    if (PhysicsWorld* w = PhysicsWorld::Of(gameObject()->world())) w->impl().RemoveJoint(this);
}

void Joint::SetConnectedBody(Rigidbody* body) {
    connectedBody.Reset(body);
    SettingsChanged();
}

void Joint::SettingsChanged() {
    // An inactive joint needs no work, since enabling it later uses the new values. For an active
    // one the round trip also clears the broken flag.
    if (!isActiveAndEnabled()) return;
    OnDisable();
    OnEnable();
}

const Engine::FieldTable& SpringJoint::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("spring", &SpringJoint::spring),
        Engine::Field("damper", &SpringJoint::damper),
    };
    return table;
}

void SpringJoint::Deserialize(const Fields& f) {
    DeserializeCommon(f);
    // spring is checked but not read here, so the values named in FieldList must be in place
    // before this runs.
    if (spring < 0.0f) f.Fail("spring", "must not be negative");
    if (damper < 0.0f) f.Fail("damper", "must not be negative");
}

void FixedJoint::Deserialize(const Fields& f) { DeserializeCommon(f); }

const Engine::FieldTable& HingeJoint::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("axis", &HingeJoint::axis),
        Engine::Field("useLimits", &HingeJoint::useLimits),
        Engine::Field("minAngle", &HingeJoint::minAngle),
        Engine::Field("maxAngle", &HingeJoint::maxAngle),
    };
    return table;
}

void HingeJoint::Deserialize(const Fields& f) {
    DeserializeCommon(f);
    if (glm::length(axis) < 1e-6f) f.Fail("axis", "must not be zero");
    // Equal angles are allowed. Bullet takes a lower limit above the upper one as no limit at all.
    if (minAngle > maxAngle) f.Fail("minAngle", "must not exceed maxAngle");
}

float HingeJoint::angle() const {
    // Without a built constraint, for example while a body is still awaited, the angle reads 0.
    if (auto* n = native())
        if (auto* h = dynamic_cast<btHingeConstraint*>(n->constraint.get()))
            return glm::degrees(static_cast<float>(h->getHingeAngle()));
    return 0.0f;
}

// ------------------------------------------------------------------ building

void PhysicsWorldImpl::DestroyJoint(Joint* j) {
    JointNative* n = j->m_native;
    if (!n || !n->constraint) return;
    // The world holds a plain pointer, so the constraint must leave it before being freed.
    // JointNative stays, and with it anchorConfigured.
    dyn->removeConstraint(n->constraint.get());
    n->constraint.reset();
}

void PhysicsWorldImpl::BuildJoint(Joint* j) {
    if (!j->m_native) j->m_native = new JointNative();
    JointNative* n = j->m_native;
    if (n->constraint) return;
    Rigidbody* a = j->gameObject()->GetComponent<Rigidbody>();
    if (!a || !a->m_native) return; // remade once its body exists
    if (!j->connectedBody && !j->connectedBodyPath.empty()) {
        Transform* t = j->transform()->root()->Find(j->connectedBodyPath);
        Rigidbody* b = t ? t->gameObject()->GetComponent<Rigidbody>() : nullptr;
        if (!b) {
            Log::Warning("[Physics] Joint on " + j->gameObject()->name() + ": no body at '" + j->connectedBodyPath +
                         "'");
            // With the path cleared the warning is not repeated, and the joint is tied to the
            // world instead.
            j->connectedBodyPath.clear();
        }
        j->connectedBody.Reset(b);
    }
    Rigidbody* b = j->connectedBody.Get();
    // Wait here too: going on would have no native body to tie to.
    if (b && !b->m_native) return;
    btRigidBody* ra = a->m_native->rb.get();
    btRigidBody* rb = b ? b->m_native->rb.get() : &btTypedConstraint::getFixedBody();

    glm::vec3 worldAnchor = j->transform()->TransformPoint(j->anchor);
    // Computed on the first build only. A free joint made at (0, 5, 0) keeps that point if it is
    // rebuilt after the body has sunk to (0, 3, 0).
    if (j->autoConfigureConnectedAnchor && !n->anchorConfigured)
        j->connectedAnchor = b ? b->transform()->InverseTransformPoint(worldAnchor) : worldAnchor;
    n->anchorConfigured = true;
    glm::vec3 worldConnected = b ? b->transform()->TransformPoint(j->connectedAnchor) : j->connectedAnchor;

    glm::quat qa = a->transform()->rotation();
    glm::quat qb = b ? b->transform()->rotation() : glm::quat(1, 0, 0, 0);
    glm::vec3 pa = glm::inverse(qa) * (worldAnchor - a->transform()->position());
    glm::vec3 pb = b ? glm::inverse(qb) * (worldConnected - b->transform()->position()) : worldConnected;
    // Frames that hold the bodies' present relative rotation.
    btTransform frameA(btQuaternion::getIdentity(), ToBt(pa));
    // With a turned 90 degrees and b 30 about the same axis, frame B is turned 60, so both frames
    // agree in the world and the joint starts without angular error.
    btTransform frameB(ToBt(glm::inverse(qb) * qa), ToBt(pb));

    std::unique_ptr<btTypedConstraint> c;
    if (auto* h = dynamic_cast<HingeJoint*>(j)) {
        glm::vec3 axisA = SafeNormalize(h->axis);
        glm::vec3 axisB = glm::inverse(qb) * (qa * axisA);
        auto hinge = std::make_unique<btHingeConstraint>(*ra, *rb, ToBt(pa), ToBt(pb), ToBt(axisA), ToBt(axisB));
        if (h->useLimits) hinge->setLimit(glm::radians(h->minAngle), glm::radians(h->maxAngle));
        c = std::move(hinge);
    } else if (auto* s = dynamic_cast<SpringJoint*>(j)) {
        auto spring = std::make_unique<btGeneric6DofSpring2Constraint>(*ra, *rb, frameA, frameB);
        spring->setLinearLowerLimit(btVector3(1, 1, 1)); // lower above upper: free
        spring->setLinearUpperLimit(btVector3(-1, -1, -1));
        spring->setAngularLowerLimit(btVector3(1, 1, 1));
        spring->setAngularUpperLimit(btVector3(-1, -1, -1));
        // Indices 0 to 2 are the linear axes; the angular ones get no spring.
        for (int i = 0; i < 3; ++i) {
            spring->enableSpring(i, true);
            spring->setStiffness(i, s->spring);
            spring->setDamping(i, s->damper);
        }
        // This call takes the present offset as the rest position; the loop then sets the linear
        // rest to 0, so the anchors are pulled together rather than held apart.
        spring->setEquilibriumPoint();
        for (int i = 0; i < 3; ++i) spring->setEquilibriumPoint(i, 0.0f);
        c = std::move(spring);
    } else {
        c = std::make_unique<btFixedConstraint>(*ra, *rb, frameA, frameB);
    }
    c->setJointFeedback(&n->feedback);
    c->enableFeedback(true);
    // Bullet's flag means "disable collisions between the linked bodies", hence the negation.
    dyn->addConstraint(c.get(), !j->enableCollision);
    n->constraint = std::move(c);
}

} // namespace Engine
