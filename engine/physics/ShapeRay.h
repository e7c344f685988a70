#pragma once
// Exact ray tests against Bullet's primitive shapes (box, sphere, capsule), in the shape's own
// frame. Bullet casts a point at every convex shape with an iterative GJK loop; these give the
// same surface in closed form, for a fraction of the cost. A ray that starts inside or on the
// shape does not hit it (as with Bullet's convex ray test), nor one that runs along a face.
#include <LinearMath/btVector3.h>

class btCollisionShape;

namespace Engine {

// Where a segment from..to (shape frame) first enters a shape: fraction along the segment in
// [0, 1] and the outward unit normal there (shape frame).
struct ShapeRayHit {
    btScalar fraction = 1;
    btVector3 normal{0, 0, 0};
};

bool RayBox(const btVector3& halfExtents, const btVector3& from, const btVector3& to, ShapeRayHit& hit);
bool RaySphere(btScalar radius, const btVector3& from, const btVector3& to, ShapeRayHit& hit);
// A capsule along axis (0 x, 1 y, 2 z): the segment from -halfHeight to +halfHeight swept by radius.
bool RayCapsule(int axis, btScalar radius, btScalar halfHeight, const btVector3& from, const btVector3& to,
                ShapeRayHit& hit);

// Whether the shape is one the tests above cover (box, sphere, capsule).
bool HasExactRay(const btCollisionShape* shape);
// The ray test for such a shape: false when it misses or the shape is of another kind.
bool RayShape(const btCollisionShape* shape, const btVector3& from, const btVector3& to, ShapeRayHit& hit);

} // namespace Engine
