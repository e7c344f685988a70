// The view framework's rules: the current view and the waiting one, additive views, state
// links, fades on real time, faded-out views taking no clicks, the screen cover and the
// wallet header's table.
#include <gtest/gtest.h>
#include "game/app/GameBoot.h"

#include "tests/support/TestUtil.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/RectTransform.h"
#include "game/core/StateManager.h"
#include "game/ui/FadingShape.h"
#include "game/ui/UIManager.h"
#include "game/ui/WalletView.h"

using namespace Engine;

namespace {
// The table of linked views has gaps on purpose: "trophy" has no row and "game" names a view that
// does not exist. The reward view is left out as well, so that asking for a known id without a
// view can be tested.
const char* c_Scene = R"({"name": "Root", "children": [
  {"name": "Events", "components": [{"type": "EventSystem"}]},
  {"name": "SM", "components": [{"type": "StateManager"}]},
  {"name": "UI", "components": [{"type": "RectTransform"}, {"type": "Canvas"},
     {"type": "UIManager", "autolinkedViews": [{"State": "menu", "View": "menu"}, {"State": "garage", "View": "garage"},
                                                 {"State": "shop", "View": "shop"}, {"State": "game", "View": "nosuchview"}]}],
   "children": [
     {"name": "Menu", "template": "ui/views/menu"},
     {"name": "Garage", "template": "ui/views/garage"},
     {"name": "Shop", "template": "ui/views/shop"},
     {"name": "Settings", "template": "ui/views/settings"},
     {"name": "Wallet", "template": "ui/views/wallet"},
     {"name": "Fade", "template": "ui/fade"}]}]})";

// Views are driven through ui alone or, with Enter, through a state change. The list opened
// records the order in which views finish opening, and the tests compare it whole.
class ViewFrameworkTest : public TestSupport::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        Json scene;
        ASSERT_TRUE(Json::Parse(c_Scene, scene));
        Templates::Instantiate(scene, "test-scene", nullptr);
        GameBoot::WireScene(); // what the game's boot hands the screens
        Frames(1);
        ui = UIManager::Instance();
        sm = StateManager::Instance();
        ASSERT_NE(ui, nullptr);
        // Only these four are recorded. The wallet header opens along with the menu but is not
        // subscribed to, so it does not appear in the expected lists.
        for (const char* id : {"menu", "garage", "shop", "settings"}) {
            UIView* v = ui->GetView(id);
            ASSERT_NE(v, nullptr) << id;
            m_subs.Add(v->OnViewOpened.Subscribe([this, id] { opened.push_back(id); }));
        }
    }
    // Some tests end with the time scale still at 0, and it is global, so it is put back for the
    // next one.
    void TearDown() override {
        Time::timeScale = 1.0f;
        WorldFixture::TearDown();
    }
    // What the flow does on a change: the state is recorded, then its screen shown.
    void Enter(const char* id) {
        // A name that matches no state becomes None. The view is asked for only if the state
        // manager accepts the change.
        GameState s = StateFromName(id).value_or(GameState::None);
        if (sm->ChangeState(s)) ui->ShowState(s);
    }
    UIManager* ui = nullptr;
    StateManager* sm = nullptr;
    std::vector<std::string> opened;
    // Holds the subscriptions made in SetUp for as long as the fixture lives, as their callbacks
    // write to opened.
    SubscriptionSet m_subs;
};
} // namespace

TEST_F(ViewFrameworkTest, EveryViewStartsClosedAndTheLatestRequestWins) {
    for (auto& h : ui->Views()) {
        EXPECT_FALSE(h->IsOpened()) << h->Id();
        EXPECT_FALSE(h->gameObject()->activeSelf()) << h->Id();
    }
    ui->OpenView("menu");
    // The phase is "opening" right after the call and "opened" only once the fade has run, here
    // within 0.6 s.
    EXPECT_STREQ(ui->GetView("menu")->Phase(), "opening");
    Seconds(0.6f);
    EXPECT_STREQ(ui->GetView("menu")->Phase(), "opened");
    EXPECT_FLOAT_EQ(ui->GetView("menu")->Group()->alpha, 1.0f);
    ui->OpenView("menu"); // the current view again: nothing
    EXPECT_STREQ(ui->GetView("menu")->Phase(), "opened");
    // The garage has to wait until the menu has faded out. The shop is asked for five frames later
    // and takes its place as the waiting view, so the garage never opens.
    ui->OpenView("garage");
    Frames(5);
    ui->OpenView("shop"); // asked while the menu fades out
    EXPECT_EQ(ui->NextViewId(), "shop");
    // Long enough for two fades in a row: the menu out, then the shop in.
    Seconds(1.2f);
    EXPECT_EQ(opened, std::vector<std::string>({"menu", "shop"}));
    EXPECT_FALSE(ui->GetView("garage")->IsOpened());
    EXPECT_FALSE(ui->GetView("menu")->gameObject()->activeSelf());
    EXPECT_EQ(ui->GetCurrentView(), ui->GetView("shop"));
}

