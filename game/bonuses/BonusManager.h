#pragma once
// The crate schedule of a match.
#include <string>

#include "engine/core/Event.h"
#include "game/core/SingletonMB.h"

class Car;

class BonusManager : public Engine::ComponentT<BonusManager, SingletonMB<BonusManager>> {
public:
    static constexpr const char* c_TypeName = "BonusManager";
    void Awake() override { RegisterSingleton(); }
    void Init() { m_ready = true; }
    void InitSpawns() { m_spawning = true; }
    void Clean() { m_spawning = false; }
    bool IsSpawning() const { return m_spawning; }

    // A car took a bonus (its id, "bonus_heal" ...): the HUD shows a banner for the player's.
    Engine::Event<Car*, const std::string&> OnBonusTaken;

private:
    bool m_ready = false;
    bool m_spawning = false;
};
