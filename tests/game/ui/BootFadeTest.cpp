// The real scene at launch: the loading view, then the cover closes over it and opens on the menu.
#include <gtest/gtest.h>
#include "game/app/GameBoot.h"

#include "tests/support/TestUtil.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "game/core/StateManager.h"
#include "game/ui/FadingShape.h"
#include "game/ui/UIManager.h"

namespace {
class BootFadeTest : public TestSupport::WorldFixture {};
} // namespace

TEST_F(BootFadeTest, TheCoverHidesTheSwitchFromLoadingToTheMenuThenOpens) {
    GameBoot::BuildScene();
    Frames(1);
    FadingShape* fade = FadingShape::Instance();
    ASSERT_NE(fade, nullptr);
    EXPECT_TRUE(fade->IsOpened());
    EXPECT_EQ(UIManager::Instance()->CurrentView(), "loading");
    int frames = 0;
    while (StateManager::Instance()->CurrentState() != "menu" && frames++ < 600) {
        Frames(1);
        if (StateManager::Instance()->CurrentState().empty() && !fade->IsOpened()) {
            // Closing over the loading view: it is still on screen underneath.
            EXPECT_EQ(UIManager::Instance()->CurrentView(), "loading");
        }
    }
    ASSERT_EQ(StateManager::Instance()->CurrentState(), "menu");
    EXPECT_GE(Engine::Time::unscaledTime, 3.0);
    EXPECT_TRUE(fade->IsOpened()) << "the menu opens the cover";
    Seconds(0.6f);
    EXPECT_FLOAT_EQ(fade->Coverage(), 0.0f);
    EXPECT_FALSE(fade->gameObject()->activeSelf());
}
