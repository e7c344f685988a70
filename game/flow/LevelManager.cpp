#include "game/flow/LevelManager.h"

#include "engine/core/Log.h"

REGISTER_COMPONENT(LevelManager)

void LevelManager::Init(bool menu) {
    m_menu = menu;
    m_built = true;
    Engine::Log::Info(std::string("[LevelManager] Init ") + (menu ? "menu showroom" : "level " + m_levelId));
}

void LevelManager::Clean() { m_built = false; }
