/*
 * Keeps each Transform's local position, rotation and scale as the source of truth and derives
 * world values from them on demand. A setter skips or stores the local value, then marks the
 * subtree stale and queues its watches; the next read rebuilds the world matrix, ancestors first.
 * World setters convert into the parent's space and store local values too. Reparenting has to
 * carry three things across: the world pose if asked, the watch counts of the ancestors, and the
 * version sum. Angles are in degrees, and forward is +Z with +Y up.
 */
#include "engine/core/Transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"

namespace Engine {

// The axis may have any length except zero, which has no direction to normalise.
glm::quat AngleAxis(float degrees, const glm::vec3& axis) {
    return glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
}

glm::quat EulerToQuat(const glm::vec3& d) {
    // Applied Z, then X, then Y: q = qY * qX * qZ.
    glm::quat qx = glm::angleAxis(glm::radians(d.x), glm::vec3(1, 0, 0));
    glm::quat qy = glm::angleAxis(glm::radians(d.y), glm::vec3(0, 1, 0));
    glm::quat qz = glm::angleAxis(glm::radians(d.z), glm::vec3(0, 0, 1));
    return qy * qx * qz;
}

// Brings an angle into 0 up to but not including 360. fmod keeps the sign, so -90 stays -90 and
// then becomes 270. The last test catches tiny negatives: -0.00001 + 360 rounds to 360 in a float
// and must come out as 0.
static float Wrap360(float deg) {
    float r = std::fmod(deg, 360.0f);
    if (r < 0) r += 360.0f;
    if (r >= 359.9999f) r = 0.0f;
    return r;
}

// Undoes EulerToQuat by reading the angles off the rotated axes. With that order forward.y is
// -sin(x), and y and z follow from atan2. X comes from asin, so it covers only -90 to 90 before
// wrapping: (120, 0, 0) returns as (60, 180, 180), the same rotation in other numbers. Don't
// expect the input angles back.
glm::vec3 QuatToEuler(const glm::quat& qIn) {
    glm::quat q = glm::normalize(qIn);
    glm::vec3 f = q * glm::vec3(0, 0, 1);
    glm::vec3 u = q * glm::vec3(0, 1, 0);
    glm::vec3 r = q * glm::vec3(1, 0, 0);
    // Rounding can push the value just past 1, where asin would give NaN.
    float sx = std::clamp(-f.y, -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    // Within about a quarter of a degree of vertical, cos(x) is nearly zero, so both atan2 calls
    // below would work on noise.
    if (std::abs(sx) < 0.99999f) {
        y = std::atan2(f.x, f.z);
        z = std::atan2(r.y, u.y);
    } else {
        // Looking straight up or down: put all yaw into Y, none into Z.
        z = 0.0f;
        y = std::atan2(-r.z, r.x);
    }
    return {Wrap360(glm::degrees(x)), Wrap360(glm::degrees(y)), Wrap360(glm::degrees(z))};
}

glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up) {
    float len = glm::length(forward);
    // A direction too short to normalise gives the identity rotation, so LookAt on the transform's
    // own position resets its world rotation.
    if (len < 1e-6f) return glm::quat(1, 0, 0, 0);
    glm::vec3 f = forward / len;
    glm::vec3 r = glm::cross(up, f);
    if (glm::length(r) < 1e-6f) {
        // Forward parallel to up: pick any perpendicular right vector.
        r = glm::cross(glm::vec3(0, 0, 1), f);
        // Needed when forward and up both lie along Z, where the first substitute is parallel as
        // well.
        if (glm::length(r) < 1e-6f) r = glm::cross(glm::vec3(1, 0, 0), f);
    }
    r = glm::normalize(r);
    glm::vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f); // columns: right, up, forward
    return glm::normalize(glm::quat_cast(m));
}

bool Transform::Unchanged(const void* a, const void* b, size_t n) const {
    // A setter given what is already there (bit for bit: a -0 over a 0 is a change) marks
    // nothing, unless something watches this subtree: the physics places a body again
    // whenever its Transform is set, and that placing is part of how matches play out.
    return m_watchedBelow == 0 && std::memcmp(a, b, n) == 0;
}

Transform::~Transform() {
    // Normally every watch is removed first; one left behind must not point here.
    for (TransformWatch* w = m_watch; w; w = w->next) w->transform = nullptr;
    m_watch = nullptr;
}

