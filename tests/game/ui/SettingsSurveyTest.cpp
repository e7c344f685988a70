// The settings, the nickname editor and the survey on the real main scene: each switch shows
// and re-applies the saved value when the settings open and takes effect when flipped; a
// blank nickname keeps the old one; the survey's address is trimmed and only a web address
// is opened; its link pays once.
#include <gtest/gtest.h>
#include "game/app/GameBoot.h"

#include <cstdlib>

#include "tests/support/TestUtil.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/localize/Localizer.h"
#include "engine/platform/Application.h"
#include "engine/platform/Notifications.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "game/audio/HapticManager.h"
#include "game/audio/SoundManager.h"
#include "game/core/ConstantKeys.h"
#include "game/core/SaveManager.h"
#include "game/core/StateManager.h"
#include "game/progression/InventoryManager.h"
#include "game/progression/ProgressionManager.h"
#include "game/services/RemoteConfigManager.h"
#include "game/ui/SettingsView.h"
#include "game/ui/SideViews.h"
#include "game/ui/SurveyViews.h"
#include "game/ui/ToggleButton.h"
#include "game/ui/UIManager.h"

namespace {
// Each test runs on the whole game scene, brought to the menu state with the name editor shut. ui
// and save are fetched after the scene is built. Helpers reach widgets by their node path, so the
// paths in the tests must match the scene's node names.
class SettingsSurveyTest : public TestSupport::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        // The locale is fixed before the localizer is reset and the scene is built, because a test
        // below compares an English message, "Type a name first".
        setenv("LC_ALL", "en_US.UTF-8", 1);
        Engine::Localizer::Reset();
        Engine::Notifications::Reset();
        GameBoot::BuildScene();
        // The loop stops at the first frame in the menu state and gives up after 600. The
        // assertion after it turns a timeout into a failure, and gtest then skips the test body,
        // which would otherwise use ui and save while they are still null.
        for (int i = 0; i < 600 && StateManager::Instance()->CurrentState() != "menu"; ++i) Frames(1);
        ASSERT_EQ(StateManager::Instance()->CurrentState(), "menu");
        ui = UIManager::Instance();
        save = SaveManager::Instance();
        // The name editor may already be open at the menu. It is closed here and given half a
        // second to fade, so that a test that expects it to open sees its own doing.
        if (ui->GetView(ViewId::EditName)->IsOpened()) ui->CloseView(ViewId::EditName);
        Seconds(0.5f);
    }
    // Volume, time scale, locale and notifications are global and outlive the world. A test that
    // ends with the settings open leaves the time scale at 0, which would freeze game time in the
    // next one.
    void TearDown() override {
        Engine::Notifications::Reset();
        Engine::AudioListener::volume = 1.0f;
        Engine::Time::timeScale = 1.0f;
        unsetenv("LC_ALL");
        Engine::Localizer::Reset();
        WorldFixture::TearDown();
    }
    // The name is the last part of the path: "SoundToggle" looks up
    // Popup/Scroll/Content/SoundToggle under the settings view. A node that is not there gives
    // null.
    ToggleButton* Switch(const char* name) {
        auto* t = ui->GetView(ViewId::Settings)->transform()->Find(std::string("Popup/Scroll/Content/") + name);
        return t ? t->gameObject()->GetComponent<ToggleButton>() : nullptr;
    }
    // The component type must be given at the call, as it appears only in the result. The path
    // starts below the view's own node, and one that leads nowhere gives null.
    template <class T>
    T* Node(const char* view, const std::string& path) {
        auto* t = ui->GetView(view)->transform()->Find(path);
        return t ? t->gameObject()->GetComponent<T>() : nullptr;
    }
    // The settings open over the current view. Half a second lets the fade end, because a view
    // takes no clicks until it is fully in.
    void OpenSettings() {
        ui->OpenViewAdditive(ViewId::Settings);
        Seconds(0.5f);
    }
    // SetDefaultValue is handed a whole table, so each call starts from the defaults and lays
    // every override made so far over them. After a reward of 600, setting survey_url passes both;
    // without m_overrides the second call would put the reward back to its default.
    void SetRemote(const std::string& key, const RemoteValue& value) {
        auto table = RemoteConfigManager::DefaultTable();
        m_overrides[key] = value;
        for (auto& [k, v] : m_overrides) table[k] = v;
        RemoteConfigManager::Instance()->SetDefaultValue(table);
    }
    UIManager* ui = nullptr;
    SaveManager* save = nullptr;
    std::map<std::string, RemoteValue> m_overrides;
};
} // namespace

