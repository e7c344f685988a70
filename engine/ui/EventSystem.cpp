/*
 * Turns touches and the mouse into UI events once per frame, and finds the elements under a screen
 * point. Process sends each touch through ProcessTouch, then handles hover, the wheel and cleanup.
 * Between frames, m_pointers keeps one state per finger id, which is how a release is matched to
 * its press and drag. RaycastAll replays the draw list of each canvas to collect hits, and
 * RaycastTop takes the first. Entered, pressed and dragged objects are held by handles, so one
 * destroyed in between reads as null.
 */
#include "engine/ui/EventSystem.h"

#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Mask.h"
#include "engine/ui/UIDrawList.h"

namespace Engine {

REGISTER_COMPONENT(EventSystem)

void EventSystem::Deserialize(const Fields& f) {
    f.Get("m_dragThreshold", m_dragThreshold);
    f.Get("m_hoverEnabled", m_hoverEnabled);
}

namespace {
Handle<EventSystem> g_current;
}

EventSystem* EventSystem::current() {
    if (EventSystem* e = g_current.Get()) return e;
    if (World* w = World::Current())
        if (EventSystem* e = w->FindObjectOfType<EventSystem>()) {
            // Caches the search result, so later calls skip the search while that object lives.
            g_current.Reset(e);
            return e;
        }
    return nullptr;
}

void EventSystem::Awake() {
    // The first one to wake stays current; a later one takes over only when the handle is empty.
    if (!g_current) g_current.Reset(this);
}
void EventSystem::OnDestroy() {
    if (g_current.Get() == this) g_current.Reset();
}

std::vector<Graphic*> EventSystem::RaycastAll(glm::vec2 screen) const {
    std::vector<Graphic*> hits;
    auto canvases = Canvas::All();
    std::vector<UIOp> ops;
    // Canvas::All is in drawing order, so going backwards visits the topmost canvas first.
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        BuildDrawList(*it, ops);
        // Forward pass to know, for each draw, whether its masks contain the point.
        std::vector<bool> maskStack; // inside every open mask
        std::vector<bool> cutStack;  // inside a cut-out area
        // These point into ops, so they are used up before the next canvas rebuilds the list.
        std::vector<const UIOp*> candidates;
        bool inside = true;
        std::vector<bool> insideAt;
        std::vector<InvertedMask*> openInverted;
        std::vector<bool> pointInHole;
        for (const UIOp& op : ops) {
            switch (op.kind) {
            case UIOp::MaskBegin: {
                bool in = op.graphic->rectTransform() && op.graphic->rectTransform()->ContainsScreenPoint(screen);
                // Saves the state outside this mask for MaskEnd to restore, which makes nested
                // masks work.
                maskStack.push_back(inside);
                // The mask's own graphic is a hit target where it is visible.
                if (inside) candidates.push_back(&op);
                // Only the mask's rectangle is tested here: a normal mask passes points inside it,
                // an inverted one points outside it.
                inside = inside && (op.mask->m_inverted ? !in : in);
                break;
            }
            case UIOp::MaskEnd:
                inside = maskStack.empty() ? true : maskStack.back();
                if (!maskStack.empty()) maskStack.pop_back();
                break;
            case UIOp::CutoutsBegin:
                // Until the matching CutoutsEnd, Draw entries count as holes, not as hit targets.
                openInverted.push_back(op.inverted);
                pointInHole.push_back(false);
                break;
            case UIOp::Draw:
                if (!openInverted.empty()) {
                    // A hole: note whether the point is in it; holes are not hit themselves.
                    if (op.graphic->rectTransform() && op.graphic->rectTransform()->ContainsScreenPoint(screen))
                        pointInHole.back() = true;
                } else if (inside) {
                    candidates.push_back(&op);
                }
                break;
            case UIOp::CutoutsEnd:
                // The cut-out graphic becomes a candidate only now, once its holes have been
                // tested against the point.
                if (inside && !pointInHole.back()) candidates.push_back(&op);
                openInverted.pop_back();
                pointInHole.pop_back();
                break;
            }
        }
        // Candidates were gathered in drawing order, so reading them backwards puts the topmost
        // first.
        for (auto g = candidates.rbegin(); g != candidates.rend(); ++g) {
            Graphic* gr = (*g)->graphic;
            if (!(*g)->blocksRaycasts) continue;
            if (!gr->raycastTarget() || !gr->isActiveAndEnabled()) continue;
            RectTransform* rt = gr->rectTransform();
            glm::vec2 local;
            // The point must lie in the element's own rectangle before HitTest gets a say on the
            // local position.
            if (!rt || !rt->ScreenToLocal(screen, local) || !rt->rect().Contains(local)) continue;
            if (!gr->HitTest(local)) continue;
            hits.push_back(gr);
        }
    }
    return hits;
}

