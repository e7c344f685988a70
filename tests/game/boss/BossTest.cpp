// The robot boss on a flat ground with real cars and a real pool: what each hit takes, the
// rage, immunity and death, the choice and timing of its attacks, and the attacks themselves.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/core/Template.h"
#include "engine/physics/Collider.h"
#include "game/boss/Boss.h"
#include "game/boss/BossManager.h"
#include "game/boss/BossProjectiles.h"
#include "game/cars/CarCollider.h"
#include "tests/game/bonuses/BonusFixture.h"

namespace {
// Tests make the robot with MakeBoss, which hands it the shared m_data and m_bctx, then run frames
// with Step or Until and read back the animator's state, the pool's idle counts and the recorded
// sounds and health ratios. Static functions such as the ring, shake and sinking formulas are
// called directly, without a boss. Data has to be edited and the player placed before MakeBoss,
// since a pattern is already chosen when it returns. Animator changes show only after a frame, so
// hits are followed by Step(1) before the state is read.
struct BossCtx : PoolCarContext {
    std::vector<std::string> played;
    std::vector<float> shakes;
    using PoolCarContext::Sound;
    // Declaring this override hides the base's other Sound overloads, which the using line brings
    // back into view. The id alone is kept, enough for the death test to count ids that start with
    // "explosion".
    void Sound(const std::string& id, float, float) override { played.push_back(id); }
    void CameraShake(float, float amplitude) override { shakes.push_back(amplitude); }
};

// The times are seconds in idle before the attack, and seconds added to the wait of the one that
// follows. Two single bullets with 1 and 2 therefore wait 1 s for the first and 2 + 1 = 3 s for
// the second.
BossPattern P(const char* trigger, float before, float after) { return {trigger, before, after}; }

// Fixture shared by the boss tests. m_subs is declared after m_ratios, so it is destroyed first
// and the handlers' subscriptions go before the vector they write to.
class BossTest : public BonusFixture {
public:
    void SetUp() override {
        BonusFixture::SetUp();
        // The number is how many instances the pool holds: 24 covers a full ring of 20 bullets in
        // flight with a few to spare. Later lookups use the name without its folder, as in
        // "boss_bullet".
        m_pool->RegisterTemplate("boss/boss_bullet", 24);
        m_pool->RegisterTemplate("boss/boss_bomb", 2);
        m_pool->RegisterTemplate("boss/target_projector", 2);
        m_pool->RegisterTemplate("boss/boss_shockwave", 2);
        m_manager->gameObject()->AddComponent<BossManager>(); // sets the cars' ram hook
        m_player = Spawn({0, 0, 30}, {0, 0, 100});
        m_bctx.player = m_player;
        m_data = std::make_shared<BossData>();
        // With ten points, a hit of 1 moves the reported ratio by 0.1 and the rage limit of 5 is
        // reached on the fifth such hit.
        m_data->Health = 10;
        m_data->RageHealth = 5;
        // The player spawns at z 30, well beyond this limit, so tests that leave it there draw
        // from the far lists; the pattern test moves it to z 6 to get the close ones.
        m_data->CloseDistance = 10;
        // The four lists have different triggers and different times, so a trigger tells which
        // list was used and a wait tells which times were added up.
        m_data->FarPatterns = {P("SingleBullet", 1, 2)};
        m_data->ClosePatterns = {P("Punch", 3, 4)};
        m_data->RageFarPatterns = {P("Bomb", 5, 6)};
        m_data->RageClosePatterns = {P("MultiBullets", 7, 8)};
    }
    // Every boss made here reports to the same m_ratios, so a test that makes several gets their
    // ratios mixed in one list.
    Boss* MakeBoss() {
        auto* o = Engine::Templates::Instantiate("boss/robot");
        Boss* b = o->GetComponent<Boss>();
        b->Setup(m_data, &m_bctx);
        b->SetAnimationSpeed(1.0f);
        m_subs.push_back(b->OnHealthUpdate.Subscribe([this](float r) { m_ratios.push_back(r); }));
        return b;
    }
    static Engine::Collider* BodyOf(Boss* b) { return b->gameObject()->GetComponent<Engine::Collider>(); }
    // Runs frames until the animator is in that state (at most s seconds); the time it took.
    float Until(Boss* b, BossAnimator::State s, float max = 10.0f) {
        float t = 0.0f;
        // The state is checked before stepping, so a boss already there gives 0. Running out of
        // time is not a failure in itself: about max comes back, and the caller has to check the
        // state or the time.
        while (b->Animator()->CurrentState() != s && t < max) {
            Step(1);
            // Counts a frame of Step as 0.02 s, so 50 frames make one second. The two have to
            // agree, or the measured waits no longer mean seconds.
            t += 0.02f;
        }
        return t;
    }

