// Experience, rank-ups with carry-over and the reward road with its claims.
#include <filesystem>
#include <unistd.h>

#include "tests/game/progression/ProgressionFixture.h"
#include "engine/core/Log.h"
#include "game/core/ConstantKeys.h"
#include "tests/support/TempDir.h"

namespace {

// Sets ranks, experience and reward tables by hand, drives the reward road, and compares the state
// it leaves in the save, the inventory and the garage. Two counters matter throughout: the saved
// level, which collected experience raises, and the unlock rank, which claims move up behind it;
// the ranks between the two still have a reward to claim. Tests with fixed numbers overwrite
// m_ranks or m_unlocks, while the car tests call Launch() and look ranks and prices up in the
// content. Relaunch() repeats the profile check, which grants cars whose rank is already reached.
TEST_F(ProgressionFixture, RankUpCarriesOverAcrossSeveralRanks) {
    // An entry is keyed by the rank being reached, and its goal holds until the next entry.
    // Leaving rank 1 costs 100, leaving 2 or 3 costs 150, and leaving 4 or any later rank costs
    // 300.
    prog->m_ranks.Ranks = {{2, 100}, {3, 150}, {5, 300}};
    struct Case {
        int rank, exp, collected;
        int endRank, endExp;
        // One step per rank-up, plus one for a remainder that partly fills the next rank. 0 + 100
        // against a goal of 100 leaves no remainder, so it gives one step and not two.
        size_t steps;
    } cases[] = {
        {2, 120, 100, 3, 70, 1 + 1}, // 120 + 100 - 150: one rank-up, the rest fills rank 3
        {1, 0, 99, 1, 99, 1},        // just short
        {1, 0, 100, 2, 0, 1},        // exactly the goal
        {1, 50, 600, 4, 250, 4},     // 50+600 = 100 + 150 + 150, 250 left in rank 4
        {4, 0, 950, 7, 50, 4},       // rank 5 and beyond cost 300: 300 + 300 + 300, 50 left
        {3, 10, 0, 3, 10, 0},        // nothing earned
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rank) + "/" + std::to_string(c.exp) + "+" + std::to_string(c.collected));
        // The cases share one fixture, so rank and experience are both overwritten here; otherwise
        // a case would start from what the previous one left.
        save->SetLevel(c.rank);
        inv->SetCurrency("exp", c.exp);
        int rankUps = 0;
        // The handler holds this iteration's counter by reference. Declaring sub after rankUps
        // means it is destroyed first.
        auto sub = prog->Road().OnRankUp.Subscribe([&](int) { ++rankUps; });
        auto steps = prog->Road().CollectExperience(c.collected);
        EXPECT_EQ(prog->Road().GetRank(), c.endRank);
        EXPECT_EQ(prog->Road().GetCurrentExperience(), c.endExp);
        EXPECT_EQ(steps.size(), c.steps);
        // The event fires once for each rank passed, not once per call: going from rank 1 to 4
        // must count 3.
        EXPECT_EQ(rankUps, c.endRank - c.rank);
        for (auto& s : steps) {
            EXPECT_LE(s.fromFill, s.toFill);
            EXPECT_LE(s.toFill, 1.0f);
            // Ties flag and fill both ways: a step that reaches 1 must announce a rank-up, and one
            // that stops short must not.
            EXPECT_EQ(s.rankUp, s.toFill >= 1.0f);
        }
    }
}

TEST_F(ProgressionFixture, AGoalOfZeroKeepsTheExperienceInsteadOfLooping) {
    prog->m_ranks.Ranks = {{3, 100}}; // nothing says what leaving rank 1 costs
    // The capture has to exist before the call, since it is what the expected message is looked up
    // in.
    Engine::LogCapture log;
    auto steps = prog->Road().CollectExperience(250);
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(prog->Road().GetRank(), 1);
    // The whole 250 stays in the balance although no step was made, so the experience is not lost
    // while the goal is missing.
    EXPECT_EQ(prog->Road().GetCurrentExperience(), 250);
    EXPECT_TRUE(log.Contains("No experience goal to leave rank 1"));
    EXPECT_FLOAT_EQ(prog->Road().GetExperienceProgress(), 0.0f);
}

