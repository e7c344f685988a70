/*
 * Turns anchors, pivot, anchored position and size delta into a local rectangle, and writes the
 * pivot's place to the Transform. The layout pass calls Resolve with the parent's rectangle; after
 * that the setters redo the result themselves against that remembered rectangle, and NoteChanged
 * decides whether a full pass is needed too. The last position written is kept in m_writtenLocal,
 * so a Transform moved from elsewhere is noticed by comparison and its place adopted as the
 * anchored position. The remaining methods convert between local and screen space, or load values
 * from fields.
 */
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/ui/LayoutUtility.h"

namespace Engine {

REGISTER_COMPONENT(RectTransform)

glm::vec2 RectTransform::AnchorReference(const UIRect& p) const {
    // The point in the parent that anchoredPosition is measured from: the pivot's fraction of the
    // way between the anchors. In a parent from -400 to 400, anchors 0.25 and 0.75 with pivot 0
    // give -200. When the anchors coincide, the pivot plays no part.
    glm::vec2 amin = p.min + m_anchorMin * p.size();
    glm::vec2 amax = p.min + m_anchorMax * p.size();
    return amin + (amax - amin) * m_pivot;
}

glm::vec2 RectTransform::anchoredPosition() const {
    // Someone moved the transform (a tween): the anchored position follows it.
    if (m_resolved && gameObject()) {
        glm::vec2 lp(transform()->localPosition());
        if (lp != m_writtenLocal) return lp - AnchorReference(m_parentRect);
    }
    return m_anchoredPosition;
}

// Rebuilds the rectangle around the pivot, which is its local origin. In a parent 800 wide,
// anchors 0 to 1 with a size delta of -40 give a width of 760, from -380 to 380 for a centred
// pivot.
void RectTransform::WriteLocal() {
    if (!gameObject()) return;
    glm::vec2 parentSize = m_parentRect.size();
    glm::vec2 span = (m_anchorMax - m_anchorMin) * parentSize;
    glm::vec2 size = span + m_sizeDelta;
    m_rect.min = -m_pivot * size;
    m_rect.max = (glm::vec2(1.0f) - m_pivot) * size;
    glm::vec2 p = AnchorReference(m_parentRect) + m_anchoredPosition;
    glm::vec3 lp = transform()->localPosition();
    // Keeps z, and leaves the Transform alone when x and y already match.
    if (lp.x != p.x || lp.y != p.y) transform()->SetLocalPosition({p.x, p.y, lp.z});
    m_writtenLocal = p;
}

bool RectTransform::MovedSinceWritten() const {
    return m_resolved && gameObject() && glm::vec2(transform()->localPosition()) != m_writtenLocal;
}

namespace {
bool SameRect(const UIRect& a, const UIRect& b) { return a.min == b.min && a.max == b.max; }
} // namespace

void RectTransform::NoteChanged(const UIRect& before) {
    if (!m_resolved || m_placed || m_measured) {
        LayoutUtility::MarkDirty();
        return;
    }
    // The rectangle is relative to the pivot, so merely moving an element leaves it equal. Moving
    // a panel with many children therefore costs no layout pass, unless a group places it or
    // something measures it.
    if (!SameRect(before, m_rect) && gameObject() && transform()->childCount() > 0) LayoutUtility::MarkDirty();
}

void RectTransform::Resolve(const UIRect& parentRect) {
    if (m_resolved && gameObject()) {
        glm::vec2 lp(transform()->localPosition());
        // Must run before m_parentRect is replaced, since the moved position was relative to the
        // old parent. With a right anchor in a centred parent, a node moved to 380 when the edge
        // was at 400 keeps an offset of -20, and lands on 480 once the edge is at 500.
        if (lp != m_writtenLocal) m_anchoredPosition = lp - AnchorReference(m_parentRect);
    }
    const UIRect before = m_rect;
    m_parentRect = parentRect;
    m_resolved = true;
    WriteLocal();
    // A group or fitter above read the old size earlier in this pass: it needs another.
    if (m_measured && !SameRect(before, m_rect)) LayoutUtility::MarkDirty();
}

// Each setter leaves when nothing would change: the same value and the transform where this
// rectangle put it (a moved transform is adopted as the anchored position, as before).
void RectTransform::SetAnchoredPosition(glm::vec2 v) {
    if (v == m_anchoredPosition && !MovedSinceWritten()) return;
    const UIRect before = m_rect;
    m_anchoredPosition = v;
    if (m_resolved) WriteLocal();
    NoteChanged(before);
}
void RectTransform::SetSizeDelta(glm::vec2 v) {
    if (v == m_sizeDelta && !MovedSinceWritten()) return;
    const UIRect before = m_rect;
    // Takes over the place of a moved Transform first; otherwise WriteLocal would put it back
    // where it was.
    m_anchoredPosition = anchoredPosition();
    m_sizeDelta = v;
    if (m_resolved) WriteLocal();
    NoteChanged(before);
}
void RectTransform::SetAnchorMin(glm::vec2 v) { SetAnchors(v, m_anchorMax); }
void RectTransform::SetAnchorMax(glm::vec2 v) { SetAnchors(m_anchorMin, v); }
void RectTransform::SetAnchors(glm::vec2 mn, glm::vec2 mx) {
    if (mn == m_anchorMin && mx == m_anchorMax && !MovedSinceWritten()) return;
    const UIRect before = m_rect;
    // Read before the anchors change, because the conversion uses the old anchors. The offset is
    // then kept as a number, so the element itself shifts with its new anchors.
    m_anchoredPosition = anchoredPosition();
    m_anchorMin = mn;
    m_anchorMax = mx;
    if (m_resolved) WriteLocal();
    NoteChanged(before);
}
void RectTransform::SetPivot(glm::vec2 v) {
    if (v == m_pivot && !MovedSinceWritten()) return;
    const UIRect before = m_rect;
    // Also read before the change, since the reference point depends on the pivot.
    m_anchoredPosition = anchoredPosition();
    m_pivot = v;
    if (m_resolved) WriteLocal();
    NoteChanged(before);
}

glm::vec2 RectTransform::offsetMin() const { return anchoredPosition() - m_sizeDelta * m_pivot; }
glm::vec2 RectTransform::offsetMax() const { return anchoredPosition() + m_sizeDelta * (glm::vec2(1.0f) - m_pivot); }
// Moves the lower-left corner and leaves the upper-right one in place. With a centred pivot, size
// 100 and position 0, going from -50 to -30 gives position 10 and size 80, so the other corner
// stays at 50.
void RectTransform::SetOffsetMin(glm::vec2 v) {
    glm::vec2 d = v - offsetMin();
    if (d == glm::vec2(0.0f) && !MovedSinceWritten()) return;
    const UIRect before = m_rect;
    m_anchoredPosition = anchoredPosition() + d * (glm::vec2(1.0f) - m_pivot);
    m_sizeDelta -= d;
    if (m_resolved) WriteLocal();
    NoteChanged(before);
}
// The mirror case: the position moves by the pivot's share of the change, which holds the
// lower-left corner still.
void RectTransform::SetOffsetMax(glm::vec2 v) {
    glm::vec2 d = v - offsetMax();
    if (d == glm::vec2(0.0f) && !MovedSinceWritten()) return;
    const UIRect before = m_rect;
    m_anchoredPosition = anchoredPosition() + d * m_pivot;
    m_sizeDelta += d;
    if (m_resolved) WriteLocal();
    NoteChanged(before);
}
void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
    glm::vec2 sd = m_sizeDelta;
    // The anchors already provide this much, so only the rest goes into the size delta: a size of
    // 300 over an 800 span stores -500. Before the first Resolve the parent's rectangle is empty
    // and the span is 0.
    float span = (m_anchorMax[axis] - m_anchorMin[axis]) * m_parentRect.size()[axis];
    sd[axis] = size - span;
    SetSizeDelta(sd);
}
// The pivot is left alone; with zero offsets the rectangle covers the parent for any pivot.
void RectTransform::Stretch() {
    if (m_anchorMin == glm::vec2(0, 0) && m_anchorMax == glm::vec2(1, 1) && m_sizeDelta == glm::vec2(0, 0) &&
        m_anchoredPosition == glm::vec2(0, 0) && !MovedSinceWritten())
        return;
    const UIRect before = m_rect;
    m_anchorMin = {0, 0};
    m_anchorMax = {1, 1};
    m_sizeDelta = {0, 0};
    m_anchoredPosition = {0, 0};
    if (m_resolved) WriteLocal();
    NoteChanged(before);
}

