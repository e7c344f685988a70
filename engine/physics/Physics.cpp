/*
 * Answers ray, overlap and penetration queries on top of Bullet, and keeps the gravity and the
 * layer matrix that the whole program shares. A query brings the current world up to date, then
 * runs a collector that leads from Bullet's objects back to colliders through the PhysObject in
 * their user pointer, filtering by layer and trigger mode. Rays walk the query trees and use
 * closed-form tests where they can, while overlaps and penetration go through Bullet's contact
 * tests. BuildShape turns shape descriptions into the Bullet shapes that are tested.
 */
#include "engine/physics/Physics.h"

#include <algorithm>
#include <cmath>

#include <BulletCollision/CollisionShapes/btTriangleMesh.h>

#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/physics/BulletBridge.h"
#include "engine/physics/QueryBroadphase.h"
#include "engine/physics/ShapeRay.h"

namespace Engine {

namespace {
glm::vec3 s_gravity{0.0f, -9.81f, 0.0f};
uint32_t s_ignore[32] = {}; // bit b of row a: layers a and b do not collide

// Syncs the whole world, unlike CurrentImplFor: a penetration test names its two colliders
// directly and has no layer mask to narrow the work.
PhysicsWorldImpl* CurrentImpl() {
    PhysicsWorld* w = PhysicsWorld::Of();
    if (!w) return nullptr;
    w->Sync();
    return &w->impl();
}

// The world for a query on the layers of mask: only what the query can hit is brought up to date.
PhysicsWorldImpl* CurrentImplFor(int mask, QueryTriggerInteraction q) {
    PhysicsWorld* w = PhysicsWorld::Of();
    if (!w) return nullptr;
    w->impl().SyncForQuery(mask, q != QueryTriggerInteraction::Ignore);
    return &w->impl();
}

const PhysObject* PhysOf(const btCollisionObject* o) {
    // An object without a user pointer, such as the probe in Overlap, gives null, and the
    // collectors skip it.
    return o ? static_cast<const PhysObject*>(o->getUserPointer()) : nullptr;
}

bool Accepts(const Collider* c, int mask, QueryTriggerInteraction q) {
    if (!c) return false;
    if (c->isTrigger() && q == QueryTriggerInteraction::Ignore) return false;
    int layer = c->gameObject()->layer();
    // The range check comes first because shifting by a negative number or by 32 and more is
    // undefined. Layer 3 passes a mask with bit value 8 set.
    return layer >= 0 && layer < 32 && (mask & (1 << layer)) != 0;
}

// Whether any collider of the object could pass the mask: lets a ray skip the narrow test
// of objects on other layers (a ground ray need not test every car it passes).
bool MayAccept(const PhysObject* p, int mask, QueryTriggerInteraction q) {
    // A shortcut only: Accepts still judges the collider that was really hit, in addSingleResult.
    if (mask == Physics::c_AllLayers) return true;
    for (const Collider* c : p->colliders)
        if (Accepts(c, mask, q)) return true;
    return false;
}

// Works in two modes. For the closest hit it lowers m_closestHitFraction with each accepted hit,
// which shortens the rest of the search. For all hits the fraction stays at 1 and
// m_collisionObject is never set, so hasHit() says nothing there and the hits list must be read
// instead.
struct RayCollector : btCollisionWorld::RayResultCallback {
    int mask;
    QueryTriggerInteraction q;
    bool all;
    btVector3 from, to;
    std::vector<RaycastHit> hits;
    RaycastHit best;
    RayCollector(int m, QueryTriggerInteraction qq, bool a, btVector3 f, btVector3 t)
        : mask(m), q(qq), all(a), from(f), to(t) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const PhysObject* p = PhysOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
        if (!p) return false;
        if (p->kind == PhysObject::Kind::Trigger && q == QueryTriggerInteraction::Ignore) return false;
        return MayAccept(p, mask, q);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        const PhysObject* p = PhysOf(r.m_collisionObject);
        int index = -1;
        // On a body this field carries the compound child index. On other kinds it may be a mesh's
        // triangle number, so it is not used to pick a collider.
        if (p && p->kind == PhysObject::Kind::Body && r.m_localShapeInfo) index = r.m_localShapeInfo->m_triangleIndex;
        Collider* c = p ? p->ColliderAt(index) : nullptr;
        // Returning the unchanged fraction lets the ray pass through a refused collider and still
        // find what lies behind it.
        if (!Accepts(c, mask, q)) return m_closestHitFraction;
        RaycastHit h;
        h.point = FromBt(from.lerp(to, r.m_hitFraction));
        // A local normal needs only the object's rotation, not its position.
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        h.normal = SafeNormalize(FromBt(n));
        // The fraction runs along the whole ray: 0.25 on a ray of length 20 is a distance of 5.
        h.distance = (to - from).length() * r.m_hitFraction;
        h.collider = c;
        h.rigidbody = c->attachedRigidbody();
        h.transform = c->transform();
        if (all) {
            hits.push_back(h);
            return m_closestHitFraction; // keep looking
        }
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        best = h;
        return r.m_hitFraction;
    }
};

// Reports a compound child's hits with the child's index, as Bullet's own compound ray test
// does, for the children handed to Bullet.
struct ChildIndexAdder : btCollisionWorld::RayResultCallback {
    btCollisionWorld::RayResultCallback& user;
    int index;
    // Starting from the user's fraction lets Bullet drop hits beyond the nearest one already
    // known.
    ChildIndexAdder(btCollisionWorld::RayResultCallback& u, int i) : user(u), index(i) {
        m_closestHitFraction = u.m_closestHitFraction;
        m_flags = u.m_flags;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        btCollisionWorld::LocalShapeInfo info{-1, index};
        // Shape info that Bullet already supplied is kept; the child index fills in only where
        // there is none.
        if (!r.m_localShapeInfo) r.m_localShapeInfo = &info;
        const btScalar result = user.addSingleResult(r, normalInWorldSpace);
        // Copied back so that further hits in the same test are measured against the narrowed ray.
        m_closestHitFraction = user.m_closestHitFraction;
        return result;
    }
};

// The ray against one shape of an object placed at tr: boxes, spheres, capsules and most of a
// hull's faces in closed form (ShapeRay.h), the rest (meshes, hull edges) by Bullet. child is
// the compound child index, or -1.
void RayAgainstShape(const btTransform& rayFrom, const btTransform& rayTo, btCollisionObject* obj,
                     const btCollisionShape* shape, const btTransform& tr, int child, RayCollector& cb) {
    ShapeRayHit hit;
    // The ray is moved into the shape's own space. A hit's fraction along the ray is the same
    // there as in the world, so only the normal has to be turned back.
    switch (RayShape(shape, tr.invXform(rayFrom.getOrigin()), tr.invXform(rayTo.getOrigin()), hit)) {
    case ShapeRayResult::Miss: return;
    case ShapeRayResult::Hit: {
        // Of two hits at the same fraction the first one stays. A NaN fraction fails the test and
        // is dropped.
        if (!(hit.fraction < cb.m_closestHitFraction)) return;
        btCollisionWorld::LocalShapeInfo info{-1, child};
        btCollisionWorld::LocalRayResult r(obj, child >= 0 ? &info : nullptr, tr.getBasis() * hit.normal, hit.fraction);
        // The normal was already turned by the shape's basis, so it is passed as a world-space
        // one.
        cb.addSingleResult(r, true);
        return;
    }
    case ShapeRayResult::AskBullet: break;
    }
    if (child >= 0) {
        // The child is tested as if it were a lone shape, so its index has to be added to the hits
        // on the way out.
        ChildIndexAdder adder(cb, child);
        btCollisionWorld::rayTestSingle(rayFrom, rayTo, obj, shape, tr, adder);
    } else {
        btCollisionWorld::rayTestSingle(rayFrom, rayTo, obj, shape, tr, cb);
    }
}

// The ray against each shape of one object (each child of a compound).
void RayAgainstObject(const btTransform& rayFrom, const btTransform& rayTo, btCollisionObject* obj, RayCollector& cb) {
    const btCollisionShape* shape = obj->getCollisionShape();
    const btTransform& tr = obj->getWorldTransform();
    if (shape->getShapeType() != COMPOUND_SHAPE_PROXYTYPE) {
        RayAgainstShape(rayFrom, rayTo, obj, shape, tr, -1, cb);
        return;
    }
    const auto* compound = static_cast<const btCompoundShape*>(shape);
    // A child's world pose is the object's pose times the child's local one. The index i goes
    // along so that ColliderAt can tell which collider of a body was hit.
    for (int i = 0; i < compound->getNumChildShapes(); ++i)
        RayAgainstShape(rayFrom, rayTo, obj, compound->getChildShape(i), tr * compound->getChildTransform(i), i, cb);
}

// Queues the children of n that the ray enters, the nearer on top, to be walked first.
template <class Enters, class Push>
void QueueChildren(const btDbvtNode* n, const Enters& enters, const Push& push) {
    btScalar t0, t1;
    const bool h0 = enters(n->childs[0], t0), h1 = enters(n->childs[1], t1);
    // The stack is last in, first out, so the farther child goes in first. With t0 = 2 and t1 = 5,
    // child 1 is pushed, then child 0, and child 0 is walked first.
    if (h0 && h1) {
        if (t0 <= t1) {
            push(n->childs[1], t1);
            push(n->childs[0], t0);
        } else {
            push(n->childs[0], t0);
            push(n->childs[1], t1);
        }
    } else if (h0) {
        push(n->childs[0], t0);
    } else if (h1) {
        push(n->childs[1], t1);
    }
}

// What btCollisionWorld::rayTest does, with three savings: the walk goes down the query trees
// (QueryBroadphase), triggers only when the ray wants them; it visits the nearer child first
// and, for the closest hit, stops descending past the nearest hit so far (Bullet walks the
// whole ray length whatever it found); and the narrow test of primitive shapes is exact
// instead of an iterative cast. Hits reach cb as from Bullet.
void CastRay(PhysicsWorldImpl& w, const btVector3& from, const btVector3& to, RayCollector& cb) {
    btVector3 dir = to - from;
    const btScalar length = dir.length();
    // A ray of zero or NaN length has no direction; dividing by it would spoil everything below.
    if (!(length > 0)) return;
    dir /= length;
    btVector3 inv;
    unsigned signs[3];
    for (int i = 0; i < 3; ++i) {
        // A large finite number stands in for 1/0, so that multiplying it by a zero offset in the
        // box test gives 0 and not NaN.
        inv[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
        // Tells the box test which of the two bounds on this axis the ray meets first.
        signs[i] = inv[i] < 0;
    }
    btTransform rayFrom = btTransform::getIdentity(), rayTo = btTransform::getIdentity();
    rayFrom.setOrigin(from);
    rayTo.setOrigin(to);
    struct Entry {
        const btDbvtNode* node;
        btScalar enter;
    };
    // Kept between rays to save an allocation for each. Since all rays on a thread share it, a
    // collector must not cast another ray while one is being walked.
    static thread_local std::vector<Entry> stack;
    // Evaluated afresh at each use, so a new hit shortens the walk at once: a ray of length 100
    // with a closest fraction of 0.3 reaches 30.
    auto reach = [&] { return cb.all ? length : length * cb.m_closestHitFraction; };
    auto enters = [&](const btDbvtNode* n, btScalar& t) {
        const btVector3 bounds[2] = {n->volume.Mins(), n->volume.Maxs()};
        return btRayAabb2(from, inv, signs, bounds, t, 0, reach());
    };
    // Triggers have a tree of their own: most rays pass them by without a look.
    const auto& trees = static_cast<const QueryBroadphase&>(*w.broadphase);
    const btDbvt* sets[2] = {&trees.solids(), cb.q == QueryTriggerInteraction::Collide ? &trees.triggers() : nullptr};
    // The solids go first, and a hit among them already limits how far the trigger tree is
    // searched.
    for (const btDbvt* set : sets) {
        btScalar t;
        if (!set || !set->m_root || !enters(set->m_root, t)) continue;
        size_t depth = 0;
        auto push = [&](const btDbvtNode* n, btScalar enter) {
            // depth counts the entries in use, while the vector's size is only its capacity so
            // far; it starts at 64 and doubles.
            if (depth == stack.size()) stack.resize(std::max<size_t>(64, stack.size() * 2));
            stack[depth++] = {n, enter};
        };
        push(set->m_root, t);
        while (depth > 0) {
            // Taken by value: pushing the children reuses this slot and may move the whole vector.
            const Entry e = stack[--depth];
            if (!(e.enter < reach())) continue; // a nearer hit came up since it was queued
            if (e.node->isinternal()) {
                QueueChildren(e.node, enters, push);
                continue;
            }
            // A hit at fraction 0 lies at the ray's start, so nothing nearer can follow.
            if (cb.m_closestHitFraction == 0) return;
            auto* proxy = static_cast<btBroadphaseProxy*>(e.node->data);
            if (!cb.needsCollision(proxy)) continue;
            RayAgainstObject(rayFrom, rayTo, static_cast<btCollisionObject*>(proxy->m_clientObject), cb);
        }
    }
}

// Gathers the colliders that touch the probe. Bullet reports contact points, so a collider can
// turn up several times; the search through found keeps one entry for each.
struct OverlapCollector : btCollisionWorld::ContactResultCallback {
    int mask;
    QueryTriggerInteraction q;
    const btCollisionObject* probe;
    std::vector<Collider*> found;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const PhysObject* p = PhysOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
        if (!p) return false;
        return !(p->kind == PhysObject::Kind::Trigger && q == QueryTriggerInteraction::Ignore);
    }
    btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper* w0, int, int i0,
                             const btCollisionObjectWrapper* w1, int, int i1) override {
        // The probe can be on either side of a reported pair, so the other object and its index
        // are picked to match.
        bool first = w0->getCollisionObject() == probe;
        const btCollisionObjectWrapper* other = first ? w1 : w0;
        const PhysObject* p = PhysOf(other->getCollisionObject());
        if (!p) return 0;
        Collider* c = p->ColliderAt(first ? i1 : i0);
        if (Accepts(c, mask, q) && std::find(found.begin(), found.end(), c) == found.end()) found.push_back(c);
        return 0;
    }
};