// Only the moved transform counts the move. Versions are summed up the hierarchy, so descendants
// see it without being written to.
void Transform::MarkDirty() {
    m_dirty = true;
    ++m_ownMoves;
    NotifyWatches();
    for (Transform* c : m_children) c->MarkAncestorMoved();
}

// Relies on the rule that everything below a stale transform is stale too, which holds because
// Refresh brings the ancestors up to date first. That lets repeated moves between reads stop at
// the first stale child, unless a watch further down must still hear of it.
void Transform::MarkAncestorMoved() {
    if (m_dirty) {
        // Everything below is stale already; only watches need telling.
        if (m_watchedBelow == 0) return;
    }
    m_dirty = true;
    NotifyWatches();
    for (Transform* c : m_children) c->MarkAncestorMoved();
}

void Transform::NotifyWatches() {
    for (TransformWatch* w = m_watch; w; w = w->next)
        if (!w->queued) {
            // The flag keeps a watch in its queue at most once, however many moves happen before
            // it is cleared. The queue pointer must be set before the transform moves.
            w->queued = true;
            w->queue->push_back(w);
        }
}

void Transform::NoteLayerChanged() {
    if (!m_watch) return;
    ++s_watchedLayerChanges;
    NotifyWatches();
}

// Keeps m_watchedBelow equal to the number of watches on a transform and its whole subtree, by
// adding n to from and each of its ancestors. Removal passes a wrapped unsigned value: 3 + (0u -
// 1u) is 2.
void Transform::AddWatchedBelow(unsigned n, Transform* from) {
    for (Transform* t = from; t; t = t->m_parent) t->m_watchedBelow += n;
}

void Transform::AddWatch(TransformWatch* w) {
    w->transform = this;
    w->next = m_watch;
    m_watch = w;
    AddWatchedBelow(1, this);
}

void Transform::RemoveWatch(TransformWatch* w) {
    // The queue entry goes first, even if the transform is already destroyed, as the queue would
    // otherwise keep a pointer to a removed watch.
    if (w->queued && w->queue) {
        auto& q = *w->queue;
        q.erase(std::remove(q.begin(), q.end(), w), q.end());
        w->queued = false;
    }
    Transform* t = w->transform;
    if (!t) return;
    for (TransformWatch** p = &t->m_watch; *p; p = &(*p)->next)
        if (*p == w) {
            *p = w->next;
            AddWatchedBelow(0u - 1u, t);
            break;
        }
    w->transform = nullptr;
    w->next = nullptr;
}

// Applies scale, then rotation, then translation, then the parent's matrix. Being const, it and
// the getters that call it write to the caches, so two threads must not read a stale transform at
// the same time.
void Transform::Refresh() const {
    glm::mat4 local = glm::translate(glm::mat4(1.0f), m_localPosition) * glm::mat4_cast(m_localRotation) *
                      glm::scale(glm::mat4(1.0f), m_localScale);
    m_world = m_parent ? m_parent->localToWorldMatrix() * local : local;
    // Clearing the bits makes the world rotation and the three axes recompute when next asked for.
    m_axesKnown = 0;
    m_dirty = false;
}

const glm::quat& Transform::WorldRotation() const {
    if (m_dirty) Refresh();
    if (!(m_axesKnown & c_Rotation)) {
        glm::quat q = m_localRotation;
        // Multiplies the local rotations up the chain instead of extracting one from the matrix,
        // where scale would distort it.
        for (const Transform* p = m_parent; p; p = p->m_parent) q = p->m_localRotation * q;
        m_worldRotation = q;
        m_axesKnown |= c_Rotation;
    }
    return m_worldRotation;
}

const glm::mat4& Transform::localToWorldMatrix() const {
    if (m_dirty) Refresh();
    return m_world;
}

glm::mat4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

