#pragma once
// Private to engine/physics: the Bullet side of bodies, colliders and joints, and the one
// conversion between our frame and Bullet's. Our frame is left-handed (Y up, Z forward) but
// Bullet's vector and quaternion math does not depend on handedness, so components map 1:1:
// a rotation matrix is the same matrix in both, a cross product the same formula.
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Handle.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace Engine {

inline btVector3 ToBt(const glm::vec3& v) { return btVector3(v.x, v.y, v.z); }
inline glm::vec3 FromBt(const btVector3& v) { return glm::vec3(v.x(), v.y(), v.z()); }
inline btQuaternion ToBt(const glm::quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline glm::quat FromBt(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform ToBt(const glm::vec3& p, const glm::quat& q) {
    return btTransform(ToBt(glm::normalize(q)), ToBt(p));
}

// One Bullet collision object in the world and who it stands for.
struct PhysObject {
    enum class Kind { Body, Static, Trigger };
    Kind kind = Kind::Static;
    btCollisionObject* object = nullptr;
    Rigidbody* body = nullptr;        // Body: the body; Trigger: the body it moves with, if any
    std::vector<Collider*> colliders; // Body: child index -> collider; otherwise one
    int layer = 0;
    unsigned syncedVersion = ~0u;
    bool inWorld = false;
    // A collider object that moves (a car's sensors and trigger): the box it holds in the
    // broadphase, wider than the collider by a slack, so it is only re-placed there (and new
    // pairs looked for) once it leaves that box rather than on every step. Reset whenever
    // the object enters the world.
    bool placed = false;
    bool fat = false;
    btVector3 fatMin{0, 0, 0}, fatMax{0, 0, 0};
    Collider* ColliderAt(int index) const {
        if (colliders.empty()) return nullptr;
        if (kind == Kind::Body && index >= 0 && static_cast<size_t>(index) < colliders.size())
            return colliders[static_cast<size_t>(index)];
        return colliders[0];
    }
};

// The physics world's watch on a body's or a collider object's Transform (see
// TransformWatch); seq orders the moved ones as bodies and colliders are registered, the order
// a walk over all of them would take.
struct PhysWatch : TransformWatch {
    Rigidbody* body = nullptr;
    Collider* collider = nullptr;
    unsigned long long seq = 0;
};

struct ColliderNative {
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleMesh> mesh;
    // The shape replaced last, kept until the next rebuild: objects may still point at it
    // while they are being moved to the new one.
    std::unique_ptr<btCollisionShape> retired;
    std::unique_ptr<btTriangleMesh> retiredMesh;
    glm::vec3 builtScale{-1.0f};
    bool shapeDirty = true;
    // A static or trigger collider is its own object.
    std::unique_ptr<btCollisionObject> own;
    PhysObject ownPhys;
    Rigidbody* ownerBody = nullptr; // part of that body's compound
    Rigidbody* attached = nullptr;  // the body it belongs to or moves with
    // Scratch object for penetration queries (never in the world).
    std::unique_ptr<btCollisionObject> query;
    // On the Transform while the collider is its own object.
    PhysWatch watch;
};

struct PhysicsWorldImpl;

struct BodyNative {
    std::unique_ptr<btRigidBody> rb;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btEmptyShape> empty;
    PhysObject phys;
    bool shapeDirty = true;
    std::vector<glm::vec3> builtScales; // per child, to notice scale changes
    glm::vec3 storedVelocity{0.0f};     // velocities kept while kinematic
    glm::vec3 storedAngular{0.0f};
    PhysWatch watch;
    PhysicsWorldImpl* world = nullptr; // the world that made it
};

struct JointNative {
    std::unique_ptr<btTypedConstraint> constraint;
    btJointFeedback feedback;
    bool anchorConfigured = false;
};

struct PhysicsWorldImpl {
    explicit PhysicsWorldImpl(World* w);
    ~PhysicsWorldImpl();
    // One body brought in step with its Transform (forces on it need nothing else).
    void SyncBody(Rigidbody* rb);

    World* world;
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> dyn;
    std::unique_ptr<btOverlapFilterCallback> filter;

    std::vector<Rigidbody*> bodies;
    std::vector<Collider*> colliders;
    std::vector<Joint*> joints;
    bool structureDirty = true;
    glm::vec3 appliedGravity{0.0f, -9.81f, 0.0f};
    long long steps = 0;
    bool stepping = false;

    // Touching pairs after the last step, in the order they were found.
    struct Pair {
        Collider* a;
        Collider* b;
        Handle<Collider> ha, hb;
        bool trigger;
    };
    struct PairHash {
        size_t operator()(const std::pair<Collider*, Collider*>& p) const {
            return std::hash<const void*>()(p.first) * 31u ^ std::hash<const void*>()(p.second);
        }
    };
    std::vector<Pair> touching;
    std::unordered_map<std::pair<Collider*, Collider*>, size_t, PairHash> touchingIndex;

    // Registration (from OnEnable/OnDisable).
    void AddBody(Rigidbody* rb);
    void RemoveBody(Rigidbody* rb);
    void AddCollider(Collider* c);
    void RemoveCollider(Collider* c);
    void AddJoint(Joint* j);
    void RemoveJoint(Joint* j);

    // Bodies and collider objects whose Transform moved (or whose layer changed) since they
    // were last brought in step: only these are looked at, a scene of still scenery costs
    // nothing. Filled by the Transforms' watches.
    std::vector<TransformWatch*> movedBodies;
    std::vector<TransformWatch*> movedColliders;
    // Moved colliders the queries so far could not hit, held back for the next full Sync or
    // the first query that can hit them, by slot: 2 * layer, + 1 for a trigger; the last
    // slot holds layers no mask names. While held back a watch stays queued (told nothing
    // more), its queue pointing at its slot.
    static constexpr int c_OtherSlot = 64;
    std::vector<TransformWatch*> waiting[c_OtherSlot + 1];
    unsigned long long waitingSlots = 0; // bit per slot below c_OtherSlot that may hold any
    bool waitingOther = false;
    unsigned long long seenLayerChanges = 0;
    std::vector<TransformWatch*> drained; // scratch
    unsigned long long nextSeq = 0;
    void Watch(PhysWatch& w, Transform* t, std::vector<TransformWatch*>& queue);
    void Unwatch(PhysWatch& w);
    void SyncMovedBodies();
    // Moves the held-back colliders of the slots in `slots` (and the last slot with other)
    // onto out, queued to movedColliders again.
    void TakeWaiting(unsigned long long slots, bool other, std::vector<TransformWatch*>& out);
    // Layer and place of a collider object (it must have one).
    void SyncOwnObject(Collider* c);

    void Sync();
    // Enough of Sync for a query that sees only the layers of mask (triggers only when
    // withTriggers): bodies, and the colliders of their own that the query can hit. The
    // rest are held back for the next full Sync (every step starts with one). A car's many
    // trigger volumes move every frame; a ground ray need not place them.
    void SyncForQuery(int mask, bool withTriggers);
    void Rebuild();
    void Step(float dt);

    // Helpers.
    Rigidbody* FindBody(const Collider* c) const;
    btCollisionShape* ShapeFor(Collider* c, const glm::vec3& scale);
    void RebuildBodyShape(Rigidbody* rb);
    void EnsureOwnObject(Collider* c);
    void RemoveOwnObject(Collider* c);
    void PlaceOwnObject(Collider* c);
    // Puts a moved collider object's box in the broadphase (see PhysObject::fat).
    void PlaceInBroadphase(PhysObject& po);
    void AddToWorld(PhysObject& po);
    void RemoveFromWorld(PhysObject& po);
    void ApplyMassAndKinematic(Rigidbody* rb);
    void BuildJoint(Joint* j);
    void DestroyJoint(Joint* j);
    void DispatchContacts();
    void DropPairsOf(Collider* c);
    void ApplyGravity();

    // A body's pose without scale.
    static glm::mat4 PoseOf(const Transform* t);
};

// Scale held by a matrix's columns (the lossy scale with rotation taken out).
glm::vec3 MatrixScale(const glm::mat4& m);
glm::quat MatrixRotation(const glm::mat4& m);
glm::quat MatrixRotation(const glm::mat4& m, const glm::vec3& scale); // scale: MatrixScale(m)

// Makes a Bullet shape for a collider description at a scale.
std::unique_ptr<btCollisionShape> BuildShape(const ShapeDesc& d, const glm::vec3& scale, bool allowConcave,
                                             std::unique_ptr<btTriangleMesh>& meshOut);

} // namespace Engine
