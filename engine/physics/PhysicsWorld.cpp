#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include <BulletCollision/CollisionShapes/btTriangleMesh.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/Template.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/BulletBridge.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/QueryBroadphase.h"
#include "engine/physics/SphereCollider.h"

namespace Engine {

// Every physics component registers here: this file is linked whenever physics is used, so
// templates can name any of them (a registrar alone in its own file may be dropped by the
// linker from the static engine library).
REGISTER_COMPONENT(Rigidbody)
REGISTER_COMPONENT(BoxCollider)
REGISTER_COMPONENT(SphereCollider)
REGISTER_COMPONENT(CapsuleCollider)
REGISTER_COMPONENT(MeshCollider)
REGISTER_COMPONENT(SpringJoint)
REGISTER_COMPONENT(FixedJoint)
REGISTER_COMPONENT(HingeJoint)

namespace {

// Contacts closer than this count as touching (Bullet keeps points a little apart too).
constexpr float c_TouchDistance = 0.02f;
// A floor faces up within about 45 degrees; its top edge is the band this close to the top.
constexpr float c_FloorUp = 0.7f;
constexpr float c_FloorEdgeBand = 0.05f;
// How far a moving collider object may move inside its broadphase box before it is placed
// there again: a car at full speed moves 0.6 m a step, so its sensors are re-placed every
// few steps instead of every step. The narrow phase still tests the exact shapes.
constexpr float c_MovingSlack = 1.5f;

// The user pointer is set in Rebuild for bodies and in EnsureOwnObject for lone colliders. It
// points inside the native struct, so the Bullet object must leave the world before that struct is
// deleted.
PhysObject* PhysOf(const btCollisionObject* o) { return o ? static_cast<PhysObject*>(o->getUserPointer()) : nullptr; }

Rigidbody* BodyOf(const PhysObject* p) { return p ? p->body : nullptr; }

// Pairs allowed by the layer matrix; static scenery never pairs with itself, nor a body with
// its own triggers.
struct LayerFilter : btOverlapFilterCallback {
    // Bullet asks this when two boxes begin to overlap and keeps the pair afterwards, so a changed
    // layer has no effect on existing pairs until the object is removed and added again.
    // Installing this callback also replaces Bullet's own group and mask test.
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
        const PhysObject* pa = PhysOf(static_cast<btCollisionObject*>(a->m_clientObject));
        const PhysObject* pb = PhysOf(static_cast<btCollisionObject*>(b->m_clientObject));
        if (!pa || !pb) return true;
        if (pa->kind == PhysObject::Kind::Static && pb->kind == PhysObject::Kind::Static) return false;
        Rigidbody* ra = BodyOf(pa);
        // A trigger's PhysObject names the body it hangs on, so this one comparison also keeps a
        // body away from its own triggers. Two objects without a body are not caught here, since
        // ra is null.
        if (ra && ra == BodyOf(pb)) return false;
        return !Physics::GetIgnoreLayerCollision(pa->layer, pb->layer);
    }
};

int LayerBit(int layer) { return layer >= 0 && layer < 32 ? layer : 31; }

// Whether a component on self's object (or on its body's object) listens to collisions with
// colliders on the layers of mask.
bool WantsContactsWith(const Collider* self, uint32_t mask) {
    auto wants = [mask](const GameObject* o) {
        for (auto& comp : o->components())
            if ((comp->ContactLayers() & mask) != 0 && (comp->MayOverride(Component::c_HookCollisionEnter) ||
                                                        comp->MayOverride(Component::c_HookCollisionStay) ||
                                                        comp->MayOverride(Component::c_HookCollisionExit)))
                return true;
        return false;
    };
    if (wants(self->gameObject())) return true;
    if (Rigidbody* rb = self->attachedRigidbody())
        if (rb->gameObject() != self->gameObject() && wants(rb->gameObject())) return true;
    return false;
}

uint32_t LayersOf(const PhysObject* p) {
    uint32_t m = 0;
    for (const Collider* c : p->colliders)
        if (c) m |= 1u << LayerBit(c->gameObject()->layer());
    return m;
}

bool AnyWantsContactsWith(const PhysObject* p, uint32_t mask) {
    for (const Collider* c : p->colliders)
        if (c && WantsContactsWith(c, mask)) return true;
    return false;
}

// Bullet tests every overlapping pair each step. A pair that the solver moves neither side of
// (static scenery, kinematic bodies such as a driving car's box) and that holds no trigger
// matters only to the components that hear of its contacts: when none on either side wants
// the other's layers, its narrow phase is skipped (and what its manifolds held is dropped, so
// the pair reads as apart).
void FilteredNearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    const auto* o0 = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* o1 = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if (o0->isStaticOrKinematicObject() && o1->isStaticOrKinematicObject() && o0->hasContactResponse() &&
        o1->hasContactResponse()) {
        const PhysObject* p0 = PhysOf(o0);
        const PhysObject* p1 = PhysOf(o1);
        if (p0 && p1 && !AnyWantsContactsWith(p0, LayersOf(p1)) && !AnyWantsContactsWith(p1, LayersOf(p0))) {
            if (pair.m_algorithm) {
                btManifoldArray manifolds;
                pair.m_algorithm->getAllContactManifolds(manifolds);
                for (int i = 0; i < manifolds.size(); ++i) manifolds[i]->clearManifold();
            }
            return;
        }
    }
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

// A floor built of boxes laid side by side (a road of pieces, a platform of slabs): a ball
// rolling on one box is touched by the top edge of the next one a few centimetres before it
// gets there, with a normal tipped back toward it, and the grip of a fast-spinning ball on that
// tipped contact throws it up. A ball's contact on the top edge of a static box whose top is a
// floor becomes a contact with the top face, straight under the ball's centre: as on one flat
// floor. Off the last box (a platform's real edge) the ball rolls a few centimetres further
// before it drops.
void FlattenFloorEdge(btManifoldPoint& cp, const btCollisionObjectWrapper* box, const btCollisionObjectWrapper* ball,
                      bool boxIsB) {
    const btCollisionObject* o = box->getCollisionObject();
    if (box->getCollisionShape()->getShapeType() != BOX_SHAPE_PROXYTYPE || !o->isStaticObject()) return;
    if (ball->getCollisionShape()->getShapeType() != SPHERE_SHAPE_PROXYTYPE) return;
    const btTransform& tr = box->getWorldTransform();
    const btVector3 up = tr.getBasis().getColumn(1);
    if (up.y() < c_FloorUp) return; // a box whose top is not a floor
    const auto* shape = static_cast<const btBoxShape*>(box->getCollisionShape());
    const btScalar top = shape->getHalfExtentsWithMargin().y();
    const btVector3& local = boxIsB ? cp.m_localPointB : cp.m_localPointA;
    if (local.y() < top - c_FloorEdgeBand) return;                             // not at the top
    const btVector3 out = boxIsB ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB; // out of the box
    const btScalar tilt = out.dot(up);
    if (tilt < c_FloorUp || tilt > 0.99999f) return; // a side hit, or already flat
    const btTransform& ballTr = ball->getWorldTransform();
    const btVector3 centre = ballTr.getOrigin();
    const btScalar radius = static_cast<const btSphereShape*>(ball->getCollisionShape())->getRadius();
    const btVector3 onBall = centre - up * radius;
    const btScalar distance = up.dot(centre - tr.getOrigin()) - top - radius;
    const btVector3 onBox = onBall - up * distance;
    cp.m_distance1 = distance;
    if (boxIsB) {
        cp.m_normalWorldOnB = up;
        cp.m_positionWorldOnA = onBall;
        cp.m_positionWorldOnB = onBox;
        cp.m_localPointA = ballTr.invXform(onBall);
        cp.m_localPointB = tr.invXform(onBox);
    } else {
        cp.m_normalWorldOnB = -up;
        cp.m_positionWorldOnA = onBox;
        cp.m_positionWorldOnB = onBall;
        cp.m_localPointA = tr.invXform(onBox);
        cp.m_localPointB = ballTr.invXform(onBall);
    }
}

// Materials of the two touching colliders, combined per contact.
bool CombineMaterials(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                      const btCollisionObjectWrapper* w1, int, int index1) {
    // Either side may be the box, so both orders are tried. At most one of them can apply, because
    // one shape must be a box and the other a sphere. Bullet calls this only when one of the
    // objects has CF_CUSTOM_MATERIAL_CALLBACK, which both kinds of object here are given.
    FlattenFloorEdge(cp, w1, w0, true);
    FlattenFloorEdge(cp, w0, w1, false);
    const PhysObject* p0 = PhysOf(w0->getCollisionObject());
    const PhysObject* p1 = PhysOf(w1->getCollisionObject());
    // For a body, the index is the child's place in its compound; RebuildBodyShape fills the
    // collider list in the same order so that the two match.
    const Collider* c0 = p0 ? p0->ColliderAt(index0) : nullptr;
    const Collider* c1 = p1 ? p1->ColliderAt(index1) : nullptr;
    PhysicMaterial m0 = c0 ? c0->material : PhysicMaterial{};
    PhysicMaterial m1 = c1 ? c1->material : PhysicMaterial{};
    cp.m_combinedFriction = PhysicMaterial::Combine(m0.dynamicFriction, m0.frictionCombine, m1.dynamicFriction,
                                                    m1.frictionCombine);
    cp.m_combinedRestitution = PhysicMaterial::Combine(m0.bounciness, m0.bounceCombine, m1.bounciness,
                                                       m1.bounceCombine);
    return true;
}

} // namespace