void RectTransform::Awake() { LayoutUtility::MarkDirty(); }
void RectTransform::OnEnable() { LayoutUtility::MarkDirty(); }
// Turning inactive takes the element out of the pass, which changes the others only when a
// layout group arranged it among its siblings.
void RectTransform::OnDisable() {
    if (m_placed) LayoutUtility::MarkDirty();
}
void RectTransform::OnDestroy() { LayoutUtility::MarkDirty(); }
void RectTransform::OnHierarchyChanged() { LayoutUtility::MarkDirty(); }

RectTransform* RectTransform::parentRectTransform() const {
    Transform* p = transform()->parent();
    // Looks at the direct parent only; a parent without a RectTransform gives null even if one
    // sits higher up.
    return p ? p->gameObject()->GetComponent<RectTransform>() : nullptr;
}

void RectTransform::GetWorldCorners(glm::vec3 out[4]) const {
    const glm::mat4& m = transform()->localToWorldMatrix();
    glm::vec2 c[4] = {{m_rect.min.x, m_rect.min.y},
                      {m_rect.min.x, m_rect.max.y},
                      {m_rect.max.x, m_rect.max.y},
                      {m_rect.max.x, m_rect.min.y}};
    for (int i = 0; i < 4; ++i) out[i] = glm::vec3(m * glm::vec4(c[i], 0.0f, 1.0f));
}

