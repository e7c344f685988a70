/*
 * Drives real cars on the real physics and checks speed, heading, position and which of the car's
 * two bodies, the sphere or the box, is in control. A typical test lays the ground, lets MakeCar
 * spawn and start a car, writes throttle and steering before each 0.02 s frame, then reads the car
 * back. Ground is laid before MakeCar because that call already runs a frame. Later tests blow
 * cars up and read what m_context recorded, run a table of slipstream cases, and steer by gamepad
 * through the Player component instead of Drive.
 */
#include <cmath>
#include <limits>

#include "tests/game/cars/CarTestWorld.h"

#include "engine/input/Input.h"
#include "engine/render/MeshRenderer.h"
#include "game/drivers/Player.h"

using namespace Engine;

// After 3 s of full throttle, 2 s more are watched frame by frame, so a short overshoot is caught
// too. The final speed must be above 95% of MaxVelocity, and no watched frame may reach 108%.
TEST_F(CarTestWorld, ReachesCloseToTopSpeedAndNoMore) {
    FlatGround();
    Car* car = MakeCar({0, 0, 0}, {0, 0, 10});
    float top = 0.0f;
    Drive(car, 1.0f, 0.0f, 150); // 3 s
    for (int i = 0; i < 100; ++i) {
        Drive(car, 1.0f, 0.0f, 1);
        top = std::max(top, glm::length(car->GetVelocity()));
    }
    float speed = glm::length(car->GetVelocity());
    EXPECT_GT(speed, car->MaxVelocity() * 0.95f);
    EXPECT_LT(top, car->MaxVelocity() * 1.08f);
    EXPECT_GT(car->GetPosition().z, 50.0f);        // forward is +z
    EXPECT_NEAR(car->GetPosition().x, 0.0f, 0.5f); // and straight
    EXPECT_TRUE(car->OnGround());
    EXPECT_TRUE(car->ControlledBySphere());
}

TEST_F(CarTestWorld, WithoutThrottleSlowsByFivePercentAStepBesidesDrag) {
    FlatGround();
    Car* car = MakeCar({0, 0, 0}, {0, 0, 10});
    Drive(car, 1.0f, 0.0f, 100);
    float drag = car->SphereBody()->drag;
    Drive(car, 0.0f, 0.0f, 1); // the frame that takes the throttle away
    float v0 = glm::length(car->GetVelocity());
    Drive(car, 0.0f, 0.0f, 10);
    float v1 = glm::length(car->GetVelocity());
    // Each step keeps 95% of the speed and divides it by 1 + 0.02 * drag. Ten steps make that the
    // tenth power: a drag of 0 leaves about 0.60 of v0, a drag of 1 about 0.49.
    float expected = v0 * std::pow(0.95f / (1.0f + 0.02f * drag), 10.0f);
    // The sphere still spins from the drive and its grip adds a little back.
    EXPECT_GT(v1, expected * 0.97f);
    EXPECT_LT(v1, expected * 1.10f);
    // A factor at or under 0.1 of the drive counts as no throttle.
    Drive(car, 0.05f / car->Acceleration(), 0.0f, 10);
    // Dividing by Acceleration makes the drive itself 0.05, whatever this car's acceleration is.
    // Ten coasting steps without drag leave about 0.60 of the speed, so 0.7 has room for the
    // sphere's spin.
    EXPECT_LT(glm::length(car->GetVelocity()), v1 * 0.7f);
}

// Half a second at 120 deg/s could give 60 degrees; asking for 40 leaves room for the turn to
// build up. Yaw is 0 along +z and 90 along +x, so a direction x above 0.5 means more than 30
// degrees.
TEST_F(CarTestWorld, SteerRightTurnsClockwiseSeenFromAbove) {
    FlatGround();
    Car* car = MakeCar({0, 0, 0}, {0, 0, 10});
    Drive(car, 1.0f, 0.0f, 30);
    float before = Yaw(car->GetDirection());
    Drive(car, 1.0f, 1.0f, 25);
    float after = Yaw(car->GetDirection());
    // Heading +z turning toward +x (the right): yaw grows; 120 deg/s for this car.
    EXPECT_GT(after - before, 40.0f);
    EXPECT_GT(car->GetPosition().x, 1.0f);
    EXPECT_GT(car->GetDirection().x, 0.5f);
}