// The rank and the experience reset reach the disk in the same flush: reading the store file
// right after a rank-up (as after a crash) never shows the reset without the new rank.
TEST_F(ProgressionFixture, RankUpIsOnDiskTogetherWithTheReset) {
    const TestSupport::TempDir tmp("rankup");
    const std::filesystem::path dir = tmp.fsPath();
    const std::string path = (dir / "prefs.db").string();
    ASSERT_TRUE(Engine::Prefs::Current().Open(path));
    prog->m_ranks.Ranks = {{2, 100}, {3, 150}};
    inv->SetCurrency("exp", 90);
    save->SetLevel(1);
    // Puts rank 1 and 90 experience in the file first, so the values read back later can only come
    // from the rank-up.
    save->ForceSave();
    // 90 + 30 = 120 passes the goal of 100 and leaves 20 in rank 2. No ForceSave follows: the call
    // itself has to get both values to disk.
    prog->Road().CollectExperience(30);

    // A second store on the same file, opened while the current one is still open, sees only what
    // was written out and not what is held in memory.
    Engine::Prefs onDisk;
    ASSERT_TRUE(onDisk.Open(path));
    // The fallbacks 0 and -1 differ from the expected 2 and 20, so a missing key fails the test.
    EXPECT_EQ(onDisk.GetInt("Level", 0), 2);
    EXPECT_EQ(onDisk.GetInt("Currencyexp", -1), 20);
    onDisk.Close();
    // The current store is shared state, so it is closed before the temporary directory goes out
    // of scope.
    Engine::Prefs::Current().Close();
}

TEST_F(ProgressionFixture, RoadRewardsAndTheEndGameRoll) {
    prog->m_unlocks.Unlocks.clear();
    // Each value is ten times its rank, so a wrong lookup shows which rank it came from.
    for (int r = 2; r <= 30; ++r) prog->m_unlocks.Unlocks.push_back({r, UnlockType::Coins, std::to_string(r * 10)});
    // Past the road the entry is picked by rank modulo the roll's size, and the rank inside a roll
    // entry plays no part. Rank 33 gives 33 mod 3 = 0, the first entry.
    prog->m_unlocks.EndGameRoll = {
        {1, UnlockType::Coins, "100"}, {1, UnlockType::Energy, "3"}, {1, UnlockType::Coins, "500"}};
    EXPECT_EQ(prog->Road().GetContentUnlockedAtRank(7).Value, "70");
    UnlockContent past = prog->Road().GetContentUnlockedAtRank(31); // 31 mod 3 = 1
    EXPECT_EQ(past.Type, UnlockType::Energy);
    EXPECT_EQ(past.Value, "3");
    EXPECT_EQ(prog->Road().GetContentUnlockedAtRank(33).Value, "100");
    EXPECT_EQ(prog->Road().GetContentUnlockedAtRank(1).Value, "3"); // no entry: 1 mod 3 = 1 -> the roll
    prog->m_unlocks.EndGameRoll.clear();
    EXPECT_EQ(prog->Road().GetContentUnlockedAtRank(31).Type, UnlockType::None); // an empty roll gives nothing
}

