// The match screen's and the results screen's rules that are easy to get wrong: rank
// suffixes, the lap banner, the off-screen pointer's turn, the medal of a race time, the
// message of a position, and how often a track sign shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/match/Indicator.h"
#include "game/ui/InGameView.h"
#include "game/ui/RewardView.h"
#include "game/ui/SuccessView.h"
#include "tests/support/TestUtil.h"

// Checks the display rules of the match and results screens, mostly through static functions that
// turn plain values into a text, an angle, a colour or an icon, with no scene needed. Tables of
// cases hold the values on both sides of each limit. The tests that compare words select English
// first, since the texts depend on the current locale. Only the track sign needs a world, because
// it is a component that remembers when it was last shown.
TEST(HudRules, RanksReadWithTheirSuffixAndPositionsWithTheirMessage) {
    TestSupport::UseLocale("English");
    struct Case {
        int rank;
        const char* suffix;
        const char* message;
    };
    // The suffix goes by the whole rank and not by its last digit: 21 and 22 read "th" just like
    // 11 and 12. The messages change after 1, after 3 and after 10, so 10 is the last "Not bad"
    // and 11 the first "Try again".
    for (const Case& c :
         {Case{1, "st", "Incredible"}, Case{2, "nd", "Well Done"}, Case{3, "rd", "Well Done"}, Case{4, "th", "Not bad"},
          Case{10, "th", "Not bad"}, Case{11, "th", "Try again"}, Case{12, "th", "Try again"},
          Case{13, "th", "Try again"}, Case{21, "th", "Try again"}, Case{22, "th", "Try again"}}) {
        EXPECT_EQ(InGameView::RankSuffix(c.rank), c.suffix) << c.rank;
        EXPECT_EQ(SuccessView::PositionMessage(c.rank), c.message) << c.rank;
    }
}

TEST(HudRules, LapBannersAndBonusBanners) {
    TestSupport::UseLocale("English");
    // The first number is the laps completed, not the lap being driven: with 1 of 3 done the
    // banner announces lap 2, and with 2 of 3 done the last one.
    EXPECT_EQ(InGameView::LapBanner(1, 3), "LAP 2");
    EXPECT_EQ(InGameView::LapBanner(2, 3), "FINAL LAP");
    EXPECT_EQ(InGameView::LapBanner(3, 3), "FINISHED");
    struct Case {
        const char* id;
        const char* text;
        int kind;
    };
    for (const Case& c :
         {Case{"bonus_gun", "GUNS", 0}, Case{"bonus_shield", "SHIELDED", 1}, Case{"bonus_heal", "REPAIR", 2},
          Case{"bonus_fire", "CHILI", 3}, Case{"malus_icecube", "", 1}}) {
        // Starting from -1, which no case expects, shows that the function writes the kind each
        // time, even for the ice cube whose text is empty.
        int kind = -1;
        EXPECT_EQ(InGameView::BonusBanner(c.id, kind), c.text) << c.id;
        EXPECT_EQ(kind, c.kind) << c.id;
    }
}

TEST(HudRules, AnOffScreenPointerTurnsTowardsItsCar) {
    // Angles are measured from the centre, here (500, 1000), with y pointing up: (500, 2000) lies
    // straight above it and gives 90 degrees.
    const glm::vec2 screen(1000, 2000);
    EXPECT_NEAR(InGameView::PointerAngle({1000, 1000}, screen), 0.0f, 1e-3f); // right edge, mid height
    EXPECT_NEAR(InGameView::PointerAngle({500, 2000}, screen), 90.0f, 1e-3f); // top edge: positive
    EXPECT_NEAR(InGameView::PointerAngle({500, 0}, screen), -90.0f, 1e-3f);   // bottom edge: negative
    // Straight left could be written as 180 or -180; the negative form is the one expected.
    EXPECT_NEAR(InGameView::PointerAngle({0, 1000}, screen), -180.0f, 1e-2f); // left edge
    EXPECT_GT(InGameView::PointerAngle({1000, 1900}, screen), 0.0f);
}

TEST(HudRules, OffScreenPointersOnOneEdgeKeepApartWithinTheMargins) {
    const glm::vec2 size(1125.0f, 2436.0f);
    const float m = 0.06f, spacing = 112.0f;
    // Positions are fractions of the screen while the spacing is in pixels, so the gap differs by
    // axis: 112 / 2436 is about 0.046 in height and 112 / 1125 about 0.1 in width.
    const float gapY = spacing / size.y, gapX = spacing / size.x;
    // Five cars off the left edge at the same height, two off the top near the right corner,
    // one alone off the right edge, and three squeezed at the bottom of the left edge.
    std::vector<glm::vec2> p = {{m, 0.5f}, {m, 0.5f},        {m, 0.5f},         {m, 0.5f},
                                {m, 0.5f}, {0.9f, 1.0f - m}, {0.93f, 1.0f - m}, {1.0f - m, 0.3f}};
    // The points are moved in place and keep their index, so p[5] to p[7] below are still the cars
    // listed above.
    InGameView::SpreadAlongEdges(p, size, m, 1.0f - m, spacing);
    std::vector<float> left;
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(p[i].x, m);
        left.push_back(p[i].y);
    }
    // Which of the five equal pointers moves is left open, so only the sorted heights are
    // compared. Four gaps above 0.5 end near 0.68, well below the limit of 0.94, so the lowest can
    // stay at 0.5.
    std::sort(left.begin(), left.end());
    for (size_t i = 1; i < left.size(); ++i) EXPECT_GE(left[i] - left[i - 1], gapY - 1e-5f);
    EXPECT_FLOAT_EQ(left.front(), 0.5f) << "the first one stays where its car is";
    EXPECT_GE(std::abs(p[6].x - p[5].x), gapX - 1e-5f);
    // Spreading 0.9 and 0.93 by a gap of 0.1 to the right would pass the limit of 0.94, so the
    // pair has to shift back left.
    EXPECT_LE(std::max(p[5].x, p[6].x), 1.0f - m + 1e-6f) << "pushed back inside the corner";
    EXPECT_EQ(p[7], glm::vec2(1.0f - m, 0.3f)) << "a pointer alone is not moved";

    std::vector<glm::vec2> low = {{m, m}, {m, m}, {m, m}};
    InGameView::SpreadAlongEdges(low, size, m, 1.0f - m, spacing);
    for (const glm::vec2& q : low) EXPECT_GE(q.y, m - 1e-6f);
    EXPECT_NE(low[0].y, low[1].y);

    // Under a top band: a crowd at the top of the left edge is pushed down below it.
    std::vector<glm::vec2> high = {{m, 0.72f}, {m, 0.72f}, {m, 0.72f}};
    // The upper limit is 0.72 here and the crowd already stands on it, so room can only be made
    // downwards, to about 0.63 for the third pointer.
    InGameView::SpreadAlongEdges(high, size, m, 0.72f, spacing);
    for (const glm::vec2& q : high) EXPECT_LE(q.y, 0.72f + 1e-6f);
    EXPECT_GE(std::abs(high[0].y - high[1].y), gapY - 1e-5f);
}

