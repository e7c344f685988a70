#pragma once
// Draws a World through a Camera. Two implementations with one API: the GL renderer
// (OpenGL 3.3 core, shaders kept within OpenGL ES 3.0) and the null renderer of headless
// runs, which builds the same frame on the CPU and reports the same statistics without a GPU.
// Draw order: sky gradient, opaque mesh batches (instanced), ground marks (skid marks,
// decals, blob shadows), lines, trails and particles, transparent meshes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/RenderFrame.h"

namespace Engine {

class World;
class Camera;

// Pixels of the current target, origin at the bottom left (GL convention).
struct Viewport {
    int x = 0, y = 0, width = 0, height = 0;
    float Aspect() const { return height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f; }
};

class Renderer {
public:
    virtual ~Renderer() = default;

    // The GL renderer for the current GL context; nullptr with an error line when the
    // context lacks what it needs.
    static std::unique_ptr<Renderer> CreateGL();
    static std::unique_ptr<Renderer> CreateNull();
    // The renderer the app made (GL with a window, null in headless runs), or nullptr.
    static Renderer* Current();
    static void SetCurrent(Renderer* renderer);

    virtual bool IsNull() const = 0;
    // Draws world seen by camera (the main camera when nullptr) into the viewport of the
    // current target. Without any camera the sky alone is drawn.
    virtual void Render(World& world, Camera* camera, const Viewport& viewport) = 0;
    // Draws into an offscreen colour+depth target of width x height from now on (0, 0: the
    // window again). False when the target cannot be made.
    virtual bool SetOffscreenTarget(int width, int height) = 0;
    // RGBA rows from the TOP of the current target's viewport area.
    virtual bool ReadPixels(const Viewport& area, std::vector<uint8_t>& rgba) = 0;
    // Waits until the GPU finished the frame (benchmarks).
    virtual void Finish() {}

    const RenderStats& stats() const { return m_frame.stats; }
    const RenderFrame& frame() const { return m_frame; }

protected:
    // Builds m_frame; false when there is no camera.
    bool BuildFrame(World& world, Camera* camera, const Viewport& viewport);
    RenderFrame m_frame;
};

} // namespace Engine
