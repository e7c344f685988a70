#include "game/progression/ProgressionManager.h"

#include "game/core/SaveManager.h"

REGISTER_COMPONENT(ProgressionManager)

void ProgressionManager::CheckPlayerProfile() {}

std::string ProgressionManager::GetPlayerName() {
    SaveManager* s = SaveManager::Instance();
    return s ? s->GetPlayerName() : "Player";
}

void ProgressionManager::RemoteConfigSet() {}

bool ProgressionManager::CanShowSurvey() { return false; }
