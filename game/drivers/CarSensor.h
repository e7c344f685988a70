#pragma once
// One of a computer car's six sensor volumes: a box in its object's frame that sees other
// living cars inside it, and, by its position, the arena's edge (beyond the arena's radius,
// or over the void). The box is no physics object: a trigger that moves with its car costs
// the physics every step (re-placed in the broadphase, paired, tested), while the driver asks
// a few times a frame at most, so the sensor tests the match's cars itself when asked.
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "game/cars/CarContext.h"

namespace Engine {
class BoxCollider;
}
class Car;

class CarSensor : public Engine::ComponentT<CarSensor> {
public:
    static constexpr const char* c_TypeName = "CarSensor";

    // The box: full size and centre in the object's own frame (scaled with it).
    glm::vec3 size{1.0f};
    glm::vec3 center{0.0f};

    void Deserialize(const Engine::Fields& f) override;

    static const Engine::FieldTable& FieldList();
    // Reads the current arena's bounds; called when the driver is created.
    void Init();
    void Reset();
    bool IsHittingObstacle() const;
    // The arena's edge only: outside its radius, or no ground under the sensor.
    bool SeesEdge() const;
    // Whether another car's trigger box overlaps the sensor's box now: a living car, or one
    // wrecked while inside (a wreck that was not there before is no obstacle to look for). An
    // inactive sensor sees nothing.
    bool InCar() const;

    // Whether two boxes overlap, touching included: each is a full size and centre in the
    // frame of a local-to-world matrix (rotation and scale, no shear).
    static bool BoxesOverlap(const glm::mat4& a, const glm::vec3& aCenter, const glm::vec3& aSize, const glm::mat4& b,
                             const glm::vec3& bCenter, const glm::vec3& bSize);

private:
    Car* m_ownCar = nullptr;
    bool m_useArenaRadius = false;
    float m_radius = 0.0f; // squared
    // The cars found inside at the last ask: one wrecked since is still seen until it is out.
    mutable std::vector<Engine::Handle<Car>> m_inside, m_found; // m_found: scratch
    // The ground under the sensor found by the last ask (the sensor moves a little a frame).
    mutable GroundMemo m_ground;
};
