// Gesture recognition from scripted pointer traces, and the on-screen stick's values and
// haptic pulses.
#include <gtest/gtest.h>

#include "tests/support/TestUtil.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/audio/HapticManager.h"
#include "game/drivers/InputManager.h"
#include "game/drivers/VirtualStick.h"

using namespace Engine;
using Veko::Inputs::HoldType;

namespace {
// Plays scripted pointer events frame by frame into InputManager and VirtualStick and checks the
// events they send back. The fixture turns each tap or swipe event into a word in a shared log, so
// a gesture is compared as one ordered list. Hold values and stick values are captured by handlers
// inside the tests instead. Every pointer call is followed by at least one frame before its effect
// is checked, because the components react as frames run.
class TouchInputTest : public TestSupport::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        im = m_world->CreateObject("Input")->AddComponent<InputManager>();
        m_subs.Add(im->OnInputTapEvent.Subscribe([this](glm::vec3) { log.push_back("tap"); }));
        m_subs.Add(im->OnInputSwipeEvent.Subscribe([this](glm::vec2) { log.push_back("swipe"); }));
        m_subs.Add(im->OnInputSwipeLeft.Subscribe([this] { log.push_back("left"); }));
        m_subs.Add(im->OnInputSwipeRight.Subscribe([this] { log.push_back("right"); }));
        m_subs.Add(im->OnInputSwipeUp.Subscribe([this] { log.push_back("up"); }));
        m_subs.Add(im->OnInputSwipeDown.Subscribe([this] { log.push_back("down"); }));
        m_subs.Add(im->OnInputTapDownEvent.Subscribe([this](glm::vec3) { log.push_back("tapdown"); }));
        // Gives the new component a frame before the first press reaches it.
        Frames(1);
    }
    // Press at from, move to `to` in `frames` frames, hold `holdFrames` more, release.
    void Trace(glm::vec2 from, glm::vec2 to, int frames, int holdFrames = 0) {
        Input::PointerDown(0, from);
        Frames(1);
        // Even steps, one per frame: a move of (120, 0) in 10 frames advances 12 px each time, and
        // the last step lands on `to`. The float casts matter, since integer division would give 0
        // until the final step.
        for (int i = 1; i <= frames; ++i) {
            Input::PointerMove(0, from + (to - from) * (float(i) / float(frames)));
            Frames(1);
        }
        // Time passes with the pointer still, so a press can grow longer without growing wider.
        Frames(holdFrames);
        Input::PointerUp(0, to);
        Frames(1);
    }
    InputManager* im = nullptr;
    std::vector<std::string> log;
    // Declared after log, so it is destroyed before the log its handlers write to.
    SubscriptionSet m_subs;
};
} // namespace

TEST_F(TouchInputTest, TapsSwipesAndNeither) {
    // `move` is the offset from the press point at (500, 500), and positive y is up the screen:
    // the row with y = -150 expects "down".
    struct Case {
        const char* what;
        glm::vec2 move;
        int frames, hold;
        bool yEnabled;
        std::vector<std::string> expected;
    };
    // The rows sit on both sides of each limit. 10 px is a tap, 50 px is neither, 120 px is a
    // swipe; 300 px spread over 10 + 140 frames is too slow. A drift of 20 or 40 px off the axis
    // still gives one direction, while an exact diagonal gives none.
    const Case cases[] = {
        {"short press", {10, 0}, 5, 0, true, {"tapdown", "tap"}},
        {"held too long for a tap", {0, 0}, 1, 40, true, {"tapdown"}},
        {"quick right swipe", {120, 0}, 10, 0, true, {"tapdown", "swipe", "right"}},
        {"left swipe", {-300, 40}, 10, 0, true, {"tapdown", "swipe", "left"}},
        {"down swipe", {20, -150}, 10, 0, true, {"tapdown", "swipe", "down"}},
        {"between tap and swipe", {50, 0}, 5, 0, true, {"tapdown"}},
        {"too slow for a swipe", {300, 0}, 10, 140, true, {"tapdown"}},
        {"diagonal: only the swipe event", {90, 90}, 5, 0, true, {"tapdown", "swipe"}},
        {"vertical with up/down off", {0, 150}, 5, 0, false, {"tapdown", "swipe"}},
    };
    for (const Case& c : cases) {
        log.clear();
        // Set for each row because the same InputManager serves the whole table.
        im->m_swipeYEnabled = c.yEnabled;
        Trace({500, 500}, glm::vec2(500, 500) + c.move, c.frames, c.hold);
        // Comparing the whole list also catches an extra event or a wrong order, for example a
        // direction sent before its swipe.
        EXPECT_EQ(log, c.expected) << c.what;
        EXPECT_FALSE(im->IsDown());
    }
}

