/*
 * Evaluates a smooth curve through child nodes and searches or walks along it. A public query
 * copies the world positions from Points() once, then passes that copy to Evaluate and Derivative,
 * which use Locate to pick a segment and MakeSegment to build its handles on the fly. No curve
 * data is stored, so moved points take effect on the next query; only the list of point nodes is
 * cached. FindNearestPoint turns a world position into a parameter, which GetPoint, GetTangent and
 * MoveAlongSpline accept.
 */
#include "game/match/BezierSpline.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/FieldTable.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"

REGISTER_COMPONENT(BezierPoint)
REGISTER_COMPONENT(BezierSpline)

const Engine::FieldTable& BezierPoint::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("c1", &BezierPoint::c1),
        Engine::Field("c2", &BezierPoint::c2),
        Engine::Field("c3", &BezierPoint::c3),
        Engine::Field("c4", &BezierPoint::c4),
    };
    return table;
}

const Engine::FieldTable& BezierSpline::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("loop", &BezierSpline::m_loop),
    };
    return table;
}

const std::vector<Engine::Transform*>& BezierSpline::Points() const {
    const auto& children = transform()->children();
    // The size test comes first because the loop indexes the remembered arrays with the child's
    // index. Component counts are compared too, so that adding a BezierPoint to an existing child
    // triggers a rebuild.
    bool same = children.size() == m_seenChildren.size();
    for (size_t i = 0; same && i < children.size(); ++i)
        same = m_seenChildren[i].Get() == children[i]->gameObject() &&
               m_seenComponentCounts[i] == children[i]->gameObject()->components().size();
    if (!same) {
        m_seenChildren.clear();
        m_seenComponentCounts.clear();
        m_points.clear();
        for (Engine::Transform* child : children) {
            m_seenChildren.emplace_back(child->gameObject());
            m_seenComponentCounts.push_back(child->gameObject()->components().size());
            if (child->gameObject()->GetComponent<BezierPoint>()) m_points.push_back(child);
        }
    }
    // This refers to the cache itself, which a later call may refill, so don't hold it while
    // children are being changed.
    return m_points;
}

int BezierSpline::Count() const { return static_cast<int>(Points().size()); }

Engine::Transform* BezierSpline::Point(int index) const {
    const auto& pts = Points();
    if (index < 0 || index >= static_cast<int>(pts.size())) return nullptr;
    return pts[static_cast<size_t>(index)];
}

BezierPoint* BezierSpline::PointData(int index) const {
    Engine::Transform* t = Point(index);
    return t ? t->gameObject()->GetComponent<BezierPoint>() : nullptr;
}

glm::vec3 BezierSpline::PointPosition(int index) const {
    Engine::Transform* t = Point(index);
    return t ? t->position() : glm::vec3(0.0f);
}

int BezierSpline::SegmentCount() const {
    int n = Count();
    if (n < 2) return 0;
    // Four points make four segments when looped, the last one leading back to point 0, but only
    // three when open.
    return m_loop ? n : n - 1;
}

float BezierSpline::PointParameter(int index) const {
    int segments = SegmentCount();
    if (segments == 0) return 0.0f;
    // With four points, index 3 gives 3/4 = 0.75 on a loop, where the closing segment still
    // follows, and 3/3 = 1 on an open spline.
    return static_cast<float>(index) / static_cast<float>(segments);
}

std::vector<glm::vec3> BezierSpline::WorldPoints() const {
    std::vector<glm::vec3> out;
    for (Engine::Transform* t : Points()) out.push_back(t->position());
    return out;
}

