// Eases against their formulas, and tween timing: delays, loops, sequences, kills, targets,
// and real-time tweens running through a pause.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/TestUtil.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/tween/Tween.h"

using namespace Engine;

TEST(Ease, MatchesTheStandardFormulasAtSamplePoints) {
    const float pi = 3.14159265f;
    struct Case {
        Ease e;
        float t;
        float expected;
    };
    // Four parabolas of equal curvature, each shifted to its own bounce. At 0.3 the first gives
    // 7.5625 · 0.09 = 0.6806; at 0.8 the third gives 0.0025 + 0.9375 = 0.94. InBounce is the same
    // curve turned round, so its sample at 0.3 is one minus this at 0.7.
    auto outBounce = [](float t) {
        if (t < 1 / 2.75f) return 7.5625f * t * t;
        if (t < 2 / 2.75f) {
            t -= 1.5f / 2.75f;
            return 7.5625f * t * t + 0.75f;
        }
        if (t < 2.5f / 2.75f) {
            t -= 2.25f / 2.75f;
            return 7.5625f * t * t + 0.9375f;
        }
        t -= 2.625f / 2.75f;
        return 7.5625f * t * t + 0.984375f;
    };
    // Expected values are written out from the formulas instead of calling the code under test.
    // The Back eases leave the 0 to 1 range on purpose: InBack at 0.5 is about -0.088 and OutBack
    // about 1.088, so a clamp would fail here. InOutQuad is sampled on both sides of the middle
    // because each half has its own formula.
    const Case cases[] = {
        {Ease::Linear, 0.3f, 0.3f},
        {Ease::InSine, 0.5f, 1 - std::cos(0.25f * pi)},
        {Ease::OutSine, 0.25f, std::sin(0.125f * pi)},
        {Ease::InOutSine, 0.25f, -(std::cos(0.25f * pi) - 1) / 2},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.75f, 0.875f},
        {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::InOutCubic, 0.25f, 0.0625f},
        {Ease::InQuart, 0.5f, 0.0625f},
        {Ease::OutQuart, 0.5f, 0.9375f},
        {Ease::InQuint, 0.5f, 0.03125f},
        {Ease::OutQuint, 0.5f, 0.96875f},
        {Ease::InExpo, 0.5f, std::pow(2.0f, -5.0f)},
        {Ease::OutExpo, 0.5f, 1 - std::pow(2.0f, -5.0f)},
        {Ease::InCirc, 0.6f, 1 - std::sqrt(1 - 0.36f)},
        {Ease::OutCirc, 0.4f, std::sqrt(1 - 0.36f)},
        {Ease::InBack, 0.5f, 2.70158f * 0.125f - 1.70158f * 0.25f},
        {Ease::OutBack, 0.5f, 1 + 2.70158f * -0.125f + 1.70158f * 0.25f},
        {Ease::OutElastic, 0.5f, std::pow(2.0f, -5.0f) * std::sin((5.0f - 0.75f) * 2 * pi / 3) + 1},
        {Ease::InElastic, 0.5f, -std::pow(2.0f, -5.0f) * std::sin((5.0f - 10.75f) * 2 * pi / 3)},
        {Ease::OutBounce, 0.3f, outBounce(0.3f)},
        {Ease::OutBounce, 0.8f, outBounce(0.8f)},
        {Ease::InBounce, 0.3f, 1 - outBounce(0.7f)},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(EvaluateEase(c.e, c.t), c.expected, 1e-5f) << EaseName(c.e) << " at " << c.t;
    // Runs over the whole enum up to Count, so an ease added before Count is checked at both ends
    // and by name even without a sample above.
    for (int i = 0; i < static_cast<int>(Ease::Count); ++i) {
        Ease e = static_cast<Ease>(i);
        // The ends must be hit exactly, or a tween would jump when it starts or stops. The plain
        // InExpo formula gives 2^-10, about 0.001, at 0, which is too much for this tolerance.
        EXPECT_NEAR(EvaluateEase(e, 0.0f), 0.0f, 1e-5f) << EaseName(e);
        EXPECT_NEAR(EvaluateEase(e, 1.0f), 1.0f, 1e-5f) << EaseName(e);
        Ease back;
        ASSERT_TRUE(EaseFromName(EaseName(e), back));
        EXPECT_EQ(back, e);
    }
}