TEST_F(ProgressionFixture, ClaimsGoOneAtATimeInRankOrder) {
    Launch();
    save->SetLevel(7);
    // Level 7 with unlock rank 4 leaves ranks 5, 6 and 7 to claim, which is the 3 counted below.
    prog->Road().SetUnlockRank(4);
    auto next = prog->Road().GetCurrentUnlockedContentToClaim();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->Rank, 5);
    EXPECT_EQ(prog->Road().GetClaimableRewards().size(), 3u);
    auto claimed = prog->Road().ClaimNextReward();
    ASSERT_TRUE(claimed);
    EXPECT_EQ(*claimed, prog->Road().GetContentUnlockedAtRank(5));
    EXPECT_EQ(prog->Road().GetUnlockRank(), 5);
    prog->Road().ClaimNextReward();
    prog->Road().ClaimNextReward();
    EXPECT_EQ(prog->Road().GetUnlockRank(), 7);
    // The unlock rank has caught up with the level, so a further claim returns an empty optional
    // and leaves the marker at 7.
    EXPECT_FALSE(prog->Road().ClaimNextReward());
    EXPECT_FALSE(prog->Road().GetCurrentUnlockedContentToClaim());
}

TEST_F(ProgressionFixture, UnlockQueriesOverTheRoad) {
    Launch();
    // Ranks 3, 5 and 7 have no entry on purpose, so the queries must search for the next entry
    // instead of adding one to the rank.
    prog->m_unlocks.Unlocks = {{1, UnlockType::Race, "arena_a"},
                               {2, UnlockType::Bonus, "bonus_hammer"},
                               {4, UnlockType::Car, "car_buggy"},
                               {6, UnlockType::Race, "race_b"},
                               {8, UnlockType::Bonus, "bonus_gun"}};
    // Level and unlock rank differ so that a query reading the wrong counter gives a visibly
    // different answer.
    prog->Road().SetUnlockRank(4);
    save->SetLevel(5);
    EXPECT_TRUE(prog->Road().IsContentUnlocked("arena_a"));
    EXPECT_FALSE(prog->Road().IsContentUnlocked("race_b"));
    EXPECT_FALSE(prog->Road().IsContentUnlocked("arena_unknown"));
    EXPECT_EQ(prog->Road().GetContentUnlockRank("race_b"), 6);
    EXPECT_EQ(prog->Road().GetContentUnlockRank("arena_unknown"), -1);
    EXPECT_EQ(prog->Road().GetUnlockedBonusses(), std::vector<std::string>{"bonus_hammer"});
    // The result is a distance, not a rank: 6 - 5 = 1 from the level, or 6 - 4 = 2 from the unlock
    // rank. It is -1 once no entry lies ahead.
    EXPECT_EQ(prog->Road().GetNextUnlockRank(true), 1);  // rank 5 -> entry 6
    EXPECT_EQ(prog->Road().GetNextUnlockRank(false), 2); // unlock rank 4 -> entry 6
    save->SetLevel(8);
    prog->Road().SetUnlockRank(8);
    EXPECT_EQ(prog->Road().GetNextUnlockRank(true), -1);
    EXPECT_EQ(prog->Road().GetUnlockedBonusses(), (std::vector<std::string>{"bonus_hammer", "bonus_gun"}));
}

TEST_F(ProgressionFixture, RewardEffects) {
    Launch();
    const int energy = prog->Energy().GetEnergy();
    inv->SetCurrency("coin", 10);
    prog->Road().ApplyReward({7, UnlockType::Coins, "500"});
    EXPECT_EQ(inv->GetCurrency("coin"), 510);
    prog->Road().ApplyReward({10, UnlockType::Energy, "5"});
    EXPECT_EQ(prog->Energy().GetEnergy(), energy + 5); // rewards may pass the capacity
    prog->Road().ApplyReward({5, UnlockType::Race, "race_loop"});
    EXPECT_EQ(prog->Road().GetLastArenaUnlocked(), "race_loop");

    // A car reward grants the road's cars the rank reached, marks and equips the car.
    save->SetLevel(4);
    // The level is set to 4 first because the grant follows the saved level, which is why the van
    // is still not owned afterwards.
    prog->Road().ApplyReward({4, UnlockType::Car, "car_buggy"});
    EXPECT_TRUE(prog->Garage().OwnsCar("car_buggy"));
    EXPECT_EQ(prog->Garage().GetEquipedCar(), "car_buggy");
    EXPECT_EQ(prog->Road().GetLastCarUnlocked(), "car_buggy");
    EXPECT_FALSE(prog->Garage().OwnsCar("car_van"));

    Engine::LogCapture log;
    // Amounts are stored as text and parsed when the reward is applied; one that is not a number
    // is logged and leaves the balance at 510.
    prog->Road().ApplyReward({3, UnlockType::Coins, "lots"});
    EXPECT_EQ(inv->GetCurrency("coin"), 510);
    EXPECT_TRUE(log.Contains("Invalid reward amount : lots"));
}

