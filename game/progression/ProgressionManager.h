#pragma once
// The player's progression in the scene: it loads the economy's data files and owns one
// object per concern, each with its own header:
// - PlayerProfile: identity, nickname, the backend's mirror, the survey offer;
// - EnergyMeter: energy spent to play, regenerated over real time;
// - RankRoad: experience, ranks and the reward road;
// - CarGarage: stat levels and upgrades, paint and sticker, coins per result, personal bests.
// It runs their life in the scene (the profile check at start-up, energy every frame and on
// pause) and answers the automation console. Energy, coins and experience are wallet
// currencies of the InventoryManager.
#include <string>

#include "engine/core/Json.h"
#include "game/core/SingletonMB.h"
#include "game/progression/CarGarage.h"
#include "game/progression/ColorPalette.h"
#include "game/progression/EnergyMeter.h"
#include "game/progression/GeneralSettings.h"
#include "game/progression/PlayerProfile.h"
#include "game/progression/RankData.h"
#include "game/progression/RankRoad.h"
#include "game/progression/UnlockData.h"

class ProgressionManager : public Engine::ComponentT<ProgressionManager, SingletonMB<ProgressionManager>> {
public:
    static constexpr const char* c_TypeName = "ProgressionManager";

    // Editor fields: the data files (content/<name>.json) and the car every profile owns.
    std::string m_settingsFile = "progression/settings";
    std::string m_ranksFile = "progression/ranks";
    std::string m_unlocksFile = "progression/unlocks";
    std::string m_paletteFile = "progression/palette";
    std::string m_defaultCar = "car_rally";

    GeneralSettings m_settings;
    RankData m_ranks;
    UnlockData m_unlocks;
    ColorPalette m_carColors;

    void Deserialize(const Engine::Fields& f) override;

    static const Engine::FieldTable& FieldList();
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnApplicationPause(bool isPause) override;

    // Loads the data files now (done at creation when not loaded yet).
    void LoadContent();
    const GeneralSettings& Settings() const { return m_settings; }

    // Once per launch, after the remote defaults are set: creates the profile on first launch,
    // makes sure a known car is equipped, grants cars of the rank, restores energy.
    void CheckPlayerProfile();
    bool ProfileChecked() const { return m_started; }
    // The remote configuration is ready: the energy rules follow it.
    void RemoteConfigSet() { m_energy.RemoteConfigSet(); }

    PlayerProfile& Profile() { return m_profile; }
    EnergyMeter& Energy() { return m_energy; }
    RankRoad& Road() { return m_road; }
    CarGarage& Garage() { return m_garage; }

    // The console view: rank, experience, goal, rewards, energy.
    Engine::Json Describe();
    static void RegisterConsoleCommands();

private:
    bool m_started = false;
    bool m_loaded = false;
    CarGarage m_garage{m_settings, m_carColors, m_defaultCar};
    EnergyMeter m_energy;
    RankRoad m_road{m_settings, m_ranks, m_unlocks, m_garage, m_energy};
    PlayerProfile m_profile{m_garage, m_energy};
};