BezierSpline::Segment BezierSpline::MakeSegment(const std::vector<glm::vec3>& p, int i, bool loop) {
    const int n = static_cast<int>(p.size());
    auto at = [&](int k) {
        // The double modulo keeps negative indices in range, since % keeps the sign in C++: for n
        // = 4, k = -1 becomes (-1 + 4) % 4 = 3. An open spline repeats its end point instead.
        if (loop) return p[static_cast<size_t>(((k % n) + n) % n)];
        return p[static_cast<size_t>(std::clamp(k, 0, n - 1))];
    };
    glm::vec3 p0 = at(i), p1 = at(i + 1);
    glm::vec3 m0 = (at(i + 1) - at(i - 1)) * 0.5f;
    glm::vec3 m1 = (at(i + 2) - at(i)) * 0.5f;
    // Each tangent is half the chord between a point's two neighbours, and a third of it gives the
    // Bezier handle. For open points at x = 0, 10, 20, segment 0 has m0 = 5 and m1 = 10, so its
    // handles lie at about 1.67 and 6.67. Neighbouring segments use the same tangent at their
    // shared point, which keeps the direction continuous there.
    return {p0, p0 + m0 / 3.0f, p1 - m1 / 3.0f, p1};
}

float BezierSpline::Wrap(float t) const {
    if (m_loop) {
        // Subtracting the floor also handles negative values: -0.25 becomes 0.75. Exactly 1
        // becomes 0, the same place on a loop.
        t = t - std::floor(t);
        return t;
    }
    return std::clamp(t, 0.0f, 1.0f);
}

void BezierSpline::Locate(float t, int segments, int& index, float& u) const {
    float s = Wrap(t) * static_cast<float>(segments);
    index = static_cast<int>(std::floor(s));
    // At t = 1 on an open spline with 3 segments, s is 3, one past the last index; this makes it
    // index 2 with u = 1, the end of the final segment. An ordinary value such as t = 0.5 gives s
    // = 1.5, so index 1 and u = 0.5.
    if (index >= segments) index = segments - 1;
    if (index < 0) index = 0;
    u = s - static_cast<float>(index);
}

glm::vec3 BezierSpline::Evaluate(const std::vector<glm::vec3>& p, float t) const {
    if (p.empty()) return transform()->position();
    if (p.size() == 1) return p[0];
    int segments = m_loop ? static_cast<int>(p.size()) : static_cast<int>(p.size()) - 1;
    int i;
    float u;
    Locate(t, segments, i, u);
    Segment s = MakeSegment(p, i, m_loop);
    float v = 1.0f - u;
    return v * v * v * s.b0 + 3.0f * v * v * u * s.b1 + 3.0f * v * u * u * s.b2 + u * u * u * s.b3;
}

glm::vec3 BezierSpline::Derivative(const std::vector<glm::vec3>& p, float t) const {
    if (p.size() < 2) return glm::vec3(0.0f);
    int segments = m_loop ? static_cast<int>(p.size()) : static_cast<int>(p.size()) - 1;
    int i;
    float u;
    Locate(t, segments, i, u);
    Segment s = MakeSegment(p, i, m_loop);
    float v = 1.0f - u;
    // d/dt over the whole spline: the segment's derivative times the segment count.
    glm::vec3 d = 3.0f * v * v * (s.b1 - s.b0) + 6.0f * v * u * (s.b2 - s.b1) + 3.0f * u * u * (s.b3 - s.b2);
    return d * static_cast<float>(segments);
}

glm::vec3 BezierSpline::GetPoint(float t) const { return Evaluate(WorldPoints(), t); }

glm::vec3 BezierSpline::GetTangent(float t) const {
    auto p = WorldPoints();
    if (p.size() < 2) {
        Engine::Transform* only = Point(0);
        return only ? only->forward() : transform()->forward();
    }
    glm::vec3 d = Derivative(p, t);
    float len = glm::length(d);
    if (len < 1e-6f) {
        // A cusp: fall back on the chord through the neighbourhood.
        d = Evaluate(p, t + 1e-3f) - Evaluate(p, t - 1e-3f);
        len = glm::length(d);
        // When even the chord has no length, for example with all points in one place, the spline
        // node's forward avoids a division by zero.
        if (len < 1e-6f) return transform()->forward();
    }
    return d / len;
}

