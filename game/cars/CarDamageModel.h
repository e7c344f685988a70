#pragma once
// What the car reads from its damage model every frame, and what it asks of it. The damage
// model component (CarDamages) implements this on the car's root; a car without one drives
// as an intact car.
class CarDamageModel {
public:
    virtual ~CarDamageModel() = default;
    // 1 for an intact car, lower when wheel corners are ruined.
    virtual float AccelerationMultiplier() const = 0;
    // Pull to one side in [-1, 1], negative to the left; 0 when intact.
    virtual float SteeringInfluence() const = 0;
    virtual void ResetDamages() = 0;
    virtual void SetDamageMultiplier(float multiplier) = 0;
    virtual float GetMinimumCondition() const = 0;
    // Garage mode: the model is reset, then taken off the car.
    virtual void RemoveFromCar() = 0;
};
