/*
 * Feeds the menu's rule functions plain values and compares the text, state, key, index or number
 * they return, without building a scene. Most tests walk a table of cases and stream the inputs
 * into the failure message, so a failing row can be told from its neighbours. The tests share no
 * fixture; the first one selects the English locale itself because it compares whole translated
 * texts.
 */
#include "game/ui/MenuRules.h"

#include <gtest/gtest.h>

#include "tests/support/TestUtil.h"

using namespace MenuRules;

TEST(MenuRules, UnlockTextCountsTheRanksStillToGo) {
    TestSupport::UseLocale("English");
    struct Case {
        int ranks;
        const char* text;
    } cases[] = {{1, "UNLOCK IN\n1 RANK"},
                 {2, "UNLOCK IN\n2 RANKS"},
                 {11, "UNLOCK IN\n11 RANKS"},
                 // Reached but not claimed yet: still one step (the claim) away, never "0 RANKS".
                 {0, "UNLOCK IN\n1 RANK"},
                 {-3, "UNLOCK IN\n1 RANK"}};
    // Counts below one are raised to one before the plural is chosen, so 0 and -3 give the same
    // singular text as 1.
    for (const Case& c : cases) EXPECT_EQ(UnlockText(c.ranks), c.text) << c.ranks;
}

TEST(MenuRules, ARoadTileIsClaimedAvailableOrLocked) {
    struct Case {
        int claimed, player, tile;
        TileState state;
    } cases[] = {
        {4, 10, 4, TileState::Claimed}, {4, 10, 5, TileState::Available}, {4, 10, 10, TileState::Available},
        {4, 10, 11, TileState::Locked}, {1, 1, 2, TileState::Locked},     {3, 2, 3, TileState::Claimed},
    };
    // A tile up to the claimed number is Claimed, then one up to the player's number is Available,
    // and the rest are Locked. The claimed test has to come first: with claimed 3 and player 2,
    // tile 3 is still Claimed.
    for (const Case& c : cases)
        EXPECT_EQ(RoadTileState(c.claimed, c.player, c.tile), c.state) << c.claimed << " " << c.player << " " << c.tile;
}

TEST(MenuRules, TheRoadGridFillsItsLastRowAndAddsAnEmptyOne) {
    EXPECT_EQ(RoadGridCells(7), 12); // three rows (two fillers) and one empty row
    EXPECT_EQ(RoadGridCells(6), 9);
    // 31 tiles need 11 rows of three, 33 cells, and the empty row brings them to 36.
    EXPECT_EQ(RoadGridCells(31), 36);
    EXPECT_EQ(RoadGridCells(0), 3);
    EXPECT_FLOAT_EQ(RoadScrollFor(0, 12), 1.0f);
    // 1 is the start of the list. 12 cells make 4 rows and 7 / 3 is row 2, so the position is 1 -
    // 2/4 = 0.5.
    EXPECT_FLOAT_EQ(RoadScrollFor(7, 12), 0.5f);
    EXPECT_FLOAT_EQ(RoadScrollFor(11, 12), 0.25f);
    // Without cells there are no rows to divide by, and the answer stays at the start.
    EXPECT_FLOAT_EQ(RoadScrollFor(5, 0), 1.0f);
}

TEST(MenuRules, ABestTimeEarnsEveryMedalItBeats) {
    MedalTimes t{120, 60, 30, 15};
    using V = std::vector<std::string>;
    // Lower is better here, so an unset time of 0 would beat all four limits if it were not ruled
    // out first.
    EXPECT_EQ(MedalsFor(0.0f, t), V{});
    EXPECT_EQ(MedalsFor(0.1f, t), V{}) << "0.1 s or less is no time";
    EXPECT_EQ(MedalsFor(121, t), V{});
    EXPECT_EQ(MedalsFor(120, t), V{"Bronze"});
    // The limits are inclusive. The parentheses keep the preprocessor from splitting the braced
    // list into several macro arguments at its commas.
    EXPECT_EQ(MedalsFor(30, t), (V{"Bronze", "Silver", "Gold"})) << "exactly the gold time";
    EXPECT_EQ(MedalsFor(10, t), (V{"Bronze", "Silver", "Gold", "Dev"}));
}

