// The back key on the real main scene: whatever is open on top takes it first (a pop-up
// closes, the garage's panel closes, an ad keeps it, the pause resumes), and only the bare
// menu asks before the game quits.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/localize/Localizer.h"
#include "engine/platform/Application.h"
#include "engine/ui/Button.h"
#include "game/app/GameBoot.h"
#include "game/core/ConstantKeys.h"
#include "game/core/StateManager.h"
#include "game/flow/GameManager.h"
#include "game/ui/UIManager.h"
#include "tests/support/TestUtil.h"

namespace {
// Builds the real main scene for each test, waits for the menu, then presses Escape and checks
// which view closes, which state stays and whether the application is asked to quit. Views are
// opened through UIManager on top of a state, while the state itself is changed by a GameManager
// fade. Both take time, so the helpers let the scene run on before a test looks at the result. The
// quit flag and the locale are process-wide, and are therefore reset before and after each test.
class BackKeyTest : public TestSupport::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        setenv("LC_ALL", "en_US.UTF-8", 1);
        Engine::Localizer::Reset();
        Engine::Application::ResetQuit();
        GameBoot::BuildScene();
        // The menu is reached only after the launch sequence has run, so frames are stepped until
        // it shows. The limit of 600 turns a launch that hangs into a failed assert instead of an
        // endless loop.
        for (int i = 0; i < 600 && StateManager::Instance()->CurrentState() != "menu"; ++i) Frames(1);
        ASSERT_EQ(StateManager::Instance()->CurrentState(), "menu");
        ui = UIManager::Instance();
        // The name prompt can already be open on the menu. Left there, it would take the first
        // back press and the menu would not be bare.
        if (ui->GetView(ViewId::EditName)->IsOpened()) ui->CloseView(ViewId::EditName);
        Seconds(0.5f);
    }
    void TearDown() override {
        Engine::Application::ResetQuit();
        unsetenv("LC_ALL");
        Engine::Localizer::Reset();
        WorldFixture::TearDown();
    }
    // The platform's back key, as the player presses it.
    void Back() {
        // The key is down for exactly one frame and then released, so that the next call counts as
        // a new press. The wait after it lets a closing view finish.
        Engine::Input::SetKeyState(Engine::Key::Escape, true);
        Frames(1);
        Engine::Input::SetKeyState(Engine::Key::Escape, false);
        Seconds(0.6f);
    }
    std::string State() { return StateManager::Instance()->CurrentState(); }
    bool Open(const char* view) { return ui->IsViewOpen(view); }
    void Go(const char* state) {
        // The name must be one StateFromName knows, because its result is dereferenced at once.
        GameManager::Instance()->FadeToState(*StateFromName(state));
        Seconds(1.5f);
        ASSERT_EQ(State(), state);
    }
    UIManager* ui = nullptr;
};
} // namespace

TEST_F(BackKeyTest, TheTopMostPopUpTakesTheBackKeyFirst) {
    struct Case {
        const char* state; // where the pop-up opens
        const char* popUp;
    } cases[] = {{"menu", ViewId::Settings},  {"menu", ViewId::EditName},   {"menu", "review"},
                 {"menu", ViewId::Quit},      {"garage", ViewId::Settings}, {"stageselect", "energy_refill"},
                 {"trophy", ViewId::Settings}};
    for (const Case& c : cases) {
        // Cases on the same state run one after the other without a fade, so each relies on the
        // one before having closed its pop-up.
        if (State() != c.state) Go(c.state);
        ui->OpenViewAdditive(c.popUp);
        Seconds(0.6f);
        ASSERT_TRUE(Open(c.popUp)) << c.popUp;
        Back();
        EXPECT_FALSE(Open(c.popUp)) << c.popUp << " over " << c.state << " stays open";
        EXPECT_EQ(State(), c.state) << "back over " << c.popUp << " left the screen under it";
        EXPECT_FALSE(Engine::Application::IsQuitting()) << "back over " << c.popUp << " quit the game";
    }
}

TEST_F(BackKeyTest, AnAdInProgressKeepsTheBackKeyAndTheScreenUnderItStays) {
    Go("stageselect");
    ui->OpenViewAdditive("energy_refill");
    Seconds(0.6f);
    ui->OpenViewAdditive(ViewId::Ad);
    Seconds(0.6f);
    ASSERT_TRUE(Open(ViewId::Ad));
    // Pressed three times, so that an ad that only swallowed the first press would still fail.
    for (int i = 0; i < 3; ++i) Back();
    EXPECT_TRUE(Open(ViewId::Ad));
    EXPECT_TRUE(Open("energy_refill"));
    EXPECT_EQ(State(), "stageselect");
}

TEST_F(BackKeyTest, TheGaragesPanelClosesBeforeTheGarage) {
    Go("garage");
    Engine::Transform* paint = ui->GetView(ViewId::Garage)->transform()->Find("All/StatsAndCustom/Custom/ColorPalette");
    ASSERT_TRUE(paint);
    auto* button = paint->gameObject()->GetComponent<Engine::Button>();
    ASSERT_TRUE(button);
    // The listener is invoked directly, without a pointer tap, so the button's place on screen
    // does not matter here.
    button->onClick.Invoke();
    Seconds(0.5f);
    Engine::Transform* panel = ui->GetView(ViewId::Garage)->transform()->Find("Panels/ColorPanel");
    ASSERT_TRUE(panel);
    ASSERT_TRUE(panel->gameObject()->activeSelf());
    Back();
    EXPECT_EQ(State(), "garage") << "back closed the paint panel only";
    EXPECT_FALSE(panel->gameObject()->activeSelf());
    Back();
    Seconds(1.0f);
    EXPECT_EQ(State(), "menu");
}

TEST_F(BackKeyTest, TheBareMenuAsksBeforeQuittingAndQuitsOnlyWhenTold) {
    Back();
    EXPECT_TRUE(Open(ViewId::Quit)) << "the question is asked";
    EXPECT_FALSE(Engine::Application::IsQuitting());
    Back(); // back again: play on
    EXPECT_FALSE(Open(ViewId::Quit));
    EXPECT_FALSE(Engine::Application::IsQuitting());
    Back();
    ASSERT_TRUE(Open(ViewId::Quit));
    auto* quit =
        ui->GetView(ViewId::Quit)->transform()->Find("Panel/Quit")->gameObject()->GetComponent<Engine::Button>();
    // No frame runs between the click and the check: the quit request must be visible as soon as
    // the listener returns.
    quit->onClick.Invoke();
    EXPECT_TRUE(Engine::Application::IsQuitting());
}