    BossCtx m_bctx;
    Car* m_player = nullptr;
    std::shared_ptr<BossData> m_data;
    std::vector<float> m_ratios;
    std::vector<Engine::Subscription> m_subs;
};

// Every source hurts the boss by its own amount; all but the gun make it flinch.
TEST_F(BossTest, EachSourceTakesItsAmountAndFlinchesAsItShould) {
    m_data->RageHealth = -100; // no rage in the way
    WeaponHits::s_onBossHit = [](Engine::Collider* c, float d, bool f) { BossManager::HitBoss(c, d, f); };
    // Reads the damage from the pool's own template, so the table below checks the content's
    // values and not a copy of them. A missing template or another type falls through the casts to
    // -1, which no row expects.
    auto amount = [this](const char* pool) -> float {
        Poolable* t = m_pool->GetTemplate(pool);
        if (auto* g = dynamic_cast<GunBullet*>(t)) return g->m_bossDamage;
        if (auto* h = dynamic_cast<Hammer*>(t)) return h->m_bossDamage;
        if (auto* l = dynamic_cast<Landmine*>(t)) return l->m_bossDamage;
        if (auto* w = dynamic_cast<WreckingBall*>(t)) return w->m_bossDamage;
        return -1.0f;
    };
    struct Row {
        const char* source;
        float damage;
        bool flinch;
        std::function<void(Engine::Collider*)> hit;
    };
    // The ram and the mine go through their own code and decide damage and flinch themselves; the
    // other rows call the weapon hook with both values given, which shows that they arrive at the
    // boss unchanged.
    const std::vector<Row> rows =
        {
            {"ram", 1, true, [](Engine::Collider* c) { CarCollider::s_onBossHit(c); }},
            {"shield", 1, true, [](Engine::Collider* c) { WeaponHits::HitBoss(c, 1.0f, true); }},
            {"ball", 1, true, [&](Engine::Collider* c) { WeaponHits::HitBoss(c, amount("wrecking_ball"), true); }},
            {"hammer", 1, true, [&](Engine::Collider* c) { WeaponHits::HitBoss(c, amount("hammer"), true); }},
            {"mine", 2, true,
             [this](Engine::Collider* c) {
        Engine::Transform* t = m_ctx.Pooled("landmine");
        auto* mine = t->gameObject()->GetComponent<Landmine>();
        mine->SetContext(&m_ctx);
        // The handlers are called by hand, an exit and then the boss's body entering, so the mine
        // goes off without waiting for a physics contact.
        mine->OnTriggerExit(nullptr);
        mine->OnTriggerEnter(c);
             }},
            {"gun", 0.1f, false, [&](Engine::Collider* c) { WeaponHits::HitBoss(c, amount("gun_bullet"), false); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.source);
        // A new boss for each row starts again from 10 points; with a shared one the damages would
        // add up and reach the later rows' expectations.
        Boss* boss = MakeBoss();
        Step(1);
        // The hit lands during the intro, so the flinch below also shows that Hit can interrupt
        // it.
        ASSERT_EQ(boss->Animator()->CurrentState(), BossAnimator::State::Intro);
        r.hit(BodyOf(boss));
        // A tolerance is needed because the gun's 0.1 has no exact float value.
        EXPECT_NEAR(boss->Health(), 10.0f - r.damage, 1e-4f);
        Step(1);
        EXPECT_EQ(boss->Animator()->CurrentState() == BossAnimator::State::Hit, r.flinch);
        Engine::Component::Destroy(boss->gameObject());
        Step(1);
    }
    // The hook is static and outlives the test, so it is cleared to keep later tests from hitting
    // through it.
    WeaponHits::s_onBossHit = nullptr;
}

TEST_F(BossTest, TheHitThatReachesTheRageHealthEnragesWithoutAFlinch) {
    Boss* boss = MakeBoss();
    std::vector<std::string> lines;
    auto sub = boss->OnAnnounce.Subscribe([&](const std::string& l) { lines.push_back(l); });
    for (int i = 0; i < 4; ++i) {
        boss->ApplyDamages(1, true);
        Step(1);
        EXPECT_EQ(boss->Animator()->CurrentState(), BossAnimator::State::Hit);
        // Waiting for idle ends the flinch, so the next hit has to start a new one to pass the
        // check. Four hits leave 6 points, one above the limit.
        Until(boss, BossAnimator::State::Idle);
    }
    EXPECT_FALSE(boss->Enraged());
    boss->ApplyDamages(1, true); // 5: at the threshold
    EXPECT_TRUE(boss->Enraged());
    // The hit asked for a flinch, yet the rage has to win: the next frame shows Rage, not Hit.
    Step(1);
    EXPECT_EQ(boss->Animator()->CurrentState(), BossAnimator::State::Rage);
    EXPECT_EQ(lines, std::vector<std::string>{"RobotRage"});
    EXPECT_FLOAT_EQ(boss->Animator()->Speed(), m_data->RageSpeedMultiplier);
    // Once the roar is over, hits flinch it again; it never enrages twice.
    Until(boss, BossAnimator::State::Idle);
    boss->ApplyDamages(1, true);
    Step(1);
    EXPECT_EQ(boss->Animator()->CurrentState(), BossAnimator::State::Hit);
    EXPECT_EQ(lines.size(), 1u);
    // The enraging hit reports its ratio like the others, so six hits give six entries. Comparing
    // floats exactly works here because whole damages keep the health exact; a damage of 0.1 would
    // need a tolerance.
    EXPECT_EQ(m_ratios, (std::vector<float>{0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f}));
}

TEST_F(BossTest, AHitThatEnragesAndEmptiesTheHealthAtOnceStillKills) {
    Boss* boss = MakeBoss();
    std::vector<std::string> lines;
    auto sub = boss->OnAnnounce.Subscribe([&](const std::string& l) { lines.push_back(l); });
    // Twelve from 10 passes the rage limit and zero in a single call. Both announcements are
    // expected, the rage first, but the animator must end up in Death.
    boss->ApplyDamages(12, true);
    EXPECT_FALSE(boss->Alive());
    EXPECT_TRUE(boss->Dying());
    EXPECT_EQ(lines, (std::vector<std::string>{"RobotRage", "RobotDeath"}));
    Step(1);
    EXPECT_EQ(boss->Animator()->CurrentState(), BossAnimator::State::Death);
    EXPECT_FALSE(boss->Animator()->StartTimer);
    Step(20); // the four blasts of its death
    int blasts = 0;
    // rfind with position 0 can match only at the start, so this is a prefix test, and its bool
    // adds 0 or 1 to the count.
    for (const std::string& s : m_bctx.played) blasts += s.rfind("explosion", 0) == 0;
    EXPECT_EQ(blasts, 4);
}

TEST_F(BossTest, HitsWhileImmuneOrDeadChangeNothingAndRaiseNothing) {
    Boss* boss = MakeBoss();
    boss->Immune = true;
    boss->ApplyDamages(3, true);
    EXPECT_FLOAT_EQ(boss->Health(), 10.0f);
    boss->Immune = false;
    // Taking exactly the 10 points left is enough to kill; the health need not go below zero.
    boss->ApplyDamages(10, false);
    EXPECT_FALSE(boss->Alive());
    // Counted after the fatal hit, so only an event raised by hitting the dead boss could change
    // the size.
    const size_t events = m_ratios.size();
    boss->ApplyDamages(1, true);
    EXPECT_EQ(m_ratios.size(), events);
    EXPECT_FLOAT_EQ(boss->Health(), 0.0f);
}

TEST_F(BossTest, TheJumpIsAnImmuneWindowAndLandsAShockwave) {
    m_data->FarPatterns = {P("Jump", 0, 0)};
    Boss* boss = MakeBoss();
    // Taken before the attack: the wave is still out of the pool when the boss is back in idle, so
    // the count there is one lower.
    const int idle = m_pool->IdleCount("boss_shockwave");
    Until(boss, BossAnimator::State::Attack);
    EXPECT_EQ(boss->Animator()->CurrentAttack(), "Jump");
    EXPECT_TRUE(boss->Immune);
    boss->ApplyDamages(1, true);
    EXPECT_FLOAT_EQ(boss->Health(), 10.0f);
    Until(boss, BossAnimator::State::Idle);
    EXPECT_FALSE(boss->Immune);
    EXPECT_EQ(m_pool->IdleCount("boss_shockwave"), idle - 1);
    boss->ApplyDamages(1, true);
    EXPECT_FLOAT_EQ(boss->Health(), 9.0f);
}

// Which list the next pattern comes from, and how long it waits.
TEST_F(BossTest, ThePatternComesFromTheListOfRageAndDistance) {
    struct Row {
        bool enraged, close;
        const char* trigger;
        float wait;
    };
    // Enraging keeps the wait that was running and adds the rage pattern's own.
    const std::vector<Row> rows = {
        {false, false, "SingleBullet", 1},
        {false, true, "Punch", 3},
        {true, false, "Bomb", 1 + 5},
        {true, true, "MultiBullets", 3 + 7},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.trigger));
        // The move has to come before MakeBoss, because the distance is already reflected in the
        // pattern it returns with.
        Teleport(m_player, r.close ? glm::vec3(0, 0, 6) : glm::vec3(0, 0, 30));
        Step(2);
        Boss* boss = MakeBoss();
        // Five points bring the health exactly to the rage limit. For the close row the wait
        // becomes Punch's 3 plus the 7 of MultiBullets, 10 s in all.
        if (r.enraged) boss->ApplyDamages(5, false);
        ASSERT_TRUE(boss->Animator()->CurrentPattern);
        EXPECT_EQ(boss->Animator()->CurrentPattern->PatternTrigger, r.trigger);
        EXPECT_FLOAT_EQ(boss->Animator()->WaitingTime(), r.wait);
        Engine::Component::Destroy(boss->gameObject());
        Step(1);
    }
}

