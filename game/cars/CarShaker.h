#pragma once
// The engine-start shake: the idling body trembles, with a puff of smoke, until its driver
// first accelerates.
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "game/cars/CarListener.h"

class Car;
namespace Engine {
class ParticleSystem;
}

class CarShaker : public Engine::ComponentT<CarShaker>, public CarListener {
public:
    static constexpr const char* c_TypeName = "CarShaker";

    // Amplitude factor over the shake's time: pairs of (seconds, factor), linear between.
    std::vector<float> m_startupAmplitudeMultiplier{0.0f, 0.0f, 0.15f, 1.0f, 1.5f, 0.6f};
    float m_amplitude = 0.015f; // metres
    float m_speed = 50.0f;      // radians per second of game time
    glm::vec3 m_direction{0.0f, 1.0f, 0.0f};

    void Deserialize(const Engine::Fields& f) override;

    static const Engine::FieldTable& FieldList();
    void Awake() override { Init(); }
    void Init();
    void Startup();
    void SetSmokeActive(bool active);
    bool IsShaking() const { return m_shaking; }
    float Curve(float t) const;

    void OnCarStartup() override { Startup(); }

private:
    Engine::Routine Shake();
    Engine::Handle<Car> m_car;
    Engine::Handle<Engine::ParticleSystem> m_smoke;
    Engine::RoutineId m_routine;
    bool m_shaking = false;
};
