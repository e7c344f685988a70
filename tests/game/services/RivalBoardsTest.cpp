// The local backend's computer rivals: on every board, marked as computer players, the same
// scores on every install, posted once a month, and never taken for real players' names.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/Resources.h"
#include "game/services/PilotNames.h"
#include "game/services/RivalBoards.h"
#include "server/Store.h"
#include "tests/support/TempDir.h"

using Game::Backend::RivalBoards;
using SkidlarkServer::BoardKind;

namespace {
constexpr int64_t c_January = 1767960000; // 2026-01-09
// The same hour on 9 February. Both times lie well inside their month, so the hour and the day
// added in the tests below do not cross into another.
constexpr int64_t c_February = c_January + 31 * 86400;

// Each name is a database file of its own in the folder. A failure is reported here but the empty
// pointer is still returned, so callers assert on it before use.
std::unique_ptr<SkidlarkServer::Store> OpenStore(const TestSupport::TempDir& dir, const std::string& name) {
    std::string error;
    auto store = SkidlarkServer::Store::Open("sqlite:" + dir.File(name), "", error);
    EXPECT_TRUE(store) << error;
    return store;
}

// Level id with its fast and slow time in seconds; the times on the boards are checked against
// this range.
const std::vector<RivalBoards::Race> c_Races = {{"race_loop", 60.0f, 88.0f}, {"race_canyon", 90.0f, 130.0f}};
} // namespace

TEST(RivalBoards, EveryBoardHoldsTheMarkedRivalsWithPlausibleOrderedScores) {
    Engine::Resources::SetRoots({SKIDLARK_CONTENT_DIR});
    TestSupport::TempDir dir("rivals");
    auto store = OpenStore(dir, "a.db");
    ASSERT_TRUE(store);
    // One kills score and two race times for each rival. The kills board is read below for two
    // periods, but those scores are posted only once.
    EXPECT_EQ(RivalBoards::Seed(*store, c_Races, c_January), RivalBoards::c_Count * 3);
    const std::string month = SkidlarkServer::Store::MonthOf(c_January);
    for (const std::string& period : {std::string("all"), month}) {
        // Up to 50 entries are asked for, so a size of exactly c_Count also shows that nobody else
        // is on the board.
        SkidlarkServer::Board kills = store->ReadBoard(BoardKind::Kills, "", period, "", "", 50);
        ASSERT_EQ(kills.top.size(), static_cast<size_t>(RivalBoards::c_Count)) << period;
        for (const auto& e : kills.top) {
            EXPECT_TRUE(RivalBoards::IsRival(e.player.name)) << e.player.name;
            // The lower bound matters elsewhere: a player with 3 kills is expected below all the
            // rivals.
            EXPECT_GE(e.score, 8);
            EXPECT_LE(e.score, 80);
            EXPECT_FALSE(e.player.country.empty());
        }
        EXPECT_GT(kills.top.front().score, kills.top.back().score * 3) << "the best far ahead of the last";
    }
    for (const auto& race : c_Races) {
        SkidlarkServer::Board times = store->ReadBoard(BoardKind::Times, race.levelId, "all", "", "", 50);
        ASSERT_EQ(times.top.size(), static_cast<size_t>(RivalBoards::c_Count)) << race.levelId;
        for (const auto& e : times.top) {
            // Times are stored in hundredths of a second: for race_loop from 6000 up to 9680,
            // which is the slow time of 88 s plus a tenth.
            EXPECT_GE(e.score, std::lround(race.fastSeconds * 100.0f)) << race.levelId;
            EXPECT_LE(e.score, std::lround(race.slowSeconds * 110.0f)) << race.levelId;
        }
    }
    // A name of a real player is never taken for a rival's.
    EXPECT_FALSE(RivalBoards::IsRival("Ann"));
    // The mark alone is not enough; a name has to stand before it.
    EXPECT_FALSE(RivalBoards::IsRival("(CPU)"));
    EXPECT_TRUE(RivalBoards::IsRival("Rustbucket (CPU)"));
}

