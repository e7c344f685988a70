#include "game/match/CarsManager.h"

REGISTER_COMPONENT(CarsManager)

void CarsManager::Init() {
    PlayerPosition = 0;
    PlayerKills = 0;
    m_started = false;
}
void CarsManager::StartGame() { m_started = true; }
void CarsManager::Clean() { m_started = false; }