TEST_F(CarTestWorld, ReverseTurnsTheOtherWayOneAndAHalfTimesFasterAndReportsAThird) {
    FlatGround();
    Car* fwd = MakeCar({0, 0, 0}, {0, 0, 10});
    Car* rev = MakeCar({50, 0, 0}, {50, 0, 10});
    // Both cars must share each frame. Drive steps the world itself, so calling it once per car
    // would run two frames per pass.
    for (int i = 0; i < 25; ++i) {
        fwd->SetSpeed(1.0f);
        fwd->SetSteer(1.0f);
        rev->SetSpeed(-1.0f);
        rev->SetSteer(1.0f);
        Step(1);
    }
    float turnF = Yaw(fwd->GetDirection());
    float turnR = Yaw(rev->GetDirection());
    EXPECT_GT(turnF, 0.0f);
    EXPECT_LT(turnR, 0.0f);
    // The run is short enough that neither yaw wraps at 180: at 120 deg/s the forward car turns at
    // most 60 degrees, and the reversing one 90 the other way.
    EXPECT_NEAR(-turnR / turnF, 1.5f, 0.05f);
    EXPECT_NEAR(rev->GetSpeed(), -1.0f / 3.0f, 1e-4f);
    EXPECT_LT(rev->GetPosition().z, -1.0f); // it went backwards
    EXPECT_FALSE(rev->GoesForward());
}

TEST_F(CarTestWorld, OffARampItFliesOnItsBoxWithItsVelocityAndLandsBackOnTheSphere) {
    Arena();
    Car* car = MakeCar({-15, 0, -38}, {-15, 0, 0});
    bool flew = false, relanded = false, throttle = true;
    int switchFrame = -1;
    glm::vec3 sphereBefore(0.0f);
    // Runs up to 8 s and stops at the first landing. Mode and sphere velocity are read before each
    // frame, to compare the switch with the state just before it.
    for (int i = 0; i < 400 && !relanded; ++i) {
        bool wasSphere = car->ControlledBySphere();
        glm::vec3 v = car->SphereBody()->velocity();
        Drive(car, throttle ? 0.7f : 0.0f, 0.0f, 1); // about 20 units/s up the ramp
        if (wasSphere && !car->ControlledBySphere() && !flew) {
            flew = true;
            switchFrame = i;
            sphereBefore = v;
            glm::vec3 box = car->BoxBody()->velocity();
            // The box must take over the sphere's speed within 10% plus 0.5, so within 2.5 at 20
            // units/s, and its direction within about 18 degrees (a dot of 0.95).
            EXPECT_NEAR(glm::length(box), glm::length(v), glm::length(v) * 0.1f + 0.5f);
            EXPECT_GT(glm::dot(SafeNormalize(box), SafeNormalize(v)), 0.95f);
            EXPECT_FALSE(car->BoxBody()->isKinematic());
            EXPECT_TRUE(car->SphereBody()->isKinematic());
            EXPECT_FALSE(car->CanSwitchState());
        }
        if (flew && i == switchFrame + 2) {
            EXPECT_FALSE(car->CanSwitchState()); // 0.04 s later: still locked
        }
        // Together with the check at two frames this brackets the lock: it outlasts 0.04 s and is
        // over by 0.08 s. The frame between is left unchecked.
        if (flew && i == switchFrame + 4) {
            EXPECT_TRUE(car->CanSwitchState()); // 0.08 s later: free to switch again
        }
        if (flew && car->ControlledBySphere()) relanded = true;
    }
    ASSERT_TRUE(flew) << "the car never left the ground";
    EXPECT_GT(glm::length(sphereBefore), 15.0f);
    EXPECT_TRUE(relanded) << "at " << car->GetPosition().y << " " << car->GetPosition().z << " up "
                          << car->GetGroundUp().y;
    EXPECT_TRUE(car->OnGround());
    EXPECT_TRUE(car->BoxBody()->isKinematic());
    EXPECT_GT(car->GetPosition().z, 5.0f); // it landed beyond the ramp
    EXPECT_LT(car->GetPosition().z, 40.0f);
}

TEST_F(CarTestWorld, OffTheEdgeItKeepsItsModeAndFalls) {
    Arena();
    Car* car = MakeCar({0, 0, 25}, {0, 0, 50});
    bool overVoid = false;
    for (int i = 0; i < 200; ++i) {
        Drive(car, 1.0f, 0.0f, 1);
        if (car->AboveVoid()) {
            overVoid = true;
            EXPECT_TRUE(car->ControlledBySphere()) << "frame " << i;
        }
    }
    EXPECT_TRUE(overVoid);
    EXPECT_LT(car->GetPosition().y, -8.0f);
    // The rolling drag holds the top speed, not the fall: over the void it drops freely.
    for (int i = 0; i < 60; ++i) Drive(car, 1.0f, 0.0f, 1);
    EXPECT_LT(car->GetVelocity().y, -15.0f);
    EXPECT_GT(car->GetPosition().z, 40.0f);
    EXPECT_TRUE(std::isinf(Car::RaycastGroundHeight(car->GetPosition())));
}