bool RectTransform::ScreenToLocal(glm::vec2 screen, glm::vec2& local) const {
    const glm::mat4& m = transform()->localToWorldMatrix();
    // UI lives in the z = 0 plane of its canvas: invert the 2D part of the matrix.
    glm::mat3 a(glm::vec3(m[0].x, m[0].y, 0), glm::vec3(m[1].x, m[1].y, 0), glm::vec3(m[3].x, m[3].y, 1));
    float det = glm::determinant(a);
    // A scale of zero on an axis, for example, flattens the element to a line; local is then left
    // unwritten.
    if (std::fabs(det) < 1e-12f) return false;
    glm::vec3 l = glm::inverse(a) * glm::vec3(screen, 1.0f);
    local = {l.x, l.y};
    return true;
}

bool RectTransform::ContainsScreenPoint(glm::vec2 screen) const {
    glm::vec2 l;
    // The order matters: l has a value only when the conversion succeeded. Testing in local space
    // keeps the answer exact for rotated elements.
    return ScreenToLocal(screen, l) && m_rect.Contains(l);
}

UIRect RectTransform::ScreenBounds() const {
    glm::vec3 c[4];
    GetWorldCorners(c);
    // Starts from a real corner, because an empty box at zero would pull the origin into the
    // bounds. A 100 x 100 square turned by 45 degrees gives about 141 x 141.
    UIRect r{{c[0].x, c[0].y}, {c[0].x, c[0].y}};
    for (auto& p : c) {
        r.min = glm::min(r.min, glm::vec2(p));
        r.max = glm::max(r.max, glm::vec2(p));
    }
    return r;
}

void RectTransform::Deserialize(const Fields& f) {
    // The fields are written directly below, without the setters that would report the change.
    LayoutUtility::MarkDirty();
    // Shorthand anchor presets: "stretch", "center", "top", "bottom", "left", "right",
    // "top-stretch", "bottom-stretch", "left-stretch", "right-stretch", "top-left", ...
    if (f.Has("preset")) {
        std::string p;
        f.Get("preset", p);
        struct P {
            const char* n;
            glm::vec2 mn, mx, pv;
        };
        static const P presets[] = {
            {"stretch", {0, 0}, {1, 1}, {0.5f, 0.5f}},
            {"center", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}},
            {"top", {0.5f, 1}, {0.5f, 1}, {0.5f, 1}},
            {"bottom", {0.5f, 0}, {0.5f, 0}, {0.5f, 0}},
            {"left", {0, 0.5f}, {0, 0.5f}, {0, 0.5f}},
            {"right", {1, 0.5f}, {1, 0.5f}, {1, 0.5f}},
            {"top-left", {0, 1}, {0, 1}, {0, 1}},
            {"top-right", {1, 1}, {1, 1}, {1, 1}},
            {"bottom-left", {0, 0}, {0, 0}, {0, 0}},
            {"bottom-right", {1, 0}, {1, 0}, {1, 0}},
            {"top-stretch", {0, 1}, {1, 1}, {0.5f, 1}},
            {"bottom-stretch", {0, 0}, {1, 0}, {0.5f, 0}},
            {"middle-stretch", {0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}},
            {"left-stretch", {0, 0}, {0, 1}, {0, 0.5f}},
            {"right-stretch", {1, 0}, {1, 1}, {1, 0.5f}},
            {"center-stretch", {0.5f, 0}, {0.5f, 1}, {0.5f, 0.5f}},
        };
        bool found = false;
        for (auto& e : presets)
            if (p == e.n) {
                m_anchorMin = e.mn;
                m_anchorMax = e.mx;
                m_pivot = e.pv;
                found = true;
                // Clears the size delta on stretched axes only, so that the element matches its
                // parent there. A top-stretch preset zeroes the width delta and keeps the height.
                if (glm::vec2(e.mn) == glm::vec2(0, 0) && glm::vec2(e.mx) == glm::vec2(1, 1))
                    m_sizeDelta = {0, 0};
                else if (e.mn.x == 0 && e.mx.x == 1)
                    m_sizeDelta.x = 0;
                else if (e.mn.y == 0 && e.mx.y == 1)
                    m_sizeDelta.y = 0;
            }
        if (!found) f.Fail("preset", "unknown anchor preset '" + p + "'");
    }
    // Read after the preset, so explicit values win over it.
    f.Get("anchorMin", m_anchorMin);
    f.Get("anchorMax", m_anchorMax);
    f.Get("pivot", m_pivot);
    f.Get("anchoredPosition", m_anchoredPosition);
    f.Get("sizeDelta", m_sizeDelta);
    // When both are given, size wins over sizeDelta.
    if (f.Has("size")) f.Get("size", m_sizeDelta);
    // Offsets from the anchors: [left, bottom, right, top] insets (positive = inward).
    if (f.Has("insets")) {
        glm::vec4 in{0.0f};
        f.Get("insets", in);
        // Right and top are negated because insets point inward. Insets 10, 20, 30, 40 with a
        // centred pivot give size delta (-40, -60) and position (-10, -10). This comes last
        // because it needs the final pivot, and it replaces any position and size read above.
        glm::vec2 omin{in.x, in.y}, omax{-in.z, -in.w};
        m_sizeDelta = omax - omin;
        m_anchoredPosition = omin + m_sizeDelta * m_pivot;
    }
}

} // namespace Engine
