// 20 cars driving on the test arena: physics plus car logic per 0.02 s step. Each iteration
// is one frame of exactly one fixed step (drivers, car per-frame work, FixedUpdate, Bullet
// step, contacts). Reported: median and worst step in microseconds and microseconds per car.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "engine/core/Resources.h"
#include "engine/core/Rng.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "game/cars/Car.h"

static void BM_TwentyCarsStep(benchmark::State& state) {
    Engine::Resources::SetRoots({SKIDLARK_CONTENT_DIR});
    Engine::Layers::Load();
    Engine::Physics::LoadSettings();
    Engine::Rng::Seed(3);
    Engine::Time::Reset();
    const char* ids[] = {"car_rally", "car_buggy", "car_muscle", "car_van", "car_monster", "car_formula"};
    std::vector<double> samples;
    {
        Engine::World world;
        Engine::Templates::Instantiate("arenas/test_arena");
        std::vector<Car*> cars;
        for (int i = 0; i < 20; ++i) {
            float a = static_cast<float>(i) / 20.0f * 6.2831853f;
            glm::vec3 p(std::cos(a) * 25.0f, 0.0f, std::sin(a) * 25.0f - 5.0f);
            Car* car = Car::Spawn(std::string("cars/") + ids[i % 6]);
            car->SetStartPosition(p, glm::vec3(0, 0, -5));
            car->Reset();
            cars.push_back(car);
        }
        world.Frame(0.02f);
        for (Car* c : cars) c->StartGame();
        int frame = 0;
        for (auto _ : state) {
            for (size_t i = 0; i < cars.size(); ++i) {
                cars[i]->SetSpeed(1.0f);
                cars[i]->SetSteer(std::sin(static_cast<float>(frame) * 0.03f + static_cast<float>(i)));
            }
            auto t0 = std::chrono::steady_clock::now();
            world.Frame(0.02f);
            auto t1 = std::chrono::steady_clock::now();
            samples.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
            // Cars that left the arena come back so the load stays at 20 cars.
            for (Car* c : cars)
                if (c->GetPosition().y < -20.0f) {
                    c->SetStartPosition(glm::vec3(Engine::Rng::Range(-20.0f, 20.0f), 0, -20), glm::vec3(0, 0, 0));
                    c->Reset();
                    c->StartGame();
                }
            ++frame;
        }
    }
    std::sort(samples.begin(), samples.end());
    if (!samples.empty()) {
        double median = samples[samples.size() / 2];
        state.counters["median_us"] = median;
        state.counters["worst_us"] = samples.back();
        state.counters["us_per_car"] = median / 20.0;
    }
}
BENCHMARK(BM_TwentyCarsStep)->Iterations(1500)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