TEST_F(TouchInputTest, HoldValuesByHoldType) {
    im->m_holdEnabled = true;
    std::vector<glm::vec3> moves, stops;
    m_subs.Add(im->OnInputHoldMoveEvent.Subscribe([&](glm::vec3 v) { moves.push_back(v); }));
    m_subs.Add(im->OnInputHoldStopEvent.Subscribe([&](glm::vec3 v) { stops.push_back(v); }));

    im->m_holdType = HoldType::VirtualStick;
    // The stick's centre is pulled along once the finger is more than 50 px away. Pressed at 100
    // and moved to 180, the finger is 80 px off, so the centre moves 30 px to 130 and the value is
    // 50 / 50 = 1.
    im->m_maxDistanceFromVirtualStick = 50;
    Input::PointerDown(0, {100, 100});
    Frames(1);
    Input::PointerMove(0, {180, 100});
    Frames(1);
    // Stops the test here if nothing arrived, since back() on an empty vector is undefined.
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves.back(), glm::vec3(1, 0, 0));
    EXPECT_NEAR(im->VirtualStickCentre().x, 130.0f, 1e-4f) << "dragged 30 px right";
    Input::PointerMove(0, {120, 100}); // reversing answers at once
    Frames(1);
    // (120 - 130) / 50 = -0.2. With the centre left at 100 the same finger position would read
    // +0.2, still pointing right.
    EXPECT_NEAR(moves.back().x, -0.2f, 1e-4f);
    Input::PointerUp(0, {120, 100});
    Frames(1);
    EXPECT_EQ(stops.size(), 1u);

    struct Case {
        HoldType type;
        glm::vec3 expected;
    };
    // All three rows use the same path, (100, 100) to (120, 100) to (130, 90). The stop in the
    // middle is what makes the delta from the start, (30, -10), differ from the delta from the
    // previous frame, (10, -10).
    const Case cases[] = {{HoldType::ScreenPosition, {130, 90, 0}},
                          {HoldType::DeltaFromStart, {30, -10, 0}},
                          {HoldType::DeltaFromPrevious, {10, -10, 0}}};
    for (const Case& c : cases) {
        // Drops the values of the previous hold type, so back() below can come from this row
        // alone.
        moves.clear();
        im->m_holdType = c.type;
        Input::PointerDown(0, {100, 100});
        Frames(1);
        Input::PointerMove(0, {120, 100});
        Frames(1);
        Input::PointerMove(0, {130, 90});
        Frames(1);
        EXPECT_EQ(moves.back(), c.expected) << static_cast<int>(c.type);
        Input::PointerUp(0, {130, 90});
        Frames(1);
    }
}