float BezierSpline::FindNearestPoint(const glm::vec3& position, int accuracy, int iterations) const {
    auto p = WorldPoints();
    if (p.size() < 2) return 0.0f;
    int segments = m_loop ? static_cast<int>(p.size()) : static_cast<int>(p.size()) - 1;
    int samples = std::max(1, accuracy) * segments;
    float step = 1.0f / static_cast<float>(samples);
    float bestT = 0.0f;
    float bestD = std::numeric_limits<float>::max();
    // On a loop t = 1 is the same point as t = 0, so that sample is left out; an open spline needs
    // it to test its end.
    int last = m_loop ? samples - 1 : samples;
    for (int k = 0; k <= last; ++k) {
        float t = static_cast<float>(k) * step;
        glm::vec3 d = Evaluate(p, t) - position;
        // Squared distances order the samples just as real distances would, without a square root.
        float dd = glm::dot(d, d);
        if (dd < bestD) {
            bestD = dd;
            bestT = t;
        }
    }
    // Refinement: scan a window of one coarse step either side, then half of it, and so on.
    float extent = step;
    for (int pass = 0; pass < iterations; ++pass) {
        // The centre is fixed for the whole pass, because bestT may change while the window is
        // being scanned.
        float centre = bestT;
        for (int k = -5; k <= 5; ++k) {
            // Wrapping lets the window cross the seam of a loop: with a step of 0.0025 and the
            // best sample at 0, k = -5 tests 0.9975.
            float t = Wrap(centre + extent * static_cast<float>(k) / 5.0f);
            if (!m_loop) t = std::clamp(t, 0.0f, 1.0f);
            glm::vec3 d = Evaluate(p, t) - position;
            float dd = glm::dot(d, d);
            if (dd < bestD) {
                bestD = dd;
                bestT = t;
            }
        }
        extent *= 0.5f;
    }
    return bestT;
}

float BezierSpline::MoveAlongSpline(float t, float distance, int accuracy) const {
    auto p = WorldPoints();
    if (p.size() < 2 || distance == 0.0f) return t;
    // Accuracy 3 gives 24 steps, so a distance of 48 is walked 2 units at a time.
    int steps = std::max(1, accuracy) * 8;
    float perStep = distance / static_cast<float>(steps);
    for (int k = 0; k < steps; ++k) {
        float speed = glm::length(Derivative(p, t)); // world units per unit of t
        // Where the curve has no speed, dt would need a division by zero, so the walk ends early
        // at the current t.
        if (speed < 1e-6f) break;
        float dt = perStep / speed;
        // Correct the estimate with the chord actually travelled.
        glm::vec3 a = Evaluate(p, t);
        float next = t + dt;
        if (!m_loop) next = std::clamp(next, 0.0f, 1.0f);
        float chord = glm::length(Evaluate(p, next) - a);
        // Scales the step by wanted over measured length: if dt = 0.005 should cover 2 units but
        // the chord is 2.5, the step becomes 0.004. The absolute value preserves the sign of dt,
        // so backward moves stay backward.
        if (chord > 1e-6f) next = t + dt * (std::fabs(perStep) / chord);
        if (!m_loop) {
            next = std::clamp(next, 0.0f, 1.0f);
            t = next;
            if (t <= 0.0f || t >= 1.0f) break;
        } else {
            // On a loop t may run past 1 or below 0 here; Evaluate and Derivative wrap it
            // themselves, and the return wraps the result.
            t = next;
        }
    }
    return Wrap(t);
}

float BezierSpline::Length(int samplesPerSegment) const {
    auto p = WorldPoints();
    if (p.size() < 2) return 0.0f;
    int segments = m_loop ? static_cast<int>(p.size()) : static_cast<int>(p.size()) - 1;
    int samples = std::max(1, samplesPerSegment) * segments;
    float len = 0.0f;
    glm::vec3 prev = Evaluate(p, 0.0f);
    for (int k = 1; k <= samples; ++k) {
        float t = static_cast<float>(k) / static_cast<float>(samples);
        // The last sample of a loop is the start point, so the sum includes the closing stretch.
        glm::vec3 cur = Evaluate(p, m_loop && k == samples ? 0.0f : t);
        len += glm::length(cur - prev);
        prev = cur;
    }
    return len;
}
