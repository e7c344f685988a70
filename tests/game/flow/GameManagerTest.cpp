// The game flow on the real main scene: loading, consent, services, nickname, back key,
// survey link, completing a level.
#include <gtest/gtest.h>
#include "game/app/GameBoot.h"

#include <algorithm>
#include <cstdlib>

#include "tests/support/TestUtil.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Template.h"
#include "engine/input/Input.h"
#include "engine/platform/Application.h"
#include "game/ads/AdManager.h"
#include "game/analytics/Analytics.h"
#include "game/progression/InventoryManager.h"
#include "game/core/ConstantKeys.h"
#include "game/core/SaveManager.h"
#include "game/core/StateManager.h"
#include "game/flow/GameManager.h"
#include "game/ui/QuitView.h"
#include "game/ui/UIManager.h"

namespace {
// Boots the real main scene and follows it frame by frame, checking which state and view each
// event leads to. The state comes from StateManager, the visible view from UIManager, stored
// choices from Prefs, and services without a view are observed through their log lines. Locale and
// saved profile have to be set before the scene is built, and a log capture has to exist before
// the step it watches. The helpers turn waiting into counted frames, so timings are checked in
// simulated time.
class GameFlowTest : public TestSupport::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        // The locale decides whether the consent view appears. This default keeps it away; the
        // consent test replaces it before booting.
        setenv("LC_ALL", "en_US.UTF-8", 1);
        Quasar::Analytics::Analytics::Reset();
    }
    void TearDown() override {
        // The environment belongs to the whole process, so the setting would otherwise carry over
        // into later tests.
        unsetenv("LC_ALL");
        WorldFixture::TearDown();
    }
    void Boot() {
        GameBoot::BuildScene();
        Frames(1);
    }
    std::string State() { return StateManager::Instance()->CurrentState(); }
    std::string TopView() { return UIManager::Instance()->CurrentView(); }
    // Counts 60 frames to the second, so the default limit is 600 frames. It returns quietly when
    // time runs out; a test that depends on the state has to check it afterwards.
    void RunUntilState(const std::string& s, float maxSeconds = 10.0f) {
        for (int i = 0; float(i) < maxSeconds * 60 && State() != s; ++i) Frames(1);
    }
    void PressBack() {
        Engine::Input::TapKey(Engine::Key::Escape);
        Frames(1);
    }
};
} // namespace

TEST_F(GameFlowTest, LoadingShowsForThreeSecondsThenTheMenuStartsTheServicesOnce) {
    Engine::LogCapture log;
    Boot();
    EXPECT_EQ(TopView(), "loading");
    // With the frame in Boot that makes 171 frames, or 2.85 s.
    Frames(170); // just under 3 s
    EXPECT_EQ(TopView(), "loading");
    EXPECT_EQ(State(), "");
    // At most 60 more frames, so the menu has to arrive between 2.85 s and 3.85 s after boot.
    RunUntilState("menu", 1.0f);
    EXPECT_EQ(State(), "menu");
    // A fresh install got a generated "Player#" name: the name editor opens over the menu.
    std::vector<std::string> views = UIManager::Instance()->OpenedViews();
    EXPECT_EQ(TopView(), "edit_name");
    // The menu is looked up among the opened views because the name editor now covers it.
    EXPECT_NE(std::find(views.begin(), views.end(), "menu"), views.end());
    EXPECT_EQ(log.Count("[Attribution] Initialized"), 1u);
    EXPECT_EQ(log.Count("REGISTERED NAME : "), 1u);
    // The default of -1 tells a missing key apart from a stored value.
    EXPECT_EQ(Engine::Prefs::Current().GetInt(ConstantKeys::PP_ConsentState, -1), 2); // rules do not apply here
    // Enters the menu a second time; the counts below must stay at 1.
    GameManager::Instance()->ChangeState(GameState::Garage);
    GameManager::Instance()->ChangeState(GameState::Menu);
    Frames(5);
    EXPECT_EQ(log.Count("[Attribution] Initialized"), 1u);
    EXPECT_EQ(log.Count("REGISTERED NAME : "), 1u);
}