TEST_F(TouchInputTest, TheStickFollowsTheFingerPulsesOnceAtTheRimAndReleasesAtOnce) {
    GameObject* canvas = m_world->CreateObject("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();
    GameObject* base = m_world->CreateObject("Stick", canvas->transform());
    base->AddComponent<RectTransform>()->SetSizeDelta({200, 200});
    GameObject* knob = m_world->CreateObject("Stick", base->transform());
    knob->AddComponent<RectTransform>()->SetSizeDelta({80, 80});
    auto* stick = base->AddComponent<VirtualStick>();
    // Finger distance is divided by this, so 50 px from the press point reads 0.5 further down.
    stick->m_maxAmplitude = 100;
    // A value the stick can't send, so reading (0, 0) later proves that an event arrived.
    glm::vec2 value{-9};
    int frames = 0;
    // The event is static, not tied to this stick object, and the handler writes to locals.
    // Keeping the subscription in a variable declared after them means it is destroyed first.
    auto s1 = VirtualStick::OnSpeedDirectionChange.Subscribe([&](glm::vec2 v) {
        value = v;
        ++frames;
    });
    auto* haptics = m_world->CreateObject("Haptics")->AddComponent<HapticManager>();
    Frames(2);
    // Has to come after the frames above, because Start would overwrite it.
    haptics->m_canVibrate = true; // Start found no device
    glm::vec3 rest = base->transform()->position();
    EXPECT_EQ(value, glm::vec2(0, 0)) << "sent every frame, also when idle";
    Input::PointerDown(0, {400, 600});
    Frames(1);
    EXPECT_EQ(haptics->PlayedCount(), 1) << "touch-down pulse";
    EXPECT_EQ(glm::vec2(base->transform()->position()), glm::vec2(400, 600)) << "the base jumps to the finger";
    Input::PointerMove(0, {450, 600});
    Frames(1);
    EXPECT_NEAR(value.x, 0.5f, 1e-4f);
    Input::PointerMove(0, {600, 600}); // beyond the rim: clamped
    Frames(1);
    // The finger is 200 px out, which would be 2.0 without the clamp.
    EXPECT_NEAR(value.x, 1.0f, 1e-4f);
    EXPECT_NEAR(glm::length(value), 1.0f, 1e-4f);
    EXPECT_EQ(haptics->PlayedCount(), 2) << "rim pulse";
    // The circle has a radius of 150 px against an amplitude of 100, so the finger stays beyond
    // the rim at each step while its direction turns.
    for (int i = 0; i < 10; ++i) { // wiggling along the rim
        Input::PointerMove(0, glm::vec2(400, 600) +
                                  150.0f * glm::vec2(std::cos(float(i) * 0.2f), std::sin(float(i) * 0.2f)));
        Frames(1);
    }
    EXPECT_EQ(haptics->PlayedCount(), 2) << "no repeat along the rim";
    // 20 px out is 0.2 of the radius.
    Input::PointerMove(0, {420, 600}); // back inside half the radius re-arms it
    Frames(1);
    Input::PointerMove(0, {400, 800});
    Frames(1);
    EXPECT_EQ(haptics->PlayedCount(), 3);
    EXPECT_NEAR(value.y, 1.0f, 1e-4f);
    Input::PointerUp(0, {400, 800});
    Frames(1);
    EXPECT_EQ(value, glm::vec2(0, 0)) << "the driver sees the release in the same frame";
    // The value is already zero here while the knob is still on its way: the two are reset
    // separately.
    EXPECT_GT(glm::length(knob->transform()->localPosition()), 10.0f) << "the knob springs back over frames";
    Frames(30);
    EXPECT_LT(glm::length(knob->transform()->localPosition()), 0.1f);
    stick->Reset();
    EXPECT_EQ(base->transform()->position(), rest);
    // `frames` counts events, not rendered frames, so the difference shows what the stick sent
    // after being switched off.
    int before = frames;
    base->SetActive(false);
    Frames(3);
    EXPECT_EQ(frames, before + 1) << "one last (0, 0) when switched off, then silence";
}

// The game's own stick widget on windows of several sizes: a finger 90 % of the way to the
// drawn ring gives full deflection, so pulling straight back inside the ring reverses.
TEST_F(TouchInputTest, FullDeflectionLiesInsideTheDrawnRingAtEveryWindowSize) {
    GameObject* canvas = m_world->CreateObject("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();
    GameObject* widget = Templates::Instantiate("ui/widgets/virtual_stick", canvas->transform());
    ASSERT_TRUE(widget);
    auto* stick = widget->GetComponent<VirtualStick>();
    ASSERT_TRUE(stick);
    Frames(1);
    const float ringRadius = widget->GetComponent<RectTransform>()->sizeDelta().x * 0.5f; // canvas units
    // Both numbers are in canvas units, so they compare directly, whatever the window size.
    ASSERT_LT(stick->m_maxAmplitude, ringRadius * 0.9f) << "full deflection must lie inside the ring";
    glm::vec2 value{0};
    auto sub = VirtualStick::OnSpeedDirectionChange.Subscribe([&](glm::vec2 v) { value = v; });
    // The scales are 1, 0.48 and 1.28.
    for (float windowScale : {1.0f, 540.0f / 1125.0f, 1440.0f / 1125.0f}) {
        widget->transform()->SetLocalScale(glm::vec3(windowScale));
        const float scale = widget->transform()->lossyScale().x; // canvas units to pixels
        const glm::vec2 down{300, 500};
        Input::PointerDown(0, down);
        Frames(1);
        // Pointer positions are pixels, hence the factor. Without it, at scale 0.48 the finger
        // would land 0.9 / 0.48 = 1.875 ring radii out, far beyond the ring, and the check would
        // prove nothing.
        Input::PointerMove(0, down + glm::vec2(0, -0.9f * ringRadius * scale));
        Frames(1);
        EXPECT_NEAR(value.y, -1.0f, 1e-4f) << "canvas scale " << scale;
        EXPECT_TRUE(stick->IsMaxed()) << "canvas scale " << scale;
        Input::PointerMove(0, down + glm::vec2(0, -0.3f * ringRadius * scale));
        Frames(1);
        // Guards the other side: 0.3 of the ring must stay below 0.85, so the amplitude can't
        // shrink under about 0.35 of the ring radius.
        EXPECT_LT(std::abs(value.y), 0.85f) << "a third of the way is not a reverse, at scale " << scale;
        // Ends the press, so the next scale starts with a new touch-down.
        Input::PointerUp(0, down);
        Frames(1);
    }
}
