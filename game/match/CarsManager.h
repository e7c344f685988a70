#pragma once
// Builds, places, starts and ranks the cars of a match.
#include "game/core/SingletonMB.h"

class CarsManager : public Engine::ComponentT<CarsManager, SingletonMB<CarsManager>> {
public:
    static constexpr const char* c_TypeName = "CarsManager";
    void Awake() override { RegisterSingleton(); }

    void Init();
    void StartGame();
    void Clean();
    int PlayerPosition = 0;
    int PlayerKills = 0;
    bool IsStarted() const { return m_started; }

private:
    bool m_started = false;
};
