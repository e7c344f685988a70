// The stage select in the real game: each arena's card is heard as its own music, and back
// returns to where the stage select was opened from, with the menu's music again.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/TestUtil.h"

using Engine::Json;

namespace {
// Asks the running game afresh on each call, so a clip must be kept in a variable before the next
// click if it is to be compared later.
std::string Music(TestSupport::GameProcess& game) {
    return game.Send(R"({"cmd":"audio"})")["music"].GetString("loopClip");
}
std::string State(TestSupport::GameProcess& game) { return game.Send(R"({"cmd":"state"})").GetString("state"); }
// Two seconds of game time pass after the click, so the view it opens is in place before the
// caller asks for state or music. A failed click returns only from this helper: the advance is
// skipped but the test goes on.
void Click(TestSupport::GameProcess& game, const char* view, const char* path) {
    Json a = game.Send(std::string(R"({"cmd":"click","view":")") + view + R"(","path":")" + path + R"("})");
    ASSERT_TRUE(a.GetBool("ok")) << view << " " << path << ": " << a.Dump();
    game.Send(R"({"cmd":"advance","seconds":2})");
}
} // namespace

TEST(StageSelectScenario, CardsPlayTheirArenasMusicAndBackReturnsWhereItCameFrom) {
    const TestSupport::TempDir tmp("stages");
    TestSupport::GameProcess game({"--seed", "1"}, tmp.path());
    ASSERT_TRUE(game.Send(R"({"cmd":"until","state":"menu","timeout":10})").GetBool("ok"));
    game.Send(R"({"cmd":"advance","seconds":1})");
    // This popup is up when the menu first shows, and is closed before the menu's own buttons are
    // clicked.
    Click(game, "edit_name", "Popup/Close");
    const std::string menuMusic = Music(game);
    EXPECT_FALSE(menuMusic.empty());

    Click(game, "menu", "SafeArea/Bottom/Play");
    ASSERT_EQ(State(game), "stageselect");
    const std::string first = Music(game);
    EXPECT_NE(first, menuMusic) << "the shown arena is heard";
    Click(game, "stageselect", "SafeArea/Right");
    std::string second = Music(game);
    // Neighbouring arenas may share a clip, so it clicks on until the music differs. The limit of
    // eight ends the loop if it never does, and the check below then fails.
    for (int i = 0; i < 8 && second == first; ++i) { // the next arena of another kind
        Click(game, "stageselect", "SafeArea/Right");
        second = Music(game);
    }
    EXPECT_NE(second, first) << "a race sounds unlike a fight";

    game.Send(R"({"cmd":"key","key":"Escape"})");
    game.Send(R"({"cmd":"advance","seconds":2})");
    EXPECT_EQ(State(game), "menu") << "opened from the menu, back goes to the menu";
    EXPECT_EQ(Music(game), menuMusic);

    Click(game, "menu", "SafeArea/Bottom/Garage");
    Click(game, "garage", "All/PlayButton");
    ASSERT_EQ(State(game), "stageselect");
    game.Send(R"({"cmd":"key","key":"Escape"})");
    game.Send(R"({"cmd":"advance","seconds":2})");
    EXPECT_EQ(State(game), "garage") << "opened from the garage, back goes to the garage";
    game.Send(R"({"cmd":"quit"})");
    // The quit command must end the process by itself, with exit code 0.
    EXPECT_EQ(game.Wait(), 0);
}
