/*
 * Polls the screen at Awake and on each Update, and rewrites the panel's anchors when its size,
 * orientation or safe area differs from the last values seen.
 */
#include "game/ui/SafeAreaRectTransform.h"

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/ui/RectTransform.h"

namespace Veko::UI {

REGISTER_COMPONENT(SafeAreaRectTransform)

void SafeAreaRectTransform::Refresh() {
    Engine::ScreenRect area = Engine::Screen::safeArea();
    glm::ivec2 size{Engine::Screen::width(), Engine::Screen::height()};
    Engine::ScreenOrientation o = Engine::Screen::orientation();
    if (area == m_lastSafeArea && size == m_lastScreenSize && o == m_lastOrientation) return;
    m_lastScreenSize = size;
    m_lastOrientation = o;
    ApplySafeArea(area);
}

void SafeAreaRectTransform::ApplySafeArea(const Engine::ScreenRect& r) {
    m_lastSafeArea = r;
    float w = float(Engine::Screen::width()), h = float(Engine::Screen::height());
    if (w <= 0 || h <= 0) return;
    // Pixels become fractions: on a 1000 x 2000 screen an area at y 100 with height 1800 spans
    // 0.05 to 0.95. Zero delta and position then make the panel match its anchors exactly.
    glm::vec2 mn{r.x / w, r.y / h}, mx{(r.x + r.width) / w, (r.y + r.height) / h};
    if (mn.x < 0 || mn.y < 0 || mx.x < 0 || mx.y < 0) return;
    if (auto* rt = gameObject()->GetComponent<Engine::RectTransform>()) {
        rt->SetAnchors(mn, mx);
        rt->SetSizeDelta({0, 0});
        rt->SetAnchoredPosition({0, 0});
    }
}

} // namespace Veko::UI
