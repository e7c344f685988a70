#pragma once
// The driver's seat: what a car asks of whoever drives it. The drivers (the player's and the
// computer's) implement it on a component of the car's object; the car finds it there.
#include <string>

#include <glm/glm.hpp>

class CarDriver {
public:
    virtual ~CarDriver() = default;
    // The name shown for the car.
    virtual const std::string& DriverName() const = 0;
    // Called by the car from its own StartGame and EndGame.
    virtual void StartGame() {}
    virtual void StopGame() {}
    // The player's car's look-ahead, every physics step: how far ahead the camera may frame
    // (speed ratio, less when drifting) and the car's heading.
    virtual void OnLookAhead(float /*ratio*/, const glm::vec3& /*forward*/) {}
};
