#pragma once
// Base of the bonus effects: a component added to a car's root by BonusManager::TakeBonus.
// Execute starts it, Complete undoes what it did and removes the component. Every effect but
// the repair completes itself after the bonus's duration; a newer cancelable pickup, the
// car's explosion or removal and the end of the match complete it earlier. Completing twice
// is harmless.
#include <string>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "game/cars/CarListener.h"

namespace Engine {
class Transform;
}
class BonusManager;
class Car;
class CarContext;

class BonusEffect : public Engine::Component, public CarListener {
public:
    // Whether a newer bonus may end this one.
    bool Cancelable = true;

    // The bonus id this effect answers to ("bonus_gun"...).
    virtual const char* Id() const = 0;
    // Starts the effect; the base finds the car on its own object.
    virtual void Execute(float duration);
    // Ends it; the base removes the component. Derived effects undo, then call the base.
    virtual void Complete();
    void SelfDestroy();

    bool Completed() const { return m_completed; }
    float Duration() const { return m_duration; }
    // Seconds of game time left before it completes itself (0 for the instant repair).
    float TimeLeft() const;
    Car* GetCar() const { return m_car.Get(); }
    void SetManager(BonusManager* manager);

    // CarListener.
    void OnCarRemoveBonuses() override { Complete(); }
    const char* ActiveBonus() const override { return m_completed ? nullptr : Id(); }

protected:
    // Schedules Complete after the duration (cancelled by Complete).
    void ScheduleComplete(float duration);
    Engine::Transform* Node(const std::string& path) const;
    CarContext& Context() const;
    void Sound(const std::string& id, float volume = 1.0f) const;
    void PlayerHaptic(int kind) const;
    BonusManager* Manager() const { return m_manager.Get(); }

    Engine::Handle<Car> m_car;
    Engine::Handle<BonusManager> m_manager;
    float m_duration = 0.0f;
    float m_endsAt = 0.0f;
    bool m_completed = false;
};
