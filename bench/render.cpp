// Render cost of the demo arena (20 car-sized models of 16 parts, walls, props, particles,
// decals, shadows) at the phone's 1080 x 2340: frames per second and draw calls with the GL
// renderer (software GL here), and the CPU cost of building a frame with the null renderer.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "engine/core/Resources.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/Window.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Renderer.h"

namespace {
constexpr int c_W = 1080, c_H = 2340;

std::unique_ptr<Engine::World> BuildScene() {
    Engine::Resources::SetRoots({SKIDLARK_CONTENT_DIR});
    auto world = std::make_unique<Engine::World>();
    Engine::Templates::Instantiate("scenes/render_demo");
    Engine::RenderSettings::SetShadowDistance(500.0f); // a match
    // Warm up: particles running, every Start done.
    for (int i = 0; i < 60; ++i) world->Frame(1.0f / 60.0f);
    return world;
}

void BM_RenderGL(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    Engine::Window window;
    if (!window.Create("bench", 64, 64, true)) {
        state.SkipWithError("no GL window");
        return;
    }
    {
        auto renderer = Engine::Renderer::CreateGL();
        if (!renderer || !renderer->SetOffscreenTarget(c_W, c_H)) {
            state.SkipWithError("no GL renderer");
            return;
        }
        auto world = BuildScene();
        Engine::Viewport vp{0, 0, c_W, c_H};
        for (auto _ : state) {
            world->Frame(1.0f / 60.0f);
            renderer->Render(*world, nullptr, vp);
            renderer->Finish();
        }
        const auto& s = renderer->stats();
        state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
        state.counters["draw_calls"] = s.drawCalls;
        state.counters["shadow_draws"] = s.shadowDrawCalls;
        state.counters["instances"] = s.instances;
        state.counters["triangles"] = static_cast<double>(s.triangles);
        world.reset();
    }
    window.Close();
}
BENCHMARK(BM_RenderGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_BuildFrameCpu(benchmark::State& state) {
    auto renderer = Engine::Renderer::CreateNull();
    auto world = BuildScene();
    Engine::Viewport vp{0, 0, c_W, c_H};
    for (auto _ : state) renderer->Render(*world, nullptr, vp);
    const auto& s = renderer->stats();
    state.counters["draw_calls"] = s.drawCalls;
    state.counters["instances"] = s.instances;
    state.counters["batches"] = s.batches;
}
BENCHMARK(BM_BuildFrameCpu)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