GameObject* EventSystem::RaycastTop(glm::vec2 screen) const {
    auto hits = RaycastAll(screen);
    return hits.empty() ? nullptr : hits.front()->gameObject();
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    for (int i = 0; i < Input::touchCount(); ++i) {
        Touch t = Input::GetTouch(i);
        // A negative id accepts every touch; otherwise only the finger with that id is tested.
        if (pointerId >= 0 && t.fingerId != pointerId) continue;
        if (RaycastTop(t.position)) return true;
    }
    // The mouse stands in for id 0 or below, and only while there are no touches; id 3 with no
    // touches gives false.
    if (pointerId <= 0 && Input::touchCount() == 0) return RaycastTop(Input::mousePosition()) != nullptr;
    return false;
}

bool EventSystem::IsPointerOverUI(int pointerId) {
    EventSystem* es = current();
    return es && es->IsPointerOverGameObject(pointerId);
}

void EventSystem::SetSelectedGameObject(GameObject* go) {
    GameObject* old = m_selected.Get();
    if (old == go) return;
    // Stored before the callbacks, so a handler that asks for selected() sees the new object, and
    // one that selects it again returns early.
    m_selected.Reset(go);
    if (old) Execute<IDeselectHandler>(old, [](IDeselectHandler& h) { h.OnDeselect(); });
    if (go) Execute<ISelectHandler>(go, [](ISelectHandler& h) { h.OnSelect(); });
}

void EventSystem::Update() { Process(); }

void EventSystem::Process() {
    // Runs once per frame number: after a direct call, Update in the same frame does nothing and
    // no event is sent twice.
    if (m_processedFrame == Time::frameCount) return;
    m_processedFrame = Time::frameCount;
    // Hits use up-to-date rectangles (elements made or moved since the last layout).
    if (Input::touchCount() > 0) Canvas::ForceUpdateCanvases();
    for (int i = 0; i < Input::touchCount(); ++i) {
        Touch t = Input::GetTouch(i);
        ProcessTouch(t.fingerId, static_cast<int>(t.phase), t.position, t.deltaPosition);
    }
    // A mouse with no button held hovers: elements under it hear enter and exit.
    if (Input::touchCount() == 0 && m_pointers.count(0) == 0) {
        PointerEventData e;
        e.pointerId = -1;
        e.position = Input::mousePosition();
        // With hover off or no mouse the hit is null, so UpdateEnter still sends an exit to the
        // element hovered before.
        GameObject* hit = m_hoverEnabled && Input::mousePresent() ? RaycastTop(e.position) : nullptr;
        e.pointerCurrentRaycast = hit;
        UpdateEnter(m_hover, hit, e);
    } else if (GameObject* old = m_hover.enter.Get()) {
        // A touch has taken over from hovering, so the hovered element gets its exit here.
        PointerEventData e;
        Execute<IPointerExitHandler>(old, [&](IPointerExitHandler& h) { h.OnPointerExit(e); });
        m_hover.enter.Reset();
    }
    // The wheel scrolls whatever list is under the mouse.
    if (glm::vec2 wheel = Input::mouseScrollDelta(); wheel != glm::vec2(0.0f)) {
        // With touches present, the layout was already refreshed at the top of this function.
        if (Input::touchCount() == 0) Canvas::ForceUpdateCanvases();
        if (GameObject* hit = RaycastTop(Input::mousePosition()))
            Execute<IScrollHandler>(hit, [&](IScrollHandler& h) { h.OnScroll(wheel); });
    }
    // Forget pointers that are gone.
    for (auto it = m_pointers.begin(); it != m_pointers.end();) {
        if (!Input::FindTouch(it->first))
            it = m_pointers.erase(it);
        else
            ++it;
    }
}

// Compares the objects that take the enter event, not the raw hits, so moving between two children
// of one handler sends nothing. The old object hears its exit before the new one hears its enter.
void EventSystem::UpdateEnter(PointerState& s, GameObject* hit, PointerEventData& e) {
    GameObject* old = s.enter.Get();
    GameObject* now = hit ? GetHandler<IPointerEnterHandler>(hit) : nullptr;
    if (old == now) return;
    if (old) Execute<IPointerExitHandler>(old, [&](IPointerExitHandler& h) { h.OnPointerExit(e); });
    s.enter.Reset(now);
    if (now) Execute<IPointerEnterHandler>(now, [&](IPointerEnterHandler& h) { h.OnPointerEnter(e); });
}