// Keeps the deepest contact point between two objects, with its normal turned so that it points
// from the other object toward a.
struct DeepestContact : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* a;
    float depth = 0.0f;
    btVector3 normal{0, 0, 0};
    bool hit = false;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        // Bullet gives overlap as a negative distance: -0.2 becomes a depth of 0.2 and replaces an
        // earlier 0.1. Mere touching, at 0, does not count.
        float d = -cp.getDistance();
        if (d <= 0.0f || (hit && d <= depth)) return 0;
        // The normal points from the second object toward the first.
        normal = w0->getCollisionObject() == a ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
        depth = d;
        hit = true;
        return 0;
    }
};

std::vector<Collider*> Overlap(btCollisionShape& shape, const glm::vec3& center, const glm::quat& rot, int mask,
                               QueryTriggerInteraction q) {
    PhysicsWorldImpl* w = CurrentImplFor(mask, q);
    // Only the centre is checked here; the callers have already refused bad sizes.
    if (!w || !IsFinite(center)) return {};
    // The probe lives on the stack and is never added to the world, so other queries do not see
    // it.
    btCollisionObject probe;
    probe.setCollisionShape(&shape);
    probe.setWorldTransform(ToBt(center, rot));
    OverlapCollector cb;
    cb.mask = mask;
    cb.q = q;
    cb.probe = &probe;
    w->dyn->contactTest(&probe, cb);
    return cb.found;
}