TEST_F(ViewFrameworkTest, AdditiveViewsOpenOnceAndUnknownIdsAreWarnings) {
    ui->OpenView("menu");
    Seconds(0.6f);
    ui->OpenViewAdditive("settings", std::string("first"));
    Seconds(0.2f);
    // The view is still fading in at this point. The second request is dropped along with its
    // parameter, so "first" stays and the view is recorded as opened once.
    ui->OpenViewAdditive("settings", std::string("second")); // already open: unchanged
    EXPECT_EQ(ui->GetView("settings")->ParameterString(), "first");
    Seconds(0.5f);
    EXPECT_EQ(opened, std::vector<std::string>({"menu", "settings"}));
    // The menu shows the wallet header over itself.
    EXPECT_EQ(ui->OpenedViews(), std::vector<std::string>({"settings", "wallet", "menu"}));
    ui->CloseView("garage"); // not open: nothing
    EXPECT_FALSE(ui->GetView("garage")->IsOpened());
    // The capture starts just before the three calls, and each of them, open, additive open and
    // close, has to log its own warning.
    LogCapture log;
    ui->OpenView("nosuchview");
    ui->OpenViewAdditive("nosuchview");
    ui->CloseView("nosuchview");
    EXPECT_EQ(log.Count("Unknown view : nosuchview"), 3u);
    EXPECT_EQ(ui->GetView("nosuchview"), nullptr);
    EXPECT_EQ(ui->GetView("reward"), nullptr) << "a listed id without a view";
    // The unknown ids must not have displaced the current view.
    EXPECT_EQ(ui->GetCurrentView(), ui->GetView("menu"));
}

TEST_F(ViewFrameworkTest, StatesOpenTheirLinkedViewAndOthersLeaveItOpen) {
    Enter("menu");
    Seconds(0.6f);
    EXPECT_EQ(ui->GetCurrentView(), ui->GetView("menu"));
    Enter("trophy"); // no row for it
    Enter("game");   // a row whose view is not a known id
    Seconds(0.6f);
    EXPECT_EQ(ui->GetCurrentView(), ui->GetView("menu"));
    EXPECT_TRUE(ui->GetView("menu")->IsOpened());
    Enter("garage");
    // Changing from one linked view to another takes a fade out and a fade in, hence the longer
    // wait.
    Seconds(1.2f);
    EXPECT_EQ(ui->GetCurrentView(), ui->GetView("garage"));
}

TEST_F(ViewFrameworkTest, FadesRunOnRealTimeAndAFadingViewTakesNoClicks) {
    UIView* menu = ui->GetView("menu");
    GameObject* go = m_world->CreateObject("Play", menu->transform());
    auto* rt = go->AddComponent<RectTransform>();
    rt->SetSizeDelta({400, 200});
    go->AddComponent<UIImage>();
    int clicks = 0;
    auto sub = go->AddComponent<Button>()->onClick.Subscribe([&] { ++clicks; });
    // With the time scale at 0 any fade that used game time would stand still, and the view would
    // never become clickable.
    Time::timeScale = 0.0f; // paused: views still fade
    ui->OpenView("menu");
    // The middle of a screen of 1125 by 2436, that is (562.5, 1218), which is where the button
    // lies, as no position was set for it.
    glm::vec2 centre{1125 * 0.5f, 2436 * 0.5f};
    // Press and release are given a frame each, so that the event system sees both of them as
    // separate steps.
    auto tap = [&] {
        Input::PointerDown(0, centre);
        Frames(1);
        Input::PointerUp(0, centre);
        Frames(1);
    };
    tap(); // fading in: not interactable yet
    EXPECT_EQ(clicks, 0);
    Seconds(0.6f);
    tap();
    EXPECT_EQ(clicks, 1);
    ui->CloseCurrentView();
    // Three frames into the fade the view is still mostly visible. The tap that follows is
    // therefore refused because the view is closing, not because it can no longer be seen.
    Frames(3);
    EXPECT_GT(menu->Group()->alpha, 0.5f) << "still visible while it fades";
    tap();
    EXPECT_EQ(clicks, 1) << "a view fading out is not clickable";
    Seconds(0.6f);
    EXPECT_FALSE(menu->IsOpened());
    // The button was never switched off itself; it is inactive because the closed view above it
    // is.
    EXPECT_FALSE(go->activeInHierarchy());
}