TEST_F(BossTest, AnAttackWaitsItsTimeBeforeAndTheNextOneTheTimeAfterToo) {
    Boss* boss = MakeBoss(); // the player is far ahead: single bullets, 1 s before, 2 s after
    Until(boss, BossAnimator::State::Idle);
    // Measured from the frame idle begins, so the intro is left out; the later measurement leaves
    // out the attack's clip in the same way.
    const float first = Until(boss, BossAnimator::State::Attack);
    EXPECT_NEAR(first, 1.0f, 0.05f);
    // Taken when the attack has begun but its clip has not fired yet, so the one bullet missing at
    // the next idle is this attack's.
    const int idle = m_pool->IdleCount("boss_bullet");
    Until(boss, BossAnimator::State::Idle);
    EXPECT_EQ(m_pool->IdleCount("boss_bullet"), idle - 1); // the shot left
    EXPECT_FLOAT_EQ(boss->Animator()->WaitingTime(), 2.0f + 1.0f);
    // The clip's rest after its event counts towards the wait, as the timer runs only in idle.
    const float next = Until(boss, BossAnimator::State::Attack);
    EXPECT_NEAR(next, 3.0f, 0.05f);
}

TEST_F(BossTest, AFlinchCancelsAnAttackThatWasDue) {
    Boss* boss = MakeBoss();
    Until(boss, BossAnimator::State::Idle);
    // The bullet is due after 1 s. Stopping at 0.9 s leaves the boss in idle with the attack
    // close, which is when a flinch has to cancel it.
    Until(boss, BossAnimator::State::Attack, 0.9f);
    boss->ApplyDamages(1, true);
    Step(1);
    EXPECT_EQ(boss->Animator()->CurrentState(), BossAnimator::State::Hit);
    EXPECT_FALSE(boss->Animator()->CanTriggerPattern);
}

