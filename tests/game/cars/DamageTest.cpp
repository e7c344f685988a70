// The damage model: the hit arithmetic, the six points and their rules, explosions, repair,
// kill credit, walls, big and shielded cars, on real cars over the real physics.
#include <algorithm>

#include <gtest/gtest.h>

#include "tests/game/cars/CarTestWorld.h"
#include "engine/core/Log.h"
#include "game/cars/CarDamagePoint.h"
#include "game/cars/CarDamages.h"
#include "game/cars/CarHitRules.h"
#include "game/cars/CarStuckWatch.h"

namespace {
// Short ways to reach a car's CarDamages and its points. P returns null for a name that no point
// has and At uses that result unchecked, so At needs a point that exists. At reads the position at
// the time of the call, so a hit aimed with it follows the car.
class DamageTest : public CarTestWorld {
protected:
    CarDamages* D(Car* c) { return c->gameObject()->GetComponent<CarDamages>(); }
    CarDamagePoint* P(Car* c, const std::string& name) {
        for (CarDamagePoint* p : D(c)->Points())
            if (p->name() == name) return p;
        return nullptr;
    }
    glm::vec3 At(Car* c, const std::string& name) { return P(c, name)->transform()->position(); }
};
} // namespace

// The factors multiply. A nose hit halves the damage and wins over being airborne, so the two
// together give 0.5 and not 1. The last case is 1 x 2 in the air x 2 for the player x 2 for the
// ramp = 8.
TEST(CarHitRulesTest, AngleAirPlayerAndRamp) {
    struct Case {
        const char* what;
        CarHitRules::Inputs in;
        float expected;
    } cases[] = {
        {"side hit on the ground", {.damage = 1.0f}, 1.0f},
        {"head-on: struck on the nose", {.damage = 1.0f, .noseHit = true}, 0.5f},
        {"airborne", {.damage = 1.0f, .onGround = false}, 2.0f},
        {"nose hit in the air is still halved", {.damage = 1.0f, .noseHit = true, .onGround = false}, 0.5f},
        {"player attacker doubles", {.damage = 1.0f, .attackerIsPlayer = true}, 2.0f},
        {"weapons skip the angle", {.damage = 1.0f, .fromWeapon = true, .noseHit = true, .onGround = false}, 1.0f},
        {"ramp at its start", {.damage = 1.0f, .ramp = 0.5f}, 0.5f},
        {"ramp at its end, player, airborne",
         {.damage = 1.0f, .onGround = false, .attackerIsPlayer = true, .ramp = 2.0f},
         8.0f},
    };
    for (auto& c : cases) EXPECT_FLOAT_EQ(CarHitRules::FinalDamage(c.in), c.expected) << c.what;
    // Defence 0.33 for big cars, 0 shielded; attack 4 for big attackers.
    EXPECT_FLOAT_EQ(CarHitRules::Working(1.0f, 0.33f, 4.0f), 1.32f);
    // Working is damage x defence x attack, 1 x 0.33 x 4 = 1.32 above, so a defence of 0 cancels
    // even the big attacker's 4.
    EXPECT_FLOAT_EQ(CarHitRules::Working(1.0f, 0.0f, 4.0f), 0.0f);
}