// The collider alone as a collision object at a pose, for penetration queries.
btCollisionObject* QueryObject(Collider* c, const glm::vec3& pos, const glm::quat& rot, PhysicsWorldImpl& w) {
    if (!c->native()) return nullptr;
    ColliderNative* n = c->native();
    glm::vec3 scale = MatrixScale(c->transform()->localToWorldMatrix());
    // Sync() ran before any query, so the collider's shape matches its scale.
    btCollisionShape* shape = n->shape ? n->shape.get() : w.ShapeFor(c, scale);
    // Made on first use and kept by the collider's native part. It only borrows the shape, so the
    // shape is set again on each call in case it was rebuilt.
    if (!n->query) n->query = std::make_unique<btCollisionObject>();
    n->query->setCollisionShape(shape);
    // The centre is scaled before it is rotated: centre (0, 1, 0) at scale 2, unrotated at (5, 0,
    // 0), lands on (5, 2, 0).
    glm::vec3 p = pos + rot * (c->center() * scale);
    n->query->setWorldTransform(ToBt(p, rot));
    return n->query.get();
}
} // namespace

// Gives the zero vector when there is no usable direction, so callers can compare with zero
// instead of guarding against NaN.
glm::vec3 SafeNormalize(const glm::vec3& v) {
    if (!IsFinite(v)) return glm::vec3(0.0f);
    float len = glm::length(v);
    if (!(len > 1e-6f)) return glm::vec3(0.0f);
    return v / len;
}

