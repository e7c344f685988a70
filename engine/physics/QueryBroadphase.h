#pragma once
// Bullet's broadphase with two extra trees for scene queries: one of the solid objects
// (scenery and bodies), one of the triggers. Bullet's own trees hold everything, and a car
// carries a dozen trigger volumes (sensors, its trigger box, shield and aura) spread wide
// around it, so a ground ray walks mostly through boxes it will never test. A query that
// ignores triggers walks the solid tree only. The trees follow every proxy Bullet makes,
// moves and destroys. A collider that turns trigger or solid leaves the world and comes back
// as a new proxy, so an object keeps its tree for as long as it is in the world.
#include <unordered_map>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

namespace Engine {

class QueryBroadphase : public btDbvtBroadphase {
public:
    btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType, void* userPtr,
                                   int group, int mask, btDispatcher* dispatcher) override;
    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override;
    void calculateOverlappingPairs(btDispatcher* dispatcher) override;

    const btDbvt& solids() const { return m_solids; }
    const btDbvt& triggers() const { return m_triggers; }

private:
    struct Leaf {
        btDbvtNode* node;
        bool trigger;
    };
    static bool IsTrigger(const btBroadphaseProxy* proxy);
    void Place(Leaf& leaf, const btVector3& aabbMin, const btVector3& aabbMax);

    btDbvt m_solids, m_triggers;
    std::unordered_map<btBroadphaseProxy*, Leaf> m_leaves;
};

} // namespace Engine
