// The quality level: what each level sets, and the automatic step down from measured frame
// times (one level per slow window, never up, never below the bottom, never when fixed).
#include <gtest/gtest.h>

#include <limits>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/render/RenderFrame.h"
#include "engine/render/RenderQuality.h"
#include "engine/render/RenderSettings.h"

using Engine::RenderQuality;
using Engine::RenderSettings;

namespace {
class RenderQualityTest : public ::testing::Test {
protected:
    void SetUp() override {
        RenderSettings::Reset();
        RenderQuality::Reset();
    }
    void TearDown() override {
        RenderQuality::Reset();
        RenderSettings::Reset();
    }
    // Enough frames of one cost to fill the windows (after the frames skipped on a change).
    static void Frames(float seconds, int windows = 1) {
        for (int i = 0; i < RenderQuality::c_Window * windows + 5; ++i) RenderQuality::Observe(seconds);
    }
};

TEST_F(RenderQualityTest, EachLevelSetsItsResolutionShadowsAndEffects) {
    struct Case {
        RenderQuality::Level level;
        float scale;
        int shadow;
        bool soft;
    };
    for (const Case& c :
         {Case{RenderQuality::Level::High, 1.0f, 2048, true}, Case{RenderQuality::Level::Medium, 0.75f, 1024, false},
          Case{RenderQuality::Level::Low, 0.5f, 512, false}}) {
        RenderQuality::Set(c.level, false);
        EXPECT_FLOAT_EQ(RenderSettings::ResolutionScale(), c.scale) << RenderQuality::Name(c.level);
        EXPECT_EQ(RenderSettings::ShadowResolution(), c.shadow) << RenderQuality::Name(c.level);
        EXPECT_EQ(RenderSettings::SoftShadows(), c.soft) << RenderQuality::Name(c.level);
        EXPECT_LE(RenderSettings::particleDensity, 1.0f);
        RenderQuality::Level parsed;
        ASSERT_TRUE(RenderQuality::Parse(RenderQuality::Name(c.level), parsed));
        EXPECT_EQ(parsed, c.level);
    }
    RenderQuality::Level parsed = RenderQuality::Level::High;
    EXPECT_FALSE(RenderQuality::Parse("ultra", parsed));
}

TEST_F(RenderQualityTest, TheShadowMapFollowsTheDrawnSizeUpToTheLevels) {
    struct Case {
        int level, drawn, texels;
    };
    for (const Case& c : {Case{2048, 0, 2048},     // size unknown: the level's
                          Case{2048, 2340, 2048},  // a phone's full screen: the level caps it
                          Case{2048, 1170, 1536},  // 1462.5 texels, up to a whole 256
                          Case{2048, 975, 1280},   // the default window
                          Case{2048, 1024, 1280},  // exactly 1280
                          Case{1024, 877, 1024},   // medium on 540x1170 keeps its 1024
                          Case{2048, 96, 512},     // never below 512
                          Case{512, 96, 512},      // low on a tiny target
                          Case{256, 1170, 256}}) { // a level below the floor stays as it is
        EXPECT_EQ(Engine::RenderFrame::ShadowTexels(c.level, c.drawn), c.texels) << c.level << " at " << c.drawn;
    }
}

TEST_F(RenderQualityTest, SlowFramesStepDownOneLevelAtATimeAndStopAtTheBottom) {
    Frames(0.020f, 3); // 50 fps: stays
    EXPECT_EQ(RenderQuality::Current(), RenderQuality::Level::High);
    Frames(0.045f);
    EXPECT_EQ(RenderQuality::Current(), RenderQuality::Level::Medium);
    EXPECT_FLOAT_EQ(RenderSettings::ResolutionScale(), 0.75f);
    Frames(0.045f);
    EXPECT_EQ(RenderQuality::Current(), RenderQuality::Level::Low);
    Frames(0.045f, 3);
    EXPECT_EQ(RenderQuality::Current(), RenderQuality::Level::Low);
    EXPECT_TRUE(RenderQuality::Automatic());
}

TEST_F(RenderQualityTest, CheapFramesStepBackUpAndARelapseWaitsLongerNextTime) {
    // Frames of one cost until the level changes: about how many windows that took (frames
    // skipped after a change and a partial window left over blur it by one; -1: no change).
    auto windowsToChange = [](float seconds, int maxWindows) {
        const RenderQuality::Level at = RenderQuality::Current();
        for (int i = 1; i <= maxWindows * RenderQuality::c_Window; ++i) {
            RenderQuality::Observe(seconds);
            if (RenderQuality::Current() != at) return i / RenderQuality::c_Window;
        }
        return -1;
    };
    const int up = RenderQuality::c_StepUpWindows;
    ASSERT_NEAR(windowsToChange(0.045f, 3), 1, 1);
    ASSERT_NEAR(windowsToChange(0.045f, 3), 1, 1);
    ASSERT_EQ(RenderQuality::Current(), RenderQuality::Level::Low);
    // Fair frames (25 ms: within the budget, not cheap) never step up.
    EXPECT_EQ(windowsToChange(0.025f, 3 * up), -1);
    EXPECT_NEAR(windowsToChange(0.010f, 3 * up), up, 1);
    EXPECT_EQ(RenderQuality::Current(), RenderQuality::Level::Medium);
    EXPECT_FLOAT_EQ(RenderSettings::ResolutionScale(), 0.75f);
    // Too slow again right after the step up: down, and the next step up needs twice as long.
    EXPECT_NEAR(windowsToChange(0.045f, 3), 1, 1);
    EXPECT_EQ(RenderQuality::Current(), RenderQuality::Level::Low);
    EXPECT_EQ(RenderQuality::StepUpWindows(), 2 * up);
    EXPECT_NEAR(windowsToChange(0.010f, 6 * up), 2 * up, 1);
    EXPECT_EQ(RenderQuality::Current(), RenderQuality::Level::Medium);
    // Held long enough: the stretch is short again, and cheap frames reach the top and stay.
    EXPECT_EQ(windowsToChange(0.025f, RenderQuality::c_RelapseWindows + 2), -1);
    EXPECT_EQ(RenderQuality::StepUpWindows(), up);
    EXPECT_NEAR(windowsToChange(0.010f, 3 * up), up, 1);
    EXPECT_EQ(RenderQuality::Current(), RenderQuality::Level::High);
    EXPECT_FLOAT_EQ(RenderSettings::ResolutionScale(), 1.0f);
    EXPECT_EQ(windowsToChange(0.005f, 3 * up), -1);
}

TEST_F(RenderQualityTest, OneStallOrABadMeasureDoesNotCountAndAFixedLevelStays) {
    // A level being built costs one long frame; the rest of the window is fast.
    RenderQuality::Observe(5.0f);
    for (int i = 0; i < RenderQuality::c_Window + 5; ++i) RenderQuality::Observe(0.016f);
    RenderQuality::Observe(-1.0f);
    RenderQuality::Observe(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(RenderQuality::Current(), RenderQuality::Level::High);
    RenderQuality::Set(RenderQuality::Level::High, false);
    Frames(0.1f, 3);
    EXPECT_EQ(RenderQuality::Current(), RenderQuality::Level::High);
    EXPECT_GT(RenderQuality::AverageFrameSeconds(), RenderQuality::c_BudgetSeconds);
}
} // namespace

// The player's choice goes to the preference store and comes back at the next start; a
// stored value the game does not know falls back to automatic.
TEST_F(RenderQualityTest, ThePlayersChoiceIsRememberedAndRestored) {
    Engine::Prefs& prefs = Engine::Prefs::Current();
    ASSERT_TRUE(RenderQuality::Choose("low"));
    EXPECT_EQ(prefs.GetString(RenderQuality::c_ChoiceKey), "low");
    RenderQuality::Reset();
    RenderQuality::RestoreChoice();
    EXPECT_EQ(RenderQuality::Current(), RenderQuality::Level::Low);
    EXPECT_FALSE(RenderQuality::Automatic());
    EXPECT_EQ(RenderQuality::Choice(), "low");
    EXPECT_FALSE(RenderQuality::Choose("ultra"));
    EXPECT_EQ(prefs.GetString(RenderQuality::c_ChoiceKey), "low") << "a refused choice stores nothing";
    ASSERT_TRUE(RenderQuality::Choose("auto"));
    RenderQuality::RestoreChoice();
    EXPECT_TRUE(RenderQuality::Automatic());
    prefs.SetString(RenderQuality::c_ChoiceKey, "bogus");
    Engine::LogCapture log;
    RenderQuality::RestoreChoice();
    EXPECT_TRUE(RenderQuality::Automatic());
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "Unknown stored quality 'bogus'"));
    prefs.DeleteKey(RenderQuality::c_ChoiceKey);
}
