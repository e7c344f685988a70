/*
 * Fits UI trees to the screen and skips the work while nothing has changed. Canvases enter a
 * shared registry when enabled, and All() filters and sorts it for the static calls. Each frame a
 * root canvas asks LayoutSettled whether the values stored by its last UpdateLayout still hold,
 * and runs a new pass if not. In checking mode a settled canvas runs the pass anyway and compares
 * rectangles before and after.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/FieldTable.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "engine/core/World.h"
#include "engine/platform/Screen.h"
#include "engine/ui/LayoutUtility.h"

namespace Engine {

REGISTER_COMPONENT(Canvas)

namespace {
std::vector<Handle<Canvas>> g_canvases;
bool s_checkSettled = false;
int s_settledMismatches = 0;
} // namespace

const Engine::FieldTable& Canvas::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("referenceResolution", &Canvas::m_referenceResolution),
        Engine::Field("matchWidthOrHeight", &Canvas::m_matchWidthOrHeight),
        Engine::Field("sortingOrder", &Canvas::m_sortingOrder),
    };
    return table;
}

// UpdateLayout returns early without a RectTransform, so one is added here if the object has none.
void Canvas::Awake() {
    if (!gameObject()->GetComponent<RectTransform>()) gameObject()->AddComponent<RectTransform>();
}
void Canvas::OnEnable() { Register(); }
void Canvas::OnDisable() { Unregister(); }
void Canvas::OnDestroy() { Unregister(); }

void Canvas::Register() {
    // Keeps a canvas from being listed twice, which would make All() return it twice.
    for (auto& h : g_canvases)
        if (h.Get() == this) return;
    g_canvases.emplace_back(this);
}
void Canvas::Unregister() {
    // Also drops handles whose canvas is gone, so the registry doesn't collect dead entries.
    std::erase_if(g_canvases, [this](const Handle<Canvas>& h) { return !h || h.Get() == this; });
}

float Canvas::scaleFactor() const {
    float w = float(Screen::width()), h = float(Screen::height());
    if (w <= 0 || h <= 0 || m_referenceResolution.x <= 0 || m_referenceResolution.y <= 0) return 1.0f;
    // Blending in log2 makes doubling and halving cancel out. A 2250 x 2436 screen with the
    // default reference gives lw = 1 and lh = 0; at match 0.5 the result is 2^0.5, about 1.414.
    float lw = std::log2(w / m_referenceResolution.x);
    float lh = std::log2(h / m_referenceResolution.y);
    float m = std::clamp(m_matchWidthOrHeight, 0.0f, 1.0f);
    return std::pow(2.0f, lw + (lh - lw) * m);
}

bool Canvas::isRootCanvas() const {
    // The search starts at the parent so that this canvas doesn't find itself.
    Transform* p = transform()->parent();
    return !p || !p->gameObject()->GetComponentInParent<Canvas>();
}

void Canvas::LateUpdate() {
    if (!s_layoutEachFrame || !isRootCanvas()) return;
    if (!LayoutSettled())
        UpdateLayout();
    else if (s_checkSettled)
        CheckSettledLayout();
}

bool Canvas::LayoutSettled() const {
    if (m_settledVersion != LayoutUtility::Version()) return false;
    if (m_laidScreen != glm::ivec2(Screen::width(), Screen::height())) return false;
    if (m_laidReference != m_referenceResolution || m_laidMatch != m_matchWidthOrHeight) return false;
    const Transform* t = transform();
    if (t->localScale() != glm::vec3(m_laidScale, m_laidScale, 1.0f) || t->localRotation() != glm::quat(1, 0, 0, 0))
        return false;
    // Moving a placed rectangle makes a pass due even when the version is unchanged, and so does a
    // handle that has gone null.
    for (const Handle<RectTransform>& h : m_placed) {
        RectTransform* p = h.Get();
        if (!p || p->MovedSinceWritten()) return false;
    }
    return true;
}

void Canvas::UpdateLayout() {
    RectTransform* rt = gameObject()->GetComponent<RectTransform>();
    if (!rt) return;
    // Read before the first write, so that changes made by this pass count too: if the version
    // moves, 0 is stored below and the next LateUpdate doesn't see a settled layout.
    const unsigned long long versionBefore = LayoutUtility::Version();
    float s = scaleFactor();
    float w = float(Screen::width()), h = float(Screen::height());
    // The canvas covers the screen: pivot in the middle, scaled to pixels. Written only when
    // different: a write marks the whole tree below as moved.
    if (transform()->localScale() != glm::vec3(s, s, 1.0f)) transform()->SetLocalScale({s, s, 1.0f});
    if (transform()->localRotation() != glm::quat(1, 0, 0, 0)) transform()->SetLocalRotation(glm::quat(1, 0, 0, 0));
    rt->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    rt->SetPivot({0.5f, 0.5f});
    // Size times scale gives back the screen: 2250 x 2436 pixels at scale 1.414 is about 1591 x
    // 1722 units.
    rt->SetSizeDelta({w / s, h / s});
    rt->SetAnchoredPosition({0, 0});
    // Parent rectangle of the root: the screen in pixels with its centre at (w/2, h/2).
    UIRect screen{{0, 0}, {w, h}};
    // Resolve the root against a rect whose anchor reference is the screen centre.
    rt->Resolve(screen);
    m_placed.clear();
    // The previous list is put back after the loop, so a pass started inside another one doesn't
    // take over its list.
    std::vector<Handle<RectTransform>>* outerPlaced = LayoutUtility::s_placed;
    LayoutUtility::s_placed = &m_placed;
    for (Transform* ch : transform()->children()) {
        if (!ch->gameObject()->activeSelf()) continue;
        if (auto* crt = ch->gameObject()->GetComponent<RectTransform>()) LayoutUtility::LayoutNode(crt, rt->rect());
    }
    LayoutUtility::s_placed = outerPlaced;
    m_laidScreen = {Screen::width(), Screen::height()};
    m_laidReference = m_referenceResolution;
    m_laidMatch = m_matchWidthOrHeight;
    m_laidScale = s;
    // A pass that changed something may have measured a size it changed later on: passes run
    // until one changes nothing.
    m_settledVersion = LayoutUtility::Version() == versionBefore ? versionBefore : 0;
}

namespace {
struct PlacedRect {
    Handle<RectTransform> rt;
    UIRect rect;
    glm::vec3 local;
};

// The rectangles the layout pass reaches: active ones, down through rectangles.
void CollectLaidOut(Transform* t, std::vector<PlacedRect>& out) {
    for (Transform* ch : t->children()) {
        // Skipping a child skips its whole branch, as does a child without a RectTransform.
        if (!ch->gameObject()->activeSelf()) continue;
        if (auto* rt = ch->gameObject()->GetComponent<RectTransform>()) {
            out.push_back({Handle<RectTransform>(rt), rt->rect(), ch->localPosition()});
            CollectLaidOut(ch, out);
        }
    }
}

// Compares each axis on its own; a difference of exactly 0.001 still counts as near.
bool Near(glm::vec2 a, glm::vec2 b) { return glm::all(glm::lessThanEqual(glm::abs(a - b), glm::vec2(1e-3f))); }
} // namespace

void Canvas::SetCheckSettledLayout(bool on) {
    s_checkSettled = on;
    // Switching the mode on or off restarts the count.
    s_settledMismatches = 0;
}
int Canvas::SettledLayoutMismatches() { return s_settledMismatches; }

void Canvas::CheckSettledLayout() {
    std::vector<PlacedRect> before;
    // Must be taken before UpdateLayout, which overwrites these rectangles.
    CollectLaidOut(transform(), before);
    UpdateLayout();
    for (const PlacedRect& p : before) {
        RectTransform* rt = p.rt.Get();
        if (!rt) continue;
        if (Near(rt->rect().min, p.rect.min) && Near(rt->rect().max, p.rect.max) &&
            Near(glm::vec2(rt->transform()->localPosition()), glm::vec2(p.local)))
            continue;
        ++s_settledMismatches;
        Log::Error("[Canvas] layout skipped while " + rt->transform()->Path() + " was out of date");
    }
}

std::vector<Canvas*> Canvas::All() {
    std::vector<Canvas*> out;
    for (auto& h : g_canvases)
        if (Canvas* c = h.Get())
            if (c->isActiveAndEnabled() && c->isRootCanvas()) out.push_back(c);
    // Canvases with equal order keep their registry order; re-enabling one puts it behind its
    // equals.
    std::stable_sort(out.begin(), out.end(),
                     [](Canvas* a, Canvas* b) { return a->m_sortingOrder < b->m_sortingOrder; });
    return out;
}

void Canvas::ForceUpdateCanvases() {
    // Runs the pass even on settled canvases and when per-frame layout is off.
    for (Canvas* c : All()) c->UpdateLayout();
}

float Canvas::MainScaleFactor() {
    auto all = All();
    // The front canvas is the one with the lowest sorting order.
    return all.empty() ? 1.0f : all.front()->scaleFactor();
}

} // namespace Engine
