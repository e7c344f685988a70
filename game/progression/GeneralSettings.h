#pragma once
// The one tuning asset of the game: coins, damage ramp, double experience, the stat curve,
// upgrade costs, race and arena multipliers, rubber banding and shadows.
#include <vector>

#include "game/core/MinMax.h"

// One row of the finishing-position table; rows stand in ascending position order.
struct CoinsPerPosition {
    int Position = 1; // 1 = winner
    int Coins = 0;
    int Experience = 0;
};

class GeneralSettings {
public:
    int CoinsPerKill = 100;
    int CoinsPerBossKill = 100;
    std::vector<::CoinsPerPosition> CoinsPerPosition;
    MinMaxFloat DamageMultiplierPerPlayersLeft{0.5f, 2.0f};
    float MaxDamagesTime = 90.0f; // seconds
    float MaxKillDistanceForFeedbacks = 5.0f;
    int DoubleXPMinArenas = 3;
    int DoubleXPModulo = 5;
    float StatsCoefMultiplier = 0.5f;
    int NoDeathMaxRank = 2;
    float UpgradeCostCoef = 3.0f;
    float UpgradeCostOrigin = 50.0f;
    int UpgradeRoundedValue = 10;
    float RaceSpeedMultiplier = 1.0f;
    float RaceSteeringMultiplier = 1.0f;
    float RaceDamageMultiplier = 0.5f;
    float RaceWeightMultiplier = 1.5f;
    bool EnableRubberBanding = true;
    MinMaxFloat RubberBandingFactor{0.5f, 2.0f};
    int RubberBandingCheckpointsBefore = 5;
    int RubberBandingCheckpointsBehind = 2;
    float ArenaSpeedMultiplier = 1.0f;
    float ArenaSteeringMultiplier = 1.0f;
    float ArenaDamageMultiplier = 1.0f;
    float ArenaWeightMultiplier = 1.0f;
    bool UseBlobShadows = false;
};
