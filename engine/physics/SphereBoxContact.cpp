/*
 * Finds the contact between a sphere and a box in closed form and plugs that test into Bullet's
 * dispatcher. RegisterSphereBoxContact hands over two factories, one for each order of the pair,
 * and a factory builds the algorithm object for a pair. That object's processCollision takes the
 * sphere's centre into the box's frame, calls SphereBoxClosest and reports at most one point per
 * call, turned back to world space. The order fixed in the factory decides which wrapper is the
 * sphere and how the normal is signed.
 */
#include "engine/physics/SphereBoxContact.h"

#include <cmath>
#include <new>

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

namespace Engine {

void SphereBoxClosest(const btVector3& c, float radius, const btVector3& h, btVector3& onBox, btVector3& normal,
                      float& distance) {
    // With half extents (1, 1, 1), radius 0.5 and centre (1.2, 0, 0), this gives (1, 0, 0); out is
    // then (0.2, 0, 0), the normal +x and the distance 0.2 - 0.5 = -0.3.
    const btVector3 clamped(btClamped(c.x(), -h.x(), h.x()), btClamped(c.y(), -h.y(), h.y()),
                            btClamped(c.z(), -h.z(), h.z()));
    const btVector3 out = c - clamped;
    const btScalar len2 = out.length2();
    // A centre inside the box or on its surface clamps to itself, which leaves no direction to
    // divide by its length.
    if (len2 > SIMD_EPSILON * SIMD_EPSILON) {
        const btScalar len = std::sqrt(len2);
        onBox = clamped;
        normal = out / len;
        distance = len - radius;
        return;
    }
    // The centre is inside: out through the face nearest to it.
    int axis = 0;
    btScalar least = h.x() - std::fabs(c.x());
    for (int i = 1; i < 3; ++i) {
        const btScalar room = h[i] - std::fabs(c[i]);
        if (room < least) {
            least = room;
            axis = i;
        }
    }
    // A coordinate of exactly 0 counts as the positive side, so a centre in the middle of the box
    // still gets a unit normal.
    const btScalar side = c[axis] < 0 ? -1 : 1;
    normal.setValue(0, 0, 0);
    normal[axis] = side;
    onBox = c;
    onBox[axis] = h[axis] * side;
    // In a unit half-extent box, a centre at (0.8, 0, 0) is 0.2 from the +x face; with radius 0.5
    // the distance is -0.2 - 0.5 = -0.7.
    distance = -least - radius;
}

namespace {

class SphereBoxAlgorithm : public btActivatingCollisionAlgorithm {
public:
    SphereBoxAlgorithm(btPersistentManifold* shared, const btCollisionAlgorithmConstructionInfo& ci,
                       const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1, bool swapped)
        : btActivatingCollisionAlgorithm(ci, w0, w1), m_manifold(shared), m_swapped(swapped) {
        // A manifold passed in belongs to the caller. One is taken from the dispatcher only when
        // none came and the pair may collide, and m_own makes the destructor give it back.
        if (!m_manifold && m_dispatcher->needsCollision(w0->getCollisionObject(), w1->getCollisionObject())) {
            m_manifold = m_dispatcher->getNewManifold(w0->getCollisionObject(), w1->getCollisionObject());
            m_own = true;
        }
    }
    ~SphereBoxAlgorithm() override {
        if (m_own && m_manifold) m_dispatcher->releaseManifold(m_manifold);
    }

    void processCollision(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1,
                          const btDispatcherInfo&, btManifoldResult* result) override {
        if (!m_manifold) return;
        const btCollisionObjectWrapper* sphereW = m_swapped ? w1 : w0;
        const btCollisionObjectWrapper* boxW = m_swapped ? w0 : w1;
        const auto* sphere = static_cast<const btSphereShape*>(sphereW->getCollisionShape());
        const auto* box = static_cast<const btBoxShape*>(boxW->getCollisionShape());
        result->setPersistentManifold(m_manifold);
        const btTransform& boxTr = boxW->getWorldTransform();
        const btVector3 centre = sphereW->getWorldTransform().getOrigin();
        const btScalar radius = sphere->getRadius();
        btVector3 onBox, normal;
        float distance;
        SphereBoxClosest(boxTr.invXform(centre), radius, box->getHalfExtentsWithMargin(), onBox, normal, distance);
        // A point is reported slightly before the surfaces touch, so distance may be positive
        // here.
        if (distance <= m_manifold->getContactBreakingThreshold()) {
            const btVector3 n = boxTr.getBasis() * normal; // out of the box, toward the sphere
            const btVector3 p = boxTr * onBox;
            // The point and normal belong to the second object of the pair.
            if (m_swapped)
                result->addContactPoint(-n, centre - n * radius, distance);
            else
                result->addContactPoint(n, p, distance);
        }
        // Refreshing drops points that have drifted apart since earlier steps; a shared manifold
        // is left to its owner.
        if (m_own) result->refreshContactPoints();
    }

    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1; // continuous collision is done elsewhere
    }

    void getAllContactManifolds(btManifoldArray& out) override {
        if (m_manifold && m_own) out.push_back(m_manifold);
    }

private:
    btPersistentManifold* m_manifold;
    bool m_own = false;
    bool m_swapped;
};

struct SphereBoxCreate : btCollisionAlgorithmCreateFunc {
    // m_swapped is Bullet's inherited flag; true means the box is the first object.
    explicit SphereBoxCreate(bool swapped) { m_swapped = swapped; }
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* w0,
                                                   const btCollisionObjectWrapper* w1) override {
        // Bullet frees algorithms through the dispatcher, so the object is built in the
        // dispatcher's memory, not with plain new.
        void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(SphereBoxAlgorithm));
        return new (mem) SphereBoxAlgorithm(ci.m_manifold, ci, w0, w1, m_swapped);
    }
};

} // namespace

void RegisterSphereBoxContact(btCollisionDispatcher& dispatcher) {
    // Stateless, so shared by every dispatcher.
    static SphereBoxCreate sphereFirst(false), boxFirst(true);
    // The dispatcher keeps these pointers, so the factories must outlive it, which static storage
    // ensures.
    dispatcher.registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &sphereFirst);
    dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE, &boxFirst);
}

} // namespace Engine
