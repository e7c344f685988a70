#pragma once
// One hit on a car, from any source (a contact, a weapon, a hazard, the boss), as
// Car::ApplyCollision takes it. Build it with the names of what is set:
//   car->ApplyCollision({.contactPosition = at, .direction = push, .damage = d, .bump = b,
//                        .attacker = owner, .fromWeapon = true});
#include <glm/vec3.hpp>

class Car;

struct CarHit {
    glm::vec3 contactPosition{0.0f}; // world space
    glm::vec3 direction{0.0f};       // the push; its length scales it
    float damage = 0.0f;             // before defence, attack, angle and ramp
    float bump = 0.0f;               // the push's strength, before defence and attack
    // The first frame of a contact (or a one-off hit): kicks the car and plays the feedback;
    // a contact that goes on only nudges and damages.
    bool newCollision = true;
    Car* attacker = nullptr; // credited with the damage; none for walls and hazards
    bool fromWeapon = false; // weapons harm without a living attacker and skip the hit angle
};
