// A match's result pays once: counted once (experience, score, race time), credited once (the
// coins), whatever happens between the end of the match and the results screen's button (a
// second display, a relaunch, a new match).
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "game/flow/MatchResult.h"
#include "game/services/ReviewDialogManager.h"
#include "tests/game/progression/ProgressionFixture.h"

namespace {
struct Reports {
    int scores = 0, times = 0, logs = 0;
    int lastTime = -1;
    ResultReporter Reporter() {
        ResultReporter r;
        r.progression.Reset(ProgressionManager::Instance());
        r.postScore = [this](const std::string&, int) { ++scores; };
        r.postTime = [this](const std::string&, int t) {
            ++times;
            lastTime = t;
        };
        r.logLevel = [this](const MatchResult&) { ++logs; };
        return r;
    }
};

class MatchResultTest : public ProgressionFixture {
protected:
    MatchResult Result(int coins, int experience) {
        MatchResult r;
        r.level = "arena_crater";
        r.position = 2;
        r.kills = 3;
        r.coins = coins;
        r.experience = experience;
        return r;
    }
    int Coins() { return inv->GetCurrency("coin"); }
    // What pays a record left over when a new one is settled: the experience only.
    ResultReporter Leftover() {
        ResultReporter r;
        r.progression.Reset(prog);
        return r;
    }
};
} // namespace

TEST_F(MatchResultTest, TheMatchCoinsMoveIntoTheRecordAndAreCreditedOnce) {
    const int before = Coins();
    inv->AddTempCurrency("coin", 200); // two kills during the match
    MatchResultLedger::Settle(Result(50, 0), Leftover());
    EXPECT_EQ(inv->GetTempCurrency("coin"), 0);
    ASSERT_TRUE(MatchResultLedger::Pending());
    EXPECT_EQ(MatchResultLedger::Pending()->coins, 250);
    EXPECT_EQ(Coins(), before); // nothing paid before the button

    Reports rep;
    EXPECT_EQ(MatchResultLedger::Credit(rep.Reporter()), 250);
    EXPECT_EQ(Coins(), before + 250);
    EXPECT_FALSE(MatchResultLedger::Pending());
    // A second press, or a second display's button, finds nothing left.
    EXPECT_EQ(MatchResultLedger::Credit(rep.Reporter()), 0);
    EXPECT_EQ(Coins(), before + 250);
    EXPECT_EQ(rep.scores, 1);
}

TEST_F(MatchResultTest, ASecondDisplayCountsNothingAgain) {
    MatchResultLedger::Settle(Result(10, 40), Leftover());
    const int exp0 = prog->Road().GetCurrentExperience();
    Reports rep;
    MatchResultLedger::Counting first = MatchResultLedger::Count(rep.Reporter());
    EXPECT_TRUE(first.first);
    EXPECT_FALSE(first.steps.empty());
    EXPECT_EQ(prog->Road().GetCurrentExperience(), exp0 + 40);
    MatchResultLedger::Counting second = MatchResultLedger::Count(rep.Reporter());
    EXPECT_FALSE(second.first);
    EXPECT_TRUE(second.steps.empty());
    EXPECT_EQ(prog->Road().GetCurrentExperience(), exp0 + 40);
    EXPECT_EQ(rep.scores, 1);
    EXPECT_EQ(rep.logs, 1);
    // The coins are still waiting for the button.
    ASSERT_TRUE(MatchResultLedger::Pending());
    EXPECT_TRUE(MatchResultLedger::Pending()->counted);
    MatchResultLedger::Credit(rep.Reporter());
    EXPECT_EQ(prog->Road().GetCurrentExperience(), exp0 + 40);
    EXPECT_EQ(rep.scores, 1);
}

TEST_F(MatchResultTest, ARelaunchPaysWhatTheResultsScreenDidNotBank) {
    struct Case {
        const char* what;
        bool countedBeforeQuit;
    };
    for (const Case& c : {Case{"quit before the results", false}, Case{"quit on the results", true}}) {
        SCOPED_TRACE(c.what);
        const int coins0 = Coins();
        const int exp0 = prog->Road().GetCurrentExperience();
        const int rank0 = prog->Road().GetRank();
        MatchResultLedger::Settle(Result(120, 30), Leftover());
        Reports rep;
        if (c.countedBeforeQuit) MatchResultLedger::Count(rep.Reporter());
        Build(); // the game starts again over the same store
        EXPECT_EQ(inv->GetTempCurrency("coin"), 0);
        ASSERT_TRUE(MatchResultLedger::Pending());
        EXPECT_EQ(MatchResultLedger::Credit(rep.Reporter()), 120);
        EXPECT_EQ(Coins(), coins0 + 120);
        EXPECT_EQ(prog->Road().GetRank(), rank0);
        EXPECT_EQ(prog->Road().GetCurrentExperience(), exp0 + 30); // once, whichever side of the quit
        EXPECT_EQ(rep.scores, 1);
        EXPECT_FALSE(MatchResultLedger::Pending());
    }
}