TEST(CarStuckWatchTest, StillOrCarriedCarsAreRecoveredAndLandingsClearTheClocks) {
    struct Case {
        const char* what;
        bool onGround;
        // A squared distance: 0 lets the still clock run, 1 counts as movement and resets it.
        float movedSq;    // per frame
        float seconds;    // of such frames
        float stillLimit; // the car's own recovery time
        bool recovered;   // by the end
    } cases[] = {
        {"on its roof, still, past its limit", false, 0.0f, 3.2f, 3.0f, true},
        {"on its roof, still, within its limit", false, 0.0f, 2.8f, 3.0f, false},
        {"a computer car on its roof waits three times longer", false, 0.0f, 8.5f, 9.0f, false},
        {"the player's car carried around on another car", false, 1.0f, 6.2f, 3.0f, true},
        {"a computer car carried around", false, 1.0f, 9.2f, 9.0f, true},
        {"a long jump", false, 1.0f, 5.5f, 3.0f, false},
        {"driving on the ground", true, 0.0f, 20.0f, 3.0f, false},
    };
    for (const Case& c : cases) {
        CarStuckWatch w;
        bool recovered = false;
        for (float t = 0.0f; t < c.seconds; t += 1.0f / 60.0f)
            recovered |= w.Step(1.0f / 60.0f, c.onGround, c.movedSq, c.stillLimit) == CarStuckWatch::Action::Recover;
        EXPECT_EQ(recovered, c.recovered) << c.what;
    }
    // Touching the ground restarts both clocks; moving restarts the still one only.
    CarStuckWatch w;
    for (int i = 0; i < 300; ++i) w.Step(1.0f / 60.0f, false, 0.0f, 9.0f);
    EXPECT_NEAR(w.StillTime(), 5.0f, 0.02f);
    w.Step(1.0f / 60.0f, false, 1.0f, 9.0f);
    EXPECT_EQ(w.StillTime(), 0.0f);
    EXPECT_NEAR(w.AirborneTime(), 5.0f + 1.0f / 60.0f, 0.02f);
    w.Step(1.0f / 60.0f, true, 0.0f, 9.0f);
    EXPECT_EQ(w.AirborneTime(), 0.0f);
}

// Left points pull negative and right ones positive, 0.33 at the front and 0.15 elsewhere. The
// middle points pull too but leave the acceleration alone.
TEST(CarDamageRulesTest, PullAccelerationAndEngineTables) {
    struct Pull {
        const char* point;
        float change;
        bool accel;
    } pulls[] = {{"FrontL", -0.33f, true}, {"FrontR", 0.33f, true},    {"BackL", -0.15f, true},
                 {"BackR", 0.15f, true},   {"MiddleL", -0.15f, false}, {"MiddleR", 0.15f, false}};
    for (auto& p : pulls) {
        EXPECT_FLOAT_EQ(CarDamages::SteeringChangeFor(p.point), p.change) << p.point;
        EXPECT_EQ(CarDamages::ChangesAcceleration(p.point), p.accel) << p.point;
    }
    // The result isn't a product of factors per corner: one front corner gives 0.9 and both back
    // ones 0.8, yet the three together give 0.6, not 0.72. Front right with back right gives 0.9,
    // no worse than a lone front left.
    struct Accel {
        bool fl, fr, bl, br;
        float m;
    } accels[] = {{false, false, false, false, 1.0f}, {true, false, false, false, 0.9f},
                  {false, false, true, true, 0.8f},   {true, true, false, false, 0.6f},
                  {true, false, true, true, 0.6f},    {false, true, false, true, 0.9f}};
    for (auto& a : accels) EXPECT_FLOAT_EQ(CarDamages::AccelerationFor(a.fl, a.fr, a.bl, a.br), a.m);
    // Hides the Engine namespace for the rest of this test, so Engine:: names can't be used below
    // it. The values sit on both sides of each limit: 0.75, 0.55 and 0.2 already belong to the
    // next state, and exploded gives 3 even with m at 1.
    struct Engine {
        float m;
        bool exploded;
        int state;
    } engines[] = {{1.0f, false, 0},  {0.76f, false, 0}, {0.75f, false, 1}, {0.56f, false, 1},
                   {0.55f, false, 2}, {0.21f, false, 2}, {0.2f, false, 3},  {1.0f, true, 3}};
    for (auto& e : engines) EXPECT_EQ(CarDamages::EngineStateFor(e.m, e.exploded), e.state) << e.m;
}