// Sound and haptics go through all four pairs of on and off, so neither can pass by merely
// following the other.
TEST_F(SettingsSurveyTest, OpeningTheSettingsShowsAndReappliesTheSavedSwitches) {
    struct Case {
        bool sound, haptics, notifications;
    } cases[] = {{false, false, false}, {true, false, true}, {false, true, false}, {true, true, true}};
    SoundManager* sound = SoundManager::Instance();
    HapticManager* haptics = HapticManager::Instance();
    ASSERT_TRUE(sound && haptics);
    for (const Case& c : cases) {
        save->SetSoundEnabled(c.sound);
        save->SetHapticsEnabled(c.haptics);
        save->SetBool(ConstantKeys::PP_NotificationsEnabled, c.notifications);
        // What runs now disagrees with what is saved: opening must put it right.
        sound->SetSoundActive(!c.sound);
        haptics->SetHapticsActive(!c.haptics);
        // The volume also starts at the wrong end: with sound saved as off it is 1 here and must
        // be 0 once the settings are open.
        Engine::AudioListener::volume = c.sound ? 0.0f : 1.0f;
        OpenSettings();
        EXPECT_EQ(Switch("SoundToggle")->Selected, c.sound);
        EXPECT_EQ(Switch("HapticsToggle")->Selected, c.haptics);
        EXPECT_EQ(Switch("NotificationToggle")->Selected, c.notifications);
        EXPECT_EQ(sound->IsActive(), c.sound);
        EXPECT_EQ(Engine::AudioListener::volume, c.sound ? 1.0f : 0.0f);
        EXPECT_EQ(haptics->HapticsActive(), c.haptics);
        EXPECT_EQ(Engine::Time::timeScale, 0.0f) << "the settings pause the game";
        // The view has to be closed before the next case, since opening one that is already open
        // changes nothing and the new saved values would not be applied.
        ASSERT_TRUE(Node<Engine::Button>(ViewId::Settings, "Popup/Close")->Click());
        Seconds(0.5f);
        EXPECT_FALSE(ui->GetView(ViewId::Settings)->IsOpened());
        EXPECT_EQ(Engine::Time::timeScale, 1.0f);
    }
}

TEST_F(SettingsSurveyTest, FlippedSwitchesAreSavedAndTakeEffect) {
    OpenSettings();
    HapticManager* haptics = HapticManager::Instance();
    // The test sets this itself, so the count of played haptics does not depend on the machine it
    // runs on.
    haptics->m_canVibrate = true;

    Switch("HapticsToggle")->Toggle();
    EXPECT_FALSE(save->GetHapticsEnabled());
    // Only the difference counts, as haptics may have played before this point: the impact with
    // the switch off adds nothing, the one after the second flip adds one.
    const int before = haptics->PlayedCount();
    haptics->HapticHeavyImpact();
    EXPECT_EQ(haptics->PlayedCount(), before) << "no vibration with the switch off";
    Switch("HapticsToggle")->Toggle();
    haptics->HapticHeavyImpact();
    EXPECT_EQ(haptics->PlayedCount(), before + 1);

    Switch("SoundToggle")->Toggle();
    EXPECT_FALSE(save->GetSoundEnabled());
    EXPECT_FALSE(SoundManager::Instance()->IsActive());
    EXPECT_EQ(Engine::AudioListener::volume, 0.0f);

    // Reminders: leaving after the first 10 s schedules them only while the switch is on.
    Seconds(10.5f);
    Switch("NotificationToggle")->Toggle();
    // The fallback is true, so a key that was never written would fail here; only a stored false
    // passes.
    EXPECT_FALSE(save->GetBool(ConstantKeys::PP_NotificationsEnabled, true));
    // Pausing stands for leaving the app and unpausing for coming back. Each leave is followed by
    // a return, so both leaves start from a running app and differ only in the switch.
    m_world->BroadcastPause(true);
    EXPECT_TRUE(Engine::Notifications::Scheduled().empty());
    m_world->BroadcastPause(false);
    Switch("NotificationToggle")->Toggle();
    m_world->BroadcastPause(true);
    EXPECT_FALSE(Engine::Notifications::Scheduled().empty());
    m_world->BroadcastPause(false);
}

