#pragma once
// Exact ray tests against Bullet's primitive shapes (box, sphere, capsule), in the shape's own
// frame. Bullet casts a point at every convex shape with an iterative GJK loop; these give the
// same surface in closed form, for a fraction of the cost. A ray that starts inside or on the
// shape does not hit it (as with Bullet's convex ray test), nor one that runs along a face.
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <LinearMath/btAlignedObjectArray.h>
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

// A convex hull that also knows its faces' planes, for rays. Bullet rounds a hull by its
// margin: its faces are pushed out by the margin and its edges and corners rounded. A ray that
// misses the pushed-out faces misses the hull; one that meets a face away from its edges meets
// Bullet's hull there; one near an edge is left to Bullet. Call SetPlanes() once the points are in.
class PlanedHullShape : public btConvexHullShape {
public:
    void SetPlanes();
    // Outward unit normal in xyz, offset in w: n.p + w = 0 on the face (margin not included).
    const btAlignedObjectArray<btVector3>& planes() const { return m_planes; }

private:
    btAlignedObjectArray<btVector3> m_planes;
};

enum class ShapeRayResult { Miss, Hit, AskBullet };

// A hull of those planes rounded by margin, as above.
ShapeRayResult RayPlanes(const btAlignedObjectArray<btVector3>& planes, btScalar margin, const btVector3& from,
                         const btVector3& to, ShapeRayHit& hit);

// The ray test for a shape in its own frame: boxes, spheres, capsules and planed hulls answer
// here; AskBullet for other shapes (meshes) and for a hull's edges.
ShapeRayResult RayShape(const btCollisionShape* shape, const btVector3& from, const btVector3& to, ShapeRayHit& hit);

} // namespace Engine
