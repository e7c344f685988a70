// The match modes as rules: which mode a level gets, what ends each, and the final places
// of a fight's survivors.
#include <gtest/gtest.h>

#include "game/match/LevelData.h"
#include "game/match/MatchRules.h"

TEST(MatchRulesTest, ALevelsModePicksItsRules) {
    LevelData fight, race;
    race.RaceMode = true;
    auto f = MatchRules::ForLevel(fight);
    auto r = MatchRules::ForLevel(race);
    EXPECT_STREQ(f->Name(), "fight");
    EXPECT_STREQ(r->Name(), "race");
    EXPECT_FALSE(f->FollowsTrack());
    EXPECT_TRUE(r->FollowsTrack());
    EXPECT_STREQ(f->CameraName(), "GameCamera");
    EXPECT_STREQ(r->CameraName(), "RaceCamera");
}

TEST(MatchRulesTest, WhatEndsTheMatch) {
    FightRules fight;
    RaceRules race;
    struct Case {
        const char* what;
        MatchTally tally;
        bool fightOver, raceOver;
    } cases[] = {
        {"all still in", {1, 5, false}, false, false},
        {"the player is out", {0, 5, false}, true, true},
        {"the player is the last car", {1, 0, false}, true, false},
        {"the player finished the race", {1, 5, true}, false, true},
        {"the level's time limit passed", {1, 5, false, true}, true, true},
    };
    for (auto& c : cases) {
        EXPECT_EQ(fight.IsOver(c.tally), c.fightOver) << c.what;
        EXPECT_EQ(race.IsOver(c.tally), c.raceOver) << c.what;
    }
}

TEST(MatchRulesTest, OutCarsKeepTheirPlaceAndAPlayerWithoutRaceKeepsTheLastCount) {
    FightRules fight;
    // Without cars to weigh, survivors keep their order and take the first places.
    std::vector<CarStanding> s{{nullptr, false, 0}, {nullptr, true, 3}, {nullptr, false, 0}};
    fight.FinalStandings(s);
    EXPECT_EQ(s[0].position, 1);
    EXPECT_EQ(s[1].position, 3);
    EXPECT_EQ(s[2].position, 2);
    EXPECT_EQ(fight.PlayerPosition(nullptr, 7), 7);
    RaceRules race;
    EXPECT_EQ(race.PlayerPosition(nullptr, 7), 7);
    EXPECT_EQ(fight.OutPosition(4), 4);
    // The last three of a fight are a showdown; a race has none.
    EXPECT_EQ(fight.ShowdownCars(), 3);
    EXPECT_EQ(race.ShowdownCars(), 0);
}