TEST_F(BossTest, TheBossTurnsToFaceOnlyForAimedAttacks) {
    struct Row {
        const char* trigger;
        bool turns;
    };
    for (const Row& r : std::vector<Row>{
             {"SingleBullet", true}, {"Bomb", true}, {"Punch", true}, {"MultiBullets", false}, {"Jump", false}}) {
        SCOPED_TRACE(r.trigger);
        m_data->FarPatterns = {P(r.trigger, 0, 0)};
        Teleport(m_player, {30, 0, -30}); // behind and to the right
        Step(2);
        Boss* boss = MakeBoss();
        Until(boss, BossAnimator::State::Idle);
        Step(2);
        EXPECT_EQ(boss->Animator()->CurrentState() == BossAnimator::State::Target, r.turns);
        if (r.turns) {
            Until(boss, BossAnimator::State::Attack);
            glm::vec3 to = m_player->GetPosition() - boss->transform()->position();
            // Dropping the height leaves only the turn about the vertical axis, so a difference in
            // height cannot widen the angle.
            to.y = 0;
            float angle = glm::degrees(std::acos(glm::dot(glm::normalize(to), boss->transform()->forward())));
            EXPECT_LE(angle, m_data->TargetAngle + 1.0f);
        }
        Engine::Component::Destroy(boss->gameObject());
        Step(1);
    }
}

