/*
 * Trembles the car's Body node along one direction from engine start until the car's speed leaves
 * zero. Init finds the car and its StartSmoke particles, and Startup launches the Shake coroutine,
 * which each frame adds an offset of Curve times a sine wave to the rest position. Once the speed
 * is no longer zero, the body goes back to rest and the smoke stops.
 */
#include "game/cars/CarShaker.h"

#include <cmath>

#include "engine/core/FieldTable.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/ParticleSystem.h"
#include "game/cars/Car.h"

REGISTER_COMPONENT(CarShaker)

const Engine::FieldTable& CarShaker::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("startupAmplitudeMultiplier", &CarShaker::m_startupAmplitudeMultiplier),
    };
    return table;
}

void CarShaker::Deserialize(const Engine::Fields& f) {
    // Curve reads the list two at a time; with an odd count the last element would be a time,
    // returned as a factor. An empty list passes, and Curve then answers 1.
    if (m_startupAmplitudeMultiplier.size() % 2 != 0)
        f.Fail("startupAmplitudeMultiplier", "pairs of (seconds, factor) are needed");
    f.Get("amplitude", m_amplitude);
    f.Get("speed", m_speed);
    f.Get("direction", m_direction);
}

void CarShaker::Init() {
    m_car.Reset(gameObject()->GetComponent<Car>());
    Car* car = m_car.Get();
    if (!car || !car->ExtraContent()) return;
    if (Engine::Transform* s = car->ExtraContent()->Find("StartSmoke")) {
        m_smoke.Reset(s->gameObject()->GetComponent<Engine::ParticleSystem>());
        if (Engine::ParticleSystem* ps = m_smoke.Get()) {
            ps->Stop();
            ps->Clear();
        }
    }
}

float CarShaker::Curve(float t) const {
    const auto& k = m_startupAmplitudeMultiplier;
    if (k.size() < 2) return 1.0f;
    if (t <= k[0]) return k[1];
    for (size_t i = 2; i + 1 < k.size(); i += 2) {
        if (t <= k[i]) {
            float t0 = k[i - 2], t1 = k[i];
            float w = t1 > t0 ? (t - t0) / (t1 - t0) : 1.0f;
            // With the default pairs, t = 0.825 lies halfway between 0.15 and 1.5, so the factor
            // is 1 + (0.6 - 1) * 0.5 = 0.8; past 1.5 it stays at 0.6.
            return k[i - 1] + (k[i + 1] - k[i - 1]) * w;
        }
    }
    return k[k.size() - 1];
}

void CarShaker::SetSmokeActive(bool active) {
    Engine::ParticleSystem* ps = m_smoke.Get();
    if (!ps) return;
    ps->gameObject()->SetActive(active);
    if (active)
        ps->Play();
    else
        ps->Stop();
    if (Car* car = m_car.Get())
        if (car->IsPlayer()) Engine::Log::Info(std::string("SMOKE ACTIVE : ") + (active ? "True" : "False"));
}

void CarShaker::Startup() {
    if (m_shaking) StopRoutine(m_routine);
    m_routine = StartRoutine(Shake());
}

Engine::Routine CarShaker::Shake() {
    Car* car = m_car.Get();
    if (!car) co_return;
    Engine::Transform* body = car->transform()->Find("GroundHug/ModelRoot/Model/Body");
    if (!body) co_return;
    const glm::vec3 rest = body->localPosition();
    m_shaking = true;
    float t = 0.0f;
    bool first = true;
    while (true) {
        t += Engine::Time::deltaTime;
        float offset = Curve(t) * m_amplitude * std::sin(static_cast<float>(Engine::Time::time) * m_speed);
        body->SetLocalPosition(rest + m_direction * offset);
        if (t > 0.1f)
            if (Engine::ParticleSystem* ps = m_smoke.Get())
                if (!ps->gameObject()->activeSelf()) {
                    // Activating the object makes the test above fail on later frames, so the
                    // burst of 100 is not repeated every frame.
                    ps->gameObject()->SetActive(true);
                    ps->Play();
                    ps->Emit(100);
                }
        // The first pass skips this test, so a car that already moves still trembles for a frame.
        if (!first && (!m_car || m_car->GetSpeed() != 0.0f)) break;
        first = false;
        co_await Engine::NextFrame();
    }
    body->SetLocalPosition(rest);
    if (Engine::ParticleSystem* ps = m_smoke.Get()) ps->Stop();
    m_shaking = false;
}
