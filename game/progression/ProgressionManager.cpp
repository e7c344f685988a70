// The ProgressionManager's life in the scene and its data files; its console command is in
// ProgressionConsole.cpp, each concern in its own class (see the header).
#include "game/progression/ProgressionManager.h"

#include "engine/core/FieldTable.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "game/progression/EconomyContent.h"
#include "game/progression/ProgressionShared.h"
#include "game/services/BackendManager.h"

REGISTER_COMPONENT(ProgressionManager)

// ------------------------------------------------------------------ lifecycle

const Engine::FieldTable& ProgressionManager::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("settings", &ProgressionManager::m_settingsFile),
        Engine::Field("ranks", &ProgressionManager::m_ranksFile),
        Engine::Field("unlocks", &ProgressionManager::m_unlocksFile),
        Engine::Field("carColors", &ProgressionManager::m_paletteFile),
        Engine::Field("defaultCar", &ProgressionManager::m_defaultCar),
    };
    return table;
}

void ProgressionManager::Deserialize(const Engine::Fields& f) {
    SingletonMB::Deserialize(f);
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
            return pm ? pm->Garage().GetEquipedCar() : std::string();
        };
}

void ProgressionManager::LoadContent() {
    m_settings = EconomyContent::LoadSettings(m_settingsFile);
    m_ranks = EconomyContent::LoadRanks(m_ranksFile);
    m_unlocks = EconomyContent::LoadUnlocks(m_unlocksFile);
    m_carColors = EconomyContent::LoadPalette(m_paletteFile);
    m_loaded = true;
}

void ProgressionManager::Update() { m_energy.RefreshEnergy(Engine::Time::deltaTime); }

void ProgressionManager::OnApplicationPause(bool isPause) { m_energy.Pause(isPause); }

void ProgressionManager::CheckPlayerProfile() {
    if (m_started) return; // once per launch
    m_started = true;
    if (m_profile.GetPlayerId().empty())
        m_profile.CreatePlayerProfile();
    else if (auto* b = BackendManager::Instance())
        b->EnsurePlayerRegistered(); // a profile from before player secrets claims its player
    std::string car = m_garage.GetEquipedCar();
    InventoryManager* inv = ProgressionShared::Inventory();
    if (inv && !inv->GetItem(car)) inv->EquipItem(m_defaultCar);
    m_road.MarkRoadCarsOnce();
    m_road.RefreshCarsBought();
    m_energy.RestoreEnergyOnLaunch();
}