bool IsFinite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

glm::vec3 Physics::gravity() { return s_gravity; }
void Physics::SetGravity(const glm::vec3& g) {
    // A gravity with NaN or infinity is ignored and the previous one stays.
    if (IsFinite(g)) s_gravity = g;
}

void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
    // Guards both the array index and the shift below.
    if (a < 0 || a >= 32 || b < 0 || b >= 32) return;
    if (ignore) {
        // Both rows are written to keep the matrix symmetric: for layers 3 and 5, bit 5 of row 3
        // and bit 3 of row 5.
        s_ignore[a] |= 1u << b;
        s_ignore[b] |= 1u << a;
    } else {
        s_ignore[a] &= ~(1u << b);
        s_ignore[b] &= ~(1u << a);
    }
}

bool Physics::GetIgnoreLayerCollision(int a, int b) {
    // A layer outside 0 to 31 counts as not ignored.
    if (a < 0 || a >= 32 || b < 0 || b >= 32) return false;
    return (s_ignore[a] >> b) & 1u;
}

void Physics::ResetCollisionMatrix() {
    for (auto& row : s_ignore) row = 0;
}

void Physics::LoadSettings() {
    const char* file = "settings/physics.json";
    auto j = Resources::LoadJson("settings/physics");
    // The defaults are put back before the checks, so when one of them throws, the settings from
    // an earlier load do not linger.
    ResetCollisionMatrix();
    s_gravity = glm::vec3(0.0f, -9.81f, 0.0f);
    if (!j) throw ContentError(file, "", "file not found (gravity and the collision matrix are needed)");
    if (!j->IsObject()) throw ContentError(file, "/", "expected an object");
    // Unknown names are errors, so a misspelt setting is reported instead of being passed over;
    // "comment" is let through for notes.
    for (auto& [k, v] : j->members())
        if (k != "gravity" && k != "ignoreCollisions" && k != "comment")
            throw ContentError(file, "/" + k, "unknown setting '" + k + "'");
    if (const Json* g = j->Find("gravity")) {
        const Json& gv = *g;
        if (!gv.IsArray() || gv.size() != 3 || !gv[size_t(0)].IsNumber() || !gv[size_t(1)].IsNumber() ||
            !gv[size_t(2)].IsNumber())
            throw ContentError(file, "/gravity", "expected [x, y, z]");
        // The three numbers are checked before gravity is written, so a bad one leaves the default
        // in place. The negated comparison refuses NaN as well.
        for (size_t i = 0; i < 3; ++i)
            if (!(std::fabs(gv[i].AsDouble()) <= c_MaxGravity))
                throw ContentError(file, "/gravity/" + std::to_string(i),
                                   "gravity must be between -" + std::to_string(static_cast<int>(c_MaxGravity)) +
                                       " and " + std::to_string(static_cast<int>(c_MaxGravity)) + " m/s2");
        s_gravity = glm::vec3(gv[size_t(0)].AsFloat(), gv[size_t(1)].AsFloat(), gv[size_t(2)].AsFloat());
    }
    if (const Json* ig = j->Find("ignoreCollisions")) {
        if (!ig->IsArray()) throw ContentError(file, "/ignoreCollisions", "expected a list of layer pairs");
        for (size_t i = 0; i < ig->size(); ++i) {
            const Json& pair = (*ig)[i];
            std::string place = "/ignoreCollisions/" + std::to_string(i);
            if (!pair.IsArray() || pair.size() != 2 || !pair[size_t(0)].IsString() || !pair[size_t(1)].IsString())
                throw ContentError(file, place, "expected a pair of layer names");
            const std::string& na = pair[size_t(0)].AsString();
            const std::string& nb = pair[size_t(1)].AsString();
            int a = Layers::NameToLayer(na), b = Layers::NameToLayer(nb);
            if (a < 0) throw ContentError(file, place + "/0", "unknown layer '" + na + "'");
            if (b < 0) throw ContentError(file, place + "/1", "unknown layer '" + nb + "'");
            // Applied pair by pair, so pairs before a faulty one are already in the matrix when
            // the error is thrown. The order of the two names makes no difference.
            IgnoreLayerCollision(a, b, true);
        }
    }
}

