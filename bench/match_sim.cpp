// Whole-match simulation speed, one core: a 20-car fight (arena_foundry) and an 8-car race
// (race_canyon, the longest track), headless, exactly the frames the game runs (1/60 s frames,
// 0.02 s physics steps). Only frames with every car of the match still in count (a fight with
// half its cars out is cheaper): matches of successive seeds are played until the window adds up.
// Reports game seconds simulated per second of the thread's CPU time (one core, unaffected by
// other work on the machine), the per-frame CPU cost (median, 99th percentile and worst) and
// the peak resident memory.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Prefs.h"
#include "engine/core/Resources.h"
#include "engine/core/Rng.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Application.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SkidMarks.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Sprite.h"
#include "game/app/GameBoot.h"
#include "game/cars/Car.h"
#include "game/core/SaveManager.h"
#include "game/core/StateManager.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "game/match/CarsManager.h"
#include "game/progression/ProgressionManager.h"

namespace {
// CPU time of this thread: the cost of a frame on one core, whatever else the machine runs.
double ThreadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// crates: every bonus unlocked (the reward road claimed to its end), so crates and weapons are in play.
void RunMatchBench(benchmark::State& state, const char* level, double seconds, bool crates = false) {
    char tmpl[] = "/tmp/skidlark-bench-XXXXXX";
    std::string dir = mkdtemp(tmpl) ? tmpl : "/tmp";
    Engine::Resources::SetRoots({SKIDLARK_CONTENT_DIR});
    Engine::Templates::ClearCache();
    Engine::Layers::Load();
    Engine::Physics::LoadSettings();
    Engine::Application::SetProfileDir(dir);
    Engine::Application::SetHeadless(true);
    // As the simulator runs: nothing is drawn or heard, so no skid marks, pixels or samples.
    Engine::SkidMarks::SetLaid(false);
    Engine::ParticleSystem::SetShown(false);
    Engine::Canvas::SetLaidOutEachFrame(false);
    Car::SetWheelsTurned(false);
    Engine::SpriteLibrary::SetKeepPixels(false);
    Engine::AudioClip::SetKeepSamples(false);
    Engine::Prefs::Current().Open(dir + "/prefs.db");
    Engine::Time::Reset();
    Engine::Input::Reset();
    Engine::Rng::Seed(3);
    std::vector<double> frames;
    double simulated = 0.0, wall = 0.0;
    {
        Engine::World world;
        GameBoot::BuildScene(); // the scene as the game builds and wires it
        auto frame = [&world] {
            Engine::Input::NewFrame();
            world.Frame(1.0f / 60.0f);
        };
        StateManager* sm = StateManager::Instance();
        GameManager* gm = GameManager::Instance();
        for (int i = 0; i < 600 && sm->CurrentState() != "menu" && sm->CurrentState() != "gdpr"; ++i) frame();
        SaveManager::Instance()->SetLevel(3);
        if (crates) ProgressionManager::Instance()->Road().SetUnlockRank(30);
        CarsManager* cm = CarsManager::Instance();
        cm->m_autopilot = true;
        cm->m_autoStart = true; // measure the match, not the intro and countdown
        for (auto _ : state) {
            unsigned seed = 3;
            while (simulated < seconds) {
                LevelManager::Instance()->SelectLevelId(level);
                Engine::Rng::Seed(seed++);
                // A fresh match each time, also when the last one is still being played.
                if (sm->Current() == GameState::Game) {
                    gm->ChangeState(GameState::Menu);
                    frame();
                }
                gm->ChangeState(GameState::Game);
                frame();
                frame();
                CarsManager* cars = CarsManager::Instance();
                auto allIn = [cars] {
                    for (Car* c : cars->GetCars())
                        if (!c->Alive()) return false;
                    return true;
                };
                while (sm->CurrentState() == "game" && simulated < seconds && allIn()) {
                    const double t0 = ThreadSeconds();
                    frame();
                    const double dt = ThreadSeconds() - t0;
                    frames.push_back(dt);
                    wall += dt;
                    simulated += 1.0 / 60.0;
                }
            }
        }
    }
    Engine::Prefs::Current().Close();
    std::filesystem::remove_all(dir);
    std::sort(frames.begin(), frames.end());
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    state.counters["x_realtime"] = wall > 0 ? simulated / wall : 0.0;
    state.counters["frame_median_us"] = frames.empty() ? 0.0 : frames[frames.size() / 2] * 1e6;
    state.counters["frame_p99_us"] = frames.empty() ? 0.0 : frames[frames.size() * 99 / 100] * 1e6;
    state.counters["frame_worst_us"] = frames.empty() ? 0.0 : frames.back() * 1e6;
    state.counters["window_s"] = simulated;
    state.counters["peak_rss_mb"] = static_cast<double>(ru.ru_maxrss) / 1024.0;
}

void BM_Fight20Cars(benchmark::State& state) { RunMatchBench(state, "arena_foundry", 30.0); }
void BM_Race8Cars(benchmark::State& state) { RunMatchBench(state, "race_canyon", 60.0); }
void BM_Fight20CarsCrates(benchmark::State& state) { RunMatchBench(state, "arena_foundry", 120.0, true); }
} // namespace

BENCHMARK(BM_Fight20Cars)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Race8Cars)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fight20CarsCrates)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