TEST_F(GameFlowTest, WhereConsentRulesApplyTheConsentViewComesFirst) {
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    Engine::LogCapture log;
    Boot();
    RunUntilState("gdpr", 5.0f);
    EXPECT_EQ(State(), "gdpr");
    EXPECT_EQ(TopView(), "gdpr");
    EXPECT_EQ(log.Count("[Attribution] Initialized"), 0u);
    // 0 is a stored value here, not the default, so the open question itself is recorded.
    EXPECT_EQ(Engine::Prefs::Current().GetInt(ConstantKeys::PP_ConsentState, -1), 0);
    GameManager::Instance()->ChangeState(GameState::Menu); // what the consent view does when it closes
    // No frame runs in between: the service starts inside the ChangeState call.
    EXPECT_EQ(log.Count("[Attribution] Initialized"), 1u);
}

TEST_F(GameFlowTest, TheNicknamePromptOpensOnlyForTheGeneratedName) {
    const struct {
        const char* name;
        bool prompt;
    } cases[] = {{"Player#4821", true}, {"Speedy", false}};
    for (auto c : cases) {
        // Both rows boot within one test. The old scene and the stored values have to go first, or
        // the second row would find the first row's name and its asked flag.
        m_world->Clear();
        Engine::Prefs::Current().DeleteAll();
        // An existing profile with that name (a fresh one would get a generated name).
        Engine::Prefs::Current().SetString("player_id", "existing-player");
        Engine::Prefs::Current().SetString("PlayerName", c.name);
        Boot();
        RunUntilState("menu");
        std::vector<std::string> views = UIManager::Instance()->OpenedViews();
        bool opened = std::find(views.begin(), views.end(), "edit_name") != views.end();
        EXPECT_EQ(opened, c.prompt) << c.name;
        // The flag is set together with the prompt, so a player with a chosen name keeps the
        // default 0.
        EXPECT_EQ(Engine::Prefs::Current().GetInt(ConstantKeys::PP_AskedForNickname, 0), c.prompt ? 1 : 0) << c.name;
    }
}

TEST_F(GameFlowTest, TheBackKeyFollowsTheNavigationTable) {
    Boot();
    RunUntilState("menu");
    GameManager* gm = GameManager::Instance();
    UIManager* ui = UIManager::Instance();
    // `from` is the state to leave, `previous` the one visited before it, and `origin` is written
    // into the view's m_origin, with an empty string for none.
    struct Case {
        const char* from;
        const char* previous;
        const char* origin;
        const char* expected;
    };
    // The shop rows show the priority: with origin "garage" the key goes there although the menu
    // came before, and without an origin it returns to the previous state. For "game" and
    // "success" the expected state equals `from`, so the key does nothing.
    const Case cases[] = {
        {"trophy", "menu", "", "menu"},
        {"stageselect", "garage", "", "garage"},
        {"stageselect", "menu", "", "menu"},        // opened with the menu's PLAY
        {"shop", "menu", "garage", "garage"},       // opened from the garage's buy button
        {"shop", "stageselect", "", "stageselect"}, // no origin: roll back
        {"career", "menu", "menu", "menu"},
        {"game", "stageselect", "", "game"}, // no way back out of a match
        {"success", "game", "", "success"},
        {"garage", "menu", "", "menu"},
    };
    if (ui->IsViewOpen(ViewId::EditName)) ui->CloseView(ViewId::EditName); // the first menu's name prompt
    Seconds(0.5f);
    for (const Case& c : cases) {
        // Goes through both states for real, so the history the back key reads is built the normal
        // way. The results are dereferenced unchecked: each name in the table must be a known
        // state.
        gm->ChangeState(*StateFromName(c.previous));
        gm->ChangeState(*StateFromName(c.from));
        // Written for empty origins too, which clears the "garage" an earlier shop row left on the
        // same view. A state without a view is skipped.
        if (UIView* v = ui->GetView(c.from)) v->m_origin = c.origin;
        PressBack();
        Seconds(1.0f); // fades
        EXPECT_EQ(State(), c.expected) << "back from " << c.from;
    }
    gm->ChangeState(GameState::Menu);
    Engine::Input::StartTextInput(); // typing a nickname: Escape belongs to the field
    PressBack();
    EXPECT_FALSE(Engine::Application::IsQuitting());
    Engine::Input::StopTextInput();
    PressBack(); // the bare menu asks first
    Seconds(0.5f);
    EXPECT_FALSE(Engine::Application::IsQuitting());
    ASSERT_TRUE(ui->IsViewOpen(ViewId::Quit));
    // Quitting sets a flag and an exit code that can be read afterwards; the test process itself
    // runs on.
    ui->GetView<QuitView>(ViewId::Quit)->Quit();
    EXPECT_TRUE(Engine::Application::IsQuitting());
    EXPECT_EQ(Engine::Application::ExitCode(), 0);
}

