/*
 * Keeps the pointer to the current renderer and provides one that needs no GPU: its Render only
 * runs the shared BuildFrame. BuildFrame settles the camera and fills m_frame, which the
 * statistics and frame accessors then read.
 */
#include "engine/render/Renderer.h"

#include <algorithm>

#include "engine/camera/Camera.h"
#include "engine/core/World.h"
#include "engine/render/RenderSettings.h"

namespace Engine {

namespace {
// Not owned: clear it before the renderer it points to is destroyed.
Renderer* g_current = nullptr;

class NullRenderer final : public Renderer {
public:
    bool IsNull() const override { return true; }
    void Render(World& world, Camera* camera, const Viewport& viewport) override {
        BuildFrame(world, camera, viewport);
    }
    bool SetOffscreenTarget(int width, int height) override {
        m_width = width;
        m_height = height;
        return true;
    }
    bool ReadPixels(const Viewport&, std::vector<uint8_t>&) override { return false; }

private:
    int m_width = 0, m_height = 0;
};
} // namespace

std::unique_ptr<Renderer> Renderer::CreateNull() { return std::make_unique<NullRenderer>(); }
Renderer* Renderer::Current() { return g_current; }
void Renderer::SetCurrent(Renderer* renderer) { g_current = renderer; }

bool Renderer::BuildFrame(World& world, Camera* camera, const Viewport& viewport) {
    if (!camera) camera = Camera::Main();
    if (!camera) {
        // The previous frame's contents must not linger here. The single draw call counted is the
        // sky.
        m_frame = RenderFrame{};
        m_frame.stats.drawCalls = 1;
        return false;
    }
    // The scene is drawn at the quality's resolution scale (GLRenderer::Render).
    float drawn = static_cast<float>(std::max(viewport.width, viewport.height)) * RenderSettings::ResolutionScale();
    // A 1920x1080 viewport at scale 0.5 passes 960, the longer side.
    m_frame.Build(world, *camera, viewport.Aspect(), static_cast<int>(drawn));
    return true;
}

} // namespace Engine