void Transform::SetLocalPosition(const glm::vec3& p) {
    if (Unchanged(&p, &m_localPosition, sizeof p)) return;
    m_localPosition = p;
    MarkDirty();
}
void Transform::SetLocalRotation(const glm::quat& q) {
    // Normalised before the comparison, because the stored value is normalised too.
    const glm::quat n = glm::normalize(q);
    if (Unchanged(&n, &m_localRotation, sizeof n)) return;
    m_localRotation = n;
    MarkDirty();
}
void Transform::SetLocalScale(const glm::vec3& s) {
    if (Unchanged(&s, &m_localScale, sizeof s)) return;
    m_localScale = s;
    MarkDirty();
}
glm::vec3 Transform::localEulerAngles() const { return QuatToEuler(m_localRotation); }
void Transform::SetLocalEulerAngles(const glm::vec3& d) { SetLocalRotation(EulerToQuat(d)); }

glm::vec3 Transform::position() const { return glm::vec3(localToWorldMatrix()[3]); }

glm::quat Transform::rotation() const { return WorldRotation(); }

// A per-axis product that ignores rotation, so under a rotated parent with uneven scale it only
// approximates what the matrix does.
glm::vec3 Transform::lossyScale() const {
    glm::vec3 s = m_localScale;
    for (const Transform* p = m_parent; p; p = p->m_parent) s *= p->m_localScale;
    return s;
}

glm::vec3 Transform::LocalPositionFor(const glm::vec3& p) const {
    return m_parent ? glm::vec3(m_parent->worldToLocalMatrix() * glm::vec4(p, 1.0f)) : p;
}

glm::quat Transform::LocalRotationFor(const glm::quat& q) const {
    return m_parent ? glm::normalize(glm::inverse(m_parent->rotation()) * q) : glm::normalize(q);
}

void Transform::SetPosition(const glm::vec3& p) { SetLocalPosition(LocalPositionFor(p)); }

void Transform::SetRotation(const glm::quat& q) {
    const glm::quat l = LocalRotationFor(q);
    if (Unchanged(&l, &m_localRotation, sizeof l)) return;
    m_localRotation = l;
    MarkDirty();
}

void Transform::SetPositionAndRotation(const glm::vec3& p, const glm::quat& q) {
    // Both local values depend only on the parent, so one mark covers the two.
    const glm::vec3 lp = LocalPositionFor(p);
    const glm::quat lq = LocalRotationFor(q);
    if (Unchanged(&lp, &m_localPosition, sizeof lp) && Unchanged(&lq, &m_localRotation, sizeof lq)) return;
    m_localPosition = lp;
    m_localRotation = lq;
    MarkDirty();
}

glm::vec3 Transform::eulerAngles() const { return QuatToEuler(rotation()); }
void Transform::SetEulerAngles(const glm::vec3& d) { SetRotation(EulerToQuat(d)); }

glm::vec3 Transform::forward() const {
    // This must come before the bit test: a stale transform still has its old bits set, and only
    // Refresh clears them.
    if (m_dirty) Refresh();
    if (!(m_axesKnown & c_Forward)) {
        m_forward = WorldRotation() * glm::vec3(0, 0, 1);
        m_axesKnown |= c_Forward;
    }
    return m_forward;
}
glm::vec3 Transform::right() const {
    if (m_dirty) Refresh();
    if (!(m_axesKnown & c_Right)) {
        m_right = WorldRotation() * glm::vec3(1, 0, 0);
        m_axesKnown |= c_Right;
    }
    return m_right;
}
glm::vec3 Transform::up() const {
    if (m_dirty) Refresh();
    if (!(m_axesKnown & c_Up)) {
        m_up = WorldRotation() * glm::vec3(0, 1, 0);
        m_axesKnown |= c_Up;
    }
    return m_up;
}
void Transform::SetForward(const glm::vec3& dir) { SetRotation(LookRotation(dir)); }

glm::vec3 Transform::TransformPoint(const glm::vec3& l) const {
    return glm::vec3(localToWorldMatrix() * glm::vec4(l, 1.0f));
}
glm::vec3 Transform::InverseTransformPoint(const glm::vec3& w) const {
    return glm::vec3(worldToLocalMatrix() * glm::vec4(w, 1.0f));
}
// Rotates only, so position and scale have no effect and the length is kept.
glm::vec3 Transform::TransformDirection(const glm::vec3& l) const { return rotation() * l; }
glm::vec3 Transform::InverseTransformDirection(const glm::vec3& w) const { return glm::inverse(rotation()) * w; }

void Transform::Translate(const glm::vec3& d, bool worldSpace) {
    SetPosition(position() + (worldSpace ? d : TransformDirection(d)));
}

