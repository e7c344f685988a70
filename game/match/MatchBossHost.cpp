/*
 * Answers the boss fight's questions by asking the match director afresh on each call, and passes
 * the end of the fight to the director's host.
 */
#include "game/match/MatchBossHost.h"

#include "game/match/CarsManager.h"
#include "game/match/LevelData.h"
#include "game/match/MatchHost.h"

CarContext& MatchBossHost::FightContext() { return m_director.CarsContext(); }

std::string MatchBossHost::FightLevelId() const {
    const LevelData* level = m_director.CurrentLevel();
    return level ? level->LevelId : "";
}

std::string MatchBossHost::FightBossData() const {
    const LevelData* level = m_director.CurrentLevel();
    // No current level gives an empty string, the same answer as a level without a boss.
    return level ? level->BossData : "";
}

std::vector<Car*> MatchBossHost::FightCars() const { return m_director.GetCars(); }

void MatchBossHost::FightOver() {
    if (MatchHost* host = m_director.Host()) host->MatchOver();
}