namespace {
class TweenTest : public TestSupport::WorldFixture {
protected:
    // The time scale is global, so a test that pauses would otherwise leave the next one frozen.
    void TearDown() override {
        Time::timeScale = 1.0f;
        WorldFixture::TearDown();
    }
};
} // namespace

TEST_F(TweenTest, StartsFromTheValueAtTheEndOfItsDelayAndEndsExactly) {
    float v = 0.0f;
    Tweens::To([&] { return v; }, [&](const float& x) { v = x; }, 10.0f, 1.0f)->SetEase(Ease::Linear)->SetDelay(0.5f);
    Frames(1); // the tween runner starts
    v = 4.0f;  // changed during the delay: the tween starts from here
    Seconds(0.5f);
    Seconds(0.5f);
    // Half of the one second has run since the delay ended: 4 + 6 · 0.5 = 7. A start value read
    // when the tween was created would give 5.
    EXPECT_NEAR(v, 7.0f, 0.25f);
    Seconds(0.6f);
    // The last step goes past the end, so the value must be set to the target itself and not
    // overshoot.
    EXPECT_FLOAT_EQ(v, 10.0f);
}

TEST_F(TweenTest, RealTimeTweensRunThroughAPauseAndGameTimeOnesWait) {
    float game = 0.0f, real = 0.0f;
    Tweens::Value(0, 1, 1.0f, [&](float x) { game = x; })->SetEase(Ease::Linear);
    Tweens::Value(0, 1, 1.0f, [&](float x) { real = x; })->SetEase(Ease::Linear)->SetUpdate(UpdateType::RealTime);
    // Paused before the first frame, so the game-time tween must not move at all, not even by one
    // step.
    Time::timeScale = 0.0f;
    Seconds(0.5f);
    EXPECT_NEAR(real, 0.5f, 0.05f);
    EXPECT_FLOAT_EQ(game, 0.0f);
    Time::timeScale = 1.0f;
    Seconds(0.6f);
    // The real-time tween has now had 1.1 s and stays at its end value, while the other has only
    // the 0.6 s since the pause.
    EXPECT_FLOAT_EQ(real, 1.0f);
    EXPECT_NEAR(game, 0.6f, 0.05f);
}

TEST_F(TweenTest, SequencesPlaceAppendJoinInsertAndCallbacks) {
    std::vector<std::string> log;
    float a = 0, b = 0, c = 0;
    auto seq = Tweens::NewSequence();
    seq->Append(Tweens::Value(0, 1, 1.0f, [&](float x) { a = x; })->SetEase(Ease::Linear));
    // Join starts together with the tween appended last, so b runs from 0 to 0.5 beside a and does
    // not move the point where the next Append goes.
    seq->Join(Tweens::Value(0, 1, 0.5f, [&](float x) { b = x; })->SetEase(Ease::Linear));
    seq->AppendCallback([&] { log.push_back("after-a"); });
    seq->AppendInterval(0.5f);
    seq->Append(Tweens::Value(0, 1, 0.5f, [&](float x) { c = x; })->SetEase(Ease::Linear));
    // Insert takes a time counted from the start of the sequence. It fires first although it is
    // added last, and it does not lengthen anything.
    seq->InsertCallback(0.25f, [&] { log.push_back("quarter"); });
    seq->OnComplete([&] { log.push_back("done"); });
    // One second for a, 0.5 of interval and 0.5 for c. The joined tween and the callbacks add
    // nothing.
    EXPECT_FLOAT_EQ(seq->Duration(), 2.0f);
    Frames(1);
    Seconds(0.5f);
    EXPECT_NEAR(a, 0.5f, 0.05f);
    EXPECT_FLOAT_EQ(b, 1.0f); // joined: ran alongside and ended
    EXPECT_EQ(log, std::vector<std::string>({"quarter"}));
    Seconds(0.9f);
    EXPECT_FLOAT_EQ(a, 1.0f);
    // About 1.4 s have run and c starts at 1.5.
    EXPECT_FLOAT_EQ(c, 0.0f) << "still in the interval";
    Seconds(0.7f);
    EXPECT_FLOAT_EQ(c, 1.0f);
    EXPECT_EQ(log, std::vector<std::string>({"quarter", "after-a", "done"}));
}

