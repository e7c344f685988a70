/*
 * Moves a content rectangle within a viewport in answer to drags, the wheel, snapping and calls
 * from code. Movement goes through SetContentPosition, which respects the enabled axes and tells
 * listeners. Overshoot is the shared measure of how far a position lies past the ends, and
 * subtracting it brings that position back. The pointer handlers set m_dragging and m_snapping,
 * and LateUpdate acts on them: it samples the fling speed, runs the snap spring, or applies edge
 * spring and inertia. Child indices count only active children that have a RectTransform, and the
 * methods that produce or use them must keep to that same filter.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/FieldTable.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace Engine {

REGISTER_COMPONENT(ScrollRect)

namespace {
// Resistance that grows with distance: the result keeps the sign of over but never reaches
// viewSize. Pulling 100 past the end of a 400 view gives 0.1375 inside the fraction, so about 48
// units of movement.
float RubberDelta(float over, float viewSize) {
    return (1.0f - 1.0f / (std::fabs(over) * 0.55f / std::max(viewSize, 1.0f) + 1.0f)) * viewSize *
           (over < 0 ? -1.0f : 1.0f);
}
// Critically damped spring towards target (as in a smooth follow).
float SmoothDamp(float cur, float target, float& vel, float time, float dt) {
    // The floor keeps omega finite when the time is zero. vel carries the spring's state from one
    // call to the next, so each axis needs its own variable.
    time = std::max(0.0001f, time);
    float omega = 2.0f / time;
    float x = omega * dt;
    // A polynomial approximation of e^-x, which stays stable for long frames.
    float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = cur - target;
    float temp = (vel + omega * change) * dt;
    vel = (vel - omega * temp) * exp;
    float out = target + (change + temp) * exp;
    // True when the step passed the target, as when going from 0 to 10 lands on 10.2. The value is
    // then pinned to the target and the spring stopped, so it does not oscillate.
    if ((target - cur > 0.0f) == (out > target)) {
        out = target;
        vel = 0.0f;
    }
    return out;
}
} // namespace

// The table is built on the first call and shared afterwards. The content reference is not among
// these fields; Awake looks for it when it is unset.
const Engine::FieldTable& ScrollRect::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("horizontal", &ScrollRect::m_horizontal),
        Engine::Field("vertical", &ScrollRect::m_vertical),
        Engine::EnumField("movementType", &ScrollRect::m_movementType,
                          {{"Unrestricted", MovementType::Unrestricted},
                           {"Elastic", MovementType::Elastic},
                           {"Clamped", MovementType::Clamped}}),
        Engine::Field("elasticity", &ScrollRect::m_elasticity),
        Engine::Field("inertia", &ScrollRect::m_inertia),
        Engine::Field("decelerationRate", &ScrollRect::m_decelerationRate),
        Engine::Field("snapToChildren", &ScrollRect::m_snapToChildren),
        Engine::Field("snapTime", &ScrollRect::m_snapTime),
        Engine::Field("snapVelocityThreshold", &ScrollRect::m_snapVelocityThreshold),
        Engine::Field("scrollSensitivity", &ScrollRect::m_scrollSensitivity),
    };
    return table;
}

void ScrollRect::Awake() {
    // Content that was assigned beforehand is kept.
    if (!m_content) {
        // Default structure: Viewport/Content, or Content directly under the scroll view.
        Transform* t = transform()->Find("Viewport/Content");
        if (!t) t = transform()->Find("Content");
        if (t) m_content.Reset(t->gameObject()->GetComponent<RectTransform>());
    }
}

// The viewport is whatever parent the content has at the moment, so reparenting the content
// changes it. Without content, this object's own rectangle is used.
RectTransform* ScrollRect::viewport() const {
    RectTransform* c = m_content.Get();
    return c ? c->parentRectTransform() : gameObject()->GetComponent<RectTransform>();
}

glm::vec2 ScrollRect::ScreenToViewLocal(glm::vec2 screen) const {
    glm::vec2 l{0.0f};
    if (RectTransform* v = viewport()) v->ScreenToLocal(screen, l);
    return l;
}

// Works on a candidate position without moving anything, so callers can correct a position before
// applying it. The result is zero on an axis where the position is acceptable.
glm::vec2 ScrollRect::Overshoot(glm::vec2 pos) const {
    RectTransform* c = m_content.Get();
    RectTransform* v = viewport();
    if (!c || !v) return {0, 0};
    // Content rectangle in the viewport's space when its anchored position is pos.
    glm::vec2 delta = pos - c->anchoredPosition();
    glm::vec2 lp = glm::vec2(c->transform()->localPosition()) + delta;
    UIRect cr{lp + c->rect().min, lp + c->rect().max};
    const UIRect& vr = v->rect();
    glm::vec2 off{0.0f};
    for (int a = 0; a < 2; ++a) {
        float csz = cr.max[a] - cr.min[a], vsz = vr.max[a] - vr.min[a];
        if (csz <= vsz) {
            // Shorter than the view: it rests at the top (vertical) or left (horizontal).
            float rest = a == 1 ? (vr.max[a] - cr.max[a]) : (vr.min[a] - cr.min[a]);
            // Negated because callers subtract the result: content whose top is 20 below the
            // view's top has rest 20 and off -20, and pos - off lifts it by 20.
            off[a] = -rest;
        } else if (cr.min[a] > vr.min[a])
            off[a] = cr.min[a] - vr.min[a];
        else if (cr.max[a] < vr.max[a])
            off[a] = cr.max[a] - vr.max[a];
    }
    // A disabled axis reports nothing, so neither springs nor clamping act on it.
    if (!m_horizontal) off.x = 0;
    if (!m_vertical) off.y = 0;
    return off;
}

void ScrollRect::SetContentPosition(glm::vec2 p) {
    RectTransform* c = m_content.Get();
    if (!c) return;
    glm::vec2 cur = c->anchoredPosition();
    if (!m_horizontal) p.x = cur.x;
    if (!m_vertical) p.y = cur.y;
    // Listeners hear only of real changes, after the new position is in place, so the value they
    // receive is current.
    if (p != cur) {
        c->SetAnchoredPosition(p);
        onValueChanged.Invoke(normalizedPosition());
    }
}

void ScrollRect::ScrollToShow(RectTransform* target) {
    RectTransform* c = m_content.Get();
    RectTransform* v = viewport();
    if (!c || !v || !target || target == c) return;
    if (m_snapToChildren) {
        // The child of the content that holds the target, counted among the active ones.
        Transform* t = target->transform();
        while (t && t->parent() != c->transform()) t = t->parent();
        // The climb ended without meeting the content, so the target is not inside it.
        if (!t) return;
        int index = 0;
        for (Transform* ch : c->transform()->children()) {
            if (ch == t) break;
            // This must match the filter in PositionCentering, or the index would point at a
            // different child.
            if (ch->gameObject()->activeSelf() && ch->gameObject()->GetComponent<RectTransform>()) ++index;
        }
        SnapTo(index);
        return;
    }
    const UIRect tb = target->ScreenBounds(), vb = v->ScreenBounds();
    glm::vec2 shift{0.0f}; // screen pixels the content moves
    for (int a = 0; a < 2; ++a) {
        // Keeps 4% of the view free around the target. For a view of 0 to 500 the margin is 20, so
        // a target at 490 to 540 shifts by -60 and ends at 430 to 480. A target too large for view
        // and margins is aligned by its top or left instead.
        const float margin = 0.04f * (vb.max[a] - vb.min[a]);
        if (tb.max[a] - tb.min[a] + 2 * margin > vb.max[a] - vb.min[a])
            shift[a] = a == 1 ? vb.max[a] - margin - tb.max[a] : vb.min[a] + margin - tb.min[a]; // too big: its start
        else if (tb.max[a] > vb.max[a] - margin)
            shift[a] = vb.max[a] - margin - tb.max[a];
        else if (tb.min[a] < vb.min[a] + margin)
            shift[a] = vb.min[a] + margin - tb.min[a];
    }
    if (!m_horizontal) shift.x = 0.0f;
    if (!m_vertical) shift.y = 0.0f;
    if (shift == glm::vec2(0.0f)) return;
    // Pixels to the content's own units (its parent's scale).
    const glm::vec3 scale = v->transform()->lossyScale();
    // At a scale of 2, a shift of 60 pixels is 30 units. The absolute value handles mirrored views
    // and the floor avoids dividing by zero.
    glm::vec2 pos = c->anchoredPosition() + shift / glm::max(glm::abs(glm::vec2(scale)), glm::vec2(0.0001f));
    if (m_movementType != MovementType::Unrestricted) pos -= Overshoot(pos);
    // A fling or snap still running would otherwise carry the content away again in LateUpdate.
    m_velocity = {0, 0};
    m_snapping = false;
    SetContentPosition(pos);
}

// Stops a fling on this event already, before any drag begins. A running snap goes on until
// OnBeginDrag.
void ScrollRect::OnInitializePotentialDrag(PointerEventData&) { m_velocity = {0, 0}; }

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    if (!m_content) return;
    m_dragging = true;
    m_snapping = false;
    // Pointer and content are both remembered from the start, so OnDrag works from the total
    // movement. Clamping or resistance in one event therefore leaves no error behind for the next.
    m_dragStartPointer = ScreenToViewLocal(e.position);
    m_dragStartContent = m_content->anchoredPosition();
}

void ScrollRect::OnDrag(PointerEventData& e) {
    RectTransform* c = m_content.Get();
    RectTransform* v = viewport();
    if (!m_dragging || !c || !v) return;
    glm::vec2 pointer = ScreenToViewLocal(e.position);
    glm::vec2 pos = m_dragStartContent + (pointer - m_dragStartPointer);
    glm::vec2 over = Overshoot(pos);
    if (m_movementType == MovementType::Elastic) {
        // pos - over is the edge itself; the softened distance is added to it, so the content
        // trails the pointer beyond the end.
        for (int a = 0; a < 2; ++a)
            if (over[a] != 0) pos[a] = pos[a] - over[a] + RubberDelta(over[a], v->rect().size()[a]);
    } else if (m_movementType == MovementType::Clamped) {
        pos -= over;
    }
    SetContentPosition(pos);
}

void ScrollRect::OnEndDrag(PointerEventData&) {
    // The velocity is left as it is: LateUpdate turns it into inertia, or the snap below uses it
    // to choose a child.
    m_dragging = false;
    if (m_snapToChildren && m_content) {
        float speed = m_vertical ? m_velocity.y : m_velocity.x;
        // Only a fling faster than the threshold gets a direction; a slower release settles on the
        // nearest child.
        float bias = std::fabs(speed) > m_snapVelocityThreshold ? (speed > 0 ? 1.0f : -1.0f) : 0.0f;
        int idx = NearestChild(m_content->anchoredPosition(), bias);
        if (idx >= 0) SnapTo(idx);
    }
}

void ScrollRect::OnScroll(glm::vec2 delta) {
    RectTransform* c = m_content.Get();
    if (!c || m_dragging) return;
    // Wheel up shows what is above: the content moves down. A horizontal list takes the
    // vertical wheel too (most mice have only that one).
    glm::vec2 d{-delta.x, -delta.y};
    // A wheel turned up has d.y negative, so d.x becomes positive and the content moves right,
    // revealing what lies to its left.
    if (m_horizontal && !m_vertical && d.x == 0.0f) d.x = -d.y;
    glm::vec2 pos = c->anchoredPosition() + d * m_scrollSensitivity;
    if (m_movementType != MovementType::Unrestricted) pos -= Overshoot(pos); // the wheel stops at the ends
    m_velocity = {0, 0};
    m_snapping = false;
    SetContentPosition(pos);
    if (m_snapToChildren) {
        // Measured after the move, so a wheel step too small to bring another child nearest
        // springs back to the same one.
        int idx = NearestChild(c->anchoredPosition(), 0.0f);
        if (idx >= 0) SnapTo(idx);
    }
}

// Returns an index among the counted children, or -1 when there are none. contentPos may be a
// position the content does not have yet, as delta shifts the centres to match.
int ScrollRect::NearestChild(glm::vec2 contentPos, float bias) const {
    RectTransform* c = m_content.Get();
    RectTransform* v = viewport();
    if (!c || !v) return -1;
    int axis = m_vertical && !m_horizontal ? 1 : 0;
    float viewCentre = v->rect().center()[axis];
    glm::vec2 delta = contentPos - c->anchoredPosition();
    int best = -1, i = 0;
    float bestD = 1e30f;
    std::vector<float> centres;
    for (Transform* ch : c->transform()->children()) {
        if (!ch->gameObject()->activeSelf()) continue;
        auto* rt = ch->gameObject()->GetComponent<RectTransform>();
        if (!rt) continue;
        float centre = (glm::vec2(c->transform()->localPosition()) + delta + glm::vec2(ch->localPosition()) +
                        rt->rect().center())[axis];
        centres.push_back(centre);
        float d = std::fabs(centre - viewCentre);
        if (d < bestD) {
            bestD = d;
            best = i;
        }
        ++i;
    }
    if (best < 0) return -1;
    // A fling goes one further in its direction (content moving left shows the next child).
    if (bias != 0) {
        float dir = axis == 0 ? -bias : bias;
        // The extra step depends on which side the nearest child is. In a horizontal list moving
        // left, a child 30 left of the centre has already passed, so the next one is chosen; one
        // 30 to the right is still arriving and is kept.
        float cur = centres[size_t(best)] - viewCentre;
        if ((dir > 0 && cur <= 0) || (dir < 0 && cur >= 0)) best += axis == 0 ? (dir > 0 ? 1 : -1) : (dir > 0 ? -1 : 1);
        // At either end of the list there is no further child, so the fling stays on the last one.
        best = std::clamp(best, 0, int(centres.size()) - 1);
    }
    return best;
}

glm::vec2 ScrollRect::PositionCentering(int index) const {
    RectTransform* c = m_content.Get();
    RectTransform* v = viewport();
    if (!c || !v) return {0, 0};
    int i = 0;
    for (Transform* ch : c->transform()->children()) {
        if (!ch->gameObject()->activeSelf()) continue;
        auto* rt = ch->gameObject()->GetComponent<RectTransform>();
        if (!rt) continue;
        // The counter advances only for children that passed the checks above, in step with
        // NearestChild.
        if (i++ != index) continue;
        glm::vec2 childCentre = glm::vec2(c->transform()->localPosition()) + glm::vec2(ch->localPosition()) +
                                rt->rect().center();
        glm::vec2 shift = v->rect().center() - childCentre;
        glm::vec2 p = c->anchoredPosition() + shift;
        if (!m_horizontal) p.x = c->anchoredPosition().x;
        if (!m_vertical) p.y = c->anchoredPosition().y;
        return p;
    }
    // An index that matches no child gives the present position, so a snap to it does not move.
    return c->anchoredPosition();
}

void ScrollRect::SnapTo(int index, bool instant) {
    if (!m_content) return;
    // Comes before PositionCentering, which reads child positions that a pending layout could
    // still change.
    Canvas::ForceUpdateCanvases();
    m_snapIndex = index;
    m_snapTarget = PositionCentering(index);
    m_velocity = {0, 0};
    // An instant snap reports at once; a smooth one reports from LateUpdate on arrival. Clearing
    // m_snapVel keeps an earlier snap's speed out of the new one.
    if (instant) {
        m_snapping = false;
        SetContentPosition(m_snapTarget);
        onSnapped.Invoke(index);
    } else {
        m_snapping = true;
        m_snapVel = {0, 0};
    }
}

glm::vec2 ScrollRect::normalizedPosition() {
    RectTransform* c = m_content.Get();
    RectTransform* v = viewport();
    if (!c || !v) return {0, 0};
    glm::vec2 out{0.0f};
    glm::vec2 lp(c->transform()->localPosition());
    for (int a = 0; a < 2; ++a) {
        float cmin = lp[a] + c->rect().min[a], csz = c->rect().size()[a], vsz = v->rect().size()[a];
        float range = csz - vsz;
        // Content that fits has no range to divide by. It reports top and left, which is where
        // Overshoot lets it rest.
        if (range <= 0) {
            out[a] = a == 1 ? 1.0f : 0.0f;
            continue;
        }
        // 0 means the low edges meet and 1 the high edges. With content of 1000, a view of 400 and
        // the content's low edge 150 below the view's, this is 150/600 = 0.25.
        out[a] = (v->rect().min[a] - cmin) / range;
    }
    return out;
}

void ScrollRect::SetNormalizedPosition(glm::vec2 n) {
    RectTransform* c = m_content.Get();
    RectTransform* v = viewport();
    if (!c || !v) return;
    glm::vec2 lp(c->transform()->localPosition());
    glm::vec2 pos = c->anchoredPosition();
    for (int a = 0; a < 2; ++a) {
        float cmin = lp[a] + c->rect().min[a], range = c->rect().size()[a] - v->rect().size()[a];
        if (range <= 0) continue;
        // The inverse of normalizedPosition: 0.25 with a range of 600 puts the low edge 150 below
        // the view's. n is not limited, so values outside 0 to 1 go past the ends.
        float want = v->rect().min[a] - n[a] * range;
        pos[a] += want - cmin;
    }
    SetContentPosition(pos);
}

void ScrollRect::LateUpdate() {
    RectTransform* c = m_content.Get();
    if (!c) return;
    float dt = Time::unscaledDeltaTime;
    // The fling speed below divides by dt, so a frame without time is skipped.
    if (dt <= 0) return;
    glm::vec2 pos = c->anchoredPosition();
    if (m_dragging) {
        // Track the fling speed from how the content moved.
        glm::vec2 v = (pos - m_prevPosition) / dt;
        // Blending steadies the speed: at dt 0.02 a new sample weighs 0.2, and from 0.1 on it
        // replaces the old value. One still frame before release therefore does not cancel a
        // fling.
        m_velocity = glm::mix(m_velocity, v, std::min(1.0f, dt * 10.0f));
    } else if (m_snapping) {
        glm::vec2 p = pos;
        p.x = SmoothDamp(pos.x, m_snapTarget.x, m_snapVel.x, m_snapTime, dt);
        p.y = SmoothDamp(pos.y, m_snapTarget.y, m_snapVel.y, m_snapTime, dt);
        // The spring only creeps closer, so within half a unit the exact target is taken and the
        // snap ends.
        if (glm::length(p - m_snapTarget) < 0.5f) {
            p = m_snapTarget;
            m_snapping = false;
        }
        SetContentPosition(p);
        // Comes after the final move and with m_snapping already cleared, so a listener sees the
        // resting position and can start another snap.
        if (!m_snapping) onSnapped.Invoke(m_snapIndex);
    } else {
        glm::vec2 over = Overshoot(pos);
        glm::vec2 p = pos;
        for (int a = 0; a < 2; ++a) {
            if (m_movementType == MovementType::Elastic && over[a] != 0) {
                // Spring back to the edge; inertia stops at the edge.
                p[a] = SmoothDamp(pos[a], pos[a] - over[a], m_elasticVel[a], m_elasticity, dt);
                m_velocity[a] = 0;
            } else if (m_inertia) {
                // The rate is the share of speed kept per second, which makes the slowdown
                // independent of frame rate: a rate of 0.25 over half a second keeps 0.25^0.5 =
                // 0.5.
                m_velocity[a] *= std::pow(m_decelerationRate, dt);
                if (std::fabs(m_velocity[a]) < 1.0f) m_velocity[a] = 0;
                p[a] += m_velocity[a] * dt;
                if (m_movementType == MovementType::Clamped) {
                    // Tested after the step, so the content stops exactly at the end instead of
                    // passing it for a frame.
                    float o = Overshoot(p)[a];
                    if (o != 0) {
                        p[a] -= o;
                        m_velocity[a] = 0;
                    }
                }
            } else {
                m_velocity[a] = 0;
                if (m_movementType == MovementType::Clamped) p[a] -= over[a];
            }
        }
        if (p != pos) SetContentPosition(p);
    }
    // Read back from the content, since a disabled axis may have refused the move. All three modes
    // record it, so the first frame of a drag measures from the right place.
    m_prevPosition = c->anchoredPosition();
}

} // namespace Engine
