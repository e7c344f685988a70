/*
 * Supplies the answers a car gets without a match director: one shared context built on first use,
 * ground queries passed to Car's static ray casts, and pooled objects destroyed, with null
 * ignored.
 */
#include "game/cars/CarContext.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "game/cars/Car.h"

CarContext& CarContext::Standalone() {
    static CarContext standalone;
    return standalone;
}

float CarArena::GroundHeight(const glm::vec3& position) const { return Car::RaycastGroundHeight(position); }

bool CarArena::GroundBelow(const glm::vec3& position, GroundMemo* memo) const {
    return Car::HasGroundBelow(position, memo);
}

void CarFeedback::ReturnPooled(Engine::Transform* object) {
    if (object) Engine::Component::Destroy(object->gameObject());
}