TEST(RivalBoards, TheSameScoresEverywhereOnceAMonth) {
    Engine::Resources::SetRoots({SKIDLARK_CONTENT_DIR});
    TestSupport::TempDir dir("rivals");
    auto a = OpenStore(dir, "a.db");
    auto b = OpenStore(dir, "b.db");
    ASSERT_TRUE(a && b);
    RivalBoards::Seed(*a, c_Races, c_January);
    // An hour later than the first store, so equal boards show that the moment of seeding within
    // the month does not enter the scores.
    RivalBoards::Seed(*b, c_Races, c_January + 3600);
    // Gives names with scores in board order, so comparing two results also compares the ranking.
    auto scores = [](SkidlarkServer::Store& s, BoardKind kind, const std::string& arena) {
        std::vector<std::pair<std::string, int64_t>> out;
        for (const auto& e : s.ReadBoard(kind, arena, "all", "", "", 50).top) out.emplace_back(e.player.name, e.score);
        return out;
    };
    EXPECT_EQ(scores(*a, BoardKind::Kills, ""), scores(*b, BoardKind::Kills, "")) << "two installs, one board";
    EXPECT_EQ(scores(*a, BoardKind::Times, "race_loop"), scores(*b, BoardKind::Times, "race_loop"));

    // Started again in the same month: nothing more; the next month the rivals play on.
    const auto january = scores(*a, BoardKind::Kills, "");
    // Seeding again in a month already posted returns 0 and leaves the scores as they were, so it
    // can be repeated at each start.
    EXPECT_EQ(RivalBoards::Seed(*a, c_Races, c_January + 86400), 0);
    EXPECT_EQ(scores(*a, BoardKind::Kills, ""), january);
    EXPECT_GT(RivalBoards::Seed(*a, c_Races, c_February), 0);
    const auto total = scores(*a, BoardKind::Kills, "");
    ASSERT_EQ(total.size(), january.size());
    // Compares the best total with the best before; the two need not belong to the same rival.
    EXPECT_GT(total.front().second, january.front().second) << "kills add up month after month";
    const std::string feb = SkidlarkServer::Store::MonthOf(c_February);
    // The February board holds each rival again, beside the totals over all months.
    EXPECT_EQ(a->ReadBoard(BoardKind::Kills, "", feb, "", "", 50).top.size(),
              static_cast<size_t>(RivalBoards::c_Count));
}

TEST(RivalBoards, TheContentsRacesAndNamesFeedTheRivals) {
    Engine::Resources::SetRoots({SKIDLARK_CONTENT_DIR});
    std::vector<RivalBoards::Race> races = RivalBoards::RacesOfContent();
    std::vector<std::string> ids;
    for (const auto& r : races) {
        ids.push_back(r.levelId);
        // Strictly less, so that each race leaves a range for the rivals' times to fall in.
        EXPECT_LT(r.fastSeconds, r.slowSeconds) << r.levelId;
    }
    // Sorted because the order in which the content lists its races is not part of the check.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"race_canyon", "race_harbour", "race_loop"}));
    std::vector<std::string> names = RivalBoards::Names();
    ASSERT_EQ(names.size(), static_cast<size_t>(RivalBoards::c_Count));
    for (const auto& n : names) EXPECT_TRUE(RivalBoards::IsRival(n)) << n;
    EXPECT_EQ(names.front(), "Rustbucket (CPU)") << "the computer drivers' first name";

    // Back from the board as random pilots, the rivals add no names of their own.
    PilotNames::LoadNames("names");
    // Taken after the names are loaded and kept as a number, since the pool itself grows with the
    // call below.
    const size_t before = PilotNames::Names().size();
    Game::Backend::RankedPlayerData rival, real;
    rival.Nickname = names.front();
    real.Nickname = "Ann";
    PilotNames::OnPilotsReceived("", {rival, real});
    const auto& pool = PilotNames::Names();
    // Two pilots are received and one name is added: the rival is recognised by its marked name
    // and left out, "Ann" goes in once.
    EXPECT_EQ(pool.size(), before + 1);
    EXPECT_EQ(std::count(pool.begin(), pool.end(), rival.Nickname), 0);
    EXPECT_EQ(std::count(pool.begin(), pool.end(), "Ann"), 1);
}