// A player's corner stops at ruined when one hit would take it right through, and needs a second
// hit to break. A computer car's corner goes from whole to broken in one.
TEST_F(DamageTest, PlayerCornersPassThroughRuinedAndComputerCarsExplodeAtOnce) {
    FlatGround();
    Car* player = MakeCar({0, 0, 0}, {0, 0, 10});
    player->SetPlayer(true, true);
    Car* ai = MakeCar({20, 0, 0}, {20, 0, 10});
    ai->SetPlayer(false, true);
    int ruined = 0, broken = 0;
    auto s1 = P(ai, "FrontL")->OnPartRuined.Subscribe([&](CarDamagePoint*) { ++ruined; });
    // Adds 1 only if the ruined event came first and 100 otherwise, so a wrong order can't end up
    // as the expected 1.
    auto s2 = P(ai, "FrontL")->OnPartBroken.Subscribe([&](CarDamagePoint*) { broken += ruined == 1 ? 1 : 100; });

    D(player)->SetMultiplier(1.0f);
    P(player, "FrontL")->SetCondition(0.3f);
    // 0.3 - 0.5 would fall below zero, but the corner is held at 0.1 and the car lives on with the
    // pull and acceleration loss of one ruined front corner.
    D(player)->AddDamage(At(player, "FrontL"), 0.5f);
    EXPECT_FLOAT_EQ(P(player, "FrontL")->Condition(), 0.1f);
    EXPECT_TRUE(player->Alive());
    EXPECT_FLOAT_EQ(D(player)->SteeringInfluence(), -0.33f);
    EXPECT_FLOAT_EQ(D(player)->AccelerationMultiplier(), 0.9f);
    D(player)->AddDamage(At(player, "FrontL"), 0.5f); // now it can break
    EXPECT_FALSE(player->Alive());

    D(ai)->SetMultiplier(1.0f);
    D(ai)->AddDamage(At(ai, "FrontL"), 1.2f);
    EXPECT_EQ(ruined, 1);
    EXPECT_EQ(broken, 1); // ruined first, then broken, in the same call
    EXPECT_FALSE(ai->Alive());
    EXPECT_TRUE(D(ai)->FullyBroken());
    EXPECT_EQ(D(ai)->ParticleState(), 3);
    // Both cars report to the one m_context, so the count is the player's wreck plus the computer
    // car's.
    EXPECT_EQ(std::count_if(m_context.outs.begin(), m_context.outs.end(),
                            [](const FakeCarContext::Out& o) { return o.cause == CarOutCause::Wreck; }),
              2);
    // A broken corner absorbs further hits.
    float before = D(ai)->DamageTaken();
    EXPECT_FLOAT_EQ(D(ai)->AddDamage(At(ai, "FrontL"), 0.3f), 0.0f);
    EXPECT_FLOAT_EQ(D(ai)->DamageTaken(), before);
    EXPECT_FLOAT_EQ(D(ai)->GetDamageForSlot("Nope"), 0.0f);
}

TEST_F(DamageTest, RepairClearsThePullButDoesNotRearmTheRuinedState) {
    FlatGround();
    Car* car = MakeCar({0, 0, 0}, {0, 0, 10});
    D(car)->SetMultiplier(1.0f);
    // FrontL goes from 1 to 0.1, is ruined and pulls by -0.33. The repair of 0.2 then brings it to
    // 0.3 and lifts both the pull and the acceleration loss.
    D(car)->AddDamage(At(car, "FrontL"), 0.9f);
    EXPECT_NEAR(P(car, "FrontL")->Condition(), 0.1f, 1e-5f);
    EXPECT_FLOAT_EQ(D(car)->SteeringInfluence(), -0.33f);
    D(car)->RepairDamage(0.2f);
    EXPECT_NEAR(P(car, "FrontL")->Condition(), 0.3f, 1e-5f);
    EXPECT_FLOAT_EQ(D(car)->SteeringInfluence(), 0.0f);
    EXPECT_FLOAT_EQ(D(car)->AccelerationMultiplier(), 1.0f);
    D(car)->AddDamage(At(car, "FrontL"), 0.1f); // ruined again, not announced again
    EXPECT_FLOAT_EQ(D(car)->SteeringInfluence(), 0.0f);
    car->Reset();
    EXPECT_FLOAT_EQ(P(car, "FrontL")->Condition(), 1.0f);
    EXPECT_EQ(D(car)->ParticleState(), 0);
}