// Multiplying on the left turns about the world axes, on the right about the transform's own.
void Transform::Rotate(const glm::vec3& e, bool worldSpace) {
    glm::quat q = EulerToQuat(e);
    if (worldSpace)
        SetRotation(q * rotation());
    else
        SetLocalRotation(m_localRotation * q);
}

void Transform::LookAt(const glm::vec3& target, const glm::vec3& up) {
    SetRotation(LookRotation(target - position(), up));
}

// Takes the subtree's watches off the former ancestors while m_parent still leads to them. It
// marks nothing stale; SetParent does that afterwards.
void Transform::DetachFromParent() {
    if (!m_parent) return;
    auto& sib = m_parent->m_children;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    if (m_watchedBelow) AddWatchedBelow(0u - m_watchedBelow, m_parent);
    m_parent = nullptr;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == m_parent) return;
    if (parent && (parent == this || parent->IsChildOf(this))) return; // no cycles
    // The world pose and version must be read before detaching, while the old parent still counts.
    glm::vec3 wp = position();
    glm::quat wr = rotation();
    glm::vec3 ws = lossyScale();
    const unsigned before = version();
    DetachFromParent();
    m_parent = parent;
    if (parent) {
        parent->m_children.push_back(this);
        if (m_watchedBelow) AddWatchedBelow(m_watchedBelow, parent);
    }
    // The sum up the new hierarchy carries on from the old one (MarkDirty below adds one),
    // so this transform and everything below it see their versions move on.
    m_ownMoves += before - version();
    if (worldPositionStays) {
        glm::vec3 ps = parent ? parent->lossyScale() : glm::vec3(1.0f);
        // World scale 2 under a parent of scale 4 gives local scale 0.5. The lower bound avoids
        // dividing by zero under a parent scaled to 0.
        m_localScale = ws / glm::max(ps, glm::vec3(1e-6f));
        if (parent) {
            m_localRotation = glm::normalize(glm::inverse(parent->rotation()) * wr);
            m_dirty = true;
            m_localPosition = glm::vec3(parent->worldToLocalMatrix() * glm::vec4(wp, 1.0f));
        } else {
            m_localRotation = wr;
            m_localPosition = wp;
        }
    }
    MarkDirty();
    m_gameObject->OnParentChanged();
}

// Follows a path such as "A/B" through direct children, taking the first match at each step. An
// empty path or a missing step gives nullptr, never this transform.
Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty() && cur) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : cur->m_children)
            if (c->m_gameObject->name() == part) {
                next = c;
                break;
            }
        cur = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Transform*>(cur == this ? nullptr : cur);
}

// Searches depth first and leaves out this transform, so a match deep under the first child wins
// over the second child itself.
Transform* Transform::FindDeep(std::string_view name) const {
    for (Transform* c : m_children) {
        if (c->m_gameObject->name() == name) return c;
        if (Transform* t = c->FindDeep(name)) return t;
    }
    return nullptr;
}

// Counts a transform as a child of itself.
bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* p = this; p; p = p->m_parent)
        if (p == other) return true;
    return false;
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->m_parent) t = t->m_parent;
    return t;
}

// A root also returns 0, so 0 alone does not prove there is a parent.
size_t Transform::GetSiblingIndex() const {
    if (!m_parent) return 0;
    auto& s = m_parent->m_children;
    return static_cast<size_t>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetSiblingIndex(size_t index) {
    if (!m_parent) return;
    auto& s = m_parent->m_children;
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
    // The index counts positions after removal: moving A to 1 in A, B, C gives B, A, C. Clamping
    // is what lets SetAsLastSibling pass the largest size_t.
    index = std::min(index, s.size());
    s.insert(s.begin() + static_cast<long>(index), this);
    m_gameObject->OnSiblingOrderChanged();
}
void Transform::SetAsLastSibling() { SetSiblingIndex(static_cast<size_t>(-1)); }
void Transform::SetAsFirstSibling() { SetSiblingIndex(0); }

// The result starts with the root's name, whereas Find expects a path that begins below the
// transform it is called on.
std::string Transform::Path() const {
    std::string p = m_gameObject->name();
    for (const Transform* t = m_parent; t; t = t->m_parent) p.insert(0, t->m_gameObject->name() + "/");
    return p;
}

} // namespace Engine
