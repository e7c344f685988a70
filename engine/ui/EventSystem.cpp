#include "engine/ui/EventSystem.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/core/FieldTable.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/Mask.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIDrawList.h"
#include "engine/ui/UIImage.h"

namespace Engine {

REGISTER_COMPONENT(EventSystem)

const Engine::FieldTable& EventSystem::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("dragThreshold", &EventSystem::m_dragThreshold),
        Engine::Field("hoverEnabled", &EventSystem::m_hoverEnabled),
    };
    return table;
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

namespace {
// The draws of one canvas's list under the point, in drawing order: a forward pass that
// knows, for each draw, whether its masks contain the point and whether it sits in a
// cut-out's hole.
std::vector<const UIOp*> CandidatesAt(const std::vector<UIOp>& ops, glm::vec2 screen) {
    std::vector<bool> maskStack; // inside every open mask
    std::vector<const UIOp*> candidates;
    bool inside = true;
    std::vector<InvertedMask*> openInverted;
    std::vector<bool> pointInHole;
    for (const UIOp& op : ops) {
        switch (op.kind) {
        case UIOp::MaskBegin: {
            bool in = op.graphic->rectTransform() && op.graphic->rectTransform()->ContainsScreenPoint(screen);
            maskStack.push_back(inside);
            // The mask's own graphic is a hit target where it is visible.
            if (inside) candidates.push_back(&op);
            inside = inside && (op.mask->m_inverted ? !in : in);
            break;
        }
        case UIOp::MaskEnd:
            inside = maskStack.empty() ? true : maskStack.back();
            if (!maskStack.empty()) maskStack.pop_back();
            break;
        case UIOp::CutoutsBegin:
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
            if (inside && !pointInHole.back()) candidates.push_back(&op);
            openInverted.pop_back();
            pointInHole.pop_back();
            break;
        }
    }
    return candidates;
}

// Whether a candidate draw takes the ray at the point: it blocks raycasts, is a live raycast
// target and its shape holds the point.
bool TakesRay(const UIOp& op, glm::vec2 screen) {
    Graphic* gr = op.graphic;
    if (!op.blocksRaycasts) return false;
    if (!gr->raycastTarget() || !gr->isActiveAndEnabled()) return false;
    RectTransform* rt = gr->rectTransform();
    glm::vec2 local;
    if (!rt || !rt->ScreenToLocal(screen, local) || !rt->rect().Contains(local)) return false;
    return gr->HitTest(local);
}
} // namespace