// The two sides may ask for different modes; the one with the larger enum value wins, so the
// result does not depend on which collider comes first. Reordering PhysicCombine would change
// which mode wins. For 0.2 and 0.6, Average gives 0.4 and Multiply 0.12.
float PhysicMaterial::Combine(float a, PhysicCombine ma, float b, PhysicCombine mb) {
    switch (std::max(ma, mb)) {
    case PhysicCombine::Average: return (a + b) * 0.5f;
    case PhysicCombine::Minimum: return std::min(a, b);
    case PhysicCombine::Multiply: return a * b;
    case PhysicCombine::Maximum: return std::max(a, b);
    }
    return (a + b) * 0.5f;
}

// The scale is the length of each basis column, so it is never negative: a mirrored axis reads the
// same as an unmirrored one.
glm::vec3 MatrixScale(const glm::mat4& m) {
    return glm::vec3(glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2])));
}

glm::quat MatrixRotation(const glm::mat4& m) { return MatrixRotation(m, MatrixScale(m)); }

glm::quat MatrixRotation(const glm::mat4& m, const glm::vec3& s) {
    glm::mat3 r(glm::vec3(m[0]) / std::max(s.x, 1e-9f), glm::vec3(m[1]) / std::max(s.y, 1e-9f),
                glm::vec3(m[2]) / std::max(s.z, 1e-9f));
    return glm::normalize(glm::quat_cast(r));
}

// World position and rotation with the scale left out. A Bullet body has no scale, so its
// colliders' full scale must stay in their own shapes.
glm::mat4 PhysicsWorldImpl::PoseOf(const Transform* t) {
    glm::mat4 m = glm::mat4_cast(t->rotation());
    m[3] = glm::vec4(t->position(), 1.0f);
    return m;
}

// ------------------------------------------------------------------ world

PhysicsWorldImpl::PhysicsWorldImpl(World* w) : world(w) {
    config = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
    dispatcher->setNearCallback(&FilteredNearCallback);
    broadphase = std::make_unique<QueryBroadphase>(); // Bullet's, with trees for the queries
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    dyn = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
    filter = std::make_unique<LayerFilter>();
    dyn->getPairCache()->setOverlapFilterCallback(filter.get());
    appliedGravity = Physics::gravity();
    dyn->setGravity(ToBt(appliedGravity));
    gContactAddedCallback = &CombineMaterials;
}

PhysicsWorldImpl::~PhysicsWorldImpl() {
    // Components normally unregister first; whatever is left is released here.
    for (Joint* j : joints) {
        DestroyJoint(j);
        delete j->m_native;
        j->m_native = nullptr;
    }
    for (Collider* c : colliders) {
        RemoveOwnObject(c);
        delete c->m_native;
        c->m_native = nullptr;
    }
    for (Rigidbody* rb : bodies) {
        if (rb->m_native) {
            Unwatch(rb->m_native->watch);
            RemoveFromWorld(rb->m_native->phys);
        }
        delete rb->m_native;
        rb->m_native = nullptr;
    }
}

// Does nothing when the object is already in the world or was never made, so callers need not
// check first.
void PhysicsWorldImpl::AddToWorld(PhysObject& po) {
    if (po.inWorld || !po.object) return;
    // The same group and mask for everything, static objects included, leaves the choice of pairs
    // to LayerFilter.
    const int group = btBroadphaseProxy::DefaultFilter, mask = btBroadphaseProxy::AllFilter;
    if (po.kind == PhysObject::Kind::Body)
        dyn->addRigidBody(static_cast<btRigidBody*>(po.object), group, mask);
    else
        dyn->addCollisionObject(po.object, group, mask);
    // Objects never fall asleep, so a changed velocity, gravity or pose takes effect without
    // waking anything.
    po.object->setActivationState(DISABLE_DEACTIVATION);
    po.inWorld = true;
    // Entering the world creates a new broadphase entry, so the enlarged box remembered from an
    // earlier stay no longer describes it.
    po.placed = false;
    po.fat = false;
}

