/*
 * Fits root canvases to the screen and lays out the rectangles directly below them. Enabling a
 * canvas adds it to a file-wide list, and disabling or destroying removes it. All() filters and
 * sorts that list for the static functions, while LateUpdate lays out a single canvas.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/World.h"
#include "engine/platform/Screen.h"
#include "engine/ui/LayoutUtility.h"

namespace Engine {

REGISTER_COMPONENT(Canvas)

namespace {
std::vector<Handle<Canvas>> g_canvases;
}

void Canvas::Deserialize(const Fields& f) {
    f.Get("m_referenceResolution", m_referenceResolution);
    f.Get("m_matchWidthOrHeight", m_matchWidthOrHeight);
    f.Get("m_sortingOrder", m_sortingOrder);
}

void Canvas::Awake() {
    if (!gameObject()->GetComponent<RectTransform>()) gameObject()->AddComponent<RectTransform>();
}
void Canvas::OnEnable() { Register(); }
void Canvas::OnDisable() { Unregister(); }
void Canvas::OnDestroy() { Unregister(); }

void Canvas::Register() {
    // Keeps one entry per canvas, however often it registers.
    for (auto& h : g_canvases)
        if (h.Get() == this) return;
    g_canvases.emplace_back(this);
}
void Canvas::Unregister() {
    // Also sweeps out handles whose canvas no longer exists.
    std::erase_if(g_canvases, [this](const Handle<Canvas>& h) { return !h || h.Get() == this; });
}

float Canvas::scaleFactor() const {
    float w = float(Screen::width()), h = float(Screen::height());
    // Zero or negative sizes would break the division or the logarithm below.
    if (w <= 0 || h <= 0 || m_referenceResolution.x <= 0 || m_referenceResolution.y <= 0) return 1.0f;
    float lw = std::log2(w / m_referenceResolution.x);
    float lh = std::log2(h / m_referenceResolution.y);
    float m = std::clamp(m_matchWidthOrHeight, 0.0f, 1.0f);
    // Blending the logarithms gives a geometric mean: a screen of 2250 x 2436 against 1125 x 2436
    // with match 0.5 has lw 1 and lh 0, so the result is 2^0.5, about 1.41, not 1.5.
    return std::pow(2.0f, lw + (lh - lw) * m);
}

bool Canvas::isRootCanvas() const {
    Transform* p = transform()->parent();
    // Searching from the parent keeps the canvas from finding itself.
    return !p || !p->gameObject()->GetComponentInParent<Canvas>();
}

void Canvas::LateUpdate() {
    if (isRootCanvas()) UpdateLayout();
}

void Canvas::UpdateLayout() {
    RectTransform* rt = gameObject()->GetComponent<RectTransform>();
    if (!rt) return;
    float s = scaleFactor();
    float w = float(Screen::width()), h = float(Screen::height());
    // The canvas covers the screen: pivot in the middle, scaled to pixels.
    transform()->SetLocalScale({s, s, 1.0f});
    transform()->SetLocalRotation(glm::quat(1, 0, 0, 0));
    rt->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    rt->SetPivot({0.5f, 0.5f});
    // Dividing by the scale cancels the local scale set above: at s = 2, a screen 2250 pixels wide
    // gives 1125 units.
    rt->SetSizeDelta({w / s, h / s});
    rt->SetAnchoredPosition({0, 0});
    // Parent rectangle of the root: the screen in pixels with its centre at (w/2, h/2).
    UIRect screen{{0, 0}, {w, h}};
    // Resolve the root against a rect whose anchor reference is the screen centre.
    rt->Resolve(screen);
    // Children need the root's resolved rectangle, so this has to follow Resolve.
    for (Transform* ch : transform()->children()) {
        if (!ch->gameObject()->activeSelf()) continue;
        if (auto* crt = ch->gameObject()->GetComponent<RectTransform>()) LayoutUtility::LayoutNode(crt, rt->rect());
    }
}

std::vector<Canvas*> Canvas::All() {
    std::vector<Canvas*> out;
    for (auto& h : g_canvases)
        if (Canvas* c = h.Get())
            if (c->isActiveAndEnabled() && c->isRootCanvas()) out.push_back(c);
    // Equal sorting orders keep list order, which is the order of enabling; a canvas switched off
    // and on again moves behind its equals.
    std::stable_sort(out.begin(), out.end(),
                     [](Canvas* a, Canvas* b) { return a->m_sortingOrder < b->m_sortingOrder; });
    return out;
}

void Canvas::ForceUpdateCanvases() {
    for (Canvas* c : All()) c->UpdateLayout();
}

float Canvas::MainScaleFactor() {
    auto all = All();
    return all.empty() ? 1.0f : all.front()->scaleFactor();
}

} // namespace Engine