std::vector<Graphic*> EventSystem::RaycastAll(glm::vec2 screen) const {
    std::vector<Graphic*> hits;
    auto canvases = Canvas::All();
    std::vector<UIOp> ops;
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        BuildDrawList(*it, ops);
        const std::vector<const UIOp*> candidates = CandidatesAt(ops, screen);
        // The top-most draw first.
        for (auto g = candidates.rbegin(); g != candidates.rend(); ++g)
            if (TakesRay(**g, screen)) hits.push_back((*g)->graphic);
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

// --- keys and pads ---------------------------------------------------------------------

namespace {
glm::vec2 Centre(GameObject* go) {
    auto* rt = go ? go->GetComponent<RectTransform>() : nullptr;
    if (!rt) return glm::vec2(0.0f);
    const UIRect b = rt->ScreenBounds();
    return (b.min + b.max) * 0.5f;
}
} // namespace

// Whether the element's centre shows now (not scrolled out of its list's view).
static bool InView(GameObject* go) {
    const glm::vec2 at = Centre(go);
    if (auto* sr = go->GetComponentInParent<ScrollRect>())
        if (RectTransform* view = sr->viewport())
            if (!view->ScreenBounds().Contains(at)) return false;
    return true;
}

// The focus a first press shows: the screen's main button, else the first element in reading
// order that is in view.
static GameObject* FirstInView(const std::vector<GameObject*>& targets) {
    for (GameObject* go : targets)
        if (auto* sel = go->GetComponent<Selectable>(); sel && sel->m_defaultFocus && InView(go)) return go;
    for (GameObject* go : targets)
        if (InView(go)) return go;
    return targets.empty() ? nullptr : targets.front();
}

bool EventSystem::IsNavigable(GameObject* go) const {
    if (!go || !go->activeInHierarchy() || GetHandler<IPointerClickHandler>(go) != go) return false;
    if (auto* sel = go->GetComponent<Selectable>()) {
        if (!sel->IsInteractable() || !sel->m_navigable) return false;
    } else if (!CanvasGroup::EffectiveInteractable(go)) {
        return false;
    }
    auto* rt = go->GetComponent<RectTransform>();
    if (!rt) return false;
    const UIRect b = rt->ScreenBounds();
    if (b.max.x - b.min.x < 1.0f || b.max.y - b.min.y < 1.0f) return false;
    // A backdrop that closes its pop-up when clicked is no place for a focus; nor is what
    // lies off the screen.
    glm::vec2 at = (b.min + b.max) * 0.5f;
    if (auto* canvas = go->GetComponentInParent<Canvas>())
        if (auto* crt = canvas->gameObject()->GetComponent<RectTransform>()) {
            const UIRect c = crt->ScreenBounds();
            if ((b.max.x - b.min.x) * (b.max.y - b.min.y) > 0.5f * (c.max.x - c.min.x) * (c.max.y - c.min.y))
                return false;
            if (!c.Contains(at) && !go->GetComponentInParent<ScrollRect>()) return false;
        }
    // In a scroll list, an element out of view is reachable when the list is: a click on the
    // list where it is nearest would land in the list.
    if (auto* sr = go->GetComponentInParent<ScrollRect>())
        if (RectTransform* view = sr->viewport()) {
            const UIRect v = view->ScreenBounds();
            if (!v.Contains(at)) {
                const glm::vec2 near = glm::clamp(at, v.min + 1.0f, v.max - 1.0f);
                auto hits = RaycastAll(near);
                return !hits.empty() && hits.front()->gameObject()->GetComponentInParent<ScrollRect>() == sr;
            }
        }
    // A click at its centre would reach it: nothing of another panel lies over it.
    auto hits = RaycastAll(at);
    return !hits.empty() && GetHandler<IPointerClickHandler>(hits.front()->gameObject()) == go;
}

std::vector<GameObject*> EventSystem::NavigationTargets() const {
    std::vector<GameObject*> out;
    std::set<GameObject*> seen;
    std::vector<UIOp> ops;
    for (Canvas* canvas : Canvas::All()) {
        BuildDrawList(canvas, ops);
        for (const UIOp& op : ops) {
            if ((op.kind != UIOp::Draw && op.kind != UIOp::MaskBegin) || !op.graphic) continue;
            GameObject* go = GetHandler<IPointerClickHandler>(op.graphic->gameObject());
            if (go && seen.insert(go).second && IsNavigable(go)) out.push_back(go);
        }
    }
    // Reading order: rows from the top (centres within a few pixels share a row), then left
    // to right.
    std::stable_sort(out.begin(), out.end(), [](GameObject* a, GameObject* b) {
        const glm::vec2 ca = Centre(a), cb = Centre(b);
        if (std::fabs(ca.y - cb.y) > 4.0f) return ca.y > cb.y;
        return ca.x < cb.x;
    });
    return out;
}

void EventSystem::SetNavigationSuspended(bool suspended) {
    if (suspended == m_navigationSuspended) return;
    m_navigationSuspended = suspended;
    if (suspended) HideFocus();
}

void EventSystem::HideFocus() {
    m_navigating = false;
    if (GameObject* f = m_frame.Get()) f->SetActive(false);
}

void EventSystem::SetFocus(GameObject* go) {
    m_focus.Reset(go);
    if (!go) {
        HideFocus();
        return;
    }
    m_navigating = true;
    for (auto* sr = go->GetComponentInParent<ScrollRect>(); sr;) {
        sr->ScrollToShow(go->GetComponent<RectTransform>());
        Transform* up = sr->transform()->parent();
        sr = up ? up->gameObject()->GetComponentInParent<ScrollRect>() : nullptr;
    }
    ShowFrame();
}

void EventSystem::ShowFrame() {
    GameObject* focus = m_focus.Get();
    if (!focus || !m_navigating) return;
    GameObject* frame = m_frame.Get();
    if (!frame) {
        frame = gameObject()->world()->CreateObject("FocusFrame", focus->transform());
        auto* rt = frame->AddComponent<RectTransform>();
        rt->SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
        rt->SetOffsetMin({-14.0f, -14.0f});
        rt->SetOffsetMax({14.0f, 14.0f});
        auto* img = frame->AddComponent<UIImage>();
        img->SetSprite("rounded_outline");
        img->SetType(UIImage::Type::Sliced);
        img->SetRaycastTarget(false);
        frame->AddComponent<LayoutElement>()->ignoreLayout = true;
        m_frame.Reset(frame);
    }
    if (frame->transform()->parent() != focus->transform()) frame->transform()->SetParent(focus->transform(), false);
    frame->transform()->SetAsLastSibling();
    frame->SetActive(true);
    // A warm yellow that pulses on real time: seen on every panel colour, paused or not.
    const float pulse = 0.5f + 0.5f * static_cast<float>(std::sin(Time::unscaledTime * 6.0));
    if (auto* img = frame->GetComponent<UIImage>()) img->SetColor({1.0f, 0.84f, 0.18f, 0.7f + 0.3f * pulse});
}

bool EventSystem::Navigate(glm::vec2 direction) {
    GameObject* focus = m_focus.Get();
    if (!m_navigating || !IsNavigable(focus)) {
        // The first press only shows where the focus is.
        if (!IsNavigable(focus)) {
            focus = FirstInView(NavigationTargets());
        }
        SetFocus(focus);
        return focus != nullptr;
    }
    const glm::vec2 from = Centre(focus);
    const glm::vec2 d = glm::normalize(direction);
    GameObject* best = nullptr;
    float bestScore = 1e30f;
    for (GameObject* go : NavigationTargets()) {
        if (go == focus) continue;
        const glm::vec2 v = Centre(go) - from;
        const float along = glm::dot(v, d);
        if (along <= 1.0f) continue;
        // Nearest in that direction, a step aside counting double.
        const float aside = std::fabs(v.x * d.y - v.y * d.x);
        const float score = along + 2.0f * aside;
        if (score < bestScore) {
            bestScore = score;
            best = go;
        }
    }
    if (!best) return false;
    SetFocus(best);
    return true;
}

bool EventSystem::Submit() {
    GameObject* focus = focused();
    if (!focus || !IsNavigable(focus)) return false;
    PointerEventData e;
    e.pointerId = -2;
    e.position = Centre(focus);
    e.pressPosition = e.position;
    e.pointerPress = focus;
    e.pointerCurrentRaycast = focus;
    e.eligibleForClick = true;
    Execute<IPointerClickHandler>(focus, [&](IPointerClickHandler& h) { h.OnPointerClick(e); });
    return true;
}

namespace {
// The arrow or pad direction pressed this frame ((0, 0) for none).
glm::vec2 NavigationDirection() {
    if (Input::GetKeyDown(Key::Up) || Input::GetButtonDown(GamepadButton::DPadUp)) return {0, 1};
    if (Input::GetKeyDown(Key::Down) || Input::GetButtonDown(GamepadButton::DPadDown)) return {0, -1};
    if (Input::GetKeyDown(Key::Left) || Input::GetButtonDown(GamepadButton::DPadLeft)) return {-1, 0};
    if (Input::GetKeyDown(Key::Right) || Input::GetButtonDown(GamepadButton::DPadRight)) return {1, 0};
    return {0, 0};
}
} // namespace

void EventSystem::ProcessNavigation() {
    // A pointer in use hides the focus: mouse and touch players never see it.
    const glm::vec2 mouse = Input::mousePosition();
    const bool mouseMoved = Input::mousePresent() && m_lastMouse.x >= 0.0f && mouse != m_lastMouse;
    m_lastMouse = mouse;
    if (Input::touchCount() > 0 || mouseMoved || Input::mouseScrollDelta() != glm::vec2(0.0f)) {
        if (m_navigating) HideFocus();
        return;
    }
    if (m_navigationSuspended || Input::IsTextInputActive()) return; // typed keys belong to the field
    if (const glm::vec2 dir = NavigationDirection(); dir != glm::vec2(0.0f)) {
        Canvas::ForceUpdateCanvases();
        Navigate(dir);
        return;
    }
    if (!m_navigating) return;
    if (Input::GetKeyDown(Key::Return) || Input::GetKeyDown(Key::Space) || Input::GetButtonDown(GamepadButton::A)) {
        Submit();
        return;
    }
    if (!IsNavigable(m_focus.Get())) {
        RefocusLost();
        return;
    }
    PreferLateDefault();
    ShowFrame();
}

// The focused element went away (its panel closed, another opened over it): the focus moves
// to what is on top now once that has settled (a screen fading in is not ready yet), to its
// main button or its first element.
void EventSystem::RefocusLost() {
    // Kept: when what covers it closes, the focus goes back to it.
    if (m_focus) {
        m_covered.emplace_back(m_focus.Get());
        if (m_covered.size() > c_CoveredKept) m_covered.erase(m_covered.begin());
    }
    m_focus.Reset();
    if (GameObject* f = m_frame.Get()) f->SetActive(false);
    std::vector<GameObject*> targets = NavigationTargets();
    const double now = Time::unscaledTime;
    if (targets.empty() || targets != m_settling) {
        m_settling = std::move(targets);
        m_settlingSince = now;
        return;
    }
    if (now - m_settlingSince < c_SettleSeconds) return;
    m_settling.clear();
    // Back to the element a closed pop-up had covered (the latest first), else the screen's
    // main button or first element.
    for (size_t i = m_covered.size(); i-- > 0;)
        if (GameObject* back = m_covered[i].Get(); back && IsNavigable(back)) {
            m_covered.erase(m_covered.begin() + static_cast<std::ptrdiff_t>(i), m_covered.end());
            SetFocus(back);
            m_pickedAt = -1e9; // the player's own place: no main button takes it
            return;
        }
    SetFocus(FirstInView(targets));
    m_pickedAt = now;
}

// A screen's main button that shows up a moment later (it pops in) takes the focus the
// screen's first element had been given meanwhile.
void EventSystem::PreferLateDefault() {
    if (Time::unscaledTime - m_pickedAt >= c_LateDefaultSeconds) return;
    auto* sel = m_focus->GetComponent<Selectable>();
    if (sel && sel->m_defaultFocus) return;
    GameObject* first = FirstInView(NavigationTargets());
    if (!first || first == m_focus.Get()) return;
    if (auto* fs = first->GetComponent<Selectable>(); fs && fs->m_defaultFocus) SetFocus(first);
}

void EventSystem::Process() {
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
        GameObject* hit = m_hoverEnabled && Input::mousePresent() ? RaycastTop(e.position) : nullptr;
        e.pointerCurrentRaycast = hit;
        UpdateEnter(m_hover, hit, e);
    } else if (GameObject* old = m_hover.enter.Get()) {
        PointerEventData e;
        Execute<IPointerExitHandler>(old, [&](IPointerExitHandler& h) { h.OnPointerExit(e); });
        m_hover.enter.Reset();
    }
    // The wheel scrolls whatever list is under the mouse.
    if (glm::vec2 wheel = Input::mouseScrollDelta(); wheel != glm::vec2(0.0f)) {
        if (Input::touchCount() == 0) Canvas::ForceUpdateCanvases();
        if (GameObject* hit = RaycastTop(Input::mousePosition()))
            Execute<IScrollHandler>(hit, [&](IScrollHandler& h) { h.OnScroll(wheel); });
    }
    ProcessNavigation();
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
