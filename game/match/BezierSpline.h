#pragma once
// A smooth track line through control points. The points are the direct children of the
// spline's node that carry a BezierPoint; the curve passes through every point, with handles
// made from the neighbouring points (a Catmull-Rom curve written as cubic Bezier segments).
// A looped spline (the default, race tracks) joins the last point back to the first.
// Parameters t are normalised over the whole spline: 0 is the first point, 1 the end (the
// first point again when looped). Positions and tangents are in world space.
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace Engine {
class Transform;
}

// One control point: its node's position, and four free values set in the data (the arena
// reads c1 as a checkpoint's sideways offset and c4 as its width).
class BezierPoint : public Engine::ComponentT<BezierPoint> {
public:
    static constexpr const char* c_TypeName = "BezierPoint";
    static const Engine::FieldTable& FieldList();
    float c1 = 0.0f, c2 = 0.0f, c3 = 0.0f, c4 = 0.0f;
};

class BezierSpline : public Engine::ComponentT<BezierSpline> {
public:
    static constexpr const char* c_TypeName = "BezierSpline";
    static const Engine::FieldTable& FieldList();

    bool m_loop = true;

    int Count() const;
    // The point's node / data, or nullptr out of range.
    Engine::Transform* Point(int index) const;
    BezierPoint* PointData(int index) const;
    // World position of control point i.
    glm::vec3 PointPosition(int index) const;
    // Normalised parameter of control point i (i / segments).
    float PointParameter(int index) const;
    int SegmentCount() const;

    glm::vec3 GetPoint(float t) const;
    // Unit tangent (direction of travel) at t; the point node's forward with one point.
    glm::vec3 GetTangent(float t) const;
    // The parameter of the point of the curve nearest to position: a coarse scan of
    // `accuracy` samples per segment, then `iterations` passes that narrow the window.
    float FindNearestPoint(const glm::vec3& position, int accuracy = 100, int iterations = 7) const;
    // Moves t along the curve by distance world units (negative goes back), measured in
    // `accuracy` steps; wraps on a looped spline and stops at the ends of an open one.
    float MoveAlongSpline(float t, float distance, int accuracy = 3) const;
    // Curve length, world units, sampled.
    float Length(int samplesPerSegment = 32) const;

private:
    struct Segment {
        glm::vec3 b0, b1, b2, b3;
    };
    // Control points in world space, gathered once per query.
    std::vector<glm::vec3> WorldPoints() const;
    static Segment MakeSegment(const std::vector<glm::vec3>& p, int i, bool loop);
    // Splits t into a segment index and a local parameter.
    void Locate(float t, int segments, int& index, float& u) const;
    glm::vec3 Evaluate(const std::vector<glm::vec3>& p, float t) const;
    glm::vec3 Derivative(const std::vector<glm::vec3>& p, float t) const;
    float Wrap(float t) const;
    // The children carrying a BezierPoint, in order. Kept between asks (the race's drivers
    // and ranking ask many times a frame) and gathered again when a child or a child's
    // components changed.
    const std::vector<Engine::Transform*>& Points() const;
    mutable std::vector<Engine::Handle<Engine::GameObject>> m_seenChildren;
    mutable std::vector<size_t> m_seenComponentCounts;
    mutable std::vector<Engine::Transform*> m_points;
};
