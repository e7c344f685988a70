// The crate schedule and the pickup: delays, one crate per point, the boss phase's forced
// crate and stretch, who may take a crate, the family draw by race position, and which
// running effect a new pickup ends.
#include <gtest/gtest.h>

#include <set>

#include "tests/game/bonuses/BonusFixture.h"

namespace {
class BonusScheduleTest : public BonusFixture {};

int Crates(BonusManager* m) { return static_cast<int>(m->LiveCrates().size()); }

TEST_F(BonusScheduleTest, NoCrateBeforeTheDelayThenOnePerPoint) {
    Point({-10, 0, 0});
    Point({10, 0, 0});
    Prepare({"bonus_heal"}, 2.0f, 3.0f);
    m_manager->InitSpawns("game");
    // Stops 0.1 s short of the 2 s delay; the next call ends 0.1 s after it.
    Seconds(1.9f);
    EXPECT_EQ(Crates(m_manager), 0);
    Seconds(0.2f);
    EXPECT_EQ(Crates(m_manager), 2);
    Seconds(10.0f); // nobody takes them: still one per point
    EXPECT_EQ(Crates(m_manager), 2);
    // A count of 1 shows that the first crates are still there and were not replaced by newer ones
    // during the wait.
    for (BonusSpawn* s : m_manager->Spawns()) EXPECT_EQ(s->SpawnedCount(), 1);
}

TEST_F(BonusScheduleTest, PointsKeepTheirOwnTimingAndListAndServeTheirState) {
    BonusSpawn* own = Point({-10, 0, 0});
    // The point's own values win over the schedule's: first crate at 4 s instead of 1 s, and a
    // shield instead of a repair. So one crate stands at 1.2 s and two at 4.2 s.
    own->m_firstSpawn = 4.0f;
    own->m_bonusses = {"bonus_shield"};
    Point({10, 0, 0});
    BonusSpawn* boss = Point({0, 0, 10}, "bossfight");
    Prepare({"bonus_heal"}, 1.0f, 3.0f);
    m_manager->InitSpawns("game");
    Seconds(1.2f);
    ASSERT_EQ(Crates(m_manager), 1);
    EXPECT_EQ(m_manager->LiveCrates()[0]->GetPoolId(), "bonus_heal");
    Seconds(3.0f);
    ASSERT_EQ(Crates(m_manager), 2);
    ASSERT_TRUE(own->Crate());
    EXPECT_EQ(own->Crate()->GetPoolId(), "bonus_shield");
    EXPECT_EQ(boss->SpawnedCount(), 0); // the boss phase's point stays idle in the match
    EXPECT_FALSE(boss->Waiting());
}

TEST_F(BonusScheduleTest, TheForcedBossCrateAppearsAtExactlyOnePoint) {
    for (float x : {-12.0f, -4.0f, 4.0f, 12.0f}) Point({x, 0, 0}, "bossfight");
    Prepare({"bonus_heal"}, 1.0f, 3.0f, "bonus_gun");
    m_manager->InitSpawns("bossfight");
    Seconds(1.2f);
    int guns = 0;
    // The comparison adds 0 or 1. The list holds only repairs, so a gun crate can come only from
    // the schedule's first boss bonus.
    for (Bonus* b : m_manager->LiveCrates()) guns += b->GetPoolId() == "bonus_gun";
    EXPECT_EQ(Crates(m_manager), 4);
    EXPECT_EQ(guns, 1);
}

TEST_F(BonusScheduleTest, ACarOnTheGroundTakesTheCrateAndThePointWaitsTheInterval) {
    BonusSpawn* p = Point({0, 0, 10});
    Prepare({"bonus_shield"}, 0.5f, 3.0f);
    m_manager->InitSpawns("game");
    Car* car = Spawn({0, 0, 0});
    Seconds(0.6f);
    ASSERT_TRUE(p->Crate());
    // 90 steps of 0.02 s are 1.8 s of driving towards the crate 10 ahead.
    Drive(car, 1.0f, 0.0f, 90);
    EXPECT_TRUE(Has(car, "bonus_shield"));
    EXPECT_EQ(Crates(m_manager), 0);
    EXPECT_TRUE(p->Waiting());
    // The 3 s wait started at the pickup, somewhere in the drive, so between 1.2 and 3 s may be
    // left.
    EXPECT_NEAR(p->NextSpawnAt() - Engine::Time::time, 3.0, 1.9); // drawn when taken, up to 1.8 s ago
}

TEST_F(BonusScheduleTest, InTheBossPhaseAnIntactPlayerWaitsTwiceTheInterval) {
    BonusSpawn* p = Point({0, 0, 10}, "bossfight");
    Prepare({"bonus_shield"}, 0.5f, 3.0f);
    m_manager->InitSpawns("bossfight");
    Car* car = Spawn({0, 0, 0});
    car->SetPlayer(true, true);
    m_ctx.player = car;
    Seconds(1.1f); // the crate has dropped onto its point
    ASSERT_TRUE(p->Crate());
    Teleport(car, {0, 0, 10});
    Step(2);
    ASSERT_TRUE(Has(car, "bonus_shield"));
    // Twice the 3 s interval. The car is moved straight onto the crate, so only 0.04 s can have
    // passed since the pickup and the tolerance can be tight.
    EXPECT_NEAR(p->NextSpawnAt() - Engine::Time::time, 6.0, 0.1);
}

TEST_F(BonusScheduleTest, TwoCarsInOneStepMakeOnePickup) {
    BonusSpawn* p = Point({0, 0, 10});
    // The long interval keeps a second crate from appearing and being counted as another pickup.
    Prepare({"bonus_shield"}, 0.5f, 30.0f);
    m_manager->InitSpawns("game");
    Car* a = Spawn({-20, 0, 0});
    Car* b = Spawn({20, 0, 0});
    int pickups = 0;
    auto sub = m_manager->OnAnyBonusTaken.Subscribe([&](Car&, const std::string&) { ++pickups; });
    Seconds(1.1f);
    ASSERT_TRUE(p->Crate());
    // Both cars are put 0.6 to either side of the crate, so they touch it in the same step.
    Teleport(a, {-0.6f, 0, 10});
    Teleport(b, {0.6f, 0, 10});
    Step(3);
    EXPECT_EQ(pickups, 1);
    // Unequal means that exactly one of the two cars holds the shield.
    EXPECT_NE(Has(a, "bonus_shield"), Has(b, "bonus_shield"));
}

TEST_F(BonusScheduleTest, AirborneAndWreckedCarsPassThrough) {
    struct Case {
        const char* name;
        bool wrecked;
        float height;
    };
    // A car counts as on the ground within 5 below it: the airborne case's crate floats high.
    for (const Case& c : {Case{"airborne", false, 8.0f}, Case{"wrecked", true, 0.0f}}) {
        SCOPED_TRACE(c.name);
        // The two cases stand 60 apart, so the second car cannot touch what the first case left
        // behind.
        BonusSpawn* p = Point({c.wrecked ? 30.0f : -30.0f, c.height, 10});
        Prepare({"bonus_shield"}, 0.3f, 30.0f);
        m_manager->InitSpawns("game");
        Car* car = Spawn({c.wrecked ? 30.0f : -30.0f, 0, -5});
        Seconds(1.0f);
        ASSERT_TRUE(p->Crate());
        if (c.wrecked) car->Explode();
        // Dropped from above, the airborne car falls through the crate and lands under it.
        Teleport(car, p->transform()->position() + glm::vec3(0, c.wrecked ? 0.0f : 5.0f, 0));
        Seconds(2.5f);
        EXPECT_EQ(car->ActiveBonus(), "");
        EXPECT_TRUE(p->Crate());
        // Returns this case's crate, so the next case starts with none.
        m_manager->Clean();
    }
}

TEST_F(BonusScheduleTest, TheFamilyDrawFollowsThePlayersRacePosition) {
    Car* car = Spawn({0, 0, 0});
    struct Case {
        const char* name;
        std::vector<std::string> list;
        int position;
        bool check;
        std::set<std::string> expected; // every id that may come, all of which must come
    };
    // The position limits the draw only when asked to, and only while it leaves something to draw:
    // at position 1 the hammer alone remains from the full list, but with just gun and ball both
    // may come. A list without any attack bonus gives an empty id.
    const std::vector<Case> cases = {
        {"leader: only what position 1 allows", {"bonus_hammer", "bonus_gun", "bonus_ball"}, 1, true, {"bonus_hammer"}},
        {"third: everything",
         {"bonus_hammer", "bonus_gun", "bonus_ball"},
         3,
         true,
         {"bonus_hammer", "bonus_gun", "bonus_ball"}},
        {"nothing allowed at 1: the position is ignored",
         {"bonus_gun", "bonus_ball"},
         1,
         true,
         {"bonus_gun", "bonus_ball"}},
        {"computer cars are not checked",
         {"bonus_hammer", "bonus_gun", "bonus_ball"},
         1,
         false,
         {"bonus_hammer", "bonus_gun", "bonus_ball"}},
        {"no such family in the list: nothing", {"bonus_heal", "bonus_shield"}, 1, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_manager->SetBonusses(c.list);
        m_ctx.racePosition = c.position;
        std::set<std::string> seen;
        // With three ids equally likely, the chance that 60 draws miss one of them is about 3 *
        // (2/3)^60, far below one in a billion.
        for (int i = 0; i < 60; ++i) {
            std::string id = m_manager->TakeBonusFamily(*car, BonusFamily::Attack, c.check);
            if (!id.empty()) seen.insert(id);
        }
        EXPECT_EQ(seen, c.expected);
        Step(1);
    }
}

TEST_F(BonusScheduleTest, UnknownIdsAreContentErrorsAndGiveNothing) {
    Car* car = Spawn({0, 0, 0});
    Engine::LogCapture log;
    // The unknown id is reported and dropped, and the rest of the list stays in use.
    m_manager->SetBonusses({"bonus_nope", "bonus_heal"});
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "bonus_nope has no registered crate template"));
    EXPECT_EQ(m_manager->Bonusses(), std::vector<std::string>{"bonus_heal"});
    // TakeBonus checks the id again for itself, so a caller that bypasses the list gets null and
    // the car keeps no bonus.
    EXPECT_EQ(m_manager->TakeBonus(*car, "bonus_nope", 5.0f), nullptr);
    EXPECT_TRUE(log.Contains("BONUS EFFECT bonus_nope NOT REGISTERED"));
    EXPECT_EQ(car->ActiveBonus(), "");
}

