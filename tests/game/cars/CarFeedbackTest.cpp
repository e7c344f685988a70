// What a car sounds and shows: the engine note by speed with its gears, impacts and the
// distance rule, skid marks after the drift delay, the start-up shake and the sparks.
#include <gtest/gtest.h>

#include "engine/render/ParticleSystem.h"
#include "engine/render/SkidMarks.h"
#include "game/cars/CarContactParticles.h"
#include "game/cars/CarEngineSoundProfile.h"
#include "game/cars/CarShaker.h"
#include "game/cars/CarSkid.h"
#include "game/cars/CarSoundEngine.h"
#include "tests/game/cars/CarTestWorld.h"

namespace {
CarEngineSoundProfile Profile() {
    CarEngineSoundProfile p;
    p.EnginePitchRange = MinMaxFloat{0.5f, 2.0f};
    return p;
}
} // namespace

TEST(CarEngineSound, ThePitchFollowsTheSpeedAndBigCarsSoundLower) {
    const CarEngineSoundProfile p = Profile();
    struct Case {
        float current;
        bool big;
        float pitch;
    };
    // The sign of the speed does not matter, and the pitch runs evenly across the range: -0.2
    // gives 0.5 + 0.2 * 1.5 = 0.8. A big car gets three quarters of that, so 2.0 becomes 1.5 and
    // 0.5 becomes 0.375.
    for (Case c : {Case{0.0f, false, 0.5f}, Case{0.5f, false, 1.25f}, Case{1.0f, false, 2.0f}, Case{-1.0f, false, 2.0f},
                   Case{-0.2f, false, 0.8f}, Case{1.0f, true, 1.5f}, Case{0.0f, true, 0.375f}})
        EXPECT_NEAR(p.Pitch(c.current, c.big), c.pitch, 1e-5f) << c.current << (c.big ? " big" : "");
}

TEST(CarEngineSound, TheNoteRisesFallsAndChangesGearAfterThreeSecondsAtTopSpeed) {
    const CarEngineSoundProfile p = Profile(); // rises 3 per second, falls 10
    const float dt = 0.02f;
    CarEngineSoundProfile::State s;
    // Ten steps of 0.02 s at 3 per second add 0.6. In the air the rate is 9 per second, so five
    // steps already give 0.9.
    for (int i = 0; i < 10; ++i) EXPECT_FALSE(p.Step(s, 1.0f, dt, false));
    EXPECT_NEAR(s.current, 0.6f, 1e-4f);
    CarEngineSoundProfile::State air;
    for (int i = 0; i < 5; ++i) p.Step(air, 1.0f, dt, true);
    EXPECT_NEAR(air.current, 0.9f, 1e-4f) << "free wheels rev three times as fast";
    // Top speed from 0.8 on; the gear changes once more than 3 s were spent there.
    int gears = 0;
    float atChange = -1.0f;
    // From 0.6 the note reaches 0.8 in about four steps, and a little over 150 more make up the 3
    // s. The change drops it to 0.5, and climbing back plus another 3 s does not fit into the rest
    // of the 250 steps, hence exactly one gear.
    for (int i = 0; i < 250; ++i)
        if (p.Step(s, 1.0f, dt, false)) {
            ++gears;
            atChange = s.current;
        }
    EXPECT_EQ(gears, 1);
    EXPECT_FLOAT_EQ(atChange, 0.5f);
    // Off the throttle it falls at 10 per second, and a steady throttle holds a steady note.
    CarEngineSoundProfile::State f{1.0f, 0.0f};
    for (int i = 0; i < 3; ++i) p.Step(f, 0.0f, dt, false);
    EXPECT_NEAR(f.current, 0.4f, 1e-4f);
    CarEngineSoundProfile::State half;
    // A rise adds 0.06 a step and 0.5 is no multiple of that, so the note has to stop at its
    // target. Going from 0.48 to 0.54 and back down would make it waver; the extra step shows that
    // it stays put.
    for (int i = 0; i < 100; ++i) p.Step(half, 0.5f, dt, false);
    EXPECT_FLOAT_EQ(half.current, 0.5f);
    p.Step(half, 0.5f, dt, false);
    EXPECT_FLOAT_EQ(half.current, 0.5f);
}

TEST(CarEngineSound, OtherCarsAreQuieterWithTheSquareOfTheirDistance) {
    CarEngineSoundProfile p = Profile();
    p.Volume = 0.8f;
    EXPECT_FLOAT_EQ(p.EngineVolume(true, 1e6f), 0.8f);
    // The distance is passed already squared. A car 100 away is heard at 0.8 * 0.5 / 20 = 0.02,
    // while the first call's true flag keeps the full Volume however large the distance.
    EXPECT_FLOAT_EQ(p.EngineVolume(false, 100.0f * 100.0f), 0.8f * 0.5f / 20.0f);
    EXPECT_GT(p.EngineVolume(false, 10.0f * 10.0f), 0.8f); // the source clamps it
}