// Taking an object out also drops its cached pairs and contacts. Callers use a remove and add in a
// row to have the layers judged afresh or to let go of contacts made with an old shape.
void PhysicsWorldImpl::RemoveFromWorld(PhysObject& po) {
    if (!po.inWorld || !po.object) return;
    if (po.kind == PhysObject::Kind::Body)
        dyn->removeRigidBody(static_cast<btRigidBody*>(po.object));
    else
        dyn->removeCollisionObject(po.object);
    po.inWorld = false;
}

// Only registers. The Bullet body is made at the next Rebuild, when colliders and hierarchy can be
// looked at together; registering twice has no effect.
void PhysicsWorldImpl::AddBody(Rigidbody* rb) {
    if (std::find(bodies.begin(), bodies.end(), rb) != bodies.end()) return;
    bodies.push_back(rb);
    structureDirty = true;
}

void PhysicsWorldImpl::RemoveBody(Rigidbody* rb) {
    auto it = std::find(bodies.begin(), bodies.end(), rb);
    if (it == bodies.end()) return;
    for (Joint* j : joints) DestroyJoint(j); // remade against the bodies that remain
    if (BodyNative* n = rb->m_native) {
        Unwatch(n->watch);
        RemoveFromWorld(n->phys);
        delete n;
        rb->m_native = nullptr;
    }
    for (Collider* c : colliders)
        if (c->m_native && (c->m_native->ownerBody == rb || c->m_native->attached == rb)) {
            c->m_native->ownerBody = nullptr;
            c->m_native->attached = nullptr;
        }
    bodies.erase(it);
    structureDirty = true;
}

void PhysicsWorldImpl::AddCollider(Collider* c) {
    if (std::find(colliders.begin(), colliders.end(), c) != colliders.end()) return;
    colliders.push_back(c);
    if (!c->m_native) c->m_native = new ColliderNative();
    c->m_native->watch.seq = nextSeq++;
    structureDirty = true;
}

void PhysicsWorldImpl::RemoveCollider(Collider* c) {
    auto it = std::find(colliders.begin(), colliders.end(), c);
    if (it == colliders.end()) return;
    // Runs OnCollisionExit and OnTriggerExit handlers, which may add or remove colliders and so
    // invalidate the iterator. That is why the collider is searched for again below. It must also
    // be out of the list before RebuildBodyShape walks it.
    DropPairsOf(c);
    colliders.erase(std::find(colliders.begin(), colliders.end(), c));
    if (ColliderNative* n = c->m_native) {
        // A compound still points at this shape: rebuild it before the shape goes.
        Rigidbody* owner = n->ownerBody;
        n->ownerBody = nullptr;
        if (owner && owner->m_native) RebuildBodyShape(owner);
        RemoveOwnObject(c);
        // Deleted only after RemoveOwnObject: the Bullet object and its PhysObject live inside
        // this struct.
        delete n;
        c->m_native = nullptr;
    }
    structureDirty = true;
}

void PhysicsWorldImpl::AddJoint(Joint* j) {
    if (std::find(joints.begin(), joints.end(), j) != joints.end()) return;
    joints.push_back(j);
    structureDirty = true;
}

// Leaves structureDirty alone, since bodies and shapes do not depend on a joint.
void PhysicsWorldImpl::RemoveJoint(Joint* j) {
    auto it = std::find(joints.begin(), joints.end(), j);
    if (it == joints.end()) return;
    DestroyJoint(j);
    delete j->m_native;
    j->m_native = nullptr;
    joints.erase(it);
}

// The nearest body wins, starting at the collider's own object and going up the parents. A
// Rigidbody component that is not registered in this world is passed over and the search continues
// above it.
Rigidbody* PhysicsWorldImpl::FindBody(const Collider* c) const {
    for (const Transform* t = c->gameObject()->transform(); t; t = t->parent())
        for (auto& comp : t->gameObject()->components())
            if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()))
                if (std::find(bodies.begin(), bodies.end(), rb) != bodies.end()) return rb;
    return nullptr;
}

// Returns the cached shape while it is clean and the scale agrees within 1e-5 on each axis;
// otherwise builds a new one. The scale is baked into the shape, with signs dropped: (-2, 1, 1)
// uses the same shape as (2, 1, 1).
btCollisionShape* PhysicsWorldImpl::ShapeFor(Collider* c, const glm::vec3& scale) {
    ColliderNative* n = c->m_native;
    glm::vec3 s = glm::abs(scale);
    if (n->shape && !n->shapeDirty && glm::all(glm::lessThan(glm::abs(n->builtScale - s), glm::vec3(1e-5f))))
        return n->shape.get();
    // The old shape is parked, not freed, because a compound or collision object may point at it
    // until the caller swaps it. When a collider leaves a body, for example, its new shape is
    // built before that body's compound is. Only one old shape is held, so another rebuild frees
    // the previous one.
    n->retired = std::move(n->shape);
    n->retiredMesh = std::move(n->mesh);
    // The third argument is true when no body owns the collider. Rebuild marks the shape dirty
    // when the owner changes because this input changes with it.
    n->shape = BuildShape(c->Describe(), s, !n->ownerBody, n->mesh);
    n->builtScale = s;
    n->shapeDirty = false;
    return n->shape.get();
}

void PhysicsWorldImpl::Watch(PhysWatch& w, Transform* t, std::vector<TransformWatch*>& queue) {
    w.queue = &queue;
    t->AddWatch(&w);
}

void PhysicsWorldImpl::Unwatch(PhysWatch& w) { Transform::RemoveWatch(&w); }

void PhysicsWorldImpl::RemoveOwnObject(Collider* c) {
    ColliderNative* n = c->m_native;
    if (!n || !n->own) return;
    Unwatch(n->watch);
    RemoveFromWorld(n->ownPhys);
    n->own.reset();
    n->ownPhys.object = nullptr;
}

void PhysicsWorldImpl::PlaceOwnObject(Collider* c) {
    ColliderNative* n = c->m_native;
    const Transform* t = c->transform();
    const glm::mat4& m = t->localToWorldMatrix();
    glm::vec3 scale = MatrixScale(m);
    glm::quat rot = MatrixRotation(m, scale);
    btCollisionShape* shape = ShapeFor(c, scale);
    if (n->own->getCollisionShape() != shape) {
        bool was = n->ownPhys.inWorld;
        RemoveFromWorld(n->ownPhys);
        n->own->setCollisionShape(shape);
        if (was) AddToWorld(n->ownPhys);
    }
    glm::vec3 pos = glm::vec3(m * glm::vec4(c->center(), 1.0f));
    n->own->setWorldTransform(ToBt(pos, rot));
    n->own->setInterpolationWorldTransform(n->own->getWorldTransform());
    if (n->ownPhys.inWorld) PlaceInBroadphase(n->ownPhys);
    n->ownPhys.syncedVersion = t->version();
}

