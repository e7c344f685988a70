#pragma once
// An exact sphere-box contact for Bullet's narrow phase. Bullet's default configuration sends
// a sphere touching a box through its general convex (GJK) test, a fifth of a fight's physics:
// every car rolls on a sphere over floors and walls of boxes. The closest point on the box is
// found in closed form instead; a centre inside the box is pushed out through the nearest face.
// One manifold point per step, with Bullet's conventions (normal on the second object, the
// contact-added callback run by the manifold result), so friction, restitution and the floor
// fixes on contacts see the same kind of point as before.
class btCollisionDispatcher;
class btVector3;

namespace Engine {

// Sends sphere-box pairs (either order) of the dispatcher to the exact test.
void RegisterSphereBoxContact(btCollisionDispatcher& dispatcher);

// The contact between a sphere (centre in the box's frame) and a box of half extents h:
// the point on the box's surface, the unit normal out of the box toward the centre, and the
// signed distance between the surfaces (negative while they overlap). Box frame throughout.
void SphereBoxClosest(const btVector3& centre, float radius, const btVector3& h, btVector3& onBox,
                      btVector3& normal, float& distance);

} // namespace Engine