TEST_F(GameFlowTest, TheSurveyLinkIsTakenOnceAndOtherLinksChangeNothing) {
    Boot();
    RunUntilState("menu");
    InventoryManager* inv = InventoryManager::Instance();
    const int coins = inv->GetCurrency("coin");
    // A profile that was never offered a survey gets nothing from the link.
    Engine::Application::DeliverDeepLink("skidlark://survey");
    EXPECT_EQ(Engine::Prefs::Current().GetInt(ConstantKeys::PP_SurveyAnswered, 0), 0);
    EXPECT_EQ(inv->GetCurrency("coin"), coins);
    Engine::Prefs::Current().SetString(ConstantKeys::PP_SurveyUrl, "https://survey.invalid/1");
    // The offer is already stored at this point, so the longer path alone is the reason this link
    // is refused.
    Engine::Application::DeliverDeepLink("skidlark://survey/extra");
    EXPECT_EQ(Engine::Prefs::Current().GetInt(ConstantKeys::PP_SurveyAnswered, 0), 0);
    Engine::Application::DeliverDeepLink("skidlark://survey");
    EXPECT_EQ(Engine::Prefs::Current().GetInt(ConstantKeys::PP_SurveyAnswered, 0), 1);
    // Paid on arrival, before the pop-up closes: quitting now loses nothing.
    EXPECT_EQ(inv->GetCurrency("coin"), coins + 1000);
    EXPECT_EQ(TopView(), "survey_result");
    UIManager::Instance()->CloseView("survey_result");
    // The offer is still stored, but the survey now counts as answered: no second pop-up and no
    // second 1000 coins.
    Engine::Application::DeliverDeepLink("skidlark://survey");
    EXPECT_NE(TopView(), "survey_result");
    EXPECT_EQ(inv->GetCurrency("coin"), coins + 1000);
}

TEST_F(GameFlowTest, CompletingALevelFadesToTheMenuThenChecksTheExtraViews) {
    Boot();
    RunUntilState("menu");
    GameManager::Instance()->ChangeState(GameState::Game);
    GameManager::Instance()->ChangeState(GameState::Success);
    // Starts after the earlier menu visit, so a survey line logged back then can't satisfy the
    // check at the end.
    Engine::LogCapture log;
    GameManager::Instance()->CompleteLevel(true);
    Seconds(0.5f);
    EXPECT_EQ(State(), "menu");
    EXPECT_FALSE(log.Contains("SHOULD SHOW SURVEY"));
    // The state changes within the first half second and the extra views are checked later,
    // between 0.5 s and 1.5 s after completion.
    Seconds(1.0f);
    EXPECT_TRUE(log.Contains("SHOULD SHOW SURVEY"));
}

TEST_F(GameFlowTest, AnAdLayerThatNeverGetsReadyDoesNotKeepThePlayerOnTheLoadingView) {
    // Builds the scene without Boot, because the delay below has to be in place before the first
    // frame runs.
    GameBoot::BuildScene();
    AdManager::Instance()->m_initDelay = 1e6f; // the network never answers
    Engine::LogCapture log;
    Frames(1);
    Seconds(5.0f);
    EXPECT_EQ(TopView(), "loading");
    // The normal three seconds have passed without the menu. The wait for ads has to end within
    // the next 6 s, about 11 s after boot at the latest.
    RunUntilState("menu", 6.0f);
    EXPECT_EQ(State(), "menu");
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "did not get ready in time"));
}