TEST_F(TweenTest, YoyoLoopsGoBackAndForthAndCountSteps) {
    float v = 0;
    int steps = 0;
    bool done = false;
    Tweens::Value(0, 1, 0.5f, [&](float x) { v = x; })
        ->SetEase(Ease::Linear)
        ->SetLoops(3, LoopType::Yoyo)
        ->OnStepComplete([&] { ++steps; })
        ->OnComplete([&] { done = true; });
    Frames(1);
    Seconds(0.75f); // half way back
    EXPECT_NEAR(v, 0.5f, 0.05f);
    Seconds(0.8f);
    EXPECT_TRUE(done);
    EXPECT_FLOAT_EQ(v, 1.0f); // an odd count of yoyo loops ends at the end value
    // The last loop counts as a step as well as completing the tween.
    EXPECT_EQ(steps, 3);
}

TEST_F(TweenTest, KillByTargetOrIdAndATweenDiesWithItsTarget) {
    GameObject* a = m_world->CreateObject("A");
    GameObject* b = m_world->CreateObject("B");
    bool aDone = false, killed = false;
    Tweens::LocalMove(a->transform(), {10, 0, 0}, 1.0f)->OnComplete([&] { aDone = true; });
    Tweens::LocalMove(b->transform(), {0, 10, 0}, 1.0f)->SetId("bee")->OnKill([&] { killed = true; });
    float free = 0;
    Tweens::Value(0, 1, 1.0f, [&](float x) { free = x; })->SetId("free");
    Frames(1);
    Seconds(0.3f);
    // Kill returns how many tweens it stopped, and the kill callback has run by the time it
    // returns.
    EXPECT_EQ(Tweens::Kill(std::string("bee")), 1);
    EXPECT_TRUE(killed);
    // B itself lives on, so its height must stay where the kill left it.
    float bY = b->transform()->localPosition().y;
    Component::Destroy(a);
    Seconds(1.0f); // no crash touching the destroyed transform, no callback
    EXPECT_FALSE(aDone);
    EXPECT_FLOAT_EQ(b->transform()->localPosition().y, bY);
    EXPECT_FLOAT_EQ(free, 1.0f);
    // All three tweens are gone by different ways: one killed by id, one lost with its target, one
    // finished.
    EXPECT_EQ(TweenManager::ActiveCount(), 0u);
}

TEST_F(TweenTest, KillWithCompleteJumpsToTheEnd) {
    GameObject* a = m_world->CreateObject("A");
    bool done = false;
    Tweens::Scale(a->transform(), 2.0f, 1.0f)->OnComplete([&] { done = true; });
    Frames(2);
    // With true the end value is written and OnComplete runs inside the call, so both are checked
    // without another frame. Only two frames of the one second have passed, so the tween cannot
    // have finished by itself.
    EXPECT_EQ(Tweens::Kill(a, true), 1);
    EXPECT_TRUE(done);
    EXPECT_FLOAT_EQ(a->transform()->localScale().x, 2.0f);
}

TEST_F(TweenTest, RotationsGoTheLongWayWhenAskedAndJumpsReturnToTheLine) {
    GameObject* a = m_world->CreateObject("A");
    Tweens::LocalRotate(a->transform(), {0, 0, 270}, 1.0f)->SetEase(Ease::Linear);
    // Rotation and jump run on one transform at the same time and must not disturb each other. Two
    // hops in one second last 0.5 s each, so the first is at its top at 0.25 s.
    Tweens::Jump(a->transform(), {100, 0, 0}, 50.0f, 2, 1.0f, true);
    Frames(15); // the first frame starts the runner: 0.25 s of tweening
    // A quarter of a three-quarter turn, and the top of the first hop.
    glm::vec3 up = a->transform()->up();
    // A turn by an angle about Z takes up to (-sin, cos), which atan2 turns back into the angle.
    // The short way to 270 is -90 and would give only 22.5 here instead of 67.5.
    float angle = std::atan2(-up.x, up.y) * 180.0f / 3.14159265f;
    EXPECT_NEAR(std::fabs(angle), 67.5f, 2.0f);
    EXPECT_NEAR(a->transform()->localPosition().y, 50.0f, 3.0f);
    Seconds(0.8f);
    EXPECT_NEAR(a->transform()->localPosition().x, 100.0f, 1e-3f);
    // Both hops are over, so no height may be left on top of the straight path.
    EXPECT_NEAR(a->transform()->localPosition().y, 0.0f, 1e-3f);
}
