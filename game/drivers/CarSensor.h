#pragma once
// One of a computer car's six trigger volumes: it sees other living cars inside it, and, by
// its position, the arena's edge (beyond the arena's radius, or over the void).
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "game/cars/CarContext.h"

class Car;

class CarSensor : public Engine::ComponentT<CarSensor> {
public:
    static constexpr const char* c_TypeName = "CarSensor";

    // Reads the current arena's bounds; called when the driver is created.
    void Init();
    void Reset();
    bool IsHittingObstacle() const;
    // The arena's edge only: outside its radius, or no ground under the sensor.
    bool SeesEdge() const;
    bool InCar() const;

    void OnTriggerEnter(Engine::Collider* other) override;
    void OnTriggerExit(Engine::Collider* other) override;

private:
    Car* CarOf(Engine::Collider* c) const;
    Car* m_ownCar = nullptr;
    // Every car whose trigger is inside: the volume stays blocked until the last one leaves.
    std::vector<Engine::Handle<Car>> m_inside;
    bool m_useArenaRadius = false;
    float m_radius = 0.0f; // squared
    int m_carTriggerLayer = -1;
    glm::vec3 m_prevPosition{0.0f};
    // The ground under the sensor found by the last ask (the sensor moves a little a frame).
    mutable GroundMemo m_ground;
};
