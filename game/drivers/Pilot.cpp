/*
 * Finds the Car on the same object, caches it and forwards the driver's calls to it, with a
 * neutral result when there is no car.
 */
#include "game/drivers/Pilot.h"

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "game/cars/Car.h"

void Pilot::Awake() { m_car = gameObject()->GetComponent<Car>(); }

Car* Pilot::GetCar() {
    // Looks again while the cache is empty, so a car added after Awake is still found.
    if (!m_car) m_car = gameObject()->GetComponent<Car>();
    return m_car;
}

CarContext& Pilot::Context() {
    Car* car = GetCar();
    return car ? car->Context() : CarContext::Standalone();
}

bool Pilot::Alive() {
    Car* car = GetCar();
    return car && car->Alive();
}

void Pilot::Reset() {
    if (Car* car = GetCar()) car->Reset();
}

void Pilot::DeserializePilot(const Engine::Fields& f) {
    f.Get("login", m_login);
    f.Get("canDrive", m_canDrive);
}