// Runs one touch through its life. Began picks the press and drag targets and returns; later
// phases may start a drag, send its movement and, at the end, send up, click, end drag and exit in
// that order.
void EventSystem::ProcessTouch(int id, int phaseInt, glm::vec2 pos, glm::vec2 delta) {
    TouchPhase phase = static_cast<TouchPhase>(phaseInt);
    PointerState& s = m_pointers[id];
    GameObject* hit = RaycastTop(pos);
    PointerEventData e;
    e.pointerId = id;
    e.position = pos;
    e.delta = delta;
    e.pointerCurrentRaycast = hit;

    if (phase == TouchPhase::Began) {
        // Clears whatever an earlier press with the same id left behind.
        s = PointerState{};
        s.pressPosition = pos;
        e.pressPosition = pos;
        UpdateEnter(s, hit, e);
        GameObject* press = Execute<IPointerDownHandler>(hit, [&](IPointerDownHandler& h) { h.OnPointerDown(e); });
        // An element that takes clicks but not downs still becomes the press target, so it can be
        // clicked.
        if (!press) press = GetHandler<IPointerClickHandler>(hit);
        s.press.Reset(press);
        s.eligibleForClick = true;
        // Selection follows presses: pressing elsewhere deselects a text field.
        SetSelectedGameObject(press);
        // Looked up separately from the press: on a button in a scroll list, the button can hold
        // the press while the list holds the drag.
        GameObject* drag = GetHandler<IDragHandler>(hit);
        s.drag.Reset(drag);
        if (drag)
            Execute<IInitializePotentialDragHandler>(
                drag, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(e); });
        s.lastPosition = pos;
        return;
    }

    e.pressPosition = s.pressPosition;
    e.pointerPress = s.press.Get();
    e.pointerDrag = s.drag.Get();
    e.eligibleForClick = s.eligibleForClick;
    UpdateEnter(s, hit, e);

    // Ended is included, so a quick flick that crosses the threshold only on its last frame still
    // gets its begin, drag and end.
    if (phase == TouchPhase::Moved || phase == TouchPhase::Stationary || phase == TouchPhase::Ended ||
        phase == TouchPhase::Canceled) {
        GameObject* drag = s.drag.Get();
        // Distance is measured from the press point, not from the last frame: with a threshold of
        // 10, a total move of (6, 8) has length 10 and starts the drag. With no drag target,
        // movement never cancels the click.
        if (drag && !s.dragging && glm::length(pos - s.pressPosition) >= m_dragThreshold) {
            s.dragging = true;
            e.dragging = true;
            Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(e); });
            // A drag that is not the pressed element's own takes the press away (a button in a
            // scroll list does not click when the list is dragged).
            if (s.press.Get() && s.press.Get() != drag) {
                Execute<IPointerUpHandler>(s.press.Get(), [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
                s.press.Reset();
            }
            // Applies even when the pressed element is the one being dragged, so a drag does not
            // end in a click.
            s.eligibleForClick = false;
        }
        // The handle is read again because the begin handler may have destroyed the object. A
        // pointer at rest sends no drag events.
        if (s.dragging && s.drag.Get() && (pos != s.lastPosition || delta != glm::vec2(0.0f))) {
            e.dragging = true;
            Execute<IDragHandler>(s.drag.Get(), [&](IDragHandler& h) { h.OnDrag(e); });
        }
    }
    s.lastPosition = pos;

    if (phase == TouchPhase::Ended || phase == TouchPhase::Canceled) {
        // Read again, since a drag may have taken the press away, or a handler may have destroyed
        // the object, earlier in this call.
        GameObject* press = s.press.Get();
        e.pointerPress = press;
        if (press) Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
        GameObject* clickHandler = GetHandler<IPointerClickHandler>(hit);
        // A canceled touch never clicks. The release must resolve to the pressed object itself: if
        // a child took the down but only its parent takes clicks, the two differ and no click is
        // sent.
        if (phase == TouchPhase::Ended && press && press == clickHandler && s.eligibleForClick)
            Execute<IPointerClickHandler>(press, [&](IPointerClickHandler& h) { h.OnPointerClick(e); });
        if (s.dragging && s.drag.Get()) {
            e.dragging = false;
            Execute<IEndDragHandler>(s.drag.Get(), [&](IEndDragHandler& h) { h.OnEndDrag(e); });
        }
        // Touches leave no hover behind.
        if (GameObject* en = s.enter.Get())
            Execute<IPointerExitHandler>(en, [&](IPointerExitHandler& h) { h.OnPointerExit(e); });
        // The emptied entry stays in the map until Process finds that Input no longer knows the
        // finger.
        s = PointerState{};
    }
}

} // namespace Engine
