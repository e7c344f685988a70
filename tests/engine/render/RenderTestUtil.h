#pragma once
// Offscreen GL for render tests: a hidden window (SDL's offscreen driver when there is no
// display), the GL renderer drawing into a small target, and pixel reads.
#include <cstdlib>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

// GCC says __SANITIZE_ADDRESS__, clang answers __has_feature(address_sanitizer).
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SKIDLARK_GL_ASAN 1
#endif
#endif
#if (defined(__SANITIZE_ADDRESS__) || defined(SKIDLARK_GL_ASAN)) && __has_include(<sanitizer/lsan_interface.h>)
#include <sanitizer/lsan_interface.h>
#define SKIDLARK_GL_LSAN_PAUSE() __lsan_disable()
#define SKIDLARK_GL_LSAN_RESUME() __lsan_enable()
#else
#define SKIDLARK_GL_LSAN_PAUSE() ((void)0)
#define SKIDLARK_GL_LSAN_RESUME() ((void)0)
#endif

#include "engine/camera/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/platform/Window.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Renderer.h"

class RenderFixture : public ::testing::Test {
protected:
    static constexpr int c_W = 96, c_H = 96;

    void SetUp() override {
        if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
        Engine::RenderSettings::Reset();
        // The GL driver's own allocations (JIT code included) are not ours to check.
        SKIDLARK_GL_LSAN_PAUSE();
        m_lsanPaused = true;
        window = std::make_unique<Engine::Window>();
        ASSERT_TRUE(window->Create("render test", c_W, c_H, true));
        renderer = Engine::Renderer::CreateGL();
        ASSERT_TRUE(renderer);
        ASSERT_TRUE(renderer->SetOffscreenTarget(c_W, c_H));
        world = std::make_unique<Engine::World>();
    }
    void TearDown() override {
        world.reset();
        renderer.reset();
        window.reset();
        Engine::RenderSettings::Reset();
        if (m_lsanPaused) SKIDLARK_GL_LSAN_RESUME();
        m_lsanPaused = false;
    }
    bool m_lsanPaused = false;

    // A camera at pos looking at target.
    Engine::Camera* MakeCamera(const glm::vec3& pos, const glm::vec3& target, float fov = 60.0f) {
        Engine::GameObject* o = world->CreateObject("Cam");
        o->SetTag("MainCamera");
        o->transform()->SetPosition(pos);
        o->transform()->LookAt(target);
        auto* c = o->AddComponent<Engine::Camera>();
        c->fieldOfView = fov;
        return c;
    }
    Engine::MeshRenderer* MakeMesh(const char* name, const char* shape, const glm::vec3& size, const glm::vec3& pos,
                                   const glm::vec4& color) {
        Engine::GameObject* o = world->CreateObject(name);
        o->transform()->SetPosition(pos);
        auto* mr = o->AddComponent<Engine::MeshRenderer>();
        mr->mesh.shape = shape;
        mr->mesh.size = size;
        mr->materials[0].color = color;
        mr->MarkChanged();
        return mr;
    }
    void Draw() {
        renderer->Render(*world, nullptr, Engine::Viewport{0, 0, c_W, c_H});
        ASSERT_TRUE(renderer->ReadPixels(Engine::Viewport{0, 0, c_W, c_H}, pixels));
    }
    // Pixel at x, y from the top left, as 0..1 colour.
    glm::vec3 At(int x, int y) const {
        const uint8_t* p = &pixels[(static_cast<size_t>(y) * static_cast<size_t>(c_W) + static_cast<size_t>(x)) * 4];
        return glm::vec3(p[0], p[1], p[2]) / 255.0f;
    }

    std::unique_ptr<Engine::Window> window;
    std::unique_ptr<Engine::Renderer> renderer;
    std::unique_ptr<Engine::World> world;
    std::vector<uint8_t> pixels;
};
