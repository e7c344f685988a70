// The pieces of the career and leaderboard screens built from their real templates: a board's
// row (podium badges, numbers, colours, scores), a career block (locked, race, kills) and the
// two-way filter switch.
#include <gtest/gtest.h>

#include "tests/engine/ui/UITestUtil.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/ui/CareerBloc.h"
#include "game/ui/LeaderboardCell.h"
#include "game/ui/MenuWidgets.h"
#include "game/ui/ToggleButtonLeaderboard.h"

using namespace Engine;
using Game::Backend::RaceTopData;
using Game::Backend::RankedPlayerData;

namespace {
// Builds leaderboard rows and career blocks from their templates, and the filter switch by hand,
// then feeds them data and reads back what their children show. Children are looked up by path, so
// the names in the templates are part of what is tested. A widget is initialised first and given
// its data afterwards, and one widget may be filled several times, so each fill has to undo the
// one before. Scores are whole numbers that read as hundredths of a second in a race and as plain
// counts otherwise.
class LeaderboardWidgetsTest : public UIFixture {
protected:
    GameObject* Build(const std::string& tmpl) {
        GameObject* go = Templates::Instantiate(tmpl, m_canvasObject->transform());
        // One frame runs before the object is handed out, so that its components have had a first
        // update.
        Frames(1);
        return go;
    }
    static std::string TextAt(GameObject* root, const std::string& path) {
        Transform* t = root->transform()->Find(path);
        // A missing child comes back as a text naming its path, so the comparison fails with a
        // readable message instead of a null access.
        return t ? t->gameObject()->GetComponent<Text>()->text() : "(missing " + path + ")";
    }
    static bool ShownAt(GameObject* root, const std::string& path) {
        Transform* t = root->transform()->Find(path);
        EXPECT_NE(t, nullptr) << path;
        // A child that is active itself but lies under a hidden parent counts as not shown.
        return t && t->gameObject()->activeInHierarchy();
    }
};
} // namespace

TEST_F(LeaderboardWidgetsTest, ARowShowsPodiumBadgesNumbersOrADash) {
    struct Case {
        int rank;
        std::string label, badge;
    };
    // Ranks 1 to 3 have a badge in place of the number, from 4 on the number is written out, and 0
    // or less means unranked and reads as a dash.
    const Case cases[] = {{1, "", "Gold"},  {2, "", "Silver"}, {3, "", "Bronze"}, {4, "4", ""},
                          {250, "250", ""}, {0, "-", ""},      {-1, "-", ""}};
    GameObject* go = Build("ui/widgets/leaderboard_cell");
    LeaderboardCell* cell = Widget<LeaderboardCell>(go);
    ASSERT_NE(cell, nullptr);
    // The same row goes through all the ranks, so going from 3 to 4 also checks that the bronze
    // badge is taken away again.
    for (const Case& c : cases) {
        SCOPED_TRACE("rank " + std::to_string(c.rank));
        cell->Init("Ann", c.rank, 12, "", false, false, false);
        EXPECT_EQ(ShownAt(go, "Rank/Label"), c.badge.empty());
        if (c.badge.empty()) EXPECT_EQ(TextAt(go, "Rank/Label"), c.label);
        for (const char* b : LeaderboardCell::c_Badges) EXPECT_EQ(ShownAt(go, std::string("Rank/") + b), c.badge == b);
    }
}