TEST_F(BonusScheduleTest, ANewPickupEndsTheRunningEffectButARepairDoesNot) {
    Car* car = Spawn({0, 0, 0});
    // The car needs some damage first, or the repair would have nothing to show.
    car->gameObject()->GetComponent<CarDamages>()->AddDamage(car->GetPosition(), 20.0f);
    ASSERT_LT(car->GetMinimumCondition(), 1.0f);
    m_manager->TakeBonus(*car, "bonus_shield", 10.0f);
    Seconds(0.3f);
    // The repair works at once and never becomes the active bonus, so the shield keeps running
    // beside it.
    m_manager->TakeBonus(*car, "bonus_heal", 0.0f);
    Step(1);
    EXPECT_TRUE(Has(car, "bonus_shield"));
    EXPECT_TRUE(car->IsShielded());
    EXPECT_FLOAT_EQ(car->GetMinimumCondition(), 1.0f);
    m_manager->TakeBonus(*car, "bonus_gun", 10.0f);
    // The active id changes at the pickup, while the old shield still protects until its bubble
    // has closed. Code asking about protection must use IsShielded, not the active id.
    EXPECT_TRUE(Has(car, "bonus_gun"));
    EXPECT_TRUE(car->IsShielded()); // the bubble closes over 0.15 s
    Seconds(0.3f);
    EXPECT_FALSE(car->IsShielded());
    EXPECT_TRUE(Has(car, "bonus_gun"));
}

