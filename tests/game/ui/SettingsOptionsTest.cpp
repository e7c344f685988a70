// The settings' own pieces: the reset keeps exactly the settings and runs once, the credits
// page joins the licence file's cut lines and draws only the blocks in view, the controls
// page lists every device in every language, and the colour-safe palette replaces the HUD's.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/Prefs.h"
#include "engine/localize/Localizer.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "game/app/GameBoot.h"
#include "game/core/ConstantKeys.h"
#include "game/core/StateManager.h"
#include "game/ui/AccessOptions.h"
#include "game/ui/ProgressReset.h"
#include "game/ui/SettingsScreens.h"
#include "game/ui/UIManager.h"
#include "tests/support/TestUtil.h"

TEST(ProgressReset, KeepsTheSettingsDropsTheRestAndRunsOnce) {
    Engine::Prefs prefs;
    EXPECT_FALSE(ProgressReset::ApplyPending(prefs)) << "nothing asked";
    const char* kept[] = {"SoundEnabled",    "HapticsEnabled",  "notifications",      "settings_language",
                          "privacy_consent", "display_quality", "display_fullscreen", "colorblind_damage",
                          "large_text",      "volume_Music",    "volume_Voices",      "v"};
    const char* dropped[] = {"Currencycoin", "ItemStatecar_van", "player_id",         "install_date",
                             "unlock_rank",  "race_pb_arena_1",  "asked_for_nickname"};
    for (const char* k : kept) prefs.SetInt(k, 1);
    for (const char* k : dropped) prefs.SetInt(k, 7);
    prefs.SetString("display_quality", "low");
    ProgressReset::Request(prefs);
    ASSERT_TRUE(ProgressReset::ApplyPending(prefs));
    for (const char* k : kept) EXPECT_TRUE(prefs.HasKey(k)) << k;
    for (const char* k : dropped) EXPECT_FALSE(prefs.HasKey(k)) << k;
    EXPECT_EQ(prefs.GetString("display_quality"), "low");
    EXPECT_FALSE(prefs.HasKey(ProgressReset::c_PendingKey));
    EXPECT_FALSE(ProgressReset::ApplyPending(prefs)) << "done once";
}

TEST(CreditsView, ReflowJoinsCutLinesOfAParagraphOnly) {
    const std::string cut(70, 'a'); // a line long enough to have been cut at the margin
    struct Case {
        std::vector<std::string> in, out;
    };
    const Case cases[] = {
        {{cut, "b"}, {cut + " b"}},             // a paragraph goes on
        {{"Title", "text"}, {"Title", "text"}}, // a short line ends its paragraph
        {{cut, " .", "c"}, {cut, "", "c"}},     // " ." is the file's blank line
        {{cut, "- item"}, {cut, "- item"}},     // a list item starts a line
        {{cut, "2) item"}, {cut, "2) item"}},
        {{"    " + cut, "    d"}, {"    " + cut + " d"}},           // same indentation: joined
        {{cut, "    e"}, {cut, "    e"}},                           // deeper: a quote, kept
        {{cut + ":", "f"}, {cut + ":", "f"}},                       // a colon announces what follows
        {{std::string(78, '='), "g"}, {std::string(32, '='), "g"}}, // a rule is cut short
    };
    for (const Case& c : cases) EXPECT_EQ(CreditsView::Reflow(c.in), c.out) << c.in.front();
}

