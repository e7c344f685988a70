#pragma once
// The sign over the player's car: a glowing arrow that bobs above the roof and a ring round
// the car, kept upright whatever the car does. Built from the template "fx/player_marker"
// under the car's root by PlayerMarker::Attach (the match and the test ground call it).
//   { "type": "PlayerMarker", "height": 4.5, "bob": 0.35, "spinSpeed": 90 }
// Children: "Arrow" (floats and spins), "Ring" (stays at the wheels).
#include "engine/core/Component.h"
#include "engine/core/Handle.h"

class Car;

class PlayerMarker : public Engine::ComponentT<PlayerMarker> {
public:
    static constexpr const char* c_TypeName = "PlayerMarker";
    static constexpr const char* c_Template = "fx/player_marker";

    static const Engine::FieldTable& FieldList();
    void LateUpdate() override;

    // Puts a marker on car (one per car); nullptr when the template does not build.
    static PlayerMarker* Attach(Car* car);

    float m_height = 4.5f;    // arrow tip above the car's position
    float m_bob = 0.35f;      // up-and-down amplitude, metres
    float m_spinSpeed = 90.f; // degrees per second
    // Places arrow and ring for the car now.
    void Follow();

private:
    Engine::Handle<Car> m_car;
    float m_time = 0.0f;
};
