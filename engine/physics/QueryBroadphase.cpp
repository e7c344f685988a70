#include "engine/physics/QueryBroadphase.h"

#include "engine/physics/BulletBridge.h"

namespace Engine {

namespace {
// Leaves are a little wider than their objects, as in Bullet's own trees, so that a leaf is
// moved only once its object has left it.
constexpr btScalar c_LeafMargin = 0.05f;

btDbvtVolume VolumeOf(const btVector3& mn, const btVector3& mx) {
    btDbvtVolume v = btDbvtVolume::FromMM(mn, mx);
    v.Expand(btVector3(c_LeafMargin, c_LeafMargin, c_LeafMargin));
    return v;
}
} // namespace

bool QueryBroadphase::IsTrigger(const btBroadphaseProxy* proxy) {
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    const auto* p = o ? static_cast<const PhysObject*>(o->getUserPointer()) : nullptr;
    return p && p->kind == PhysObject::Kind::Trigger;
}

btBroadphaseProxy* QueryBroadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType,
                                                void* userPtr, int group, int mask, btDispatcher* dispatcher) {
    btBroadphaseProxy* proxy = btDbvtBroadphase::createProxy(aabbMin, aabbMax, shapeType, userPtr, group, mask,
                                                             dispatcher);
    const bool trigger = IsTrigger(proxy);
    btDbvt& tree = trigger ? m_triggers : m_solids;
    m_leaves[proxy] = {tree.insert(VolumeOf(aabbMin, aabbMax), proxy), trigger};
    return proxy;
}

void QueryBroadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    auto it = m_leaves.find(proxy);
    if (it != m_leaves.end()) {
        (it->second.trigger ? m_triggers : m_solids).remove(it->second.node);
        m_leaves.erase(it);
    }
    btDbvtBroadphase::destroyProxy(proxy, dispatcher);
}

void QueryBroadphase::Place(Leaf& leaf, const btVector3& aabbMin, const btVector3& aabbMax) {
    const btDbvtVolume exact = btDbvtVolume::FromMM(aabbMin, aabbMax);
    if (leaf.node->volume.Contain(exact)) return; // still inside its leaf
    // A moving object's leaf reaches one move ahead of it, so it is moved every other step.
    btDbvtVolume v = VolumeOf(aabbMin, aabbMax);
    v.SignedExpand(exact.Center() - leaf.node->volume.Center());
    (leaf.trigger ? m_triggers : m_solids).update(leaf.node, v);
}

void QueryBroadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                              btDispatcher* dispatcher) {
    // Scenery is given its same box every step: nothing to look up for it.
    const bool same = proxy->m_aabbMin == aabbMin && proxy->m_aabbMax == aabbMax;
    btDbvtBroadphase::setAabb(proxy, aabbMin, aabbMax, dispatcher);
    if (same) return;
    auto it = m_leaves.find(proxy);
    if (it != m_leaves.end()) Place(it->second, aabbMin, aabbMax);
}

void QueryBroadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
    btDbvtBroadphase::calculateOverlappingPairs(dispatcher);
    // Once a step: keeps the trees from growing lopsided as their leaves move.
    m_solids.optimizeIncremental(1);
    m_triggers.optimizeIncremental(1);
}

} // namespace Engine
