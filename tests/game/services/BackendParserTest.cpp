// The backend answers' parsers: limits, defaults, and where a list ends.
#include <gtest/gtest.h>

#include "engine/core/Json.h"
#include "game/services/BackendManager.h"

using Engine::Json;
using Game::Backend::RaceTopData;
using Game::Backend::RankedPlayerData;

namespace {
// Checks the static parsers directly, without a server or a world. This helper turns text into
// JSON and fails the test if the text itself is malformed, so a refusal further on is always the
// parser's decision. The tests climb from a single player to a whole leaderboard and then to a
// career board cut to its top entries, and they reuse their output variables to show that each
// parse replaces the earlier result.
Json P(const std::string& text) {
    Json j;
    std::string e;
    EXPECT_TRUE(Json::Parse(text, j, &e)) << e;
    return j;
}
// Builds a board whose entry i is named "n" plus i, with rank i + 1 and score 100 - i, so position
// and content can be checked against each other. The second argument is pasted in as raw JSON,
// which is why the default brings its own quotes.
Json Board(int entries, const std::string& playerRank = "\"no ranking\"") {
    std::string list;
    for (int i = 0; i < entries; ++i)
        list += (i ? "," : "") + std::string("{\"name\":\"n") + std::to_string(i) +
                "\",\"car\":{\"idCar\":\"car_x\",\"idSticker\":\"s\",\"colorCar\":2},\"rank\":" +
                std::to_string(i + 1) + ",\"score\":" + std::to_string(100 - i) + "}";
    return P("{\"playerRank\":" + playerRank + ",\"leaderboard\":[" + list + "]}");
}
} // namespace

TEST(BackendParsers, PlayerObjectsTakeDefaultsAndFailWithoutACar) {
    // A missing name, car id or number takes a default, but the car object itself must be there.
    // Whole numbers may come as text, so "12" gives 12. "red", 2.5 and 3000000000, which is above
    // the 32-bit limit of 2147483647, fail the player instead of being rounded or cut.
    struct Case {
        const char* json;
        bool ok;
        const char* name;
        const char* car;
        const char* sticker;
        int color, rank, score;
    } cases[] = {
        {R"({"name":"Ann","car":{"idCar":"car_x","idSticker":"st","colorCar":3},"rank":2,"score":40})", true, "Ann",
         "car_x", "st", 3, 2, 40},
        {R"({"car":{}})", true, "Player", "car_rally", "", 0, 0, 0},
        {R"({"name":"B","car":{"colorCar":"12"},"rank":"7","score":"1234"})", true, "B", "car_rally", "", 12, 7, 1234},
        {R"({"name":"C"})", false, "", "", "", 0, 0, 0},
        {R"({"name":"C","car":"car_x"})", false, "", "", "", 0, 0, 0},
        {R"({"name":"D","car":{"colorCar":"red"}})", false, "", "", "", 0, 0, 0},
        {R"({"name":"E","car":{},"score":3000000000})", false, "", "", "", 0, 0, 0},
        {R"({"name":"F","car":{},"score":2.5})", false, "", "", "", 0, 0, 0},
        {R"("just text")", false, "", "", "", 0, 0, 0},
    };
    for (const Case& c : cases) {
        RankedPlayerData p;
        ASSERT_EQ(BackendManager::ParsePlayer(P(c.json), p), c.ok) << c.json;
        // After a refusal the contents of p are not checked, so callers should not use them.
        if (!c.ok) continue;
        EXPECT_EQ(p.Nickname, c.name);
        EXPECT_EQ(p.CarId, c.car);
        EXPECT_EQ(p.StickerId, c.sticker);
        EXPECT_EQ(p.Color, c.color);
        EXPECT_EQ(p.Rank, c.rank);
        EXPECT_EQ(p.Score, c.score);
    }
}

TEST(BackendParsers, LeaderboardsStopAtAThousandEntriesOrTheFirstBadOne) {
    int rank = 0, score = 0;
    std::vector<RankedPlayerData> list;
    std::string error;
    ASSERT_TRUE(
        BackendManager::ParseBoard(Board(1500), BackendManager::c_MaxLeaderboardEntries, rank, score, list, error));
    // Entries past the limit are dropped without an error: the parse of 1500 still succeeds and
    // keeps 1000.
    EXPECT_EQ(list.size(), 1000u);
    EXPECT_EQ(rank, -1);
    EXPECT_EQ(score, 0);

    Json b = Board(5, "{\"rank\":4,\"score\":\"17\"}");
    Json entries = Json::MakeArray();
    for (size_t i = 0; i < 5; ++i) {
        Json e = b.At("leaderboard")[i];
        // Only the entry at index 2 is spoiled. Entries 0 and 1 stay and the good ones at 3 and 4
        // are lost, because the list ends at the first bad entry and does not skip over it.
        if (i == 2) e.Erase("car");
        entries.push_back(e);
    }
    b["leaderboard"] = entries;
    // The list still holds 1000 entries from the first parse, so a size of 2 also shows that it is
    // replaced, not added to.
    ASSERT_TRUE(BackendManager::ParseBoard(b, 1000, rank, score, list, error));
    EXPECT_EQ(list.size(), 2u) << "an entry without \"car\" ends the list";
    EXPECT_EQ(rank, 4);
    EXPECT_EQ(score, 17);

    // An empty object means the same as "no ranking", and the rank 4 from the previous parse must
    // not survive it.
    ASSERT_TRUE(BackendManager::ParseBoard(P(R"({"playerRank":{},"leaderboard":[]})"), 1000, rank, score, list, error));
    EXPECT_EQ(rank, -1);
    EXPECT_TRUE(list.empty());

    // In order: a rank without a score, a text other than "no ranking", no "playerRank" at all,
    // and a rank that is not a number.
    for (const char* bad :
         {R"({"playerRank":{"rank":1},"leaderboard":[]})", R"({"playerRank":"ranked","leaderboard":[]})",
          R"({"leaderboard":[]})", R"({"playerRank":{"rank":"x","score":1}})"}) {
        // Emptied first, so that the text found afterwards was written by this call.
        error.clear();
        EXPECT_FALSE(BackendManager::ParseBoard(P(bad), 1000, rank, score, list, error)) << bad;
        EXPECT_FALSE(error.empty());
    }
}

TEST(BackendParsers, CareerBoardsKeepTheirTopThree) {
    RaceTopData top;
    std::string error;
    // The cut to three applies to the list alone: the player keeps rank 12, though it lies outside
    // even the ten entries sent.
    ASSERT_TRUE(BackendManager::ParseTopData(Board(10, "{\"rank\":12,\"score\":4400}"), "race_2", top, error));
    EXPECT_EQ(top.LevelId, "race_2");
    EXPECT_EQ(top.PlayerRank, 12);
    EXPECT_EQ(top.PlayerScore, 4400);
    ASSERT_EQ(top.Ranking.size(), 3u);
    EXPECT_EQ(top.Ranking[2].Nickname, "n2");
    // Parsing into the same object again has to clear the earlier rank, score and entries.
    ASSERT_TRUE(BackendManager::ParseTopData(Board(0), "kills", top, error));
    EXPECT_EQ(top.PlayerRank, -1);
    EXPECT_EQ(top.PlayerScore, 0);
    EXPECT_TRUE(top.Ranking.empty());
}