TEST(MenuRules, ANicknameIsTrimmedAndCheckedBeforeItIsSent) {
    struct Case {
        const char* typed;
        const char* name; // "" when refused
        const char* error;
    } cases[] = {
        {"Speedy", "Speedy", ""},
        {"  Speedy Pilot \t", "Speedy Pilot", ""},
        {"   ", "", "name.error.empty"},
        {"", "", "name.error.empty"},
        {"<b>Boss</b>", "", "name.error.chars"},
        {"tab\tinside", "", "name.error.chars"},
        {"ABCDEFGHIJKLMNOPQ", "", "name.error.long"},
        {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP", ""},
        // Characters, not bytes: sixteen accented letters fit.
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3"
         "\xA9\xC3\xA9\xC3\xA9",
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3"
         "\xA9\xC3\xA9\xC3\xA9",
         ""},
    };
    for (const Case& c : cases) {
        // A new string for each row, so an error key left by one row cannot show up in the next.
        std::string error;
        // Trimming comes before the other checks: the tab at the end of the second row disappears,
        // while a tab between letters is refused.
        EXPECT_EQ(CleanNickname(c.typed, 16, error), c.name) << c.typed;
        EXPECT_EQ(error, c.error) << c.typed;
    }
}

TEST(MenuRules, EveryCrateBonusHasAPictureFamily) {
    for (const char* id : {"bonus_hammer", "bonus_gun", "bonus_landmine", "bonus_fire", "bonus_ball"})
        EXPECT_EQ(BonusFamilyOf(id), BonusFamily::Attack) << id;
    EXPECT_EQ(BonusFamilyOf("bonus_heal"), BonusFamily::Heal);
    EXPECT_EQ(BonusFamilyOf("bonus_shield"), BonusFamily::Defense);
    // The prefix does not decide the family: the bonus and the malus ice cube share one.
    for (const char* id : {"bonus_size", "bonus_icecube", "malus_icecube"})
        EXPECT_EQ(BonusFamilyOf(id), BonusFamily::Support) << id;
    EXPECT_EQ(BonusFamilyOf("car_buggy"), BonusFamily::None);
}

TEST(MenuRules, TheDoubleExperiencePickCountsOnlyUnlockedArenas) {
    // Unlocked arenas need not be the first of the list (a race unlocked before an arena).
    std::vector<bool> unlocked{true, false, true, true, false};
    EXPECT_EQ(NthUnlocked(unlocked, 0), 0);
    // The pick counts unlocked entries but the result is an index into the whole list: entry 1 is
    // locked, so pick 1 lands on index 2.
    EXPECT_EQ(NthUnlocked(unlocked, 1), 2);
    EXPECT_EQ(NthUnlocked(unlocked, 2), 3);
    EXPECT_EQ(NthUnlocked(unlocked, 3), -1);
    EXPECT_EQ(NthUnlocked(unlocked, -1), -1) << "no double experience this time";
    EXPECT_EQ(NthUnlocked({}, 0), -1);
}

TEST(MenuRules, TheResultsSayWhatHappened) {
    struct Title {
        int position;
        bool race;
        const char* out;
        const char* key;
    } titles[] = {{1, false, "", "success.victory"},        {1, true, "finish", "success.victory"},
                  {3, true, "finish", "success.race_over"}, {6, true, "", "success.race_over"},
                  {4, false, "fall", "success.fell"},       {4, false, "wreck", "success.wrecked"},
                  {2, false, "", "success.match_over"}};
    // First place is a victory in a race or out of it. For the others, a fall or a wreck outside a
    // race has its own title, ahead of the general match_over.
    for (const Title& t : titles) EXPECT_EQ(ResultTitleKey(t.position, t.race, t.out), t.key) << t.position << t.out;
    struct Message {
        int position, cars;
        const char* key;
    } messages[] = {{1, 8, "success.incredible"},
                    {2, 8, "success.well_done"},
                    {3, 8, "success.well_done"},
                    {4, 8, "success.not_bad"},
                    {5, 8, "success.try_again"},
                    {8, 8, "success.try_again"},
                    // The last place is never "Not bad" nor "Well Done", however few the cars.
                    {2, 2, "success.try_again"},
                    {3, 3, "success.try_again"},
                    {2, 3, "success.well_done"},
                    {6, 12, "success.not_bad"},
                    {7, 12, "success.try_again"},
                    // Cars not known (a record from before): the place alone decides.
                    {10, 0, "success.not_bad"},
                    {11, 0, "success.try_again"}};
    // With a known number of cars, "not bad" reaches down to half the field: 4 of 8 and 6 of 12
    // get it, 5 of 8 and 7 of 12 do not. The last-place rule must be tested before the places 2
    // and 3, or 3 of 3 would read "well done".
    for (const Message& m : messages)
        EXPECT_EQ(ResultMessageKey(m.position, m.cars), m.key) << m.position << "/" << m.cars;
    EXPECT_TRUE(ShowsDestroyedRow(false));
    EXPECT_FALSE(ShowsDestroyedRow(true)) << "a race wrecks nobody";
}
