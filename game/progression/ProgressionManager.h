#pragma once
// The player's profile, energy, experience and ranks.
#include <string>

#include "game/core/SingletonMB.h"

class ProgressionManager : public Engine::ComponentT<ProgressionManager, SingletonMB<ProgressionManager>> {
public:
    static constexpr const char* c_TypeName = "ProgressionManager";
    void Awake() override { RegisterSingleton(); }

    // Creates the profile on first launch.
    void CheckPlayerProfile();
    std::string GetPlayerName();
    // The remote configuration arrived: energy rules follow it.
    void RemoteConfigSet();
    bool CanShowSurvey();
};