void PhysicsWorldImpl::PlaceInBroadphase(PhysObject& po) {
    btCollisionObject* o = po.object;
    if (!po.placed) {
        // Its first place since it entered the world: exact, as for scenery that never moves.
        po.placed = true;
        dyn->updateSingleAabb(o);
        return;
    }
    btVector3 mn, mx;
    o->getCollisionShape()->getAabb(o->getWorldTransform(), mn, mx);
    // The same widening Bullet applies when it updates a box, so nearby shapes are paired before
    // they actually touch.
    const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
    mn -= threshold;
    mx += threshold;
    if (po.fat && mn.x() >= po.fatMin.x() && mn.y() >= po.fatMin.y() && mn.z() >= po.fatMin.z() &&
        mx.x() <= po.fatMax.x() && mx.y() <= po.fatMax.y() && mx.z() <= po.fatMax.z())
        return; // still inside its box: the broadphase has nothing new to find
    // A larger slack means fewer updates but more candidate pairs for the narrow phase. Leaving
    // the threshold aside, an object spanning 10 to 12 on x gets a box from 8.5 to 13.5. Moving
    // 0.6 a step it reaches 13.2 after two steps and stays inside; the third takes it to 13.8 and
    // it is placed again.
    const btVector3 slack(c_MovingSlack, c_MovingSlack, c_MovingSlack);
    po.fatMin = mn - slack;
    po.fatMax = mx + slack;
    po.fat = true;
    // Set directly, because updateSingleAabb would put the exact box back.
    broadphase->setAabb(o->getBroadphaseHandle(), po.fatMin, po.fatMax, dispatcher.get());
}

void PhysicsWorldImpl::EnsureOwnObject(Collider* c) {
    ColliderNative* n = c->m_native;
    if (!n->own) {
        n->own = std::make_unique<btCollisionObject>();
        n->ownPhys = PhysObject{};
        n->ownPhys.object = n->own.get();
        n->ownPhys.colliders = {c};
        n->own->setUserPointer(&n->ownPhys);
        n->shapeDirty = true;
        n->own->setCollisionShape(ShapeFor(c, MatrixScale(c->transform()->localToWorldMatrix())));
        n->watch.collider = c;
        Watch(n->watch, c->transform(), movedColliders);
    }
    n->ownPhys.kind = c->isTrigger() ? PhysObject::Kind::Trigger : PhysObject::Kind::Static;
    n->ownPhys.body = n->attached;
    n->ownPhys.layer = c->gameObject()->layer();
    int flags = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    flags |= c->isTrigger() ? (btCollisionObject::CF_NO_CONTACT_RESPONSE | btCollisionObject::CF_KINEMATIC_OBJECT)
                            : btCollisionObject::CF_STATIC_OBJECT;
    n->own->setCollisionFlags(flags);
    PlaceOwnObject(c);
    AddToWorld(n->ownPhys);
}