TEST_F(DamageTest, HitsCreditLivingAttackersAndWallsNeverDamage) {
    FlatGround();
    Car* victim = MakeCar({0, 0, 0}, {0, 0, 10});
    victim->SetPlayer(false, true);
    Car* player = MakeCar({30, 0, 0}, {30, 0, 10});
    player->SetPlayer(true, false);
    Car* other = MakeCar({-30, 0, 0}, {-30, 0, 10});
    other->SetPlayer(false, true);
    // Taken after all three cars are made, as MakeCar steps the world. No frame runs between the
    // hits below, so the point stays at the victim's side and the hits can be compared.
    const glm::vec3 side = victim->GetPosition() + glm::vec3(1, 0.5f, 0);

    victim->ApplyCollision({.contactPosition = side, .direction = {-1, 0, 0}, .damage = 0.1f, .bump = 0.1f});
    EXPECT_FLOAT_EQ(D(victim)->DamageTaken(), 0.0f); // a wall, the boss's body: never damage
    victim->ApplyCollision(
        {.contactPosition = side, .direction = {-1, 0, 0}, .damage = 0.1f, .bump = 0.1f, .attacker = player});
    EXPECT_EQ(victim->m_lastAttacker.Get(), player);
    float fromPlayer = D(victim)->DamageTaken();
    EXPECT_GT(fromPlayer, 0.0f);
    // A hit without attacker keeps the player as the one to credit; a computer car's is dropped.
    victim->ApplyCollision({.contactPosition = side, .direction = {0, 0, 0}, .damage = 1e-7f, .bump = 1e-7f});
    EXPECT_EQ(victim->m_lastAttacker.Get(), player);
    victim->ApplyCollision({.contactPosition = side,
                            .direction = {-1, 0, 0},
                            .damage = 0.1f,
                            .bump = 0.1f,
                            .newCollision = false,
                            .attacker = other});
    EXPECT_EQ(victim->m_lastAttacker.Get(), other);
    victim->ApplyCollision({.contactPosition = side, .direction = {0, 0, 0}, .damage = 1e-7f, .bump = 1e-7f});
    EXPECT_EQ(victim->m_lastAttacker.Get(), nullptr);
    // The player's hits count double.
    float fromOther = D(victim)->DamageTaken() - fromPlayer;
    // DamageTaken is a running total, so the other car's share is a difference. The hits without
    // an attacker in between add nothing that would blur it.
    EXPECT_NEAR(fromPlayer, 2.0f * fromOther, fromPlayer * 0.05f);
    // A weapon harms without an attacker.
    float beforeWeapon = D(victim)->DamageTaken();
    // It has no attacker, like the first hit, which did no damage: fromWeapon is what lets this
    // one through.
    victim->ApplyCollision(
        {.contactPosition = side, .direction = {-1, 0, 0}, .damage = 0.1f, .bump = 0.0f, .fromWeapon = true});
    EXPECT_GT(D(victim)->DamageTaken(), beforeWeapon);
}

TEST_F(DamageTest, ShieldedCarsTakeNothingAndBigCarsHitFourTimesHarder) {
    FlatGround();
    Car* a = MakeCar({0, 0, 0}, {0, 0, 10});
    Car* b = MakeCar({30, 0, 0}, {30, 0, 10});
    Car* big = MakeCar({-30, 0, 0}, {-30, 0, 10});
    // All three are computer cars, so the player's doubling stays out of the ratios.
    for (Car* c : {a, b, big}) c->SetPlayer(false, true);
    // Scaling BoxBody is all it takes for a car to count as big, which brings both the attack of 4
    // and the defence of 0.33.
    big->BoxBody()->transform()->SetLocalScale(glm::vec3(1.5f));
    auto hit = [](Car* victim, Car* by) {
        victim->ApplyCollision({.contactPosition = victim->GetPosition() + glm::vec3(1, 0.5f, 0),
                                .direction = {-1, 0, 0},
                                .damage = 0.1f,
                                .bump = 0.1f,
                                .newCollision = false,
                                .attacker = by});
    };
    hit(a, b);
    // One hit on an undamaged car is the unit. b and big are also struck just once before they are
    // read, so their totals compare with it directly.
    float normal = D(a)->DamageTaken();
    hit(b, big);
    EXPECT_NEAR(D(b)->DamageTaken(), 4.0f * normal, normal * 0.05f);
    hit(big, a);
    EXPECT_NEAR(D(big)->DamageTaken(), 0.33f * normal, normal * 0.05f);
    a->ExtraContent()->Find("Shield")->gameObject()->SetActive(true);
    float before = D(a)->DamageTaken();
    hit(a, b);
    EXPECT_FLOAT_EQ(D(a)->DamageTaken(), before);
    EXPECT_EQ(a->m_lastAttacker.Get(), b); // still credits a living attacker
}

