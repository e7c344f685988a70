// The ProgressionManager's life in the scene and its data files. The rest of it is written by
// concern: ProgressionProfile.cpp (profile, backend mirror, energy), ProgressionRanks.cpp
// (experience, ranks, the reward road), ProgressionCars.cpp (stat levels, upgrades, looks,
// coins per result, personal bests) and ProgressionConsole.cpp (the automation command).
#include "game/progression/ProgressionManager.h"

#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "game/progression/EconomyContent.h"
#include "game/services/BackendManager.h"

REGISTER_COMPONENT(ProgressionManager)

// ------------------------------------------------------------------ lifecycle

void ProgressionManager::Deserialize(const Engine::Fields& f) {
    SingletonMB::Deserialize(f);
    f.Get("m_settings", m_settingsFile);
    f.Get("m_ranks", m_ranksFile);
    f.Get("m_unlocks", m_unlocksFile);
    f.Get("m_carColors", m_paletteFile);
    f.Get("m_defaultCar", m_defaultCar);
    LoadContent();
}

void ProgressionManager::Awake() {
    if (!RegisterSingleton()) return;
    if (!m_loaded) LoadContent();
    RegisterConsoleCommands();
}

void ProgressionManager::Start() {
    // Leaderboards show the player's own row with the car equipped now.
    if (BackendManager* backend = BackendManager::Instance())
        backend->m_equippedCar = [] {
            ProgressionManager* pm = ProgressionManager::Instance();
            return pm ? pm->GetEquipedCar() : std::string();
        };
}

void ProgressionManager::LoadContent() {
    m_settings = EconomyContent::LoadSettings(m_settingsFile);
    m_ranks = EconomyContent::LoadRanks(m_ranksFile);
    m_unlocks = EconomyContent::LoadUnlocks(m_unlocksFile);
    m_carColors = EconomyContent::LoadPalette(m_paletteFile);
    m_loaded = true;
}

void ProgressionManager::Update() { RefreshEnergy(Engine::Time::deltaTime); }
