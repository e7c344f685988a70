#pragma once
// What the boss fight is handed of the match it follows: the match's car context, the level,
// the cars, and where the end of the fight is reported (the director's host, as the end of a
// match). The match director owns one (CarsManager::BossHost).
#include <string>
#include <vector>

#include "game/boss/BossManager.h"

class CarsManager;

class MatchBossHost final : public BossFightHost {
public:
    explicit MatchBossHost(CarsManager& director) : m_director(director) {}

    CarContext& FightContext() override;
    std::string FightLevelId() const override;
    std::string FightBossData() const override;
    std::vector<Car*> FightCars() const override;
    void FightOver() override;

private:
    CarsManager& m_director;
};