// For the cover, "open" means that the scene can be seen and "closed" that it is hidden. The two
// directions use different clocks, so the test stops game time to tell them apart.
TEST_F(ViewFrameworkTest, TheCoverClosesOnRealTimeOpensOnGameTimeAndIgnoresRepeats) {
    FadingShape* fade = FadingShape::Instance();
    ASSERT_NE(fade, nullptr);
    EXPECT_TRUE(fade->IsOpened());
    EXPECT_FALSE(fade->gameObject()->activeSelf()) << "hidden while the scene shows";
    int closedCalls = 0, openedCalls = 0;
    Time::timeScale = 0.0f;
    fade->Close(false, [&] { ++closedCalls; });
    EXPECT_TRUE(fade->gameObject()->activeSelf());
    // Closing is caught half way here: after 0.3 s the cover is partly drawn, and another 0.3 s
    // completes it.
    Seconds(0.3f);
    EXPECT_GT(fade->Coverage(), 0.5f);
    EXPECT_LT(fade->Coverage(), 1.0f);
    Seconds(0.3f);
    EXPECT_EQ(closedCalls, 1) << "closing runs during pause";
    EXPECT_TRUE(fade->IsClosed());
    // A close on a closed cover drops its callback. A caller that waits for the callback in order
    // to go on would wait forever, so the state has to be known before the call.
    fade->Close(false, [&] { ++closedCalls; }); // already covered: no callback
    Seconds(0.6f);
    EXPECT_EQ(closedCalls, 1);
    fade->Open(false, [&] { ++openedCalls; });
    Seconds(0.6f);
    EXPECT_EQ(openedCalls, 0) << "opening waits for game time";
    // The opening asked for during the pause was kept, not lost: it completes once game time runs,
    // without a second call.
    Time::timeScale = 1.0f;
    Seconds(0.6f);
    EXPECT_EQ(openedCalls, 1);
    EXPECT_FALSE(fade->gameObject()->activeSelf());
    // A close started while opening wins: the cover stays up.
    fade->Close(true);
    fade->Open(false);
    Frames(5);
    // Five frames leave the opening unfinished, so this close has to turn it round. If the opening
    // still ran to its end, the cover's object would be switched off.
    fade->Close(false);
    Seconds(0.7f);
    EXPECT_TRUE(fade->gameObject()->activeSelf());
    EXPECT_FALSE(fade->IsOpened());
}

TEST_F(ViewFrameworkTest, TheWalletFollowsItsStateTable) {
    auto* wallet = ui->GetView<WalletView>("wallet");
    ASSERT_NE(wallet, nullptr);
    // Fixed answers for the header: no new best, but a reward waiting. With these the mark on the
    // back button shows in the garage, the stage selection and the career, and not in the trophy
    // or shop states.
    struct Facts : HeaderFacts {
        bool NewPersonalBest() const override { return false; }
        bool RewardToClaim() const override { return true; }
    } facts;
    wallet->SetFacts(&facts);
    ui->GetView("shop")->m_origin = "garage";
    struct Case {
        const char* state;
        bool back, settings, backNotif;
    };
    // The order matters. "game" has no setting of its own, so it must keep what "success" left: no
    // back button, and the settings button shown.
    const Case cases[] = {
        {"menu", false, true, false},    {"garage", true, false, true},  {"stageselect", true, false, true},
        {"career", true, false, true},   {"trophy", true, false, false}, {"shop", true, false, false},
        {"success", false, true, false}, {"game", false, true, false}, // unchanged from before
    };
    for (const Case& c : cases) {
        // No frame runs between the change and the checks, so the header has to follow the state
        // at once. The checks read each node's own flag, which does not depend on the header being
        // open.
        Enter(c.state);
        EXPECT_EQ(wallet->BackButton()->activeSelf(), c.back) << c.state;
        EXPECT_EQ(wallet->SettingsButton()->activeSelf(), c.settings) << c.state;
        EXPECT_EQ(wallet->BackNotif()->activeSelf(), c.backNotif) << c.state;
        EXPECT_TRUE(ui->GetView("shop")->m_origin.empty()) << c.state;
    }
    // facts is a local variable, while the wallet lives until the teardown, so it must let go of
    // the pointer before this function returns.
    wallet->SetFacts(nullptr);
}

#include "engine/app/Console.h"
#include "engine/ui/Text.h"
#include "game/ui/UIConsole.h"

