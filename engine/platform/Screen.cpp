/*
 * Answers size, safe-area and orientation queries from the current window's canvas rectangle while
 * one is open with a non-zero size, and otherwise from fallback values held here. The safe area
 * and the orientation are built on width() and height(), so they follow the same source.
 */
#include "engine/platform/Screen.h"

#include "engine/platform/Window.h"

namespace Engine {
namespace {
int g_virtualW = 1125;
int g_virtualH = 2436;
ScreenRect g_safe{};
} // namespace

// In a window the game's screen is the letterboxed canvas rectangle, not the whole window.
int Screen::width() {
    if (Window* w = Window::Current(); w && w->IsOpen() && w->Width() > 0) return w->CanvasRect().width;
    return g_virtualW;
}
int Screen::height() {
    if (Window* w = Window::Current(); w && w->IsOpen() && w->Height() > 0) return w->CanvasRect().height;
    return g_virtualH;
}
ScreenRect Screen::safeArea() {
    if (g_safe.width > 0 && g_safe.height > 0) return g_safe;
    return {0, 0, float(width()), float(height())};
}
ScreenOrientation Screen::orientation() {
    // The comparison is strict, so a square screen counts as portrait.
    return width() > height() ? ScreenOrientation::LandscapeLeft : ScreenOrientation::Portrait;
}
void Screen::SetVirtualSize(int w, int h) {
    // Raised to at least 1: 0 or -5 becomes 1, so the fallback size stays positive.
    g_virtualW = w > 0 ? w : 1;
    g_virtualH = h > 0 ? h : 1;
}
void Screen::SetSafeArea(const ScreenRect& r) { g_safe = r; }
void Screen::Reset() {
    g_virtualW = 1125;
    g_virtualH = 2436;
    g_safe = {};
}

} // namespace Engine