// Copies mass, gravity use, kinematic state and continuous detection to Bullet. The collision
// shape must already be set, because inertia and the sweep sizes are taken from it.
void PhysicsWorldImpl::ApplyMassAndKinematic(Rigidbody* rb) {
    BodyNative* n = rb->m_native;
    btRigidBody* body = n->rb.get();
    int flags = body->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (rb->m_kinematic) {
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        body->setCollisionFlags(flags);
        // Zero mass means zero inverse mass, so forces and impacts do not move the body. Bullet
        // also raises its static flag for zero mass, and the non-zero mass of the other branch
        // clears it again.
        body->setMassProps(0.0f, btVector3(0, 0, 0));
    } else {
        flags &= ~btCollisionObject::CF_KINEMATIC_OBJECT;
        body->setCollisionFlags(flags);
        btVector3 inertia(0, 0, 0);
        btCollisionShape* shape = body->getCollisionShape();
        // Bullet takes a compound's inertia from its bounding box. A single child within 0.0001
        // units of the centre is asked directly instead: a sphere then gets 0.4·m·r² and not the
        // 0.67·m·r² of the cube around it.
        if (n->compound && n->compound->getNumChildShapes() == 1 &&
            n->compound->getChildTransform(0).getOrigin().length2() < 1e-8f)
            n->compound->getChildShape(0)->calculateLocalInertia(rb->m_mass, inertia);
        else if (n->compound && n->compound->getNumChildShapes() > 0)
            shape->calculateLocalInertia(rb->m_mass, inertia);
        else
            inertia = btVector3(1, 1, 1) * (0.4f * rb->m_mass);
        body->setMassProps(rb->m_mass, inertia);
    }
    // Without this flag Bullet writes the world's gravity over the body's own, both when the body
    // is added and when the world's gravity is set, and a body with gravity off would begin to
    // fall.
    body->setFlags(rb->m_useGravity ? body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY
                                    : body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    body->setGravity(rb->m_useGravity && !rb->m_kinematic ? ToBt(appliedGravity) : btVector3(0, 0, 0));
    // Bullet's damping stays off because Step applies drag itself; using both would slow a body
    // twice.
    body->setDamping(0.0f, 0.0f);
    body->updateInertiaTensor();
    if (rb->m_continuous) {
        btVector3 mn, mx;
        body->getCollisionShape()->getAabb(btTransform::getIdentity(), mn, mx);
        btVector3 ext = mx - mn;
        // Sweeping starts once a step moves the body more than half its thinnest extent, the
        // distance at which it could begin to skip through things. For an extent of 0.5 the
        // threshold is 0.25 and the swept sphere radius 0.2. The 0.01 floor keeps the threshold
        // above zero, which would mean off.
        float smallest = std::max(0.01f, std::min({ext.x(), ext.y(), ext.z()}));
        body->setCcdMotionThreshold(smallest * 0.5f);
        body->setCcdSweptSphereRadius(smallest * 0.4f);
    } else {
        body->setCcdMotionThreshold(0.0f);
    }
}

// Gathers the shapes of all colliders this body owns into a new compound. The body is out of the
// world meanwhile, so Bullet keeps no contacts that refer to old children.
void PhysicsWorldImpl::RebuildBodyShape(Rigidbody* rb) {
    BodyNative* n = rb->m_native;
    if (!n) return;
    bool was = n->phys.inWorld;
    RemoveFromWorld(n->phys);
    auto compound = std::make_unique<btCompoundShape>();
    n->phys.colliders.clear();
    n->builtScales.clear();
    // Collider matrices are brought into the body's frame. As this pose has no scale, the scale
    // found in rel is the collider's whole world scale.
    glm::mat4 inv = glm::inverse(PoseOf(rb->transform()));
    for (Collider* c : colliders) {
        if (!c->m_native || c->m_native->ownerBody != rb) continue;
        glm::mat4 rel = inv * c->transform()->localToWorldMatrix();
        glm::vec3 scale = MatrixScale(rel);
        glm::quat rot = MatrixRotation(rel);
        glm::vec3 pos = glm::vec3(rel * glm::vec4(c->center(), 1.0f));
        compound->addChildShape(ToBt(pos, rot), ShapeFor(c, scale));
        // Pushed in the same order as the compound's children, so that a child index from a
        // contact leads to the right collider. builtScales runs in parallel and is what SyncBody
        // compares against.
        n->phys.colliders.push_back(c);
        n->builtScales.push_back(MatrixScale(c->transform()->localToWorldMatrix()));
    }
    if (compound->getNumChildShapes() > 0) {
        // The body is pointed at the new shape before n->compound is replaced below, which frees
        // the old one.
        n->rb->setCollisionShape(compound.get());
    } else {
        if (!n->empty) n->empty = std::make_unique<btEmptyShape>();
        n->rb->setCollisionShape(n->empty.get());
    }
    n->compound = std::move(compound);
    n->shapeDirty = false;
    ApplyMassAndKinematic(rb);
    (void)was;
    // Added whether or not it was in the world before: a new body enters here with its shape and
    // mass ready, and the AddToWorld in Rebuild then has nothing to do.
    AddToWorld(n->phys);
}

void PhysicsWorldImpl::Rebuild() {
    structureDirty = false;
    // Bodies first, so colliders can find them.
    std::vector<Rigidbody*> fresh;
    for (Rigidbody* rb : bodies) {
        if (rb->m_native) continue;
        fresh.push_back(rb);
        auto* n = new BodyNative();
        n->empty = std::make_unique<btEmptyShape>();
        btRigidBody::btRigidBodyConstructionInfo info(rb->m_mass, nullptr, n->empty.get());
        n->rb = std::make_unique<btRigidBody>(info);
        n->phys.kind = PhysObject::Kind::Body;
        n->phys.object = n->rb.get();
        n->phys.body = rb;
        n->phys.layer = rb->gameObject()->layer();
        n->rb->setUserPointer(&n->phys);
        n->rb->setWorldTransform(ToBt(rb->transform()->position(), rb->transform()->rotation()));
        n->phys.syncedVersion = rb->transform()->version();
        n->storedVelocity = rb->m_pendingVelocity;
        n->storedAngular = rb->m_pendingAngular;
        rb->m_native = n;
        n->shapeDirty = true;
        n->world = this;
        n->watch.body = rb;
        n->watch.seq = nextSeq++;
        Watch(n->watch, rb->transform(), movedBodies);
    }
    for (Collider* c : colliders) {
        ColliderNative* n = c->m_native;
        Rigidbody* attached = FindBody(c);
        Rigidbody* owner = c->isTrigger() ? nullptr : attached;
        if (n->ownerBody != owner) {
            if (n->ownerBody && n->ownerBody->m_native) n->ownerBody->m_native->shapeDirty = true;
            if (owner) owner->m_native->shapeDirty = true;
            n->ownerBody = owner;
            n->shapeDirty = true;
        }
        n->attached = attached;
        if (owner) {
            RemoveOwnObject(c);
        } else {
            EnsureOwnObject(c);
        }
    }
    for (Rigidbody* rb : bodies) {
        BodyNative* n = rb->m_native;
        if (n->shapeDirty) RebuildBodyShape(rb);
        if (!rb->m_kinematic && std::find(fresh.begin(), fresh.end(), rb) != fresh.end()) {
            n->rb->setLinearVelocity(ToBt(n->storedVelocity));
            n->rb->setAngularVelocity(ToBt(n->storedAngular));
        }
        AddToWorld(n->phys);
    }
    for (Joint* j : joints)
        if (!j->m_native || !j->m_native->constraint) BuildJoint(j);
}

// Pushes one body's layer and pose into Bullet if they changed.
void PhysicsWorldImpl::SyncBody(Rigidbody* rb) {
    BodyNative* n = rb->m_native;
    if (!n) return;
    const Transform* t = rb->transform();
    int layer = rb->gameObject()->layer();
    if (layer != n->phys.layer) {
        // Removed and added again so that LayerFilter judges its pairs with the new layer.
        n->phys.layer = layer;
        RemoveFromWorld(n->phys);
        AddToWorld(n->phys);
    }
    // Step stores the version after writing a pose, so the simulation's own result is not taken
    // for a move made by a script.
    if (t->version() == n->phys.syncedVersion) return;
    bool rescaled = false;
    for (size_t i = 0; i < n->phys.colliders.size() && i < n->builtScales.size(); ++i) {
        glm::vec3 s = MatrixScale(n->phys.colliders[i]->transform()->localToWorldMatrix());
        // Scale is baked into the shapes, so a change on any one collider needs a new compound; a
        // plain move or turn does not.
        if (glm::any(glm::greaterThan(glm::abs(s - n->builtScales[i]), glm::vec3(1e-5f)))) rescaled = true;
    }
    if (rescaled) {
        glm::vec3 v = FromBt(n->rb->getLinearVelocity()), w = FromBt(n->rb->getAngularVelocity());
        RebuildBodyShape(rb);
        n->rb->setLinearVelocity(ToBt(v));
        n->rb->setAngularVelocity(ToBt(w));
    }
    // A changed transform is a teleport: the body is set there directly, with its velocity kept.
    // The interpolation pose follows so that nothing still reads the old place.
    btTransform tr = ToBt(t->position(), t->rotation());
    n->rb->setWorldTransform(tr);
    n->rb->setInterpolationWorldTransform(tr);
    if (n->phys.inWorld) dyn->updateSingleAabb(n->rb.get());
    n->phys.syncedVersion = t->version();
}

namespace {
// Moved ones in the order of registration, as a walk over every body or collider meets them:
// the order things are placed in the broadphase decides the order its pairs are found in.
void SortBySeq(std::vector<TransformWatch*>& q) {
    if (q.size() < 2) return;
    std::sort(q.begin(), q.end(), [](const TransformWatch* a, const TransformWatch* b) {
        return static_cast<const PhysWatch*>(a)->seq < static_cast<const PhysWatch*>(b)->seq;
    });
}
} // namespace

void PhysicsWorldImpl::SyncMovedBodies() {
    if (movedBodies.empty()) return;
    SortBySeq(movedBodies);
    drained.swap(movedBodies);
    for (TransformWatch* w : drained) {
        w->queued = false;
        SyncBody(static_cast<PhysWatch*>(w)->body);
    }
    drained.clear();
}

void PhysicsWorldImpl::SyncOwnObject(Collider* c) {
    ColliderNative* n = c->m_native;
    int layer = c->gameObject()->layer();
    if (layer != n->ownPhys.layer) {
        n->ownPhys.layer = layer;
        RemoveFromWorld(n->ownPhys);
        AddToWorld(n->ownPhys);
    }
    if (c->transform()->version() != n->ownPhys.syncedVersion || n->shapeDirty) PlaceOwnObject(c);
}

void PhysicsWorldImpl::TakeWaiting(unsigned long long slots, bool other, std::vector<TransformWatch*>& out) {
    auto take = [&](std::vector<TransformWatch*>& slot) {
        for (TransformWatch* w : slot) {
            w->queue = &movedColliders;
            out.push_back(w);
        }
        slot.clear();
    };
    for (unsigned long long bits = slots & waitingSlots; bits; bits &= bits - 1) take(waiting[__builtin_ctzll(bits)]);
    waitingSlots &= ~slots;
    if (other && waitingOther) {
        take(waiting[c_OtherSlot]);
        waitingOther = false;
    }
}

void PhysicsWorldImpl::Sync() {
    if (!structureDirty && movedBodies.empty() && movedColliders.empty() && !waitingSlots && !waitingOther) return;
    if (structureDirty) Rebuild();
    SyncMovedBodies();
    drained.swap(movedColliders);
    TakeWaiting(~0ull, true, drained);
    SortBySeq(drained);
    for (TransformWatch* w : drained) {
        w->queued = false;
        SyncOwnObject(static_cast<PhysWatch*>(w)->collider);
    }
    drained.clear();
    seenLayerChanges = Transform::WatchedLayerChanges();
}

void PhysicsWorldImpl::SyncForQuery(int mask, bool withTriggers) {
    if (structureDirty || mask == Physics::c_AllLayers) {
        Sync();
        return;
    }
    // The slots this query can hit: bit 2 * layer, and 2 * layer + 1 with triggers.
    unsigned long long slots = 0;
    for (unsigned m = static_cast<unsigned>(mask); m; m &= m - 1) {
        const int layer = __builtin_ctz(m);
        slots |= 1ull << (2 * layer);
        if (withTriggers) slots |= 1ull << (2 * layer + 1);
    }
    // A layer changed on a held-back collider: it may belong to this query now.
    const bool layersChanged = seenLayerChanges != Transform::WatchedLayerChanges();
    if (!layersChanged && movedBodies.empty() && movedColliders.empty() && !(waitingSlots & slots)) return;
    SyncMovedBodies();
    // One pass in registration order, as a walk over every collider would make it: new
    // layers taken, what the query can hit placed, the rest held back.
    drained.swap(movedColliders);
    if (layersChanged) {
        seenLayerChanges = Transform::WatchedLayerChanges();
        TakeWaiting(~0ull, true, drained);
    } else {
        TakeWaiting(slots, false, drained);
    }
    SortBySeq(drained);
    for (TransformWatch* w : drained) {
        Collider* c = static_cast<PhysWatch*>(w)->collider;
        ColliderNative* n = c->m_native;
        const int layer = c->gameObject()->layer();
        if (layer != n->ownPhys.layer) {
            n->ownPhys.layer = layer;
            RemoveFromWorld(n->ownPhys);
            AddToWorld(n->ownPhys);
        }
        const bool stale = c->transform()->version() != n->ownPhys.syncedVersion || n->shapeDirty;
        if (stale) {
            const bool onLayer = layer >= 0 && layer < 32;
            const bool hit = onLayer && (mask & (1 << layer)) != 0 && (withTriggers || !c->isTrigger());
            if (!hit) {
                const int slot = onLayer ? 2 * layer + (c->isTrigger() ? 1 : 0) : c_OtherSlot;
                w->queue = &waiting[slot];
                waiting[slot].push_back(w);
                if (onLayer)
                    waitingSlots |= 1ull << slot;
                else
                    waitingOther = true;
                continue;
            }
        }
        w->queued = false;
        if (stale) PlaceOwnObject(c);
    }
    drained.clear();
}

// Pushes a changed global gravity to the world and to each body; bodies that do not use gravity,
// and kinematic ones, are given zero.
void PhysicsWorldImpl::ApplyGravity() {
    glm::vec3 g = Physics::gravity();
    if (g == appliedGravity) return;
    appliedGravity = g;
    dyn->setGravity(ToBt(g));
    for (Rigidbody* rb : bodies)
        if (rb->m_native)
            rb->m_native->rb->setGravity(rb->m_useGravity && !rb->m_kinematic ? ToBt(g) : btVector3(0, 0, 0));
}

void PhysicsWorldImpl::Step(float dt) {
    // Moves and registrations made since the last step must be in Bullet before it simulates.
    Sync();
    ApplyGravity();
    for (Rigidbody* rb : bodies) {
        BodyNative* n = rb->m_native;
        if (!n || rb->m_kinematic) continue;
        btRigidBody* b = n->rb.get();
        // Dividing, instead of subtracting dt * drag, means a large positive drag can never
        // reverse the motion. With dt 0.02, drag 2 keeps 1/1.04, about 96%, and drag 60 still
        // keeps 1/2.2, about 45%, where subtraction would give -20%.
        const float keep = 1.0f / (1.0f + dt * rb->drag);
        btVector3 v = b->getLinearVelocity();
        // Leaves the vertical speed alone, so drag slows the body along the ground without slowing
        // its fall.
        if (rb->horizontalDrag)
            b->setLinearVelocity(btVector3(v.x() * keep, v.y(), v.z() * keep));
        else
            b->setLinearVelocity(v * keep);
        b->setAngularVelocity(b->getAngularVelocity() * (1.0f / (1.0f + dt * rb->angularDrag)));
    }
    stepping = true;
    // The fixed step equals dt and one substep is allowed, so the simulation advances by exactly
    // the caller's step with no interpolation.
    dyn->stepSimulation(dt, 1, dt);
    stepping = false;
    ++steps;
    for (Rigidbody* rb : bodies) {
        BodyNative* n = rb->m_native;
        if (!n || rb->m_kinematic) continue;
        btRigidBody* b = n->rb.get();
        btVector3 w = b->getAngularVelocity();
        float len = w.length();
        // Scales the whole vector, so the spin axis stays the same: a limit of 7 halves a spin of
        // 14.
        if (len > rb->m_maxAngularVelocity && len > 0.0f) b->setAngularVelocity(w * (rb->m_maxAngularVelocity / len));
        const btTransform& tr = b->getWorldTransform();
        Transform* t = rb->transform();
        t->SetPositionAndRotation(FromBt(tr.getOrigin()), FromBt(tr.getRotation()));
        // Must follow the write above, which changes the version; otherwise the next sync would
        // teleport the body to where it already is.
        n->phys.syncedVersion = t->version();
    }
    // Joints that took more than their break force let go.
    for (Joint* j : std::vector<Joint*>(joints)) {
        // The loop runs over a copy because disabling a joint can take it out of the joints list.
        // A break force of 1e29 or more counts as unbreakable.
        JointNative* jn = j->m_native;
        if (!jn || !jn->constraint || j->breakForce >= 1e29f) continue;
        float force = jn->feedback.m_appliedForceBodyA.length();
        if (force > j->breakForce) {
            j->m_broken = true;
            Log::Info("[Physics] Joint on " + j->gameObject()->name() + " broke");
            j->SetEnabled(false);
        }
    }
    // Comes last, so handlers see the new poses and broken joints, and may change the world since
    // Bullet is no longer stepping.
    DispatchContacts();
}

// ------------------------------------------------------------------ contacts

namespace {
enum class ContactKind { Enter, Stay, Exit };

using PairKey = std::pair<Collider*, Collider*>;
// Ordered by address, so a pair has the same key whichever collider comes first.
PairKey KeyOf(Collider* a, Collider* b) { return a < b ? std::make_pair(a, b) : std::make_pair(b, a); }

// The points belong to Bullet's manifolds and hold only until collision detection runs again;
// CollisionFor copies what the handlers need before any handler runs.
struct FoundPair {
    Collider* a;
    Collider* b;
    bool trigger;
    // Each point, and whether the manifold holds the pair the other way round.
    std::vector<std::pair<const btManifoldPoint*, bool>> points;
};

// One call to make on the components of self's object (and of its body's object).
struct ContactEvent {
    ContactKind kind;
    bool trigger;
    // Handles, because an earlier handler in the same step may destroy either collider before this
    // event is delivered.
    Handle<Collider> self, other;
    Collision col;
};

// The components on self's object (and on its body's object) that hear of its contacts.
template <class F>
void ForEachReceiver(Collider* c, F&& f) {
    // Walks the live component lists, so f must not add or remove components; code that calls
    // handlers collects them first. The body's object is skipped when it is the collider's own, so
    // no component is called twice.
    for (auto& comp : c->gameObject()->components()) f(comp.get());
    if (Rigidbody* rb = c->attachedRigidbody())
        if (rb->gameObject() != c->gameObject())
            for (auto& comp : rb->gameObject()->components()) f(comp.get());
}

unsigned HookOf(ContactKind kind, bool trigger) {
    switch (kind) {
    case ContactKind::Enter: return trigger ? Component::c_HookTriggerEnter : Component::c_HookCollisionEnter;
    case ContactKind::Stay: return trigger ? Component::c_HookTriggerStay : Component::c_HookCollisionStay;
    case ContactKind::Exit: break;
    }
    return trigger ? Component::c_HookTriggerExit : Component::c_HookCollisionExit;
}

// Whether any component of self may do something with this kind of contact: a sensor's pair
// is gathered every step, so pairs no component listens to are not built at all.
bool AnyListener(Collider* self, unsigned hook, bool trigger, const Collider* other) {
    // Trigger hooks hear of every layer; collision hooks only of the layers they ask for.
    const uint32_t layer = trigger ? ~0u : 1u << LayerBit(other->gameObject()->layer());
    bool any = false;
    ForEachReceiver(self, [&](Component* c) { any = any || (c->MayOverride(hook) && (c->ContactLayers() & layer)); });
    return any;
}

glm::vec3 VelocityOf(Collider* c) {
    Rigidbody* rb = c->attachedRigidbody();
    return rb ? rb->velocity() : glm::vec3(0.0f);
}

// The pairs of colliders touching after this step, in manifold order, with their points
// (triggers carry none). found and foundIndex are the caller's, reused from step to step.
void FindTouchingPairs(btCollisionDispatcher& dispatcher, std::vector<FoundPair>& found,
                       std::unordered_map<PairKey, size_t, PhysicsWorldImpl::PairHash>& foundIndex, size_t& count) {
    // Only the first count entries of found are valid. The vector never shrinks, so the point
    // buffers of older entries are reused.
    count = 0;
    foundIndex.clear();
    const int nm = dispatcher.getNumManifolds();
    for (int i = 0; i < nm; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const PhysObject* p0 = PhysOf(m->getBody0());
        const PhysObject* p1 = PhysOf(m->getBody1());
        if (!p0 || !p1) continue;
        for (int k = 0; k < m->getNumContacts(); ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            // A manifold can exist while the shapes are still apart. Points 0.015 apart count as
            // touching and points 0.03 apart do not; a pair with no close point is not recorded.
            if (pt.getDistance() > c_TouchDistance) continue;
            Collider* c0 = p0->ColliderAt(pt.m_index0);
            Collider* c1 = p1->ColliderAt(pt.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            // Points of one collider pair may come from several manifolds, and one manifold of a
            // compound body may hold points of several pairs. The key merges and splits them, with
            // count as the index a new pair will get.
            auto [it, fresh] = foundIndex.try_emplace(KeyOf(c0, c1), count);
            if (fresh) {
                if (found.size() <= count) found.emplace_back();
                FoundPair& fp = found[count++];
                fp.a = c0;
                fp.b = c1;
                fp.trigger = c0->isTrigger() || c1->isTrigger();
                fp.points.clear();
            }
            FoundPair& fp = found[it->second];
            // The flag is true when this manifold lists the pair's b first; CollisionFor needs it
            // to turn the normal the right way.
            if (!fp.trigger) fp.points.push_back({&pt, fp.a != c0});
        }
    }
}

// What self's components are told about other; the points only while the pair touches.
Collision CollisionFor(Collider* self, Collider* other, const FoundPair* fp, bool selfIsA) {
    Collision col;
    col.collider = other;
    col.rigidbody = other->attachedRigidbody();
    col.gameObject = other->gameObject();
    col.transform = other->transform();
    // Read after the step has been solved, so it already includes the effect of the impact. A side
    // without a body counts as standing still.
    col.relativeVelocity = VelocityOf(other) - VelocityOf(self);
    if (fp) {
        for (auto [pt, flipped] : fp->points) {
            ContactPoint cp;
            // The two surface points differ by the gap or overlap; the middle treats both sides
            // alike.
            cp.point = (FromBt(pt->getPositionWorldOnA()) + FromBt(pt->getPositionWorldOnB())) * 0.5f;
            glm::vec3 nB = FromBt(pt->m_normalWorldOnB); // from the manifold's second body toward its first
            // The normal must point toward self. If self is a and the manifold is not flipped,
            // self is the first body and nB already does; if self is b, it must be negated. A
            // flipped manifold swaps the two cases.
            cp.normal = (selfIsA != flipped) ? nB : -nB;
            cp.separation = pt->getDistance();
            cp.thisCollider = self;
            cp.otherCollider = other;
            col.contacts.push_back(cp);
        }
    }
    return col;
}

// Both sides of a pair hear of it: a first, then b (a side nobody listens to is left out).
void AddPairEvents(std::vector<ContactEvent>& events, ContactKind kind, bool trigger, Collider* a, Collider* b,
                   const FoundPair* fp) {
    const unsigned hook = HookOf(kind, trigger);
    const bool toA = AnyListener(a, hook, trigger, b), toB = AnyListener(b, hook, trigger, a);
    if (trigger) {
        if (toA) events.push_back({kind, true, a, b, {}});
        if (toB) events.push_back({kind, true, b, a, {}});
    } else {
        if (toA) events.push_back({kind, false, a, b, CollisionFor(a, b, fp, true)});
        if (toB) events.push_back({kind, false, b, a, CollisionFor(b, a, fp, false)});
    }
}

// recv: scratch, reused from event to event.
void Deliver(const ContactEvent& e, std::vector<Handle<Component>>& recv) {
    Collider* self = e.self.Get();
    Collider* other = e.other.Get();
    if (!self || !other) return;
    const unsigned hook = HookOf(e.kind, e.trigger);
    recv.clear();
    const uint32_t layer = e.trigger ? ~0u : 1u << LayerBit(other->gameObject()->layer());
    ForEachReceiver(self, [&](Component* c) {
        if (c->MayOverride(hook) && (c->ContactLayers() & layer)) recv.emplace_back(c);
    });
    for (auto& h : recv) {
        Component* c = h.Get();
        if (!c || !c->isActiveAndEnabled() || !c->awoken()) continue;
        // Once either side is gone, the rest of the object hears nothing more.
        if (!e.self || !e.other) break;
        if (e.trigger) {
            switch (e.kind) {
            case ContactKind::Enter: c->OnTriggerEnter(other); break;
            case ContactKind::Stay: c->OnTriggerStay(other); break;
            case ContactKind::Exit: c->OnTriggerExit(other); break;
            }
        } else {
            switch (e.kind) {
            case ContactKind::Enter: c->OnCollisionEnter(e.col); break;
            case ContactKind::Stay: c->OnCollisionStay(e.col); break;
            case ContactKind::Exit: c->OnCollisionExit(e.col); break;
            }
        }
    }
}
} // namespace

void PhysicsWorldImpl::DispatchContacts() {
    // The containers live from step to step (a fight has hundreds of touching pairs a step).
    static thread_local std::vector<FoundPair> found;
    static thread_local std::unordered_map<PairKey, size_t, PairHash> foundIndex;
    static thread_local std::vector<Handle<Component>> recv;
    size_t count = 0;
    FindTouchingPairs(*dispatcher, found, foundIndex, count);

    // Every event is gathered before any is delivered, so a receiver that moves or destroys
    // things cannot change what this step reports.
    std::vector<ContactEvent> events;
    std::vector<Pair> next;
    next.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const FoundPair& fp = found[i];
        auto key = KeyOf(fp.a, fp.b);
        // A pair already in the index of the previous step is a Stay, otherwise an Enter.
        ContactKind kind = touchingIndex.count(key) > 0 ? ContactKind::Stay : ContactKind::Enter;
        AddPairEvents(events, kind, fp.trigger, fp.a, fp.b, &fp);
        // The colliders are stored twice: as plain pointers for the key, and as handles to tell
        // later whether they still exist.
        next.push_back({fp.a, fp.b, fp.a, fp.b, fp.trigger});
    }
    for (const Pair& p : touching) {
        if (foundIndex.count(KeyOf(p.a, p.b))) continue;
        // A destroyed collider gets no exit from here, as its pointer can no longer be used;
        // RemoveCollider reports exits while it is still alive. The stored trigger flag makes the
        // exit the same kind as its enter.
        if (!p.ha || !p.hb) continue;
        AddPairEvents(events, ContactKind::Exit, p.trigger, p.a, p.b, nullptr);
    }
    // Updated before delivery: a handler that removes a collider ends up in DropPairsOf, which
    // must find this step's pairs.
    touching = std::move(next);
    // The index of what touches now is the one just found (same keys, same positions).
    touchingIndex.swap(foundIndex);

    for (const ContactEvent& e : events) Deliver(e, recv);
}

void PhysicsWorldImpl::DropPairsOf(Collider* c) {
    // Exits for everything the collider was touching, raised now while both still exist.
    std::vector<Pair> gone;
    std::vector<Pair> keep;
    for (const Pair& p : touching) (p.a == c || p.b == c ? gone : keep).push_back(p);
    if (gone.empty()) return;
    // The pairs are forgotten before any handler runs, so a handler that removes the other
    // collider does not raise the same exits again.
    touching = std::move(keep);
    touchingIndex.clear();
    for (size_t i = 0; i < touching.size(); ++i) {
        auto& p = touching[i];
        // Removing entries moved the later ones, so the index is built again with the new
        // positions.
        touchingIndex[p.a < p.b ? std::make_pair(p.a, p.b) : std::make_pair(p.b, p.a)] = i;
    }
    for (const Pair& p : gone) {
        for (int side = 0; side < 2; ++side) {
            // Side 0 tells a about b, side 1 tells b about a.
            Handle<Collider> hs = side ? p.hb : p.ha, ho = side ? p.ha : p.hb;
            Collider* self = hs.Get();
            Collider* other = ho.Get();
            if (!self || !other) continue;
            Collision col;
            col.collider = other;
            col.rigidbody = other->attachedRigidbody();
            col.gameObject = other->gameObject();
            col.transform = other->transform();
            // A local list, not the one in DispatchContacts: this may run inside a handler called
            // from Deliver, which is still walking that list.
            std::vector<Handle<Component>> recv;
            ForEachReceiver(self, [&](Component* comp) { recv.emplace_back(comp); });
            for (auto& h : recv) {
                Component* comp = h.Get();
                if (!comp || !comp->isActiveAndEnabled() || !comp->awoken()) continue;
                if (p.trigger)
                    comp->OnTriggerExit(other);
                else
                    comp->OnCollisionExit(col);
            }
        }
    }
}

// ------------------------------------------------------------------ public face

PhysicsWorld::PhysicsWorld(World* world) : m_impl(std::make_unique<PhysicsWorldImpl>(world)) {}
PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld* PhysicsWorld::Of(World* w) {
    if (!w) w = World::Current();
    if (!w) return nullptr;
    IFixedStepper* s = w->fixedStepper();
    // Asked for by every force and every collider lookup: the exact type is checked first,
    // cheaper than a cast through the hierarchy.
    if (s && typeid(*s) == typeid(PhysicsWorld)) return static_cast<PhysicsWorld*>(s);
    if (auto* p = dynamic_cast<PhysicsWorld*>(s)) return p;
    auto p = std::make_unique<PhysicsWorld>(w);
    PhysicsWorld* raw = p.get();
    w->AdoptFixedStepper(std::move(p));
    return raw;
}

void PhysicsWorld::Step(float dt) { m_impl->Step(dt); }
void PhysicsWorld::Sync() { m_impl->Sync(); }
long long PhysicsWorld::stepCount() const { return m_impl->steps; }
// Counts the solid pairs of the last dispatched step; TriggerPairCount is the rest of the same
// list.
size_t PhysicsWorld::ContactPairCount() const {
    size_t n = 0;
    for (auto& p : m_impl->touching) n += p.trigger ? 0 : 1;
    return n;
}
size_t PhysicsWorld::TriggerPairCount() const { return m_impl->touching.size() - ContactPairCount(); }

} // namespace Engine