TEST_F(BonusScheduleTest, CleanReturnsTheCratesAndStopsThePoints) {
    BonusSpawn* p = Point({0, 0, 10});
    Prepare({"bonus_heal"}, 0.3f, 3.0f);
    m_manager->InitSpawns("game");
    Seconds(0.4f);
    ASSERT_EQ(Crates(m_manager), 1);
    // Read while the crate is out of the pool, so its return shows as exactly one more idle
    // object.
    const int idle = m_pool->IdleCount("bonus_heal");
    m_manager->Clean();
    EXPECT_EQ(Crates(m_manager), 0);
    EXPECT_EQ(m_pool->IdleCount("bonus_heal"), idle + 1);
    EXPECT_FALSE(p->Waiting());
    // Longer than the 3 s interval, so a point still running would have made a new crate by now.
    Seconds(5.0f);
    EXPECT_EQ(Crates(m_manager), 0);
}
} // namespace

// The kept list of live crates is always what a walk of the crates node finds, whatever
// comes and goes between two asks (new crates, taken, hidden, shown, the whole node off).
TEST_F(BonusScheduleTest, TheLiveCrateListFollowsEveryComingAndGoing) {
    Point({-10, 0, 0});
    Point({10, 0, 0});
    Point({0, 0, 10});
    Prepare({"bonus_heal"}, 0.5f, 1.0f);
    m_manager->InitSpawns("game");
    // Rebuilds the expected list from the scene itself, passing over hidden and taken crates. The
    // vectors are compared element by element, so the kept list must match in order too.
    auto walk = [this] {
        std::vector<Bonus*> out;
        for (Bonus* b : m_manager->CratesNode()->gameObject()->GetComponentsInChildren<Bonus>(false))
            if (!b->Taken()) out.push_back(b);
        return out;
    };
    EXPECT_TRUE(m_manager->LiveCrates().empty());
    Seconds(0.6f);
    ASSERT_EQ(m_manager->LiveCrates(), walk());
    ASSERT_EQ(m_manager->LiveCrates().size(), 3u);
    // A copy, because the manager's own list changes as crates are taken or hidden.
    std::vector<Bonus*> crates = m_manager->LiveCrates();
    // Taking the middle crate checks that the other two keep their order.
    crates[1]->Take();
    EXPECT_EQ(m_manager->LiveCrates(), walk());
    EXPECT_EQ(m_manager->LiveCrates().size(), 2u);
    // Calling Take on the crate itself does not make its point refill, so the count stays at 2
    // although this wait is longer than the 1 s interval.
    Seconds(2.5f); // frames pass, the crates bob: nothing comes or goes
    EXPECT_EQ(m_manager->LiveCrates(), walk());
    crates = m_manager->LiveCrates();
    // A hidden crate leaves the list without being taken, and has to come back in its old place
    // when shown.
    crates[0]->gameObject()->SetActive(false);
    EXPECT_EQ(m_manager->LiveCrates(), walk());
    crates[0]->gameObject()->SetActive(true);
    EXPECT_EQ(m_manager->LiveCrates(), walk());
    // Switching off the manager's object hides the crates without changing them, so the list
    // empties and the same two return when it is switched on again.
    m_manager->gameObject()->SetActive(false);
    EXPECT_EQ(m_manager->LiveCrates(), walk());
    EXPECT_TRUE(m_manager->LiveCrates().empty());
    m_manager->gameObject()->SetActive(true);
    EXPECT_EQ(m_manager->LiveCrates(), walk());
    EXPECT_EQ(m_manager->LiveCrates().size(), 2u);
}
