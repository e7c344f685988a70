#include "engine/physics/ShapeRay.h"

#include <cmath>

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <LinearMath/btGeometryUtil.h>

namespace Engine {

bool RayBox(const btVector3& h, const btVector3& from, const btVector3& to, ShapeRayHit& hit) {
    if (std::fabs(from.x()) <= h.x() && std::fabs(from.y()) <= h.y() && std::fabs(from.z()) <= h.z())
        return false; // starts inside or on the box
    const btVector3 d = to - from;
    btScalar enter = 0, leave = 1;
    int axis = -1;
    for (int i = 0; i < 3; ++i) {
        if (d[i] == 0) {
            if (std::fabs(from[i]) > h[i]) return false; // runs beside this pair of faces
            continue;
        }
        const btScalar inv = 1 / d[i];
        btScalar t0 = (-h[i] - from[i]) * inv, t1 = (h[i] - from[i]) * inv;
        if (t0 > t1) std::swap(t0, t1);
        if (t0 > enter) { // the last slab entered decides the face
            enter = t0;
            axis = i;
        }
        if (t1 < leave) leave = t1;
        if (enter > leave) return false;
    }
    if (axis < 0) return false; // within every slab from the start on: along a face
    hit.fraction = enter;
    hit.normal.setValue(0, 0, 0);
    hit.normal[axis] = d[axis] > 0 ? -1 : 1;
    return true;
}

bool RaySphere(btScalar r, const btVector3& from, const btVector3& to, ShapeRayHit& hit) {
    const btVector3 d = to - from;
    const btScalar c = from.length2() - r * r;
    if (c <= 0) return false; // starts inside or on the sphere
    const btScalar a = d.length2(), b = from.dot(d);
    if (b >= 0 || a <= 0) return false; // moving away from the centre
    const btScalar disc = b * b - a * c;
    if (disc < 0) return false;
    const btScalar t = c / (-b + std::sqrt(disc)); // the nearer root, without cancellation
    if (t > 1) return false;
    hit.fraction = t;
    hit.normal = (from + d * t).normalized();
    return true;
}

namespace {
// First entry into the sphere of radius r at centre, for a start outside it (t >= 0).
bool EnterSphere(const btVector3& centre, btScalar r, const btVector3& from, const btVector3& d, btScalar& t,
                 btVector3& normal) {
    const btVector3 f = from - centre;
    const btScalar c = f.length2() - r * r;
    const btScalar a = d.length2(), b = f.dot(d);
    if (c <= 0 || b >= 0 || a <= 0) return false;
    const btScalar disc = b * b - a * c;
    if (disc < 0) return false;
    t = c / (-b + std::sqrt(disc));
    normal = (f + d * t).normalized();
    return true;
}
} // namespace

bool RayCapsule(int axis, btScalar r, btScalar hh, const btVector3& from, const btVector3& to, ShapeRayHit& hit) {
    const btVector3 d = to - from;
    // Inside when the start is within r of the core segment.
    btVector3 nearest(0, 0, 0);
    nearest[axis] = btClamped(from[axis], -hh, hh);
    if ((from - nearest).length2() <= r * r) return false;
    // The capsule is the union of its core cylinder's side and its two end spheres: the ray
    // enters it where it first enters one of them.
    btScalar best = 2;
    btVector3 normal(0, 0, 0);
    btVector3 f = from, dd = d;
    f[axis] = 0;
    dd[axis] = 0;
    const btScalar a = dd.length2(), b = f.dot(dd), c = f.length2() - r * r;
    if (a > 0 && c > 0 && b < 0) {
        const btScalar disc = b * b - a * c;
        if (disc >= 0) {
            const btScalar t = c / (-b + std::sqrt(disc));
            const btScalar along = from[axis] + d[axis] * t;
            if (along >= -hh && along <= hh) {
                best = t;
                normal = (f + dd * t).normalized();
            }
        }
    }
    for (int end = -1; end <= 1; end += 2) {
        btVector3 centre(0, 0, 0);
        centre[axis] = hh * btScalar(end);
        btScalar t;
        btVector3 n;
        if (EnterSphere(centre, r, from, d, t, n) && t < best) {
            best = t;
            normal = n;
        }
    }
    if (best > 1) return false;
    hit.fraction = best;
    hit.normal = normal;
    return true;
}

void PlanedHullShape::SetPlanes() {
    btAlignedObjectArray<btVector3> points;
    for (int i = 0; i < getNumPoints(); ++i) points.push_back(getUnscaledPoints()[i] * getLocalScaling());
    m_planes.clear();
    btGeometryUtil::getPlaneEquationsFromVertices(points, m_planes);
}

ShapeRayResult RayPlanes(const btAlignedObjectArray<btVector3>& planes, btScalar margin, const btVector3& from,
                         const btVector3& to, ShapeRayHit& hit) {
    if (planes.size() < 4) return ShapeRayResult::AskBullet; // no solid (a flat or broken hull)
    const btVector3 d = to - from;
    btScalar enter = 0, leave = 1;
    int face = -1;
    bool inside = true;
    for (int i = 0; i < planes.size(); ++i) {
        const btVector3& p = planes[i];
        const btScalar gap = p.dot(from) + p[3] - margin; // > 0: the start is outside this face
        const btScalar along = p.dot(d);
        if (gap > 0) inside = false;
        if (along == 0) {
            if (gap > 0) return ShapeRayResult::Miss; // runs beside the face, outside it
            continue;
        }
        const btScalar t = -gap / along;
        if (along < 0) {
            if (t > enter) {
                enter = t;
                face = i;
            }
        } else if (t < leave) {
            leave = t;
        }
        if (enter > leave) return ShapeRayResult::Miss;
    }
    // Inside the pushed-out faces: maybe inside the rounded hull, maybe in a rounded-off corner.
    if (inside) return ShapeRayResult::AskBullet;
    if (face < 0) return ShapeRayResult::Miss;
    const btVector3 normal(planes[face].x(), planes[face].y(), planes[face].z());
    // The point on the hull itself under the hit: within the face (not past an edge, where the
    // rounding is), the hit is on Bullet's hull.
    const btVector3 under = from + d * enter - normal * margin;
    for (int i = 0; i < planes.size(); ++i)
        if (i != face && planes[i].dot(under) + planes[i][3] > btScalar(1e-4)) return ShapeRayResult::AskBullet;
    hit.fraction = enter;
    hit.normal = normal;
    return ShapeRayResult::Hit;
}

ShapeRayResult RayShape(const btCollisionShape* s, const btVector3& from, const btVector3& to, ShapeRayHit& hit) {
    auto answer = [](bool h) { return h ? ShapeRayResult::Hit : ShapeRayResult::Miss; };
    switch (s->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE:
        return answer(RayBox(static_cast<const btBoxShape*>(s)->getHalfExtentsWithMargin(), from, to, hit));
    case SPHERE_SHAPE_PROXYTYPE:
        return answer(RaySphere(static_cast<const btSphereShape*>(s)->getRadius(), from, to, hit));
    case CAPSULE_SHAPE_PROXYTYPE: {
        const auto* c = static_cast<const btCapsuleShape*>(s);
        return answer(RayCapsule(c->getUpAxis(), c->getRadius(), c->getHalfHeight(), from, to, hit));
    }
    case CONVEX_HULL_SHAPE_PROXYTYPE:
        if (const auto* h = dynamic_cast<const PlanedHullShape*>(s))
            return RayPlanes(h->planes(), h->getMargin(), from, to, hit);
        return ShapeRayResult::AskBullet;
    default: return ShapeRayResult::AskBullet;
    }
}

} // namespace Engine