TEST_F(ViewFrameworkTest, TheConsoleClicksOnlyWhatAFingerCouldAndReadsLabels) {
    // The view commands have to be registered with the console before the first line is executed.
    UIConsole::Register();
    UIView* menu = ui->GetView("menu");
    GameObject* play = m_world->CreateObject("Play", menu->transform());
    play->AddComponent<RectTransform>()->SetSizeDelta({400, 200});
    play->AddComponent<UIImage>();
    auto* button = play->AddComponent<Button>();
    int clicks = 0;
    auto sub = button->onClick.Subscribe([&] { ++clicks; });
    GameObject* label = m_world->CreateObject("Label", play->transform());
    label->AddComponent<RectTransform>();
    label->AddComponent<Text>()->SetText("<size=60>PLAY</size> <sprite name=\"bolt\">5");
    // Sends one line and parses the reply. If the reply is not valid JSON, the checks on its
    // fields are left to their defaults.
    auto run = [](const char* line) {
        Json j;
        Json::Parse(Console::Execute(std::string(line)), j);
        return j;
    };
    Json r = run(R"({"cmd":"click","view":"menu","path":"Play"})");
    // The default is true, so a reply without an "ok" field fails here instead of passing as a
    // refusal.
    EXPECT_FALSE(r.GetBool("ok", true));
    EXPECT_NE(r.GetString("error").find("not open"), std::string::npos) << r.Dump();
    ui->OpenView("menu");
    Seconds(0.6f);
    r = run(R"({"cmd":"click","view":"menu","path":"Play"})");
    EXPECT_TRUE(r.GetBool("ok")) << r.Dump();
    EXPECT_EQ(clicks, 1);
    r = run(R"({"cmd":"text","view":"menu","path":"Play/Label"})");
    // "text" is what a player reads: the size tags go and the sprite tag leaves nothing behind, so
    // "PLAY " and "5" give "PLAY 5". "raw" keeps the markup.
    EXPECT_EQ(r.GetString("text"), "PLAY 5");
    EXPECT_EQ(r.GetString("raw"), "<size=60>PLAY</size> <sprite name=\"bolt\">5");
    button->SetInteractable(false);
    r = run(R"({"cmd":"click","view":"menu","path":"Play"})");
    EXPECT_NE(r.GetString("error").find("not interactable"), std::string::npos) << r.Dump();
    button->SetInteractable(true);
    // A pop-up with a full-screen backdrop covers the button.
    UIView* settings = ui->GetView("settings");
    GameObject* backdrop = m_world->CreateObject("Backdrop", settings->transform());
    // Stretched over the whole settings view, the backdrop lies on top of the button although the
    // menu is still open beneath it. The error must name the object in the way.
    backdrop->AddComponent<RectTransform>()->Stretch();
    backdrop->AddComponent<UIImage>()->SetColor({0, 0, 0, 0.6f});
    ui->OpenViewAdditive("settings");
    Seconds(0.6f);
    r = run(R"({"cmd":"click","view":"menu","path":"Play"})");
    EXPECT_NE(r.GetString("error").find("covered by"), std::string::npos) << r.Dump();
    EXPECT_NE(r.GetString("error").find("Backdrop"), std::string::npos) << r.Dump();
    // Still the one click from before: the refused commands never reached the button.
    EXPECT_EQ(clicks, 1);
    // The backdrop is still up, so the button is now both hidden and covered; being hidden is the
    // reason that is reported.
    play->SetActive(false);
    r = run(R"({"cmd":"click","view":"menu","path":"Play"})");
    EXPECT_NE(r.GetString("error").find("hidden"), std::string::npos) << r.Dump();
    // Among these are an unknown view, an unknown node, an unknown pointer action, a release
    // without a press and a coordinate that is not a number. Each must answer with an error text
    // and not just a failure.
    for (const char* bad :
         {R"({"cmd":"click","view":"nope","path":"Play"})", R"({"cmd":"click","view":"menu","path":"Nope"})",
          R"({"cmd":"text","view":"garage","path":"SafeArea/Left"})", R"({"cmd":"pointer","action":"tap","x":1,"y":1})",
          R"({"cmd":"pointer","action":"up","x":1,"y":1})", R"({"cmd":"pointer","action":"down","x":"a","y":1})"}) {
        Json a = run(bad);
        EXPECT_FALSE(a.GetBool("ok", true)) << bad;
        EXPECT_FALSE(a.GetString("error").empty()) << bad;
    }
    r = run(R"({"cmd":"views"})");
    ASSERT_TRUE(r["open"].IsArray());
    // The list of open views runs from the top down, so the pop-up comes before the menu.
    EXPECT_EQ(r["open"][size_t(0)].AsString(), "settings");
    // Without this flag the loop would pass unnoticed if the reply had no row for the menu. The
    // menu counts as current even under the settings, since those were opened additively.
    bool sawMenu = false;
    for (const Json& v : r["views"].items())
        if (v.GetString("id") == "menu") {
            sawMenu = true;
            EXPECT_EQ(v.GetString("state"), "opened");
            EXPECT_TRUE(v.GetBool("current"));
        }
    EXPECT_TRUE(sawMenu);
}
