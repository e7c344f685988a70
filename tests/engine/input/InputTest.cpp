// Scripted pointers go through the same queue as the window's: no press is lost and the
// mouse is the first touch.
#include <gtest/gtest.h>

#include "engine/input/Input.h"

using namespace Engine;

namespace {
// Input keeps its state behind static calls, so it is reset on both sides of a test. A pointer or
// button left down would otherwise carry over into the next one.
struct InputTest : ::testing::Test {
    void SetUp() override { Input::Reset(); }
    void TearDown() override { Input::Reset(); }
};
} // namespace

TEST_F(InputTest, ADownAndUpInOneFrameAreSeenInTwoFrames) {
    Input::PointerDown(0, {10, 20});
    Input::PointerMove(0, {30, 20});
    Input::PointerUp(0, {40, 20});
    // The queue is not drained in one go: the press at x = 10 is shown by itself, and the move to
    // 30 and the release at 40 wait for the next NewFrame, which reports Ended at 40. Handling
    // them together would hide the press from game code.
    Input::NewFrame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(0).position, glm::vec2(10, 20));
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    Input::NewFrame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::GetTouch(0).position, glm::vec2(40, 20));
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
    Input::NewFrame();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, PhasesFollowMovementAndAReleaseWithoutPressIsIgnored) {
    Input::PointerUp(0, {1, 1});
    Input::NewFrame();
    EXPECT_EQ(Input::touchCount(), 0);
    Input::PointerDown(0, {0, 0});
    Input::NewFrame();
    // No event is queued for the second frame, and that turns Began into Stationary.
    Input::NewFrame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    Input::PointerMove(0, {5, 0});
    Input::NewFrame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, glm::vec2(5, 0));
    Input::PointerDown(1, {100, 100}); // a second finger
    Input::NewFrame();
    EXPECT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::FindTouch(1)->phase, TouchPhase::Began);
    // A cancelled touch is still found in the frame that reports it, with Canceled in place of
    // Ended.
    Input::PointerCancel(0);
    Input::NewFrame();
    EXPECT_EQ(Input::FindTouch(0)->phase, TouchPhase::Canceled);
}

TEST_F(InputTest, TypedTextAndGamepadEdges) {
    Input::TypeText("Zo");
    Input::TypeText("\xC3\xAB"); // ë
    // Queued text becomes readable with the next NewFrame, which joins both calls into one string
    // and drops it a frame later.
    EXPECT_TRUE(Input::inputString().empty());
    Input::NewFrame();
    EXPECT_EQ(Input::inputString(), "Zo\xC3\xAB");
    Input::NewFrame();
    EXPECT_TRUE(Input::inputString().empty());

    Input::SetGamepadConnected(true);
    Input::SetGamepadButton(GamepadButton::A, true);
    Input::SetGamepadAxis(GamepadAxis::LeftX, 0.05f); // inside the dead zone
    Input::SetGamepadAxis(GamepadAxis::LeftY, 2.0f);  // clamped
    Input::NewFrame();
    EXPECT_TRUE(Input::GetButtonDown(GamepadButton::A));
    EXPECT_FLOAT_EQ(Input::GetAxis(GamepadAxis::LeftX), 0.0f);
    EXPECT_FLOAT_EQ(Input::GetAxis(GamepadAxis::LeftY), 1.0f);
    // The press was seen by the frame before, so this frame reports the up edge while the held
    // state already reads false.
    Input::SetGamepadButton(GamepadButton::A, false);
    Input::NewFrame();
    EXPECT_TRUE(Input::GetButtonUp(GamepadButton::A));
    EXPECT_FALSE(Input::GetButton(GamepadButton::A));
}
