// Frame cost of the engine core: 1,000 active objects with per-frame components and 200
// running routines. Reports nanoseconds per object per frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

namespace {
// Measures how long one world frame takes when many objects carry a component that turns and reads
// its transform, while some also run an endless timed routine. The benchmark fills a world, runs
// one untimed frame, starts the routines, then times frames of 1/60 s. Both components keep their
// state per object, and the total time is shared out over objects and frames.
class Spinner : public Engine::ComponentT<Spinner> {
public:
    static constexpr const char* c_TypeName = "BenchSpinner";
    float angle = 0.0f;
    void FixedUpdate() override { angle += 0.5f; }
    void Update() override {
        angle += 90.0f * Engine::Time::deltaTime;
        transform()->SetLocalEulerAngles({0.0f, angle, 0.0f});
    }
    void LateUpdate() override { benchmark::DoNotOptimize(transform()->position()); }
};

class Ticker : public Engine::ComponentT<Ticker> {
public:
    static constexpr const char* c_TypeName = "BenchTicker";
    int ticks = 0;
    Engine::Routine Loop(float period) {
        // The loop has no exit, so the co_await is what hands control back on each pass; without
        // it the frame would never finish.
        for (;;) {
            ++ticks;
            co_await Engine::WaitForSeconds(period);
        }
    }
};

void BM_EngineCoreFrame(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    const int routines = static_cast<int>(state.range(1));
    Engine::Time::Reset();
    Engine::World world;
    std::vector<Ticker*> tickers;
    for (int i = 0; i < objects; ++i) {
        Engine::GameObject* parent = world.CreateObject("P" + std::to_string(i));
        // Lays the objects out in rows of 40: object 85 lands at x = 5, z = 2.
        parent->transform()->SetLocalPosition({static_cast<float>(i % 40), 0.0f, static_cast<float>(i / 40)});
        parent->AddComponent<Spinner>();
        if (i < routines) tickers.push_back(parent->AddComponent<Ticker>());
    }
    world.Frame(1.0f / 60.0f);
    // Periods differ by 1 ms per routine, from 0.05 s to 0.249 s with 200 of them, so the wake-ups
    // don't stay in step.
    for (size_t i = 0; i < tickers.size(); ++i)
        tickers[i]->StartRoutine(tickers[i]->Loop(0.05f + 0.001f * static_cast<float>(i)));
    for (auto _ : state) world.Frame(1.0f / 60.0f);
    // The rate is object-frames per second, and kInvert turns it into seconds per object-frame:
    // 1,000 objects at 500 us a frame give 5e-7, which is 500 ns.
    state.counters["ns_per_object_frame"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * objects, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK(BM_EngineCoreFrame)->Args({1000, 200})->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