TEST_F(BossTest, ARingOfTwentyLeavesEveryEighteenDegreesFromStraightAhead) {
    for (glm::vec3 forward : {glm::vec3(0, 0, 1), glm::vec3(1, 0, 0), glm::normalize(glm::vec3(-1, 0, 1))}) {
        // The heading is measured from +z towards +x: the three directions give 0, 90 and -45
        // degrees.
        const float start = glm::degrees(std::atan2(forward.x, forward.z));
        for (int i = 0; i < 20; ++i) {
            glm::vec3 p = BossAnimator::RingPoint(glm::vec3(0), forward, i, 20, 15, 5);
            EXPECT_NEAR(p.y, 5.0f, 1e-4f);
            EXPECT_NEAR(std::hypot(p.x, p.z), 15.0f, 1e-3f);
            // Clockwise seen from above: each bullet 18 degrees to the right of the one before.
            float a = glm::degrees(std::atan2(p.x, p.z)) - start - 18.0f * static_cast<float>(i);
            // Brings the difference into -180 to 180. From a heading of 0 the last bullet stands
            // at 342 degrees, which atan2 gives as -18; less 342 that is -360, and the remainder
            // is 0.
            a = std::remainder(a, 360.0f);
            EXPECT_NEAR(a, 0.0f, 1e-2f) << i;
        }
    }
}

TEST_F(BossTest, WithoutAnIntervalTheWholeRingLeavesInOneFrame) {
    Boss* boss = MakeBoss();
    const int idle = m_pool->IdleCount("boss_bullet");
    boss->Animator()->OnMultiBullets();
    EXPECT_EQ(m_pool->IdleCount("boss_bullet"), idle - 20);
    // With an interval, one bullet a step.
    m_data->MultiBulletsInterval = 0.1f;
    Boss* slow = MakeBoss();
    // Counted again because the first boss's 20 bullets are still out, which leaves 4 of the 24.
    const int before = m_pool->IdleCount("boss_bullet");
    slow->Animator()->OnMultiBullets();
    EXPECT_EQ(m_pool->IdleCount("boss_bullet"), before - 1);
}

TEST_F(BossTest, ABombFliesItsTimeAndBlowsUpOnce) {
    Boss* boss = MakeBoss();
    const int idle = m_pool->IdleCount("boss_bomb");
    boss->Animator()->OnBomb();
    EXPECT_EQ(m_pool->IdleCount("boss_bomb"), idle - 1);
    EXPECT_EQ(m_pool->IdleCount("target_projector"), 1);
    // The checks at 1.9 s and 2.1 s enclose the end of a two-second flight. The projector goes out
    // with the bomb and comes back with it.
    Seconds(1.9f);
    EXPECT_EQ(m_pool->IdleCount("boss_bomb"), idle - 1);
    Seconds(0.2f);
    EXPECT_EQ(m_pool->IdleCount("boss_bomb"), idle);
    EXPECT_EQ(m_pool->IdleCount("target_projector"), 2);
    // A bomb that hits something and then ends its flight goes back to the pool once.
    boss->Animator()->OnBomb();
    BossBomb* bomb = nullptr;
    for (auto* b : m_world->FindObjectsOfType<BossBomb>())
        if (!b->Released()) bomb = b;
    ASSERT_TRUE(bomb);
    // The bomb is set off by a contact, exploded again by hand and then left past the end of its
    // flight. A second return to the pool would show in the idle count.
    bomb->OnTriggerEnter(nullptr);
    bomb->Explode();
    Seconds(2.2f);
    EXPECT_EQ(m_pool->IdleCount("boss_bomb"), idle);
}