TEST_F(LeaderboardWidgetsTest, ARowTakesThePlayersOrItsAlternatingColourAndFormatsItsScore) {
    GameObject* go = Build("ui/widgets/leaderboard_cell");
    LeaderboardCell* cell = Widget<LeaderboardCell>(go);
    auto* bg = go->transform()->Find("Bg")->gameObject()->GetComponent<UIImage>();
    struct Case {
        bool player, odd, race;
        int score;
        glm::vec4 colour;
        std::string shown;
    };
    // The race score 6543 is 65.43 seconds and reads 1:05.43; 12000 is 120 seconds and reads
    // 2:00.00. The expected colours are read from the row itself, so restyling the template does
    // not break the test.
    const Case cases[] = {
        {false, false, false, 12, cell->m_colorEven, "12"},
        {false, true, true, 6543, cell->m_colorOdd, "1:05.43"},
        {true, true, true, 12000, cell->m_playerColor, "2:00.00"}, // the player's row, odd or not
        {true, false, false, 0, cell->m_playerColor, "0"},
    };
    for (const Case& c : cases) {
        // Init takes the race flag before the odd one, the reverse of their order in Case. Both
        // are bools, so swapping them would still compile.
        cell->Init("Bea", 5, c.score, "", c.player, c.race, c.odd);
        EXPECT_EQ(bg->color(), c.colour) << c.score;
        EXPECT_EQ(TextAt(go, "Score/ScoreText"), c.shown);
        EXPECT_EQ(TextAt(go, "Name"), "Bea");
        EXPECT_FALSE(ShownAt(go, "Car")) << "no car named, or no car collection: no icon";
    }
}

TEST_F(LeaderboardWidgetsTest, CareerBlocksShowWhatTheirStateAllows) {
    RaceTopData data;
    data.PlayerRank = 7;
    data.PlayerScore = 0;
    // The same four scores, 6000 to 6300, serve every block: the first reads 1:00.00 as a race
    // time and 6,000 as a number of kills.
    for (int i = 0; i < 4; ++i) {
        RankedPlayerData p;
        p.Nickname = "P" + std::to_string(i + 1);
        p.Rank = i + 1;
        p.Score = 6000 + 100 * i;
        data.Ranking.push_back(p);
    }
    struct Case {
        std::string tmpl;
        bool unlocked, race;
        int medals;
        std::string title, top1, top3, score1, playerScore, rank;
        bool detail;
    };
    const Case cases[] = {
        // A locked race hides its name, its detail and every score the server sends.
        {"ui/widgets/career_race_locked", false, true, 0, "?????", "-----", "-----", "--:--.--", "--:--.--", "--",
         false},
        // A race: times; a player without a time keeps the dashes.
        {"ui/widgets/career_race_bloc", true, true, 2, "Loop", "P1", "P3", "1:00.00", "--:--.--", "7", true},
        // Kills: numbers; no kills yet reads 0.
        {"ui/widgets/career_kills_bloc", true, false, 0, "ARENA KILLS", "P1", "P3", "6,000", "0", "7", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tmpl);
        GameObject* go = Build(c.tmpl);
        CareerBloc* bloc = Widget<CareerBloc>(go);
        ASSERT_NE(bloc, nullptr);
        bloc->Init(c.race ? "Loop" : "ARENA KILLS", c.race ? "race_loop" : "", "", c.unlocked, c.race, c.medals);
        EXPECT_EQ(TextAt(go, "Header/Label"), c.title);
        EXPECT_EQ(TextAt(go, "Header/Label/LabelFront"), c.title);
        EXPECT_EQ(ShownAt(go, "Content/Btn+"), c.detail);
        EXPECT_EQ(ShownAt(go, "Header/Medals"), c.medals > 0);
        // Medals fill from the front of c_Medals: with 2 earned, indexes 0 and 1 show and 2 and 3
        // do not. With none earned the whole group is hidden, and its children with it.
        for (int m = 0; m < 4; ++m)
            EXPECT_EQ(ShownAt(go, std::string("Header/Medals/") + CareerBloc::c_Medals[m]), m < c.medals);
        // Before any data arrives the block must already show placeholders, and their form depends
        // on whether it holds times or counts.
        EXPECT_EQ(TextAt(go, "Content/Infos/Top1/Time/Label"), c.race ? "--:--.--" : "----") << "cleared";
        bloc->SetData(data);
        EXPECT_EQ(TextAt(go, "Content/Infos/Top1/Label"), c.top1);
        EXPECT_EQ(TextAt(go, "Content/Infos/Top3/Label"), c.top3);
        EXPECT_EQ(TextAt(go, "Content/Infos/Top1/Time/Label"), c.unlocked ? c.score1 : "--:--.--");
        EXPECT_EQ(TextAt(go, "Content/Infos/Player/Time/Label"), c.playerScore);
        EXPECT_EQ(TextAt(go, "Content/Infos/Player/Rank"), c.rank);
        // Clearing must also remove names and ranks already shown, so it is checked after SetData
        // and not on a new block.
        bloc->Clear();
        EXPECT_EQ(TextAt(go, "Content/Infos/Top1/Label"), "-----");
        EXPECT_EQ(TextAt(go, "Content/Infos/Player/Rank"), "--");
    }
}

