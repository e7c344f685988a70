// Pure rules of the car and rank side: the stat curve, upgrade costs, race-time text, the
// experience table, position lookups, colours and stat levels.
#include <cmath>

#include "tests/game/progression/ProgressionFixture.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "game/core/ConstantKeys.h"
#include "game/match/DamageRamp.h"

namespace {

// Gains shrink as the level rises: on a 0 to 100 range the first 4 levels bring about 70 points,
// while going from 4 to 1000 brings only about 29 more.
TEST(CarStatsRange, CurveStartsAtMinAndApproachesMax) {
    MinMaxFloat range(0.0f, 100.0f);
    struct Case {
        int level;
        float expected;
    } cases[] = {{0, 0.0f}, {1, 29.517f}, {4, 70.483f}, {8, 84.404f}, {40, 96.817f}, {1000, 99.873f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_NEAR(CarStatsRange::GetRangeValue(range, c.level, 0.5f), c.expected, 0.01f);
    }
    // Offset ranges keep their min at level 0.
    EXPECT_FLOAT_EQ(CarStatsRange::GetRangeValue(MinMaxFloat(20, 56), 0, 0.5f), 20.0f);
    // Strictly below: a high level comes near the maximum without reaching it.
    EXPECT_LT(CarStatsRange::GetRangeValue(MinMaxFloat(20, 56), 99, 0.5f), 56.0f);
}

TEST_F(ProgressionFixture, UpgradeCostFollowsTheSettings) {
    // Default settings replace the shipped ones, so tuning the content can't break the fixed
    // prices below.
    GeneralSettings fresh; // the values of a new asset
    prog->m_settings = fresh;
    struct Case {
        // Targets 2 and 3 both cost 50 because rounding to the step can swallow the increase of a
        // single level.
        int target, cost;
    } cases[] = {{2, 50}, {3, 50}, {5, 60}, {11, 80}, {99, 340}};
    for (const Case& c : cases) EXPECT_EQ(prog->GetUpgradeCost(c.target), c.cost) << c.target;
    prog->m_settings.UpgradeRoundedValue = 25;
    prog->m_settings.UpgradeCostCoef = 7.3f;
    // A fractional coefficient must still give prices that are whole multiples of the step.
    for (int level = 1; level <= 99; ++level) EXPECT_EQ(prog->GetUpgradeCost(level) % 25, 0) << level;
}

TEST(FormatRaceTime, Table) {
    struct Case {
        float t;
        const char* text;
    } cases[] = {{0.0f, "--:--:--"},   {-3.0f, "--:--:--"},  {9.05f, "0:09:05"},
                 {61.07f, "1:01:07"},  {600.0f, "10:00:00"}, {83.456f, "1:23:46"},
                 {59.999f, "1:00:00"}, {0.004f, "0:00:00"},  {3599.99f, "59:59:99"}};
    for (const Case& c : cases) EXPECT_EQ(ProgressionManager::FormatRaceTime(c.t), c.text) << c.t;
    // NaN compares false with everything, so a plain check for t <= 0 would not catch it.
    EXPECT_EQ(ProgressionManager::FormatRaceTime(std::nanf("")), "--:--:--");
}

// The entry used is the last one whose rank is not above the one asked for. Rank 4 is not listed
// and takes the 150 of rank 3, rank 9 takes the last entry, and rank 1 lies before the table and
// gives 0.
TEST(RankData, ExperienceToRankWalksTheTable) {
    RankData d;
    d.Ranks = {{2, 100}, {3, 150}, {5, 300}};
    struct Case {
        int rank, xp;
    } cases[] = {{1, 0}, {2, 100}, {3, 150}, {4, 150}, {5, 300}, {9, 300}};
    for (const Case& c : cases) EXPECT_EQ(d.GetExperienceToRank(c.rank), c.xp) << c.rank;
}

TEST_F(ProgressionFixture, PositionTablesTakeTheLowestListedPositionAtOrAbove) {
    prog->m_settings.CoinsPerPosition = {{1, 100, 50}, {2, 60, 30}, {3, 40, 20}};
    struct Case {
        // Position 5 is beyond the last entry and pays nothing, while position 0 falls to the
        // entry for 1.
        int position, coins, xp;
    } cases[] = {{1, 100, 50}, {2, 60, 30}, {3, 40, 20}, {5, 0, 0}, {0, 100, 50}};
    for (const Case& c : cases) {
        EXPECT_EQ(prog->GetCoinsPerPosition(c.position), c.coins) << c.position;
        EXPECT_EQ(prog->GetExperiencePerPosition(c.position), c.xp) << c.position;
    }
    // Position 3 is not listed; the next listed one is 4, which pays 30.
    prog->m_settings.CoinsPerPosition = {{1, 100, 50}, {4, 30, 10}};
    EXPECT_EQ(prog->GetCoinsPerPosition(3), 30);
    prog->m_settings.CoinsPerPosition.clear();
    EXPECT_EQ(prog->GetCoinsPerPosition(1), 0);
}

TEST_F(ProgressionFixture, ColourIndexWrapsAroundThePaletteAlsoWhenNegative) {
    prog->m_carColors.Colors.clear();
    // Each colour carries its own index in x, so the checks can read back which entry was picked.
    for (int i = 0; i < 8; ++i) prog->m_carColors.Colors.push_back(glm::vec4(static_cast<float>(i), 0, 0, 1));
    struct Case {
        // The remainder of a negative number is negative in C++: -9 % 8 is -1, which must be moved
        // up by 8 to give 7.
        int index, colour;
    } cases[] = {{0, 0}, {7, 7}, {10, 2}, {-1, 7}, {-9, 7}, {-16, 0}};
    for (const Case& c : cases) EXPECT_EQ(prog->GetColorFromIndex(c.index).x, static_cast<float>(c.colour)) << c.index;
    save->SetInt(ConstantKeys::PP_CarColor, -3);
    EXPECT_EQ(prog->GetColor().x, 5.0f);
    // An empty palette leaves nothing to wrap around, so the answer is plain white.
    prog->m_carColors.Colors.clear();
    EXPECT_EQ(prog->GetColorFromIndex(3), glm::vec4(1.0f));
}

TEST_F(ProgressionFixture, StatLevelsStartAtTheCarsBaseLevels) {
    CarStats* buggy = prog->GetCarStats("car_buggy");
    ASSERT_NE(buggy, nullptr);
    EXPECT_FALSE(save->HasKey("speed_car_buggy"));
    // Reading one stat of a car for the first time stores the base levels of all three, as the key
    // checks that follow show.
    EXPECT_EQ(prog->GetSpeed("car_buggy"), buggy->BaseSpeed);
    EXPECT_TRUE(save->HasKey("speed_car_buggy"));
    EXPECT_TRUE(save->HasKey("steer_car_buggy"));
    EXPECT_TRUE(save->HasKey("strength_car_buggy"));
    EXPECT_EQ(prog->GetSteer("car_buggy"), buggy->BaseSteer);
    prog->UpgradeSteer("car_buggy");
    EXPECT_EQ(prog->GetSteer("car_buggy"), buggy->BaseSteer + 1);

    Engine::LogCapture log;
    EXPECT_EQ(prog->GetSpeed("sticker_star"), 0); // not a car: nothing written
    EXPECT_FALSE(save->HasKey("speed_sticker_star"));
    EXPECT_TRUE(log.Contains("Not a car of the catalogue : sticker_star"));
}

// The price is that of the level being bought, not of the current one. One coin short must change
// nothing, and the exact amount must be enough.
TEST_F(ProgressionFixture, BuyingAnUpgradePaysTheNextLevelsCost) {
    Launch();
    const std::string car = prog->GetEquipedCar();
    const int level = prog->GetSpeed(car);
    const int cost = prog->GetUpgradeCost(level + 1);
    inv->SetCurrency("coin", cost - 1);
    EXPECT_FALSE(prog->BuyUpgrade(car, ProgressionManager::Stat::Speed));
    EXPECT_EQ(prog->GetSpeed(car), level);
    inv->SetCurrency("coin", cost);
    EXPECT_TRUE(prog->BuyUpgrade(car, ProgressionManager::Stat::Speed));
    EXPECT_EQ(prog->GetSpeed(car), level + 1);
    EXPECT_EQ(inv->GetCurrency("coin"), 0);
    // Not owned, or at the top level: refused without payment.
    inv->SetCurrency("coin", 100000);
    EXPECT_FALSE(prog->BuyUpgrade("car_monster", ProgressionManager::Stat::Speed));
    // Written straight to the save to reach the top level without buying every step.
    save->SetInt("strength_" + car, ProgressionManager::c_MaxUpgradeLevel);
    EXPECT_FALSE(prog->BuyUpgrade(car, ProgressionManager::Stat::Strength));
    EXPECT_EQ(inv->GetCurrency("coin"), 100000);
}

TEST_F(ProgressionFixture, StrengthAboveFiveAddsNothing) {
    CarStats* car = prog->GetCarStats("car_rally");
    ASSERT_NE(car, nullptr);
    // Only strength varies; the final false asks for arena values.
    auto at = [&](int strength) { return prog->GetDrivingValues(*car, 1, 1, strength, false).damageMultiplier; };
    // Arena levels scale by the arena multiplier (a tuned value of the shipped settings).
    const float arenaScale = prog->m_settings.ArenaDamageMultiplier;
    // The damage curve is read backwards, at 5 minus strength and not below 0. Strength 5 reads
    // level 0, the minimum; strength 9 does too; strength 0 reads level 5.
    EXPECT_FLOAT_EQ(at(5), car->StatsProfile->DamageMultiplierRange.min * arenaScale);
    EXPECT_FLOAT_EQ(at(9), at(5));
    EXPECT_FLOAT_EQ(at(0),
                    CarStatsRange::GetRangeValue(car->StatsProfile->DamageMultiplierRange, 5, 0.5f) * arenaScale);
    EXPECT_GT(at(1), at(4)); // stronger cars take less damage
    // Race levels scale by the race multipliers.
    auto race = prog->GetDrivingValues(*car, 3, 3, 3, true);
    auto arena = prog->GetDrivingValues(*car, 3, 3, 3, false);
    // Dividing by the arena scale recovers the shared unscaled value, so the two modes may differ
    // only by their multiplier.
    EXPECT_FLOAT_EQ(race.damageMultiplier, arena.damageMultiplier / arenaScale * prog->m_settings.RaceDamageMultiplier);
    EXPECT_FLOAT_EQ(race.weight, car->StatsProfile->WeightCoef * prog->m_settings.RaceWeightMultiplier);
}

TEST_F(ProgressionFixture, PersonalBestsAndPlayedLevels) {
    EXPECT_TRUE(prog->IsNewPB("race_loop", 50.0f)); // no record yet
    prog->SavePB("race_loop", 50.0f);
    EXPECT_EQ(prog->GetLastPB(), "race_loop");
    // Equalling the record is not a new best, and a time of 0 never is either.
    EXPECT_FALSE(prog->IsNewPB("race_loop", 50.0f));
    EXPECT_TRUE(prog->IsNewPB("race_loop", 49.9f));
    EXPECT_FALSE(prog->IsNewPB("race_loop", 0.0f));
    save->SetFloat("race_pb_race_canyon", 0.05f); // counts as no record
    EXPECT_TRUE(prog->IsNewPB("race_canyon", 300.0f));
    prog->ClearLastPB();
    EXPECT_EQ(prog->GetLastPB(), "");

    EXPECT_FALSE(prog->HasPlayed("arena_crater"));
    // This call also marks the level as played, so HasPlayed has to be checked before it. The
    // doubling covers the experience for the position, not the extra 40; the second call gets
    // neither.
    const int xp = prog->ComputeResultExperience(1, true, "arena_crater", 40);
    EXPECT_EQ(xp, prog->GetExperiencePerPosition(1) * 2 + 40);
    EXPECT_TRUE(prog->HasPlayed("arena_crater"));
    EXPECT_EQ(prog->ComputeResultExperience(1, false, "arena_crater", 40), prog->GetExperiencePerPosition(1));
}

TEST_F(ProgressionFixture, KillsGoToThePendingCoins) {
    prog->AddPlayerKill();
    prog->AddPlayerKill();
    prog->AddBossKill();
    // A boss kill pays its own amount and not a player kill on top. The coins stay pending, so the
    // wallet is still empty.
    EXPECT_EQ(inv->GetTempCurrency("coin"), 2 * prog->m_settings.CoinsPerKill + prog->m_settings.CoinsPerBossKill);
    EXPECT_EQ(inv->GetCurrency("coin"), 0);
}

// The multiplier follows elapsed seconds, despite the field's name, and is held at both ends. At
// 45 of 90 seconds it is halfway: 0.5 + 0.5 * 1.5 = 1.25.
TEST(DamageRamp, GrowsOverTheMatchInRealTime) {
    GeneralSettings s;
    s.DamageMultiplierPerPlayersLeft = MinMaxFloat(0.5f, 2.0f);
    s.MaxDamagesTime = 90.0f;
    EXPECT_FLOAT_EQ(DamageRampAt(s, 0.0), 0.5f);
    EXPECT_FLOAT_EQ(DamageRampAt(s, 45.0), 1.25f);
    EXPECT_FLOAT_EQ(DamageRampAt(s, 900.0), 2.0f);
    EXPECT_FLOAT_EQ(DamageRampAt(s, -10.0), 0.5f);
}

TEST_F(ProgressionFixture, DoubleExperienceNeedsArenasAndTheGamesCountStep) {
    prog->m_settings.DoubleXPMinArenas = 3;
    prog->m_settings.DoubleXPModulo = 5;
    // -1 means that no arena gives double experience.
    EXPECT_EQ(prog->GetDoubleXPArenaIndex(2), -1); // too few arenas
    int pick = prog->GetDoubleXPArenaIndex(4);     // games count 0 is a multiple of 5
    EXPECT_GE(pick, 0);
    EXPECT_LT(pick, 4);
    EXPECT_EQ(prog->GetDoubleXPArenaIndex(4), pick); // stable while browsing
    // Launch fills the energy; without it the next call could not pay for a game and the count
    // would stay at 0. With one game counted, 1 is not a multiple of 5 and the offer ends.
    Launch();
    prog->ConsumeEnergyToPlay();
    EXPECT_EQ(prog->GetDoubleXPArenaIndex(4), -1);
}

} // namespace