TEST(HudRules, ADarkCarsNameIsLiftedToReadOnTheHudAndABrightOneKeepsItsColour) {
    // These are the Rec. 709 weights, in which green counts most. The navy below comes to about
    // 0.10 and is lifted to 0.45; the yellow comes to about 0.83 and must come back exactly as it
    // was.
    auto luma = [](glm::vec4 c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; };
    for (glm::vec4 dark : {glm::vec4(0.1f, 0.08f, 0.3f, 1.0f), glm::vec4(0.0f, 0.0f, 0.0f, 1.0f)}) {
        const glm::vec4 c = InGameView::ReadableOnDark(dark);
        EXPECT_NEAR(luma(c), 0.45f, 0.01f);
        EXPECT_GE(c.b, c.r) << "the hue stays"; // navy stays bluish
    }
    const glm::vec4 yellow(1.0f, 0.85f, 0.1f, 1.0f);
    EXPECT_EQ(InGameView::ReadableOnDark(yellow), yellow);
}

TEST(HudRules, ARaceTimeShowsTheBestMedalItBeatsAndOnlyThatOne) {
    // dev 15, gold 30, silver 60, bronze 120
    struct Case {
        float time;
        const char* medal;
    };
    // The limits are inclusive: 30 still earns gold and 120 still bronze, while 121 earns nothing.
    // A time close to zero, such as 0.05, gets no medal although it is below every limit.
    for (const Case& c : {Case{30.0f, "gold"}, Case{14.0f, "dev"}, Case{45.0f, "silver"}, Case{120.0f, "bronze"},
                          Case{121.0f, ""}, Case{0.05f, ""}})
        EXPECT_EQ(SuccessView::MedalFor(c.time, 15, 30, 60, 120), c.medal) << c.time;
}

TEST(HudRules, ATrackSignShowsOncePerLapOrOncePerRace) {
    Engine::World world;
    auto* go = world.CreateObject("Sign");
    auto* sign = go->AddComponent<Indicator>();
    int shown = 0;
    // The event is static and shared by all signs, so this one counter covers both signs of the
    // test.
    auto sub = Indicator::OnShowIndicator.Subscribe([&](IndicatorMessageType, bool) { ++shown; });
    EXPECT_TRUE(sign->Enter(0));
    EXPECT_FALSE(sign->Enter(0)); // again in the same lap
    EXPECT_TRUE(sign->Enter(1));
    // Three entries but two shows: a refused Enter must not raise the event either.
    EXPECT_EQ(shown, 2);
    auto* once = world.CreateObject("Once")->AddComponent<Indicator>();
    once->m_showOnce = true;
    // With the flag set, a new lap no longer makes the sign ready again, unlike the first sign,
    // which showed on lap 1.
    EXPECT_TRUE(once->Enter(0));
    EXPECT_FALSE(once->Enter(1));
    EXPECT_FALSE(once->Enter(2));
    EXPECT_EQ(shown, 3);
}

TEST(HudRules, EachRewardKindHasItsTitlePictureAndButton) {
    TestSupport::UseLocale("English");
    struct Case {
        UnlockType type;
        const char* value;
        const char* title;
        const char* icon;
        const char* button;
    };
    for (const Case& c :
         {Case{UnlockType::Bonus, "bonus_hammer", "Weapon unlocked|Hammer", "ui/bonus/bonus_hammer", "CONTINUE"},
          Case{UnlockType::Car, "car_van", "Car unlocked|car_van", "ui/cars/car_van", "EQUIP"},
          Case{UnlockType::Race, "race_loop", "Arena unlocked|race_loop", "", "CONTINUE"},
          Case{UnlockType::Coins, "250", "You received|250 <sprite name=\"circle\">", "ui/icon_coin", "CLAIM"},
          Case{UnlockType::Energy, "2", "You received|2 <sprite name=\"bolt\">", "ui/icon_energy", "CLAIM"}}) {
        UnlockContent content;
        content.Type = c.type;
        content.Value = c.value;
        // Both strings are filled by TitleFor. They are new for each case, so the empty icon
        // expected for an arena cannot be hidden by the picture of the case before.
        std::string button, icon;
        EXPECT_EQ(RewardView::TitleFor(ScreenContext{}, content, button, icon), c.title) << c.value;
        EXPECT_EQ(icon, c.icon) << c.value;
        EXPECT_EQ(button, c.button) << c.value;
    }
}
