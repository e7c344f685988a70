#pragma once
// One of a computer car's six sensor volumes: it sees other cars' trigger boxes inside it, and,
// by its position, the arena's edge (beyond the arena's radius, or over the void). The volume
// is a box the sensor reads itself when the driver asks, not a trigger of the physics: a
// trigger costs every physics step (placing it, pairing it, testing it against the cars near
// it) whether the driver reads it or not, and the driver reads most volumes seldom.
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "game/cars/Car.h"
#include "game/cars/CarContext.h"

namespace Engine {
class BoxCollider;
}


class CarSensor : public Engine::ComponentT<CarSensor> {
public:
    static constexpr const char* c_TypeName = "CarSensor";

    // Reads the current arena's bounds and takes the volume's box out of the physics; called
    // when the driver is created.
    void Init();
    void Reset();
    bool IsHittingObstacle() const;
    // The arena's edge only: outside its radius, or no ground under the sensor.
    bool SeesEdge() const;
    // Whether another car is in the volume: one whose trigger box overlaps it now, or one that
    // came in alive and has not left (a car wrecked inside keeps the volume blocked).
    bool InCar() const;

    // Whether two boxes placed in the world overlap or lie within 2 cm of each other, where
    // the physics counts a trigger touched (separating axes).
    static bool BoxesOverlap(const Car::WorldBox& a, const Car::WorldBox& b);

private:
    Car* m_ownCar = nullptr;
    Engine::BoxCollider* m_box = nullptr;
    // Every car inside: the volume stays blocked until the last one leaves.
    mutable std::vector<Engine::Handle<Car>> m_inside;
    bool m_useArenaRadius = false;
    float m_radius = 0.0f; // squared
    // The ground under the sensor found by the last ask (the sensor moves a little a frame).
    mutable GroundMemo m_ground;
};