class CarFeedbackTest : public CarTestWorld {
protected:
    void SetUp() override {
        // The base set-up comes first, since the ground and the marks object are built in m_world.
        // The marks are handed to m_context before a test makes its car, so its skids have
        // somewhere to go.
        CarTestWorld::SetUp();
        FlatGround();
        m_marks = m_world->CreateObject("Marks")->AddComponent<Engine::SkidMarks>();
        m_context.skids = m_marks;
    }
    Engine::SkidMarks* m_marks = nullptr;
};

TEST_F(CarFeedbackTest, TheEngineLoopFollowsTheThrottleOnlyWhenSwitchedOn) {
    Car* car = MakeCar({0, 1, 0}, {0, 1, 10});
    m_context.player = car;
    CarSoundEngine* se = car->GetSoundEngine();
    ASSERT_NE(se, nullptr);
    Drive(car, 1.0f, 0.0f, 10);
    EXPECT_EQ(se->EngineSource().clip(), nullptr) << "silent until the director switches it on";
    se->SetEligibility(true);
    Drive(car, 1.0f, 0.0f, 10);
    EXPECT_TRUE(se->EngineOnClip());
    EXPECT_NE(se->EngineSource().clip(), nullptr);
    // Compared with the car's own profile instead of a fixed number, so retuning the sound does
    // not break the test.
    EXPECT_NEAR(se->EngineSource().pitch(), se->Profile().Pitch(se->EngineSpeed(), false), 1e-5f);
    EXPECT_FLOAT_EQ(se->EngineSource().volume(), se->Profile().Volume);
    Drive(car, 0.0f, 0.0f, 30);
    EXPECT_FALSE(se->EngineOnClip()) << "idle loop off the throttle";
    se->SetEligibility(false);
    Step(1);
    EXPECT_EQ(se->EngineSource().clip(), nullptr);
}

TEST_F(CarFeedbackTest, AHitDropsTheNoteAndASecondHitWithinAQuarterSecondIsSilent) {
    Car* car = MakeCar({0, 1, 0}, {0, 1, 10});
    m_context.player = car;
    CarSoundEngine* se = car->GetSoundEngine();
    se->SetEligibility(true);
    Drive(car, 1.0f, 0.0f, 10);
    float note = se->EngineSpeed();
    ASSERT_GT(note, 0.3f);
    // The hits are given directly, without a collision. The first cuts the note to a third; the
    // second follows with no frame between, so it adds no sound.
    se->ApplyImpact(true);
    EXPECT_NEAR(se->EngineSpeed(), note / 3.0f, 1e-5f);
    se->ApplyImpact(false);
    auto impacts = [&] {
        // Sums all four impact clips, so it does not matter which of them a hit plays.
        return m_context.SoundCount("impact1") + m_context.SoundCount("impact2") +
               m_context.SoundCount("impact-small1") + m_context.SoundCount("impact-small2");
    };
    EXPECT_EQ(impacts(), 1);
    Step(14); // 0.28 s
    se->ApplyImpact(false);
    EXPECT_EQ(impacts(), 2);
    EXPECT_NEAR(m_context.sounds.back().volume, 0.25f, 1e-5f);
}

TEST_F(CarFeedbackTest, OneShotsFadeWithDistanceAndTooQuietOnesAreNotPlayed) {
    Car* player = MakeCar({0, 1, 0}, {0, 1, 10});
    Car* near = MakeCar({100, 1, 0}, {100, 1, 10});
    Car* far = MakeCar({300, 1, 0}, {300, 1, 10});
    m_context.player = player;
    player->GetSoundEngine()->PlayHammer();
    near->GetSoundEngine()->PlayHammer();
    // At 300 the divisor is 300^2 / 1000 = 90, which leaves 2.0 / 90, about 0.02. That is too
    // quiet to play, so only two thuds are recorded.
    far->GetSoundEngine()->PlayHammer();
    ASSERT_EQ(m_context.SoundCount("thud"), 2);
    EXPECT_FLOAT_EQ(m_context.sounds[0].volume, 2.0f);
    EXPECT_NEAR(m_context.sounds[1].volume, 2.0f / 10.0f, 1e-3f); // 100^2 / 1000
    m_context.player = nullptr;
    player->GetSoundEngine()->PlayHammer();
    EXPECT_EQ(m_context.SoundCount("thud"), 2) << "no player's car: no distance, no sound";
}