TEST_F(DamageTest, CarsRammingEachOtherTakeDamageFromTheirContacts) {
    FlatGround();
    Car* a = MakeCar({0, 0, 0}, {0, 0, 10});
    Car* b = MakeCar({0, 0, 14}, {0, 0, 0});
    a->SetPlayer(false, true);
    b->SetPlayer(false, true);
    Drive(a, 1.0f, 0.0f, 1);
    // 120 frames of 0.02 s, 2.4 s in all. Drive steps the world for one car's factors, so both
    // cars' factors are written here before a shared Step.
    for (int i = 0; i < 120; ++i) {
        a->SetSpeed(1.0f);
        b->SetSpeed(1.0f);
        a->SetSteer(0.0f);
        b->SetSteer(0.0f);
        Step(1);
    }
    EXPECT_GT(D(a)->DamageTaken(), 0.0f);
    EXPECT_GT(D(b)->DamageTaken(), 0.0f);
    EXPECT_GT(D(a)->DamageDealt(), 0.0f);
    // Head-on: each was struck on its nose, so the front points took the hits.
    EXPECT_LT(std::min(P(a, "FrontL")->Condition(), P(a, "FrontR")->Condition()), 1.0f);
}

TEST_F(DamageTest, TheMatchSetsTheRampProtectsFinishedCarsAndGatesTheImpactFeedback) {
    FlatGround();
    Car* victim = MakeCar({0, 0, 0}, {0, 0, 10});
    victim->SetPlayer(true, false);
    Car* other = MakeCar({-30, 0, 0}, {-30, 0, 10});
    const glm::vec3 side = victim->GetPosition() + glm::vec3(1, 0.5f, 0);
    auto hit = [&] {
        float before = D(victim)->DamageTaken();
        // Cleared each time so that a lock left by an earlier hit can't hold back the haptic
        // checked below.
        victim->m_feedbackLock = false;
        victim->ApplyCollision(
            {.contactPosition = side, .direction = {-1, 0, 0}, .damage = 0.01f, .bump = 0.01f, .attacker = other});
        return D(victim)->DamageTaken() - before;
    };
    m_context.ramp = 1.0f;
    float once = hit();
    // A zero here would let the doubling check below pass without proving anything, as 2 x 0 is 0.
    ASSERT_GT(once, 0.0f);
    m_context.ramp = 2.0f;
    EXPECT_NEAR(hit(), 2.0f * once, once * 0.05f);
    // A car the match protects (one that finished its race) is pushed but not harmed.
    m_context.harmable = false;
    EXPECT_FLOAT_EQ(hit(), 0.0f);
    // The player's impact buzz plays only while the match is played.
    m_context.haptics.clear();
    m_context.inPlay = false;
    hit();
    EXPECT_TRUE(m_context.haptics.empty());
    m_context.inPlay = true;
    // harmable is still false, so this also shows that the buzz comes with a hit that does no
    // damage.
    hit();
    ASSERT_EQ(m_context.haptics.size(), 1u);
    EXPECT_EQ(m_context.haptics[0], CarHaptic::Medium);
}