TEST_F(MatchResultTest, ANewMatchEndingFirstPaysTheRecordLeftOver) {
    const int coins0 = Coins();
    MatchResultLedger::Settle(Result(70, 0), Leftover());
    inv->AddTempCurrency("coin", 100);
    MatchResultLedger::Settle(Result(30, 0), Leftover());
    EXPECT_EQ(Coins(), coins0 + 70);
    ASSERT_TRUE(MatchResultLedger::Pending());
    EXPECT_EQ(MatchResultLedger::Pending()->coins, 130);
}

TEST_F(MatchResultTest, TheRaceTimeIsPostedInHundredthsOnlyForAFinishedRace) {
    struct Case {
        bool race, finished;
        float time;
        int posts, hundredths;
    };
    for (const Case& c :
         {Case{true, true, 61.234f, 1, 6123}, Case{true, false, 0.0f, 0, -1}, Case{false, false, 0.0f, 0, -1}}) {
        MatchResult r = Result(0, 0);
        r.race = c.race;
        r.finished = c.finished;
        r.raceTime = c.time;
        MatchResultLedger::Settle(r, Leftover());
        Reports rep;
        MatchResultLedger::Count(rep.Reporter());
        EXPECT_EQ(rep.times, c.posts) << c.race << c.finished;
        EXPECT_EQ(rep.lastTime, c.hundredths);
        EXPECT_EQ(rep.scores, 1);
        MatchResultLedger::Credit(rep.Reporter());
    }
}

TEST_F(MatchResultTest, ADamagedRecordIsReportedAndPaysNothing) {
    Engine::LogCapture log;
    save->SetString(MatchResultLedger::c_Key, "{not json");
    // Text that cannot be parsed counts as no record at all, so Credit below has nothing to pay or
    // report, and the error in the log is the only trace.
    EXPECT_FALSE(MatchResultLedger::Pending());
    Reports rep;
    EXPECT_EQ(MatchResultLedger::Credit(rep.Reporter()), 0);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "Unreadable pending result"));
    EXPECT_EQ(rep.scores, 0);
}

TEST_F(MatchResultTest, ARecordOfNegativeCoinsOrExperienceTakesNothingAway) {
    const int before = Coins();
    Engine::LogCapture log;
    MatchResult r = Result(-500, -40);
    save->SetString(MatchResultLedger::c_Key, r.ToJson().Dump());
    Reports rep;
    EXPECT_EQ(MatchResultLedger::Credit(rep.Reporter()), 0);
    EXPECT_EQ(Coins(), before);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "negative coins"));
    EXPECT_FALSE(MatchResultLedger::Pending()) << "the record is settled all the same";
    EXPECT_EQ(rep.scores, 1) << "the kills still count";
}

// The record's identity is made when the match ends and kept until it is paid: counted again
// after a lost flush, its backend posts carry the same identities (the backend applies each
// once); the next match has its own.
TEST_F(MatchResultTest, EachMatchHasItsOwnIdentityKeptUntilItIsPaid) {
    MatchResultLedger::Settle(Result(10, 0), Leftover());
    const std::string id = MatchResultLedger::Pending()->id;
    EXPECT_EQ(id.size(), 33u) << id;
    EXPECT_EQ(MatchResult::FromJson(MatchResultLedger::Pending()->ToJson().Dump())->id, id);
    Reports rep;
    MatchResultLedger::Count(rep.Reporter());
    EXPECT_EQ(MatchResultLedger::Pending()->id, id);
    MatchResultLedger::Credit(rep.Reporter());
    MatchResultLedger::Settle(Result(10, 0), Leftover());
    EXPECT_NE(MatchResultLedger::Pending()->id, id);
    MatchResultLedger::Credit(rep.Reporter());
}

TEST_F(MatchResultTest, TheRecordKeepsHowTheMatchEndedAndCountsTheWinStreak) {
    MatchResult r = Result(10, 0);
    r.cars = 8;
    r.out = "fall";
    std::optional<MatchResult> back = MatchResult::FromJson(r.ToJson().Dump());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->cars, 8);
    EXPECT_EQ(back->out, "fall");
    // Each match counted once moves the streak of wins the rating prompt waits for.
    save->SetInt(ReviewDialogManager::c_WinStreakKey, 0);
    for (int position : {1, 1}) {
        MatchResult m = Result(10, 0);
        m.position = position;
        MatchResultLedger::Settle(m, Leftover());
        Reports rep;
        MatchResultLedger::Count(rep.Reporter());
        MatchResultLedger::Count(rep.Reporter()); // a second display counts nothing
        MatchResultLedger::Credit(rep.Reporter());
    }
    EXPECT_EQ(ReviewDialogManager::WinStreak(), 2);
    MatchResultLedger::Settle(Result(10, 0), Leftover()); // second place
    Reports rep;
    MatchResultLedger::Credit(rep.Reporter());
    EXPECT_EQ(ReviewDialogManager::WinStreak(), 0);
}