TEST_F(LeaderboardWidgetsTest, TheFilterSwitchSlidesOnRealTimeAndSnapsWithoutNotifying) {
    RectTransform* root = Rect("Toggle", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {480, 116});
    root->gameObject()->AddComponent<UIImage>();
    root->gameObject()->AddComponent<Button>();
    UIImage* bg = Box("Background", root->transform(), {0, 0}, {480, 116});
    RectTransform* cursor = Rect("Cursor", bg->transform(), {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {0, 0}, {104, 100});
    // The loop fills this in the order left picture, left label, right picture, right label, so 0
    // and 1 belong to one side and 2 and 3 to the other.
    Graphic* parts[4];
    int n = 0;
    for (const char* side : {"Left", "Right"}) {
        RectTransform* s = Rect(side, bg->transform(), {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {0, 0}, {300, 96});
        parts[n++] = Box("Picto", s->transform(), {0, 0}, {50, 50});
        parts[n++] = Rect("Label", s->transform(), {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {60, 0}, {200, 90})
                         ->gameObject()
                         ->AddComponent<Text>();
    }
    // The switch is added last, when the background, the cursor and both sides it works with
    // already exist.
    auto* t = root->gameObject()->AddComponent<ToggleButtonLeaderboard>();
    std::vector<bool> seen;
    auto sub = t->OnToggleChanged.Subscribe([&](bool b) { seen.push_back(b); });
    Frames(1);
    EXPECT_TRUE(t->Selected);
    EXPECT_TRUE(seen.empty()) << "created selected without a notification";
    EXPECT_EQ(cursor->anchoredPosition(), t->m_selectedPosition);
    EXPECT_FLOAT_EQ(parts[0]->alpha(), 1.0f);
    EXPECT_FLOAT_EQ(parts[2]->alpha(), 0.0f);

    // The time scale is static, so it has to be put back to 1 below or the pause would outlast
    // this part of the test.
    Time::timeScale = 0.0f; // the switch answers under a paused game
    // The switch is anchored at the middle of the canvas, so a tap at half of 1125 by 2436 lands
    // on it.
    Tap(Px({1125 * 0.5f, 2436 * 0.5f}));
    EXPECT_EQ(seen, std::vector<bool>({false}));
    // At 0.4 of the animation time the cursor must still be on its way. A switch driven by scaled
    // time would not move at all, and would fail the end position checked after the next wait.
    Seconds(ToggleButtonLeaderboard::c_AnimationTime * 0.4f);
    EXPECT_GT(cursor->anchoredPosition().x, t->m_unselectedPosition.x) << "still sliding";
    Seconds(0.2f);
    Time::timeScale = 1.0f;
    EXPECT_NEAR(cursor->anchoredPosition().x, t->m_unselectedPosition.x, 0.01f);
    EXPECT_NEAR(parts[0]->alpha(), 0.0f, 1e-4f); // the left picture and label fade out
    EXPECT_NEAR(parts[1]->alpha(), 0.0f, 1e-4f);
    EXPECT_NEAR(parts[2]->alpha(), 1.0f, 1e-4f); // the right ones in
    EXPECT_NEAR(parts[3]->alpha(), 1.0f, 1e-4f);

    // The second argument says whether to notify. No frame runs before the checks, so cursor and
    // labels must jump to their end values at once, and the list keeps its single entry from the
    // tap.
    t->SetSelected(true, false);
    EXPECT_EQ(cursor->anchoredPosition(), t->m_selectedPosition);
    EXPECT_FLOAT_EQ(parts[1]->alpha(), 1.0f);
    EXPECT_EQ(seen.size(), 1u);
    t->SetSelected(false, true);
    // Two entries, one from the tap and one from this call; the silent switch to true in between
    // left none.
    EXPECT_EQ(seen, std::vector<bool>({false, false}));
}