bool Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit* hit, float maxDistance,
                      int layerMask, QueryTriggerInteraction q) {
    // Normalizing makes maxDistance a length in world units whatever the length of direction. An
    // infinite distance is refused below because the ray needs a finite end point.
    glm::vec3 dir = SafeNormalize(direction);
    if (dir == glm::vec3(0.0f) || !IsFinite(origin) || !(maxDistance > 0.0f) || !std::isfinite(maxDistance))
        return false;
    PhysicsWorldImpl* w = CurrentImplFor(layerMask, q);
    if (!w) return false;
    btVector3 from = ToBt(origin), to = ToBt(origin + dir * maxDistance);
    RayCollector cb(layerMask, q, false, from, to);
    CastRay(*w, from, to, cb);
    if (!cb.hasHit()) return false;
    // On a miss the caller's hit is left as it was; a null pointer asks only whether something was
    // hit.
    if (hit) *hit = cb.best;
    return true;
}

std::vector<RaycastHit> Physics::RaycastAll(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                            int layerMask, QueryTriggerInteraction q) {
    glm::vec3 dir = SafeNormalize(direction);
    if (dir == glm::vec3(0.0f) || !IsFinite(origin) || !(maxDistance > 0.0f) || !std::isfinite(maxDistance)) return {};
    PhysicsWorldImpl* w = CurrentImplFor(layerMask, q);
    if (!w) return {};
    btVector3 from = ToBt(origin), to = ToBt(origin + dir * maxDistance);
    RayCollector cb(layerMask, q, true, from, to);
    CastRay(*w, from, to, cb);
    // Hits arrive in the order of the tree walk, not by distance. A mesh crossed at several
    // triangles can appear more than once.
    std::sort(cb.hits.begin(), cb.hits.end(),
              [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return cb.hits;
}

std::vector<Collider*> Physics::OverlapSphere(const glm::vec3& center, float radius, int mask,
                                              QueryTriggerInteraction q) {
    // The negated test refuses a NaN radius along with zero and negative ones.
    if (!(radius > 0.0f)) return {};
    btSphereShape s(radius);
    return Overlap(s, center, glm::quat(1, 0, 0, 0), mask, q);
}

std::vector<Collider*> Physics::OverlapBox(const glm::vec3& center, const glm::vec3& half, const glm::quat& rot,
                                           int mask, QueryTriggerInteraction q) {
    // These are half extents: (1, 1, 1) covers a cube with sides of 2.
    if (!(half.x > 0 && half.y > 0 && half.z > 0)) return {};
    btBoxShape b(ToBt(half));
    return Overlap(b, center, rot, mask, q);
}

bool Physics::ComputePenetration(Collider* a, const glm::vec3& posA, const glm::quat& rotA, Collider* b,
                                 const glm::vec3& posB, const glm::quat& rotB, glm::vec3& direction, float& distance) {
    // Cleared first, so the early returns leave the caller with zeros and not stale values.
    direction = glm::vec3(0.0f);
    distance = 0.0f;
    // The same collider twice is refused, since its single query object cannot be at two poses at
    // once.
    if (!a || !b || a == b || !IsFinite(posA) || !IsFinite(posB)) return false;
    PhysicsWorldImpl* w = CurrentImpl();
    if (!w) return false;
    btCollisionObject* oa = QueryObject(a, posA, rotA, *w);
    btCollisionObject* ob = QueryObject(b, posB, rotB, *w);
    if (!oa || !ob) return false;
    DeepestContact cb;
    cb.a = oa;
    w->dyn->contactPairTest(oa, ob, cb);
    if (!cb.hit) return false;
    // Moving a by distance along direction takes it out of b at the deepest contact: if a has sunk
    // 0.2 into a floor b, the result is straight up and 0.2.
    direction = SafeNormalize(FromBt(cb.normal));
    distance = cb.depth;
    return direction != glm::vec3(0.0f);
}

bool Physics::ComputePenetration(Collider* a, Collider* b, glm::vec3& direction, float& distance) {
    // Must come before the call, whose arguments already read both transforms.
    if (!a || !b) return false;
    return ComputePenetration(a, a->transform()->position(), a->transform()->rotation(), b, b->transform()->position(),
                              b->transform()->rotation(), direction, distance);
}

void Physics::SyncTransforms() {
    if (PhysicsWorld* w = PhysicsWorld::Of()) w->Sync();
}

// ------------------------------------------------------------------ shapes

std::unique_ptr<btCollisionShape> BuildShape(const ShapeDesc& d, const glm::vec3& scale, bool allowConcave,
                                             std::unique_ptr<btTriangleMesh>& meshOut) {
    // A negative scale counts by its size, and a zero one is raised to a tiny value so that no
    // shape collapses entirely.
    glm::vec3 s = glm::max(glm::abs(scale), glm::vec3(1e-4f));
    switch (d.kind) {
    case ShapeDesc::Kind::Box: {
        glm::vec3 h = glm::max(d.size * s * 0.5f, glm::vec3(1e-3f));
        auto box = std::make_unique<btBoxShape>(ToBt(h));
        // The margin must stay inside the box: a half extent of 0.02 gets a margin of 0.01, while
        // one of 1 gets the usual 0.04.
        box->setMargin(std::min(0.04f, std::min({h.x, h.y, h.z}) * 0.5f));
        return box;
    }
    case ShapeDesc::Kind::Sphere:
        // A Bullet sphere cannot be stretched, so the largest axis of the scale decides and the
        // sphere covers the others.
        return std::make_unique<btSphereShape>(std::max(1e-3f, d.radius * std::max({s.x, s.y, s.z})));
    case ShapeDesc::Kind::Capsule: {
        int axis = d.direction;
        float along = s[axis];
        float across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
        float r = std::max(1e-3f, d.radius * across);
        // Bullet's capsule height leaves out the round ends. Height 2 and radius 0.5 at scale 1
        // give a cylinder of 1; a capsule shorter than its two ends becomes a sphere.
        float cyl = std::max(0.0f, d.height * along - 2.0f * r);
        if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, cyl);
        if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, cyl);
        return std::make_unique<btCapsuleShape>(r, cyl);
    }
    case ShapeDesc::Kind::Convex:
    case ShapeDesc::Kind::TriangleMesh:
        // Where a concave mesh is not allowed, the triangles are ignored and the hull of the
        // vertices is built instead.
        if (d.kind == ShapeDesc::Kind::TriangleMesh && allowConcave && d.triangles.size() >= 3) {
            // The mesh shape only points to this triangle data, so the caller must keep meshOut
            // alive as long as the shape.
            meshOut = std::make_unique<btTriangleMesh>();
            for (size_t i = 0; i + 2 < d.triangles.size(); i += 3) {
                auto v = [&](int k) {
                    return ToBt(d.vertices[static_cast<size_t>(d.triangles[i + static_cast<size_t>(k)])] * s);
                };
                meshOut->addTriangle(v(0), v(1), v(2));
            }
            return std::make_unique<btBvhTriangleMeshShape>(meshOut.get(), true);
        } else {
            auto hull = std::make_unique<PlanedHullShape>();
            // Passing false puts off the bounds update, which is then done once after the last
            // point. SetPlanes likewise has to wait for the full set of points.
            for (const glm::vec3& v : d.vertices) hull->addPoint(ToBt(v * s), false);
            hull->recalcLocalAabb();
            hull->SetPlanes();
            return hull;
        }
    }
    // A kind not handled above still gets a shape, a sphere of radius 0.5, so callers never
    // receive null.
    return std::make_unique<btSphereShape>(0.5f);
}

} // namespace Engine