TEST_F(CarTestWorld, FrozenDrivingKeepsItStillButPushable) {
    FlatGround();
    Car* car = MakeCar({0, 0, 0}, {0, 0, 10});
    car->SetDrivingEnabled(false);
    Drive(car, 1.0f, 1.0f, 50);
    EXPECT_LT(glm::length(car->GetVelocity()), 0.05f);
    EXPECT_EQ(car->CurrentSpeed(), 0.0f);
    EXPECT_EQ(car->CurrentTurn(), 0.0f);
    // VelocityChange adds 8 units/s whatever the mass. Unslowed, that covers 1.6 units in ten
    // frames; the limit is half of it, so the push may fade but not be cancelled.
    car->SphereBody()->AddForce({8, 0, 0}, ForceMode::VelocityChange);
    Drive(car, 1.0f, 0.0f, 10);
    EXPECT_GT(car->GetPosition().x, 0.8f);
    EXPECT_TRUE(car->OnGround());
    EXPECT_EQ(car->CurrentSpeed(), 0.0f);
}

TEST_F(CarTestWorld, RecoveryPutsAFlippedCarOnItsWheels) {
    FlatGround();
    Car* car = MakeCar({0, 6, 0}, {0, 6, 10});
    Step(3);
    ASSERT_FALSE(car->ControlledBySphere()); // dropped from 6 up: the box body is free
    Transform* box = car->BoxBody()->transform();
    // A 180 degree roll about z turns the car upside down where it hangs. Its spin is cleared too,
    // so it drops onto the roof, and 3 s let it settle.
    car->BoxBody()->Teleport(box->position(), AngleAxis(180.0f, {0, 0, 1}));
    car->BoxBody()->SetAngularVelocity(glm::vec3(0.0f));
    Step(150);
    ASSERT_LT(car->GetGroundUp().y, -0.9f) << "the car should lie on its roof";
    EXPECT_FALSE(car->OnGround());
    car->Recover();
    // No frame runs between Recover and this check, so the car has to be upright by the time the
    // call returns.
    EXPECT_GT(car->GetGroundUp().y, 0.99f);
    EXPECT_TRUE(car->ControlledBySphere());
    Drive(car, 1.0f, 0.0f, 60);
    EXPECT_TRUE(car->OnGround());
    EXPECT_GT(car->GetPosition().z, 5.0f);
    EXPECT_GT(car->GetGroundUp().y, 0.99f);
}

TEST_F(CarTestWorld, RecoverWithoutGroundDoesNothing) {
    Car* car = MakeCar({0, 0, 0}, {0, 0, 10}); // no ground at all
    Step(20);
    glm::vec3 p = car->SphereBody()->position();
    car->Recover();
    EXPECT_EQ(car->SphereBody()->position(), p);
}

TEST_F(CarTestWorld, ExplodingTwiceRaisesOneKillAndLeavesAGreyLightWreck) {
    FlatGround();
    Car* car = MakeCar({0, 0, 0}, {0, 0, 10});
    car->Explode();
    car->Explode();
    // Asserted, not just expected, because outs[0] is read next and must exist.
    ASSERT_EQ(m_context.outs.size(), 1u);
    EXPECT_EQ(m_context.outs[0].cause, CarOutCause::Wreck);
    EXPECT_EQ(m_context.outs[0].killer, nullptr);
    EXPECT_FALSE(car->Alive());
    Step(3);
    EXPECT_FALSE(car->ControlledBySphere()); // a wreck tumbles on its box body
    EXPECT_FLOAT_EQ(car->BoxBody()->mass(), 0.3f);
    auto* body = car->BodyTransform()->Find("Body")->gameObject()->GetComponent<MeshRenderer>();
    EXPECT_NEAR(body->EffectiveColor(0).r, 0.15f, 1e-5f);
    car->Kill();
    ASSERT_EQ(m_context.outs.size(), 2u); // a removal still reports the car leaving
    EXPECT_EQ(m_context.outs[1].cause, CarOutCause::Fall);
    EXPECT_FALSE(car->gameObject()->activeSelf());
}

TEST_F(CarTestWorld, PlayerKillCreditOnlyForThePlayersAttack) {
    FlatGround();
    Car* player = MakeCar({0, 0, 0}, {0, 0, 10});
    player->SetPlayer(true, true);
    Car* a = MakeCar({3, 0, 0}, {3, 0, 10});
    Car* b = MakeCar({30, 0, 0}, {30, 0, 10});
    a->m_lastAttacker.Reset(player);
    a->Explode(); // 3 units away: close, and the announcer spoke: slow motion
    b->m_lastAttacker.Reset(player);
    m_context.announceKill = false;
    b->Explode(); // 27 units away: no slow motion
    Car* c = MakeCar({-3, 0, 0}, {-3, 0, 10});
    c->m_lastAttacker.Reset(a);
    c->Explode();      // a computer car's kill
    player->Explode(); // the player's own end: the death line and its snapshot
    ASSERT_EQ(m_context.outs.size(), 4u);
    EXPECT_EQ(m_context.outs[0].killer, player);
    EXPECT_EQ(m_context.outs[1].killer, player);
    // Car a exploded before c did and is still named as the killer, so a car that is already out
    // can be credited.
    EXPECT_EQ(m_context.outs[2].killer, a);
    EXPECT_EQ(m_context.outs[3].killer, nullptr);
    EXPECT_EQ(m_context.slowMos, 1);
    EXPECT_EQ(m_context.deaths, 1);
    EXPECT_EQ(m_context.snapshots, 1);
}