TEST_F(CarFeedbackTest, SkidMarksStartAfterTheDriftDelayAndStripsCloseOnceTheDriftEnds) {
    Car* car = MakeCar({0, 1, 0}, {0, 1, 10});
    car->SetPlayer(true, true);
    m_context.player = car;
    CarSkid* skid = car->gameObject()->GetComponent<CarSkid>();
    ASSERT_NE(skid, nullptr);
    Drive(car, 1.0f, 0.0f, 5);
    ASSERT_TRUE(car->OnGround());
    // Sliding sideways at full throttle: the drift rises 2 per second.
    auto slide = [&](int frames, bool sideways) {
        for (int i = 0; i < frames; ++i) {
            // The heading is read anew each frame because the car may turn as it slides. (f.z, 0,
            // -f.x) is the level direction at right angles to it: +x for a car facing +z. The
            // velocity is forced before each frame, or grip and drive would change the slide.
            glm::vec3 f = car->GetDirection();
            glm::vec3 side(f.z, 0.0f, -f.x);
            car->SphereBody()->SetVelocity((sideways ? side : f) * 8.0f);
            Drive(car, 1.0f, 0.0f, 1);
        }
    };
    slide(12, true); // 0.24 s
    // At 2 per second, 12 frames give 0.48, just under a half and still without marks; three more
    // give 0.60. All thirty would give 1.2, but the amount stops at 1.
    EXPECT_LT(skid->GetDirftAmount(), 0.5f);
    EXPECT_EQ(m_marks->MarkCount(), 0u);
    slide(3, true); // 0.30 s
    EXPECT_GT(m_marks->MarkCount(), 0u);
    EXPECT_GE(skid->LastSkidLeft(), 0);
    slide(15, true);
    EXPECT_FLOAT_EQ(skid->GetDirftAmount(), 1.0f);
    ASSERT_FALSE(m_context.driftHaptics.empty());
    EXPECT_TRUE(m_context.driftHaptics.back()) << "hard drift: repeated light pulses";
    // Gripping again: marks stop within 0.5 s, strips close within 1 s.
    slide(26, false);
    size_t marks = m_marks->MarkCount();
    EXPECT_FALSE(m_context.driftHaptics.back());
    // These ten gripping frames must add no mark. The sixteen after them bring the total to 52
    // frames, 1.04 s, when the drift must be exactly 0 and both strips closed, which reads as -1.
    slide(10, false);
    EXPECT_EQ(m_marks->MarkCount(), marks);
    slide(16, false);
    EXPECT_FLOAT_EQ(skid->GetDirftAmount(), 0.0f);
    EXPECT_EQ(skid->LastSkidLeft(), -1);
    EXPECT_EQ(skid->LastSkidRight(), -1);
}

TEST_F(CarFeedbackTest, TheStartUpShakeLastsUntilTheFirstThrottle) {
    Car* car = MakeCar({0, 1, 0}, {0, 1, 10});
    CarShaker* shaker = car->gameObject()->GetComponent<CarShaker>();
    ASSERT_NE(shaker, nullptr);
    Engine::Transform* body = car->transform()->Find("GroundHug/ModelRoot/Model/Body");
    Engine::Transform* smoke = car->ExtraContent()->Find("StartSmoke");
    ASSERT_NE(smoke, nullptr);
    const glm::vec3 rest = body->localPosition();
    car->Startup();
    float moved = 0.0f;
    for (int i = 0; i < 20; ++i) {
        Drive(car, 0.0f, 0.0f, 1);
        // Keeps the largest offset over the 0.4 s, because a single look could catch the shake as
        // it passes through the rest position.
        moved = std::max(moved, glm::length(body->localPosition() - rest));
    }
    EXPECT_TRUE(shaker->IsShaking());
    EXPECT_GT(moved, 0.001f);
    EXPECT_LT(moved, 0.03f);
    EXPECT_TRUE(smoke->gameObject()->activeSelf()) << "the puff after 0.1 s";
    Drive(car, 1.0f, 0.0f, 2);
    EXPECT_FALSE(shaker->IsShaking());
    // Exact equality, because the body must be put back where it was before Startup; an offset
    // left over from the last shake would fail here.
    EXPECT_EQ(body->localPosition(), rest);
}

TEST_F(CarFeedbackTest, SparksTakeThePaintAndTheirCountFromTheHit) {
    Engine::GameObject* go = Engine::Templates::Instantiate("fx/car_part");
    auto* sparks = go->GetComponent<CarContactParticles>();
    ASSERT_NE(sparks, nullptr);
    auto* ps = go->GetComponentInChildren<Engine::ParticleSystem>(true);
    sparks->Init({0.9f, 0.1f, 0.2f, 1.0f}, {3, 1, 4}, 0.05f);
    EXPECT_EQ(sparks->LastCount(), 5);
    EXPECT_EQ(ps->particles().size(), 5u);
    EXPECT_EQ(glm::vec3(ps->color), glm::vec3(0.9f, 0.1f, 0.2f));
    EXPECT_EQ(go->transform()->position(), glm::vec3(3, 1, 4));
    // Ten times the hit gives only four times the sparks, 20 instead of 5, so the count does not
    // grow in proportion.
    sparks->Init({0.1f, 0.9f, 0.2f, 1.0f}, {0, 0, 0}, 0.5f);
    EXPECT_EQ(sparks->LastCount(), 20);
    Engine::GameObject* wall = Engine::Templates::Instantiate("fx/wall_contact");
    auto* wallPs = wall->GetComponentInChildren<Engine::ParticleSystem>(true);
    glm::vec4 own = wallPs->color;
    wall->GetComponent<CarContactParticles>()->Init({0.1f, 0.9f, 0.2f, 1.0f}, {0, 0, 0}, 0.5f);
    EXPECT_EQ(wallPs->color, own) << "wall sparks keep their own colour";
}