TEST(AccessOptions, TheColourSafePaletteReplacesTheAuthoredZonesOnlyWhenOn) {
    using AccessOptions::DamageZone;
    const glm::vec4 green{0.3f, 0.9f, 0.35f, 1}, orange{1, 0.6f, 0.1f, 1}, red{1, 0.15f, 0.15f, 1};
    AccessOptions::SetColorBlindSafe(false);
    EXPECT_EQ(AccessOptions::DamageZoneColor(DamageZone::Broken, red), red);
    AccessOptions::SetColorBlindSafe(true);
    const glm::vec4 good = AccessOptions::DamageZoneColor(DamageZone::Good, green);
    const glm::vec4 worn = AccessOptions::DamageZoneColor(DamageZone::Worn, orange);
    const glm::vec4 broken = AccessOptions::DamageZoneColor(DamageZone::Broken, red);
    // Red-green blindness leaves the blue-yellow axis and lightness: healthy is the blue one,
    // and the three differ in lightness too.
    EXPECT_GT(good.b, good.r);
    EXPECT_LT(worn.b, worn.r);
    auto luma = [](glm::vec4 c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; };
    EXPECT_GT(luma(worn) - luma(broken), 0.3f);
    EXPECT_GT(std::abs(luma(good) - luma(broken)), 0.15f);
    AccessOptions::SetColorBlindSafe(false);
    AccessOptions::SetLargeText(true);
    EXPECT_FLOAT_EQ(Engine::Text::SizeScale(), AccessOptions::c_LargeTextScale);
    AccessOptions::SetLargeText(false);
    EXPECT_FLOAT_EQ(Engine::Text::SizeScale(), 1.0f);
}

namespace {
class SettingsPagesTest : public TestSupport::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        setenv("LC_ALL", "en_US.UTF-8", 1);
        Engine::Localizer::Reset();
        GameBoot::BuildScene();
        for (int i = 0; i < 600 && StateManager::Instance()->CurrentState() != "menu"; ++i) Frames(1);
        ASSERT_EQ(StateManager::Instance()->CurrentState(), "menu");
        ui = UIManager::Instance();
        if (ui->GetView(ViewId::EditName)->IsOpened()) ui->CloseView(ViewId::EditName);
        Seconds(0.5f);
    }
    void TearDown() override {
        unsetenv("LC_ALL");
        Engine::Localizer::Reset();
        WorldFixture::TearDown();
    }
    UIManager* ui = nullptr;
};
} // namespace

TEST_F(SettingsPagesTest, TheCreditsShowTheLicencesDrawingOnlyTheBlocksInView) {
    ui->OpenViewAdditive(ViewId::Settings);
    Seconds(0.4f);
    ui->OpenViewAdditive(ViewId::Credits);
    Seconds(0.4f);
    auto* credits = ui->GetView<CreditsView>(ViewId::Credits);
    ASSERT_NE(credits, nullptr);
    EXPECT_NE(credits->Shown().find("MIT License"), std::string::npos);
    EXPECT_NE(credits->Shown().find("SIL OPEN FONT LICENSE"), std::string::npos) << "the fonts' licence";
    ASSERT_GT(credits->BlockCount(), 20u);
    const size_t shown = credits->ActiveBlockCount();
    EXPECT_GE(shown, 1u);
    EXPECT_LT(shown, credits->BlockCount() / 4) << "a long file is not drawn whole";
    credits->Scroll()->SetNormalizedPosition({0.0f, 0.0f}); // the end
    Frames(2);
    EXPECT_GE(credits->ActiveBlockCount(), 1u);
    EXPECT_LT(credits->ActiveBlockCount(), credits->BlockCount() / 4);
    // The back key closes the page and leaves the settings open.
    ui->Back();
    Seconds(0.4f);
    EXPECT_FALSE(ui->IsViewOpen(ViewId::Credits));
    EXPECT_TRUE(ui->IsViewOpen(ViewId::Settings));
}

TEST_F(SettingsPagesTest, TheControlsListEveryDeviceInEveryLanguage) {
    for (const char* lang : {"English", "French", "German", "Spanish"}) {
        Engine::Localizer::SelectLocale(lang);
        const std::string text = ControlsView::BindingsText();
        for (const char* key : {"controls.touch", "controls.mouse", "controls.keyboard", "controls.pad",
                                "controls.key_recover", "controls.pad_back"})
            EXPECT_NE(text.find(Engine::Localize(key)), std::string::npos) << lang << " " << key;
        EXPECT_EQ(text.find("controls."), std::string::npos) << lang << ": a key shows untranslated";
    }
}
