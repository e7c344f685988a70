// Render cost with the GL renderer (software GL here): the demo arena at the phone's
// 1080 x 2340, and a 20-car fight in every match arena at the default window (450 x 975)
// and the phone's size, at the top and the bottom quality level. Reports frames per second
// and draw calls; the CPU cost of building a frame is measured with the null renderer, and
// for the 20-car fight on the thread's CPU clock beside the GL renderer (BM_FightFrameCpu).
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/camera/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Window.h"
#include "engine/render/RenderQuality.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderFrame.h"
#include "engine/render/Renderer.h"
#include "engine/render/SkidMarks.h"

namespace {
constexpr int c_W = 1080, c_H = 2340;
const char* const c_Arenas[] = {"crater", "docks", "rooftop", "foundry", "loop", "canyon", "harbour"};
const int c_Sizes[][2] = {{450, 975}, {1080, 2340}};
const char* const c_Cars[] = {"car_rally", "car_buggy", "car_muscle", "car_monster", "car_formula"};

std::unique_ptr<Engine::World> BuildScene() {
    Engine::Resources::SetRoots({SKIDLARK_CONTENT_DIR});
    auto world = std::make_unique<Engine::World>();
    Engine::Templates::Instantiate("scenes/render_demo");
    Engine::RenderSettings::SetShadowDistance(500.0f); // a match
    // Warm up: particles running, every Start done.
    for (int i = 0; i < 60; ++i) world->Frame(1.0f / 60.0f);
    return world;
}

// One arena with 20 cars on its spawn points (or a ring round the middle) and a camera
// where the match camera would be: behind and above the first car.
std::unique_ptr<Engine::World> BuildFight(const std::string& arena, Engine::Camera*& camera,
                                          std::vector<Engine::Transform*>* cars = nullptr) {
    Engine::Resources::SetRoots({SKIDLARK_CONTENT_DIR});
    Engine::Layers::Load();
    Engine::Physics::LoadSettings();
    Engine::RenderSettings::Reset();
    auto world = std::make_unique<Engine::World>();
    Engine::GameObject* root = Engine::Templates::Instantiate("arenas/" + arena);
    bool race = root->transform()->Find("BezierSpline") != nullptr;
    std::vector<glm::vec3> spots;
    if (Engine::Transform* sp = root->transform()->Find("Spawner"))
        for (size_t i = 0; i < sp->childCount(); ++i) spots.push_back(sp->GetChild(i)->position());
    glm::vec3 base = root->transform()->position();
    for (size_t i = spots.size(); i < 20; ++i) {
        float a = 6.2831853f * static_cast<float>(i) / 20.0f;
        spots.push_back(base + glm::vec3(std::cos(a) * 30.0f, 0.0f, std::sin(a) * 30.0f));
    }
    for (int i = 0; i < 20; ++i) {
        Engine::GameObject* car = Engine::Templates::Instantiate(std::string("cars/") + c_Cars[i % 5]);
        car->transform()->SetPosition(spots[static_cast<size_t>(i)] + glm::vec3(0, 0.5f, 0));
        if (cars) cars->push_back(car->transform());
    }
    Engine::GameObject* cam = world->CreateObject("BenchCamera");
    camera = cam->AddComponent<Engine::Camera>();
    camera->fieldOfView = race ? 24.0f : 55.0f;
    glm::vec3 target = spots[0];
    glm::vec3 eye = target + (race ? glm::vec3(0, 90, -75) : glm::vec3(0, 24, -20));
    cam->transform()->SetPosition(eye);
    cam->transform()->SetRotation(Engine::LookRotation(target - eye));
    Engine::RenderSettings::SetShadowDistance(500.0f);
    for (int i = 0; i < 30; ++i) world->Frame(1.0f / 60.0f);
    return world;
}

bool OpenWindow(benchmark::State& state, Engine::Window& window) {
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (!window.Create("bench", 64, 64, true)) {
        state.SkipWithError("no GL window");
        return false;
    }
    return true;
}

void Report(benchmark::State& state, const Engine::Renderer& renderer) {
    const auto& s = renderer.stats();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["draw_calls"] = s.drawCalls;
    state.counters["shadow_draws"] = s.shadowDrawCalls;
    state.counters["instances"] = s.instances;
    state.counters["triangles"] = static_cast<double>(s.triangles);
}

void BM_RenderGL(benchmark::State& state) {
    Engine::Window window;
    if (!OpenWindow(state, window)) return;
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
        Report(state, *renderer);
        world.reset();
    }
    window.Close();
}
BENCHMARK(BM_RenderGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// Arguments: arena index, size index (0 the default window, 1 the phone), quality level.
void BM_FightGL(benchmark::State& state) {
    const std::string arena = c_Arenas[state.range(0)];
    const int w = c_Sizes[state.range(1)][0], h = c_Sizes[state.range(1)][1];
    auto level = static_cast<Engine::RenderQuality::Level>(state.range(2));
    state.SetLabel(arena + " " + std::to_string(w) + "x" + std::to_string(h) + " " +
                   Engine::RenderQuality::Name(level));
    Engine::Window window;
    if (!OpenWindow(state, window)) return;
    {
        auto renderer = Engine::Renderer::CreateGL();
        if (!renderer || !renderer->SetOffscreenTarget(w, h)) {
            state.SkipWithError("no GL renderer");
            return;
        }
        // The game makes its renderer before it builds any level (App::CreateDisplay), so
        // renderers resolve what they draw while the level loads.
        Engine::Renderer::SetCurrent(renderer.get());
        Engine::Camera* camera = nullptr;
        auto world = BuildFight(arena, camera);
        Engine::RenderQuality::Set(level, false);
        Engine::Viewport vp{0, 0, w, h};
        for (auto _ : state) {
            world->Frame(1.0f / 60.0f);
            renderer->Render(*world, camera, vp);
            renderer->Finish();
        }
        Report(state, *renderer);
        Engine::RenderQuality::Reset();
        world.reset();
        Engine::Renderer::SetCurrent(nullptr);
    }
    window.Close();
}
BENCHMARK(BM_FightGL)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {0, 1}, {2, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);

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

// CPU time of this thread, so other work on the machine does not count.
double ThreadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// What a fight leaves on screen that the cars standing on their spawns do not make: the
// arena's skid marks (one buffer for every car, 2048 marks) filled by 20 cars drifting, four
// wheels each, and an explosion every third of a second with its smoke, each kept 2 s.
class FightEffects {
public:
    FightEffects(Engine::World& world, std::vector<Engine::Transform*> cars) : m_world(world), m_cars(std::move(cars)) {
        m_marks = world.CreateObject("SkidMarks")->AddComponent<Engine::SkidMarks>();
        m_last.assign(m_cars.size() * 4, -1);
        // A full buffer first, as after the first half minute of a fight.
        for (int i = 0; i < 2048 / static_cast<int>(std::max<size_t>(1, m_last.size())) + 1; ++i) Step();
    }
    // One frame: every car's wheels lay a mark along an arc round it; explosions come and go.
    void Step() {
        ++m_frame;
        for (size_t c = 0; c < m_cars.size(); ++c) {
            glm::vec3 centre = m_cars[c]->position();
            float a = 0.05f * static_cast<float>(m_frame) + static_cast<float>(c);
            for (int w = 0; w < 4; ++w) {
                float r = 3.0f + 0.8f * static_cast<float>(w);
                glm::vec3 p = centre + glm::vec3(std::cos(a) * r, -0.4f, std::sin(a) * r);
                int& last = m_last[c * 4 + static_cast<size_t>(w)];
                last = m_marks->AddSkidMark(p, glm::vec3(0, 1, 0), 0.8f, last);
            }
        }
        if (!m_cars.empty() && m_frame % 20 == 0) {
            glm::vec3 at = m_cars[static_cast<size_t>(m_frame / 20) % m_cars.size()]->position();
            for (const char* fx : {"fx/car_explosion", "fx/smoke_large"}) {
                Engine::GameObject* o = Engine::Templates::Instantiate(fx);
                o->transform()->SetPosition(at);
                m_effects.push_back({o, m_frame + 120});
            }
        }
        while (!m_effects.empty() && m_effects.front().until <= m_frame) {
            m_world.Destroy(m_effects.front().object);
            m_effects.erase(m_effects.begin());
        }
    }

private:
    struct Effect {
        Engine::GameObject* object;
        long until;
    };
    Engine::World& m_world;
    std::vector<Engine::Transform*> m_cars;
    Engine::SkidMarks* m_marks = nullptr;
    std::vector<int> m_last;
    std::vector<Effect> m_effects;
    long m_frame = 0;
};

// The CPU side of a frame of the 20-car fight in a window: the GL renderer (software GL here)
// draws every frame, and the frame the renderer builds before it talks to GL (the walk over
// the scene, culling, batches and the per-frame geometry) is timed on the thread's CPU
// clock. The GL and driver time is not counted. Arguments: arena index, and 1 to add what a
// running fight draws besides the cars (FightEffects; 0: the cars alone, as they stand).
void BM_FightFrameCpu(benchmark::State& state) {
    const std::string arena = c_Arenas[state.range(0)];
    const bool effects = state.range(1) != 0;
    const int w = c_Sizes[0][0], h = c_Sizes[0][1];
    state.SetLabel(arena + " " + std::to_string(w) + "x" + std::to_string(h) + (effects ? " effects" : ""));
    Engine::Window window;
    if (!OpenWindow(state, window)) return;
    {
        auto renderer = Engine::Renderer::CreateGL();
        if (!renderer || !renderer->SetOffscreenTarget(w, h)) {
            state.SkipWithError("no GL renderer");
            return;
        }
        // The game makes its renderer before it builds any level (App::CreateDisplay), so
        // renderers resolve what they draw while the level loads.
        Engine::Renderer::SetCurrent(renderer.get());
        Engine::Camera* camera = nullptr;
        std::vector<Engine::Transform*> cars;
        auto world = BuildFight(arena, camera, &cars);
        std::unique_ptr<FightEffects> fx;
        if (effects) fx = std::make_unique<FightEffects>(*world, cars);
        Engine::Viewport vp{0, 0, w, h};
        Engine::RenderFrame frame;
        std::vector<double> builds;
        int dynamicVertices = 0;
        for (auto _ : state) {
            if (fx) fx->Step();
            world->Frame(1.0f / 60.0f);
            const double t0 = ThreadSeconds();
            frame.Build(*world, *camera, vp.Aspect());
            builds.push_back(ThreadSeconds() - t0);
            dynamicVertices = std::max(dynamicVertices, frame.stats.dynamicVertices);
            renderer->Render(*world, camera, vp);
            renderer->Finish();
        }
        std::sort(builds.begin(), builds.end());
        if (!builds.empty()) {
            state.counters["build_median_us"] = builds[builds.size() / 2] * 1e6;
            state.counters["build_worst_us"] = builds.back() * 1e6;
        }
        state.counters["instances"] = frame.stats.instances;
        state.counters["batches"] = frame.stats.batches;
        state.counters["dynamic_vertices_max"] = dynamicVertices;
        fx.reset();
        world.reset();
        Engine::Renderer::SetCurrent(nullptr);
    }
    window.Close();
}
BENCHMARK(BM_FightFrameCpu)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);
} // namespace

BENCHMARK_MAIN();
