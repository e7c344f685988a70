#pragma once
// The screen as the game sees it: size in pixels (in a window, the letterboxed canvas
// rectangle; pointer positions are relative to its lower-left corner), the safe area (the part not hidden
// by notches or rounded corners) and the orientation. Windowed runs read the window; headless
// runs use a virtual phone screen (the 1125 x 2436 reference unless set), so layout and
// pointer positions behave the same in tests as on a device.
#include <glm/glm.hpp>

namespace Engine {

enum class ScreenOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, AutoRotation };

struct ScreenRect {
    float x = 0, y = 0, width = 0, height = 0; // pixels, origin bottom-left
    bool operator==(const ScreenRect&) const = default;
};

class Screen {
public:
    static int width();
    static int height();
    // Pixels; the full screen unless a safe area was set (device notches, tests).
    static ScreenRect safeArea();
    static ScreenOrientation orientation();

    // Size used when no window exists (headless runs and tests).
    static void SetVirtualSize(int width, int height);
    // Overrides the safe area; a zero-sized rectangle clears the override.
    static void SetSafeArea(const ScreenRect& rect);
    static void Reset();
};

} // namespace Engine