TEST_F(BossTest, ABombShakesTheCameraOnlyNearThePlayerAndBoundedly) {
    struct Row {
        float d2, amplitude;
    };
    // The distance is given squared. The middle rows fit 25 / d2, so 25 gives 1 and 250 gives 0.1;
    // close in, the cap holds, and at 300 the shake is already cut to nothing.
    for (const Row& r : std::vector<Row>{{0.0f, BossBomb::c_MaxShake},
                                         {0.001f, BossBomb::c_MaxShake},
                                         {25.0f, 1.0f},
                                         {250.0f, 0.1f},
                                         {300.0f, 0.0f},
                                         {5000.0f, 0.0f}})
        EXPECT_NEAR(BossBomb::ShakeAmplitude(r.d2), r.amplitude, 1e-4f) << r.d2;
}

TEST_F(BossTest, ABulletSinksTowardsThePlayerWithoutOvershootingOrClimbing) {
    struct Row {
        float y, launch, player, age, timeAlive, speed, expected;
    };
    // The aim height is 1 above the player. In the second row the bullet can sink 9, from 10 to 1,
    // and half of that leaves 5.5. In the last the aim height of 11 lies above the launch, so it
    // stays at 5.
    for (const Row& r : std::vector<Row>{
             {10, 10, 0, 0, 2, 20, 10},      // no sinking at launch
             {10, 10, 0, 1.5f, 2, 20, 5.5f}, // factor 0.5: half way to the aim height
             {10, 10, 0, 2, 2, 60, 1},       // factor 2: held at the aim height
             {5, 5, 10, 1, 2, 30, 5},        // never above its launch height
         })
        EXPECT_NEAR(BossBullet::SinkHeight(r.y, r.launch, r.player, r.age, r.timeAlive, r.speed), r.expected, 1e-4f);
}

TEST_F(BossTest, TheShockwaveThrowsCarsOnTheGroundOnlyAndOtherHitsDamageInTheAir) {
    Boss* boss = MakeBoss();
    Car* ground = Spawn({10, 0, 0});
    Car* air = Spawn({-10, 0, 0});
    // Gives both cars time to settle on the ground. The second is then lifted to y 6, and two
    // frames are too few for it to land again.
    Step(20);
    Teleport(air, {-10, 6, 0});
    Step(2);
    ASSERT_TRUE(ground->OnGround());
    ASSERT_FALSE(air->OnGround());
    Engine::Transform* t = m_bctx.Pooled("boss_shockwave");
    auto* wave = t->gameObject()->GetComponent<BossShockwave>();
    wave->SetContext(&m_bctx);
    t->SetPosition(boss->transform()->position());
    wave->Init(15);
    // No frame runs between these readings and the hits, so gravity adds nothing and any change of
    // velocity comes from the wave.
    const glm::vec3 vg = ground->GetVelocity(), va = air->GetVelocity();
    wave->HitCar(*ground);
    wave->HitCar(*air);
    EXPECT_GT(glm::length(ground->GetVelocity() - vg), 1.0f);
    EXPECT_NEAR(glm::length(air->GetVelocity() - va), 0.0f, 1e-3f);
    // The wave throws the car but takes nothing from it; the bullet below is the opposite case,
    // with damage to the car in the air.
    EXPECT_EQ(Taken(ground), 0.0f);
    // A bullet in the air still damages.
    Engine::Transform* bt = m_bctx.Pooled("boss_bullet");
    auto* bullet = bt->gameObject()->GetComponent<BossBullet>();
    bullet->SetContext(&m_bctx);
    bullet->Init({1, 0, 0}, 10, 20, 15);
    const float before = Taken(air);
    bullet->HitCar(*air);
    EXPECT_GT(Taken(air), before);
}
} // namespace