struct SlipCase {
    const char* name;
    float distance; // centre to centre, along the heading
    float otherYaw; // heading of the car ahead, degrees from ours
    float factor;   // throttle of the player car
    float expected; // multiplier of the current speed
};

// WithParamInterface and not TestWithParam, because CarTestWorld already brings in testing::Test
// and a second copy of that base would be ambiguous.
class Slipstream : public CarTestWorld, public ::testing::WithParamInterface<SlipCase> {};

TEST_P(Slipstream, Table) {
    const SlipCase& c = GetParam();
    FlatGround();
    Car* me = MakeCar({0, 0, 0}, {0, 0, 10});
    me->SetPlayer(true, true);
    glm::vec3 at(0, 0, c.distance);
    // Same measure as Yaw: 0 degrees looks along +z like our car, 90 along +x, and 180 back at us.
    glm::vec3 look = at + glm::vec3(std::sin(glm::radians(c.otherYaw)), 0, std::cos(glm::radians(c.otherYaw)));
    MakeCar(at, look);
    me->SetSpeed(c.factor);
    // A single frame, so the gap is still close to c.distance. At 12 apart the ray meets the
    // trigger 10 away and the multiplier is 1 + 0.15 * 0.9 = 1.135; at 130 the trigger is 128
    // away, past the 100 of the formula.
    Step(1);
    // Dividing by the same factor cancels its sign, so reversing without a boost also gives 1.
    float base = me->Acceleration() * c.factor;
    EXPECT_NEAR(me->CurrentSpeed() / base, c.expected, 2e-3f) << c.name;
}

// The ray hits the near face of the other car's trigger volume (half length 2 on car_rally).
INSTANTIATE_TEST_SUITE_P(
    Cases, Slipstream,
    ::testing::Values(SlipCase{"right behind", 12.0f, 0.0f, 1.0f, 1.0f + 0.15f * (1.0f - 10.0f / 100.0f)},
                      SlipCase{"far behind", 72.0f, 0.0f, 1.0f, 1.0f + 0.15f * (1.0f - 70.0f / 100.0f)},
                      SlipCase{"slanted 65 deg", 12.0f, 65.0f, 1.0f, 1.0f},
                      SlipCase{"crossing", 12.0f, 90.0f, 1.0f, 1.0f}, SlipCase{"oncoming", 12.0f, 180.0f, 1.0f, 1.0f},
                      SlipCase{"out of reach", 130.0f, 0.0f, 1.0f, 1.0f},
                      SlipCase{"reversing", 12.0f, 0.0f, -1.0f, 1.0f}),
    [](const auto& info) {
    // GoogleTest accepts only letters, digits and underscores in these names, so "slanted 65 deg"
    // becomes slanted_65_deg. The names must still differ from each other after the replacement.
    std::string n = info.param.name;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
    });

TEST_F(CarTestWorld, AGamepadStickDrivesThePlayersCarInWorldDirections) {
    FlatGround();
    Car* car = MakeCar({0, 0, 0}, {0, 0, 10});
    auto* player = car->gameObject()->AddComponent<Player>();
    Step(1);
    player->StartGame();
    Engine::Input::SetGamepadConnected(true);
    Engine::Input::SetGamepadAxis(Engine::GamepadAxis::LeftX, 0.05f); // inside the dead zone
    for (int i = 0; i < 30; ++i) {
        // Input is advanced by hand before each world frame, because Step only runs the world.
        Engine::Input::NewFrame();
        Step(1);
    }
    EXPECT_LT(glm::length(car->GetVelocity()), 0.2f);
    Engine::Input::SetGamepadAxis(Engine::GamepadAxis::LeftX, 1.0f); // push right: world +X
    for (int i = 0; i < 150; ++i) {
        Engine::Input::NewFrame();
        Step(1);
    }
    EXPECT_GT(car->GetPosition().x, 3.0f);
    EXPECT_GT(car->GetDirection().x, 0.7f); // it turned to face the stick's direction
    // Input is reached through static calls, so the pad is put back to rest for whatever runs
    // after this test.
    Engine::Input::SetGamepadAxis(Engine::GamepadAxis::LeftX, 0.0f);
    Engine::Input::SetGamepadConnected(false);
}
