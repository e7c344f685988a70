#pragma once
// Keeps a panel inside the screen's safe area (away from notches and rounded corners) by
// setting its anchors from the platform's safe-area rectangle whenever it or the screen changes.
#include "engine/platform/Screen.h"
#include "engine/core/Component.h"

namespace Veko::UI {

class SafeAreaRectTransform : public Engine::ComponentT<SafeAreaRectTransform> {
public:
    static constexpr const char* c_TypeName = "SafeAreaRectTransform";
    void Awake() override { Refresh(); }
    void Update() override { Refresh(); }
    void Refresh();
    void ApplySafeArea(const Engine::ScreenRect& area);

private:
    Engine::ScreenRect m_lastSafeArea{};
    glm::ivec2 m_lastScreenSize{0, 0};
    Engine::ScreenOrientation m_lastOrientation = Engine::ScreenOrientation::AutoRotation;
};

} // namespace Veko::UI

using Veko::UI::SafeAreaRectTransform;