TEST_F(ProgressionFixture, ResultsScreenClaimsTheRewardOfTheRankReached) {
    Launch();
    save->SetLevel(7);
    UnlockContent c = prog->Road().ClaimRewardOfCurrentRank();
    EXPECT_EQ(c, prog->Road().GetContentUnlockedAtRank(7));
    EXPECT_EQ(prog->Road().GetUnlockRank(), 7);
    // Read after the first claim, so the comparison measures the second call alone.
    const int coins = inv->GetCurrency("coin");
    prog->Road().ClaimRewardOfCurrentRank(); // seen again: nothing more is paid
    EXPECT_EQ(inv->GetCurrency("coin"), coins);
}

TEST_F(ProgressionFixture, ValidateUnlocksReportsAuthoringErrors) {
    // Five faults are planted: an unknown bonus, an unknown car, a coin amount with a trailing
    // letter, rank 3 used twice and arena_a listed twice. The closing log line is not counted as
    // an error.
    prog->m_unlocks.Unlocks = {{1, UnlockType::Race, "arena_a"}, {2, UnlockType::Bonus, "bonus_nope"},
                               {3, UnlockType::Car, "car_nope"}, {3, UnlockType::Coins, "12x"},
                               {4, UnlockType::Race, "arena_a"}, {5, UnlockType::Energy, "5"}};
    Engine::LogCapture log;
    UnlockData::Known known;
    // The validator has no lists of its own for these checks; it asks these callbacks whether an
    // id exists.
    known.bonus = [](const std::string& id) { return id == "bonus_hammer"; };
    known.car = [this](const std::string& id) { return prog->Garage().GetCarStats(id) != nullptr; };
    known.level = [](const std::string& id) { return id == "arena_a"; };
    auto errors = prog->Road().ValidateUnlocks(known);
    EXPECT_TRUE(log.Contains("Rank 2-> Bonus bonus_nope is not registered "));
    EXPECT_TRUE(log.Contains("Rank 3-> Car car_nope is not registered "));
    EXPECT_TRUE(log.Contains("Rank 3-> Invalid coin value"));
    EXPECT_TRUE(log.Contains("Duplicate Rank found : 3"));
    EXPECT_TRUE(log.Contains("Duplicate Content found : arena_a at rank 4"));
    EXPECT_TRUE(log.Contains("Validation complete"));
    EXPECT_EQ(errors.size(), 5u);
}