TEST_F(SettingsSurveyTest, TheSettingsLeadToTheNameEditorAndABlankNameKeepsTheOldOne) {
    ProgressionManager* pm = ProgressionManager::Instance();
    pm->Profile().SetPlayerName("Old Name");
    OpenSettings();
    ASSERT_TRUE(Node<Engine::Button>(ViewId::Settings, "Popup/Scroll/Content/ButtonsPart/NicknameButton")->Click());
    Seconds(0.5f);
    EXPECT_FALSE(ui->GetView(ViewId::Settings)->IsOpened());
    ASSERT_TRUE(ui->GetView(ViewId::EditName)->IsOpened());
    auto* editor = ui->GetView<EditNameView>(ViewId::EditName);
    auto* field = Node<Engine::InputField>(ViewId::EditName, "Popup/PlayerName");
    EXPECT_EQ(field->text(), "Old Name");
    // Submit must refuse the empty text as well as spaces and tabs. The text is set without
    // notifying, so Submit alone is judged and no change listener takes part.
    for (const char* blank : {"", "   ", " \t "}) {
        field->SetTextWithoutNotify(blank);
        EXPECT_FALSE(editor->Submit()) << '"' << blank << '"';
        EXPECT_EQ(pm->Profile().GetPlayerName(), "Old Name");
        EXPECT_EQ(Node<Engine::Text>(ViewId::EditName, "Popup/Error")->text(), "Type a name first");
    }
    // Only the outer spaces go: "  New Name " is stored as "New Name", with the inner one kept.
    field->SetTextWithoutNotify("  New Name ");
    EXPECT_TRUE(editor->Submit());
    EXPECT_EQ(pm->Profile().GetPlayerName(), "New Name");
}

TEST_F(SettingsSurveyTest, TheSurveyButtonOpensOnlyATrimmedWebAddressAndAlwaysCloses) {
    struct Case {
        const char* remote;
        const char* opened; // "" when nothing may open
    } cases[] = {
        {"", ""},
        {"   ", ""},
        {"  https://survey.invalid/s1 \t", "https://survey.invalid/s1"},
        {"javascript:alert(1)", ""},
        {"file:///etc/passwd", ""},
    };
    // Set once before the loop; SetRemote carries it along each time the address changes.
    SetRemote("survey_coins_reward", 750);
    for (const Case& c : cases) {
        SetRemote("survey_url", std::string(c.remote));
        // This marks the last opened address with a known value. When a case must open nothing,
        // the mark has to be still there afterwards, whereas without it the address of an earlier
        // case could hide a wrong result.
        Engine::Application::OpenURL("https://other.invalid/");
        ui->OpenViewAdditive(ViewId::Survey);
        Seconds(0.5f);
        auto* label = Node<Engine::Text>(ViewId::Survey, "Popup/Text");
        EXPECT_NE(label->plainText().find("750"), std::string::npos) << label->text();
        ASSERT_TRUE(Node<Engine::Button>(ViewId::Survey, "Popup/Button")->Click());
        Seconds(0.5f);
        // The view closes after the click even when its address was refused.
        EXPECT_FALSE(ui->GetView(ViewId::Survey)->IsOpened()) << c.remote;
        EXPECT_EQ(Engine::Application::LastOpenedURL(), *c.opened ? c.opened : "https://other.invalid/") << c.remote;
    }
}

