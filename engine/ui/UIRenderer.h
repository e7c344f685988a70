#pragma once
// Draws every canvas over the 3D scene with one batched shader: quads grouped by texture,
// masks through the stencil buffer. Registered as the render pass at order 100; headless runs
// have no pass and never touch GL (layout and events still run).
#include <cstdint>
#include <string>
#include <vector>

namespace Engine {

class App;

class UIRenderer {
public:
    // Adds the UI pass to the app (call once the window exists).
    static void Install(App& app);
    // Draws all canvases into the current GL framebuffer, in the rectangle at (x, y) of that
    // size in pixels (the letterboxed canvas rectangle of the window).
    static void Render(int width, int height) { Render(0, 0, width, height); }
    static void Render(int x, int y, int width, int height);
    // RGBA pixels of the current framebuffer, bottom row first.
    static std::vector<uint8_t> ReadPixels(int width, int height);
    // Writes RGBA pixels (bottom row first, as ReadPixels gives them) to a PNG file.
    static bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);
    // Draw calls of the last Render (benchmarks, tests).
    static int LastDrawCalls();
    static void Shutdown();
};

} // namespace Engine