TEST_F(ProgressionFixture, ACarBoughtBeforeItsRankIsPaidBackWhenTheRoadGivesIt) {
    Launch();
    const int buggyRank = prog->Road().GetContentUnlockRank("car_buggy");
    const int price = inv->GetItem("car_buggy")->CurrencyAmount;
    // Guards the premise: the car must be buyable before its rank, and a price of 0 would make the
    // refund invisible.
    ASSERT_GT(buggyRank, 1);
    ASSERT_GT(price, 0);
    // Bought with coins at rank 1, long before its rank.
    inv->SetCurrency("coin", price + 40);
    ASSERT_TRUE(inv->BuyItem("car_buggy", false));
    EXPECT_EQ(inv->GetCurrency("coin"), 40);
    // The ranks come; the game is started again on the way (the profile check runs).
    save->SetLevel(buggyRank);
    // The buggy is already owned when the check meets its rank. It must stay recorded as bought,
    // or the refund expected below would never be due.
    Relaunch();
    while (prog->Road().GetUnlockRank() < buggyRank - 1) prog->Road().ClaimNextReward();
    // Taken just before the claim, so the rewards of the earlier ranks do not count towards the
    // difference.
    const int before = inv->GetCurrency("coin");
    std::optional<UnlockContent> got = prog->Road().ClaimNextReward();
    ASSERT_TRUE(got && got->Type == UnlockType::Car && got->Value == "car_buggy");
    EXPECT_EQ(inv->GetCurrency("coin"), before + price) << "the price comes back";
    // Taking the list also empties it, so a caller has to keep what it gets.
    std::vector<RankRoad::CarRefund> told = prog->Road().TakeCarRefunds();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].carId, "car_buggy");
    EXPECT_EQ(told[0].coins, price);
    EXPECT_TRUE(prog->Road().TakeCarRefunds().empty()) << "told once";
    EXPECT_EQ(prog->Road().CarRefundDue("car_buggy"), 0) << "paid once";

    // A car the road itself gave pays nothing back.
    const int vanRank = prog->Road().GetContentUnlockRank("car_van");
    save->SetLevel(vanRank);
    // This time the check hands over the van itself before its rank is claimed, so there is no
    // purchase to pay back.
    Relaunch();
    EXPECT_TRUE(prog->Garage().OwnsCar("car_van"));
    const int coins = inv->GetCurrency("coin");
    while (prog->Road().GetUnlockRank() < vanRank) prog->Road().ClaimNextReward();
    EXPECT_TRUE(prog->Road().TakeCarRefunds().empty());
    EXPECT_GE(inv->GetCurrency("coin"), coins); // the road's own coin rewards on the way, nothing for the van
    EXPECT_EQ(prog->Road().CarRefundDue("car_van"), 0);
}

TEST_F(ProgressionFixture, AProfileFromBeforeTheMarksKeepsTheRoadsCarsAsGiven) {
    // Saved by an earlier version: the buggy came from the road (rank reached), the van was
    // bought (its rank is far).
    Launch();
    // Clearing this key makes the next check treat the profile as one without marks and work them
    // out again.
    save->SetInt(RankRoad::c_CarMarksKey, 0);
    ASSERT_TRUE(inv->BuyItem("car_buggy", true));
    ASSERT_TRUE(inv->BuyItem("car_van", true));
    save->SetInt(std::string(RankRoad::c_CarGrantedPrefix) + "car_buggy", 0);
    // Without marks the rank decides: an owned car whose rank is reached counts as given, and one
    // further up the road counts as bought, with its full price due.
    save->SetLevel(prog->Road().GetContentUnlockRank("car_buggy"));
    Relaunch();
    EXPECT_EQ(prog->Road().CarRefundDue("car_buggy"), 0);
    EXPECT_EQ(prog->Road().CarRefundDue("car_van"), inv->GetItem("car_van")->CurrencyAmount);
}

TEST_F(ProgressionFixture, CarsOfTheRankAreGrantedAtTheProfileCheck) {
    Launch();
    EXPECT_FALSE(prog->Garage().OwnsCar("car_buggy"));
    // The van's rank also covers the buggy but not car_muscle, so the grant is checked on both
    // sides of its limit.
    save->SetLevel(prog->Road().GetContentUnlockRank("car_van"));
    Relaunch();
    EXPECT_TRUE(prog->Garage().OwnsCar("car_buggy"));
    EXPECT_TRUE(prog->Garage().OwnsCar("car_van"));
    EXPECT_FALSE(prog->Garage().OwnsCar("car_muscle"));
    EXPECT_EQ(prog->Garage().GetEquipedCar(), "car_rally"); // granted, not equipped
}

} // namespace
