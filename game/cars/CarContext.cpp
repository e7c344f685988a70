#include "game/cars/CarContext.h"

#include "game/cars/Car.h"

CarContext& CarContext::Standalone() {
    static CarContext standalone;
    return standalone;
}

float CarContext::GroundHeight(const glm::vec3& position) const { return Car::RaycastGroundHeight(position); }
