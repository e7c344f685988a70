#pragma once
// Base of the two drivers (the human's Player and the computer's IAPilot): links the driver
// to the Car on the same object and carries the name shown for the car.
#include <string>

#include "engine/core/Component.h"
#include "game/cars/CarDriver.h"

class Car;
class CarContext;

class Pilot : public Engine::Component, public CarDriver {
public:
    void Awake() override;

    Car* GetCar();
    // The match around the car (through the car; the stand-alone context without one).
    CarContext& Context();
    const std::string& Login() const { return m_login; }
    const std::string& DriverName() const override { return m_login; }
    void SetLogin(const std::string& login) { m_login = login; }
    void SetCanDrive(bool canDrive) { m_canDrive = canDrive; }
    bool CanDrive() const { return m_canDrive; }
    bool Alive();

    // Called by the car from its own StartGame and EndGame.
    void StartGame() override {}
    void StopGame() override {}
    // Resets the car.
    virtual void Reset();

protected:
    void DeserializePilot(const Engine::Fields& f);
    Car* m_car = nullptr;
    std::string m_login;
    bool m_canDrive = true;
};