TEST_F(SettingsSurveyTest, TheSurveyLinkPaysOnceAndTheThanksPayNothingMore) {
    InventoryManager* inv = InventoryManager::Instance();
    SetRemote("survey_coins_reward", 600);
    // Balances are compared with this start value, so the test does not rely on what a new player
    // owns.
    const int start = inv->GetCurrency("coin");
    // A link with no survey offered pays nothing.
    Engine::Application::DeliverDeepLink("skidlark://survey");
    Frames(2);
    EXPECT_EQ(inv->GetCurrency("coin"), start);
    EXPECT_FALSE(ui->GetView(ViewId::SurveyResult)->IsOpened());

    // The level, the address and the frequency together make the survey available. The assertion
    // below checks that before the link is sent, so a wrong setup is not mistaken for a missing
    // payment.
    save->SetLevel(5);
    SetRemote("survey_url", std::string("https://survey.invalid/s2"));
    SetRemote("survey_frequency", 100);
    ASSERT_TRUE(ProgressionManager::Instance()->Profile().CanShowSurvey());
    Engine::Application::DeliverDeepLink("skidlark://survey");
    Seconds(0.5f);
    // The coins arrive with the link, before Collect is pressed; the button only closes the
    // thanks, as the same sum after it shows.
    EXPECT_EQ(inv->GetCurrency("coin"), start + 600);
    ASSERT_TRUE(ui->GetView(ViewId::SurveyResult)->IsOpened());
    EXPECT_NE(Node<Engine::Text>(ViewId::SurveyResult, "Popup/Reward/Amount")->plainText().find("600"),
              std::string::npos);
    ASSERT_TRUE(Node<Engine::Button>(ViewId::SurveyResult, "Popup/Collect")->Click());
    Seconds(0.5f);
    EXPECT_FALSE(ui->GetView(ViewId::SurveyResult)->IsOpened());
    EXPECT_EQ(inv->GetCurrency("coin"), start + 600);
    // Again, or with another address on the wire: nothing more.
    for (const char* link : {"skidlark://survey", "skidlark://survey/", "skidlark://surveyx"}) {
        Engine::Application::DeliverDeepLink(link);
        Seconds(0.5f);
        EXPECT_EQ(inv->GetCurrency("coin"), start + 600) << link;
        EXPECT_FALSE(ui->GetView(ViewId::SurveyResult)->IsOpened()) << link;
    }
}

TEST_F(SettingsSurveyTest, TheConsentTextLinksItsDetailsAndEscapesTheAddress) {
    const std::string text = GdprView::ContentText();
    // The address stands inside a quoted attribute, so a bare quote in it would end the attribute
    // early. That is why EscapeUri, tested below, turns quotes and angle brackets into percent
    // codes.
    EXPECT_NE(text.find("<link=\"https://skidlark.invalid/privacy\"><color=#FFFFFF><u>Learn more</u></color></link>"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("<link>"), std::string::npos);
    // Characters with a role in an address, such as ? = & and #, pass unchanged. A space becomes
    // %20, and a letter outside ASCII is escaped byte by byte: the two UTF-8 bytes C3 A9 give
    // %C3%A9.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"https://a.invalid/p?x=1&y=2#z", "https://a.invalid/p?x=1&y=2#z"},
        {"https://a.invalid/a b", "https://a.invalid/a%20b"},
        {"https://a.invalid/\"><b>", "https://a.invalid/%22%3E%3Cb%3E"},
        {"https://a.invalid/caf\xC3\xA9", "https://a.invalid/caf%C3%A9"},
    };
    for (const Case& c : cases) EXPECT_EQ(GdprView::EscapeUri(c.in), c.out) << c.in;
}
