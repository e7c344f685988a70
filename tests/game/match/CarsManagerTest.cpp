// The match director on the real main scene with small test levels: a lone player wins at
// once, cars that may not move stay put, the race order, the end of a match, cleaning.
#include <gtest/gtest.h>
#include "game/flow/GameManager.h"
#include "game/app/GameBoot.h"

#include <cmath>
#include <filesystem>
#include <algorithm>
#include <fstream>

#include "tests/support/TestUtil.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Rng.h"
#include "engine/core/Template.h"
#include "engine/physics/Physics.h"
#include "engine/audio/AudioMixer.h"
#include "engine/render/DecalProjector.h"
#include "engine/render/ParticleSystem.h"
#include "game/audio/Speaker.h"
#include "game/cars/Car.h"
#include "game/cars/CarContactParticles.h"
#include "game/cars/CarSoundEngine.h"
#include "game/core/Pool.h"
#include "game/cars/CarDamages.h"
#include "game/core/SaveManager.h"
#include "game/core/StateManager.h"
#include "game/core/TimeManager.h"
#include "game/drivers/IAPilot.h"
#include "game/flow/LevelManager.h"
#include "game/match/CarRaceProgress.h"
#include "game/match/CarsManager.h"
#include "game/progression/ProgressionManager.h"
#include "game/match/PlayerMarker.h"

namespace {
// Gives every test a booted main scene and a folder of small levels of its own. SetUp writes the
// level and arena files, points the resource roots at them and boots. A test then calls Start to
// enter a level and drives time with Frames and Seconds. Settings on CarsManager, such as
// m_autopilot, have to be changed before Start if they are to hold from the first frame of the
// match.
class CarsManagerTest : public TestSupport::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        m_content = m_dir + "/content";
        std::filesystem::create_directories(m_content + "/levels");
        // OpponentsCount includes the player's car: 1 gives a match with the player alone, and 4
        // gives the player and three computer cars.
        Level("test_solo", R"("Arena":"arenas/crater","OpponentsCount":1)");
        // Plays on the same arena with the same car id as test_still, so that the damage
        // multipliers of the two can be compared car by car.
        Level("test_gentle",
              R"("Arena":"arenas/crater","OpponentsCount":3,"OpponentsCars":["car_rally"],"DamageMultiplier":0.5)");
        Level("test_still",
              R"("Arena":"arenas/crater","OpponentsCount":4,"OpponentsCars":["car_rally"],"OpponentsCanMove":false)");
        Level(
            "test_clock",
            R"("Arena":"arenas/crater","OpponentsCount":4,"OpponentsCars":["car_rally"],"OpponentsCanMove":false,"TimeLimit":10)");
        Level("test_race",
              R"("Arena":"arenas/loop","OpponentsCount":4,"OpponentsCars":["car_rally"],"RaceMode":true,"RaceLaps":1)");
        Level("test_crowd",
              R"("Arena":"arenas/crater","OpponentsCount":7,"OpponentsCars":["car_rally"],"OpponentsCanMove":false)");
        // The bad id comes first in the list. One test checks that a match skips it, another that
        // the level check refuses it.
        Level("test_badcars", R"("Arena":"arenas/crater","OpponentsCount":3,"OpponentsCars":["car_nope","car_rally"])");
        // An arena with one spawn point over its floor and one over the void.
        std::filesystem::create_directories(m_content + "/templates/arenas");
        // The floor is 40 wide and its top is at y = 0 (centre -0.5, height 1). A is 3 above it,
        // while B at x = 500 has nothing below. The temporary stream closes at the end of the
        // statement, so the file is complete before anything loads it.
        std::ofstream(m_content + "/templates/arenas/test_void.json")
            << R"({"name":"VoidTest","components":[{"type":"Arena","useRadius":false}],"children":[)"
            << R"({"name":"Floor","layer":"Ground","position":[0,-0.5,0],"components":[{"type":"BoxCollider","size":[40,1,40]}]},)"
            << R"({"name":"Spawner","components":[{"type":"FixedSpawner"}],"children":[)"
            << R"({"name":"A","position":[0,3,0]},{"name":"B","position":[500,3,0]}]}]})";
        // A duel: the player's car stands 15 to the right of a computer car facing +z.
        std::ofstream(m_content + "/templates/arenas/test_duel.json")
            << R"({"name":"DuelTest","components":[{"type":"Arena","radius":200}],"children":[)"
            << R"({"name":"Floor","layer":"Ground","position":[0,-0.5,0],"components":[{"type":"BoxCollider","size":[300,1,300]}]},)"
            << R"({"name":"Spawner","components":[{"type":"FixedSpawner"}],"children":[)"
            << R"({"name":"Player","position":[15,0,5]},{"name":"Hunter","position":[0,0,0]}]}]})";
        // This level and test_hunt0 differ only in OpponentsAgressivity, so a different steering
        // result can come only from that value.
        Level(
            "test_hunt1",
            R"("Arena":"arenas/test_duel","OpponentsCount":2,"OpponentsCars":["car_rally"],"OpponentsAgressivity":1)");
        Level(
            "test_hunt0",
            R"("Arena":"arenas/test_duel","OpponentsCount":2,"OpponentsCars":["car_rally"],"OpponentsAgressivity":0)");
        Level("test_void", R"("Arena":"arenas/test_void","OpponentsCount":2,"OpponentsCars":["car_rally"])");
        // Four cars far apart: the player 80 to the right of a computer car facing +z, two more
        // over 200 away.
        std::ofstream(m_content + "/templates/arenas/test_four.json")
            << R"({"name":"FourTest","components":[{"type":"Arena","radius":400}],"children":[)"
            << R"({"name":"Floor","layer":"Ground","position":[0,-0.5,0],"components":[{"type":"BoxCollider","size":[500,1,500]}]},)"
            << R"({"name":"Spawner","components":[{"type":"FixedSpawner"}],"children":[)"
            << R"({"name":"Player","position":[80,0,10]},{"name":"Hunter","position":[0,0,0]},)"
            << R"({"name":"C","position":[-150,0,-150]},{"name":"D","position":[150,0,-150]}]}]})";
        // Aggressivity 0 makes the computer car timid. The showdown test needs that to show that
        // the last cars hunt whatever their level says.
        Level(
            "test_four",
            R"("Arena":"arenas/test_four","OpponentsCount":4,"OpponentsCars":["car_rally"],"OpponentsAgressivity":0)");
        // Perches off the ground layer: a tall crate on the floor and a shelf over the void.
        std::ofstream(m_content + "/templates/arenas/test_perch.json")
            << R"({"name":"PerchTest","components":[{"type":"Arena","useRadius":false}],"children":[)"
            << R"({"name":"Floor","layer":"Ground","position":[0,-0.5,0],"components":[{"type":"BoxCollider","size":[40,1,40]}]},)"
            << R"({"name":"Crate","layer":"Wall","position":[0,4,10],"components":[{"type":"BoxCollider","size":[8,8,8]}]},)"
            << R"({"name":"Shelf","layer":"Wall","position":[100,4,0],"components":[{"type":"BoxCollider","size":[8,1,8]}]},)"
            << R"({"name":"Spawner","components":[{"type":"FixedSpawner"}],"children":[)"
            << R"({"name":"Player","position":[0,0,-15]},{"name":"B","position":[-10,0,0]},{"name":"C","position":[10,0,0]}]}]})";
        Level(
            "test_perch",
            R"("Arena":"arenas/test_perch","OpponentsCount":3,"OpponentsCars":["car_rally"],"OpponentsCanMove":false)");
        // The roots are set once the files exist and before BuildScene. The real content stays
        // among them, since arenas/crater, arenas/loop and the cars aren't written here. Clearing
        // the cache keeps templates loaded earlier from standing in for these.
        Engine::Resources::SetRoots({SKIDLARK_CONTENT_DIR, m_content});
        Engine::Templates::ClearCache();
        Engine::Physics::LoadSettings();
        GameBoot::BuildScene();
        // Waits for the boot to reach the menu or the consent screen, for at most 600 frames, so a
        // boot that hangs can't hang the test.
        for (int i = 0; i < 600 && State() != "menu" && State() != "gdpr"; ++i) Frames(1);
        SaveManager::Instance()->SetLevel(3);
        CarsManager::Instance()->m_autopilot = true;
        CarsManager::Instance()->m_autoStart = true; // the director alone: no intro, no countdown
    }
    // body is a bare list of JSON pairs, without braces or a trailing comma. It must not be empty,
    // because a comma is written after LevelId. For example, "Arena":"x" becomes
    // {"LevelId":"id","Arena":"x"}.
    void Level(const std::string& id, const std::string& body) {
        std::ofstream(m_content + "/levels/" + id + ".json") << R"({"LevelId":")" << id << R"(",)" << body << "}";
    }
    std::string State() { return StateManager::Instance()->CurrentState(); }
    // Selects the level, seeds the random numbers and only then enters the game state, so that the
    // draws made while the match is set up repeat from run to run. The two frames let the director
    // start it. A failed ASSERT here leaves only this helper; the calling test carries on.
    void Start(const std::string& level) {
        ASSERT_TRUE(LevelManager::Instance()->SelectLevelId(level)) << level;
        Engine::Rng::Seed(2);
        GameManager::Instance()->ChangeState(GameState::Game);
        Frames(2);
        ASSERT_TRUE(CarsManager::Instance()->IsStarted());
    }
    std::string m_content;
};
} // namespace

TEST_F(CarsManagerTest, ALonePlayerWinsOnTheFirstFrameAfterTheStart) {
    Start("test_solo");
    CarsManager* cm = CarsManager::Instance();
    EXPECT_EQ(cm->CarsTotal(), 1);
    EXPECT_FALSE(cm->InGame()); // decided on the first frame after the start
    EXPECT_EQ(cm->PlayerPosition(), 1);
    EXPECT_FALSE(cm->HasBoss());
    // One second after the win the state must still be "game": the switch to "success" comes after
    // the wait, not with the decision.
    Seconds(1.0f); // slow motion: 2 s of game time take longer
    EXPECT_EQ(State(), "game");
    Seconds(10.0f);
    EXPECT_EQ(State(), "success");
    EXPECT_FALSE(cm->GetPlayerCar()->IsPlaying());
    // Cleaning forgets every car, the player's included.
    cm->Clean();
    Frames(1);
    EXPECT_EQ(cm->GetPlayerCar(), nullptr);
    EXPECT_TRUE(cm->GetCars().empty());
    // With no car listed CarsAlive still reads 1, so it can't be used as the size of the list.
    EXPECT_EQ(cm->CarsAlive(), 1);
}

TEST_F(CarsManagerTest, ComputerCarsThatMayNotMoveStayOnTheirSpawn) {
    Start("test_still");
    CarsManager* cm = CarsManager::Instance();
    std::vector<glm::vec3> start;
    // Positions are stored by list index, with the player's car at 0. The comparison below relies
    // on the list keeping its order for the three seconds.
    for (Car* c : cm->GetCars()) start.push_back(c->GetPosition());
    Seconds(3.0f);
    auto cars = cm->GetCars();
    ASSERT_EQ(cars.size(), 4u);
    for (size_t i = 1; i < cars.size(); ++i) {
        // A car that is out may have been thrown or moved, so its position says nothing about
        // driving.
        if (!cars[i]->Alive()) continue;
        EXPECT_FLOAT_EQ(cars[i]->GetSpeed(), 0.0f);
        glm::vec3 d = cars[i]->GetPosition() - start[i];
        // Height is dropped so that a car settling onto the ground doesn't count as movement.
        d.y = 0;
        EXPECT_LT(glm::length(d), 1.5f) << "car " << i; // may be pushed a little, never drives
    }
    // The player's car (autopilot) drives.
    glm::vec3 d = cars[0]->GetPosition() - start[0];
    EXPECT_GT(glm::length(d), 5.0f);
    // Every car stands on the arena's ground, not at minus infinity.
    for (auto& p : start) EXPECT_GT(p.y, -100.0f);
}

TEST_F(CarsManagerTest, RaceOrderFollowsProgressAndFinishedRanksStayLocked) {
    Start("test_race");
    CarsManager* cm = CarsManager::Instance();
    // The cap of 6000 frames ends a race that never finishes; the ASSERT after the loop then
    // reports it. The order is checked on every 60th frame only.
    for (int i = 0; i < 6000 && State() != "success"; ++i) {
        Frames(1);
        if (i % 60 != 0) continue;
        // The list is in race order: totals never rise down the list among living cars.
        auto cars = cm->GetCars();
        for (size_t k = 1; k < cars.size(); ++k) {
            auto* a = cars[k - 1]->gameObject()->GetComponent<CarRaceProgress>();
            auto* b = cars[k]->gameObject()->GetComponent<CarRaceProgress>();
            // Only neighbours that are both alive and still racing are compared. A locked rank is
            // fixed and no longer follows the checkpoint totals, and a car that is out has no
            // place in this order.
            if (cars[k - 1]->Alive() && cars[k]->Alive() && !a->RankLocked() && !b->RankLocked()) {
                // Equal totals are allowed, since two cars can be between the same checkpoints.
                EXPECT_GE(a->TotalCheckpoints(), b->TotalCheckpoints());
            }
        }
    }
    ASSERT_EQ(State(), "success");
    Car* player = cm->GetPlayerCar();
    auto* pp = player->gameObject()->GetComponent<CarRaceProgress>();
    EXPECT_TRUE(pp->HasFinishedRace());
    // Once the race is over, the player's position is the locked rank and not a fresh count.
    EXPECT_EQ(cm->PlayerPosition(), pp->Rank());
    for (Car* c : cm->GetCars()) {
        auto* rp = c->gameObject()->GetComponent<CarRaceProgress>();
        // The implication runs one way: a finisher must have its rank locked, but nothing is
        // claimed about cars that didn't finish.
        if (rp->HasFinishedRace()) {
            EXPECT_TRUE(rp->RankLocked());
        }
    }
}

TEST_F(CarsManagerTest, EveryCarThatLeavesGetsOneRecordWithItsCauseKillerAndPlace) {
    Start("test_still");
    CarsManager* cm = CarsManager::Instance();
    std::vector<CarOutRecord> seen;
    // The handler writes to seen by reference. sub is declared after seen and so is destroyed
    // before it, which means the handler can't outlive the vector.
    auto sub = cm->OnCarOut.Subscribe([&](const CarOutRecord& r) { seen.push_back(r); });
    auto cars = cm->GetCars();
    ASSERT_EQ(cars.size(), 4u);
    Car* player = cm->GetPlayerCar();
    // The killer in the record comes from the last attacker, so it has to be set before the
    // explosion.
    cars[1]->m_lastAttacker.Reset(player);
    cars[1]->Explode();
    // This frame separates the first exit from the next two. Without it all three would count as
    // the same frame and share place 4.
    Frames(1);
    // Two cars out in the same frame share the place of the cars in at its start.
    cars[2]->Kill();
    cars[2]->Kill(); // a second removal adds no record
    cars[3]->Explode();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].car.Get(), cars[1]);
    EXPECT_EQ(seen[0].cause, CarOutCause::Wreck);
    EXPECT_EQ(seen[0].killer.Get(), player);
    // Four cars were in, so the first one out is 4th. Three were in at the start of the next
    // frame, so both cars leaving then are 3rd, and nobody gets place 2.
    EXPECT_EQ(seen[0].position, 4);
    // The cause follows the call: Kill is recorded as a fall and Explode as a wreck. With no
    // attacker set, the killer stays null.
    EXPECT_EQ(seen[1].cause, CarOutCause::Fall);
    EXPECT_EQ(seen[1].killer.Get(), nullptr);
    EXPECT_EQ(seen[1].position, 3);
    EXPECT_EQ(seen[2].position, 3);
    EXPECT_EQ(seen[2].killer.Get(), nullptr);
    EXPECT_GE(seen[2].time, seen[0].time);
    EXPECT_EQ(cm->PlayerKills(), 1); // only the player's wreck counts
    Frames(2);
    EXPECT_FALSE(cm->InGame()); // the last car standing
    auto standings = cm->Standings();
    ASSERT_EQ(standings.size(), 4u);
    EXPECT_EQ(standings[0].position, 1);
    // The places given are 1, 3, 3 and 4, yet entry 1 holds place 4. The standings are therefore
    // not sorted by place; this entry matches cars[1], the first one out.
    EXPECT_EQ(standings[1].position, 4);
}

TEST_F(CarsManagerTest, ARaceFinishIsRecordedWithTheFinishersRank) {
    Start("test_race");
    CarsManager* cm = CarsManager::Instance();
    std::vector<CarOutRecord> finishes;
    auto sub = cm->OnCarOut.Subscribe([&](const CarOutRecord& r) {
        if (r.cause == CarOutCause::Finish) finishes.push_back(r);
    });
    // Finishes are gathered while the race runs, and other cars may finish too, so the player's
    // record has to be picked out afterwards.
    for (int i = 0; i < 6000 && State() != "success"; ++i) Frames(1);
    ASSERT_EQ(State(), "success");
    Car* player = cm->GetPlayerCar();
    // own points into finishes. No frame may run after it is set, because another finish could
    // grow the vector and leave the pointer dangling.
    const CarOutRecord* own = nullptr;
    for (auto& r : finishes)
        if (r.car.Get() == player) own = &r;
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->position, player->gameObject()->GetComponent<CarRaceProgress>()->Rank());
    EXPECT_GT(own->time, 0.0);
}

TEST_F(CarsManagerTest, AnOpponentIdThatIsNotACarIsSkippedForTheNextOne) {
    Start("test_badcars");
    CarsManager* cm = CarsManager::Instance();
    // The unusable id costs no place on the grid: all three cars are there, and each one that
    // isn't the player's has a computer driver.
    ASSERT_EQ(cm->GetCars().size(), 3u);
    for (Car* c : cm->GetCars())
        if (!c->IsPlayer()) {
            EXPECT_NE(c->gameObject()->GetComponent<IAPilot>(), nullptr);
        }
}

TEST_F(CarsManagerTest, TheStartUpCheckRefusesALevelWhoseCarIsNotACar) {
    // Needs no match, only the level files written in SetUp. The message must name both the car
    // and the level, so that whoever edits the content can find the entry. An exception of another
    // type isn't caught here and fails the test.
    try {
        LevelManager::ValidateLevels();
        ADD_FAILURE() << "a level naming car_nope was accepted";
    } catch (const Engine::ContentError& e) {
        EXPECT_NE(std::string(e.what()).find("car_nope"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("levels/test_badcars"), std::string::npos) << e.what();
    }
}

TEST_F(CarsManagerTest, ASpawnPointWithoutGroundKeepsTheSpawnersHeight) {
    // The capture must exist before Start, because the message is logged while the cars are being
    // placed.
    Engine::LogCapture log;
    Start("test_void");
    auto cars = CarsManager::Instance()->GetCars();
    ASSERT_EQ(cars.size(), 2u);
    EXPECT_TRUE(log.Contains("No ground under a spawn point"));
    // Placed on the floor, and at the spawner's height over the void: never minus infinity.
    EXPECT_NEAR(cars[0]->transform()->position().y, 0.0f, 0.01f);
    EXPECT_NEAR(cars[1]->transform()->position().y, 3.0f, 0.01f);
}

TEST_F(CarsManagerTest, AggressivenessTurnsTheComputerCarTowardOrAwayFromItsPrey) {
    struct Case {
        const char* level;
        // The player at (15, 5) seen from a car at the origin facing +z is about 72 degrees to the
        // right. Positive steer turns toward it and negative steer turns away.
        float steer; // the prey is on the right, well off the heading: full strength
    } cases[] = {{"test_hunt1", 2.0f}, {"test_hunt0", -2.0f}};
    CarsManager::Instance()->m_autopilot = false; // the player's car stands still
    for (auto& c : cases) {
        Start(c.level);
        auto cars = CarsManager::Instance()->GetCars();
        ASSERT_EQ(cars.size(), 2u);
        auto* ai = cars[1]->gameObject()->GetComponent<IAPilot>();
        ASSERT_NE(ai, nullptr);
        EXPECT_TRUE(ai->FirstDecision()); // drives straight out of its spawn first
        // One frame in the first decision, to show that the steering stays at zero even with the
        // prey close by.
        Frames(1);
        EXPECT_FLOAT_EQ(ai->Steer(), 0.0f);
        // Ends the straight start at once instead of waiting for its time to run out. The new
        // steering shows only after the next frame.
        ai->PickRandomDecision();
        Frames(1);
        EXPECT_FALSE(ai->FirstDecision());
        EXPECT_FLOAT_EQ(ai->Steer(), c.steer) << c.level;
        // GetSpeed reads 1 at full throttle whichever way the car turns, so fleeing is as fast as
        // hunting. It isn't a distance per second.
        EXPECT_FLOAT_EQ(cars[1]->GetSpeed(), 1.0f); // full throttle
    }
}

// Feedback in a real match: the pool's own counts show what a hit and an explosion took.
TEST_F(CarsManagerTest, AHitSparksFromThePoolAndAnExplosionLeavesAScorchMark) {
    Start("test_still");
    Pool* pool = Pool::Instance();
    CarsManager* cm = CarsManager::Instance();
    Car* player = cm->GetPlayerCar();
    Car* victim = nullptr;
    // Takes the last computer car in the list; any of them would do.
    for (Car* c : cm->GetCars())
        if (!c->IsPlayer()) victim = c;
    ASSERT_NE(player, nullptr);
    ASSERT_NE(victim, nullptr);
    // All later checks compare with these counts: taking an object lowers its idle count by one
    // and giving it back restores it. This avoids tying the test to the pool's sizes.
    const int sparks = pool->IdleCount("car_part");
    const int walls = pool->IdleCount("wall_contact");
    const int marks = pool->IdleCount("explosion_projector");
    // With nothing idle at the start, a drop of one could not be seen.
    ASSERT_GT(sparks, 0);
    ASSERT_GT(marks, 0);

    Frames(2);
    victim->ApplyCollision({.contactPosition = victim->GetPosition(),
                            .direction = {1, 0, 0},
                            .damage = 0.0f,
                            .bump = 0.5f,
                            .attacker = player});
    // An attacker makes it a hit between cars: one car effect is taken and the wall's effects are
    // left alone.
    EXPECT_EQ(pool->IdleCount("car_part"), sparks - 1);
    EXPECT_EQ(pool->IdleCount("wall_contact"), walls);
    CarContactParticles* shown = nullptr;
    // Looks through all effects for the active one with the car effect's pool id, which is the one
    // just taken.
    for (auto* p : m_world->FindObjectsOfType<CarContactParticles>())
        if (p->GetPoolId() == "car_part" && p->gameObject()->activeInHierarchy()) shown = p;
    ASSERT_NE(shown, nullptr);
    // A bump of 0.5 gives 20 particles. Damage is 0 here, so the sparks don't depend on it.
    EXPECT_EQ(shown->LastCount(), 20);
    auto* ps = shown->gameObject()->GetComponentInChildren<Engine::ParticleSystem>(true);
    // Only red, green and blue are compared. The sparks take the victim's colour, not the
    // attacker's.
    EXPECT_EQ(glm::vec3(ps->color), glm::vec3(victim->Color()));
    Frames(90); // the sparks die and go back
    EXPECT_EQ(pool->IdleCount("car_part"), sparks);
    // A hit with no attacker (a wall) takes the wall's sparks.
    victim->ApplyCollision(
        {.contactPosition = victim->GetPosition(), .direction = {0, 0, 0}, .damage = 1e-7f, .bump = 1e-7f});
    // Even a hit of 1e-7 shows sparks when it is not exactly zero.
    EXPECT_EQ(pool->IdleCount("wall_contact"), walls - 1);

    victim->Explode();
    EXPECT_EQ(pool->IdleCount("explosion_projector"), marks - 1);
    bool underLevel = false;
    // The mark hangs under the level's node, so it belongs to the match and not to the car that
    // exploded.
    for (auto* p : m_world->FindObjectsOfType<Engine::DecalProjector>())
        if (p->gameObject()->activeInHierarchy() && p->transform()->parent() == cm->LevelNode()) underLevel = true;
    EXPECT_TRUE(underLevel);
    // The player's death darkens the mix.
    player->Explode();
    ASSERT_NE(Engine::AudioMixer::Main(), nullptr);
    Frames(2);
    EXPECT_EQ(Engine::AudioMixer::Main()->snapshot(), "dead");
    // Cleaning the match brings every mark back and clears the tyre marks.
    GameManager::Instance()->ChangeState(GameState::Menu);
    Frames(3);
    EXPECT_EQ(pool->IdleCount("explosion_projector"), marks);
    EXPECT_EQ(cm->SkidMarks()->MarkCount(), 0u);
}

TEST_F(CarsManagerTest, ThePlayersAndTheFourNearestEnginesSound) {
    Start("test_crowd");
    CarsManager* cm = CarsManager::Instance();
    Frames(2);
    Car* player = cm->GetPlayerCar();
    std::vector<std::pair<float, Car*>> others;
    // Distances are measured after the frames have run, and no frame passes before the check, so
    // both see the same positions.
    for (Car* c : cm->GetCars())
        if (c != player) others.emplace_back(glm::distance(c->GetPosition(), player->GetPosition()), c);
    // Six other cars are needed so that two are left over beyond the four nearest; otherwise the
    // test could not show that anyone is silenced.
    ASSERT_GE(others.size(), 6u);
    std::sort(others.begin(), others.end(), [](auto& a, auto& b) { return a.first < b.first; });
    EXPECT_TRUE(player->GetSoundEngine()->IsEligible());
    // Indexes 0 to 3 must be eligible, and 4 and 5 must not. The player's own engine comes on top
    // of these four.
    for (size_t i = 0; i < others.size(); ++i) EXPECT_EQ(others[i].second->GetSoundEngine()->IsEligible(), i < 4) << i;
}

TEST_F(CarsManagerTest, APlayersKillUpCloseIsAnnouncedAndSlowsTheGame) {
    Start("test_still");
    CarsManager* cm = CarsManager::Instance();
    Car* player = cm->GetPlayerCar();
    std::vector<Car*> victims;
    for (Car* c : cm->GetCars())
        if (!c->IsPlayer()) victims.push_back(c);
    ASSERT_GE(victims.size(), 2u);
    Speaker* speaker = Speaker::Instance();
    ASSERT_NE(speaker, nullptr);
    struct Case {
        float distance;
        bool slowMo;
    };
    size_t v = 0;
    // The far kill comes first, so no slow motion from the close one can still be running when its
    // absence is checked. Each case uses up one victim.
    for (Case c : {Case{40.0f, false}, Case{3.0f, true}}) {
        Car* victim = victims[v++];
        // Translate takes an offset, so the current position is subtracted from the target: the
        // player lands c.distance from the victim along x.
        player->Translate(victim->GetPosition() + glm::vec3(c.distance, 0, 0) - player->GetPosition());
        Frames(3);
        // Checked again after three frames, because the player's car drives on and physics may
        // push it. The result depends on the distance at the moment of the kill.
        ASSERT_NEAR(glm::distance(player->GetPosition(), victim->GetPosition()), c.distance, 1.0f);
        int lines = speaker->LinesStarted();
        // A hit with no damage and no bump serves only to name the player as the attacker, so that
        // the explosion after it counts as the player's kill.
        victim->ApplyCollision({.contactPosition = victim->GetPosition(),
                                .direction = {1, 0, 0},
                                .damage = 0.0f,
                                .bump = 0.0f,
                                .attacker = player});
        victim->Explode();
        // Both kills get exactly one spoken line; only the slow motion depends on the distance.
        EXPECT_EQ(speaker->LinesStarted(), lines + 1) << c.distance;
        EXPECT_EQ(TimeManager::Instance()->IsSlowMo(), c.slowMo) << c.distance;
        Frames(60); // the slow motion ends by itself
    }
}

TEST_F(CarsManagerTest, TheLastThreeCarsOfAFightHuntEachOtherAtTheTopOfTheDamageRamp) {
    CarsManager::Instance()->m_autopilot = false; // the player's car stands still
    Start("test_four");
    CarsManager* cm = CarsManager::Instance();
    auto cars = cm->GetCars();
    ASSERT_EQ(cars.size(), 4u);
    auto* ai = cars[1]->gameObject()->GetComponent<IAPilot>();
    ASSERT_NE(ai, nullptr);
    // Ends the straight drive out of the spawn; otherwise the steering would be zero whatever the
    // car had decided.
    ai->PickRandomDecision();
    Frames(1);
    // Four in, the nearest car 80 away: beyond the chase distance, the hunter only wanders.
    EXPECT_FALSE(cm->Showdown());
    EXPECT_LT(cm->DamageRamp(), 1.0f);
    // Wandering keeps the steer within 0.4, far from the 2.0 of a car that is hunting.
    EXPECT_LE(std::fabs(ai->Steer()), 0.4f);
    // Takes out D, over 200 away, so the hunter's nearest car is still the player. Only the number
    // of cars changes.
    cars[3]->Kill();
    Frames(1);
    // Three in: the showdown. The timid hunter (aggressiveness 0) turns hard toward the player
    // 80 to its right, and every hit counts at the ramp's top.
    EXPECT_TRUE(cm->Showdown());
    // The same aggressiveness of 0 gives -2 in the level test_hunt0, where the car turns away. In
    // a showdown it is overruled.
    EXPECT_FLOAT_EQ(ai->Steer(), 2.0f);
    EXPECT_FLOAT_EQ(cm->DamageRamp(), ProgressionManager::Instance()->Settings().DamageMultiplierPerPlayersLeft.max);
    // Two cars left: the showdown holds below three as well, until the match is decided.
    cars[2]->Kill();
    Frames(1);
    EXPECT_TRUE(cm->Showdown());
    EXPECT_FLOAT_EQ(ai->Steer(), 2.0f);
}

TEST_F(CarsManagerTest, ACarPerchedOffTheGroundIsPutBackOrCountedOutWithinSeconds) {
    CarsManager::Instance()->m_autopilot = false;
    Start("test_perch");
    CarsManager* cm = CarsManager::Instance();
    std::vector<CarOutRecord> outs;
    // Subscribed before the cars are moved, so a car counted out too early would also be in the
    // list.
    auto sub = cm->OnCarOut.Subscribe([&](const CarOutRecord& r) { outs.push_back(r); });
    auto cars = cm->GetCars();
    ASSERT_EQ(cars.size(), 3u);
    Car* onCrate = cars[1];
    Car* onShelf = cars[2];
    // Lifted onto a crate (its top is beyond the ground ray) and onto a shelf over the void.
    onCrate->Translate(glm::vec3(0.0f, 0.0f, 10.0f) - onCrate->GetPosition() + glm::vec3(0.0f, 8.6f, 0.0f));
    onShelf->Translate(glm::vec3(100.0f, 0.0f, 0.0f) - onShelf->GetPosition() + glm::vec3(0.0f, 5.1f, 0.0f));
    Seconds(2.0f);
    ASSERT_TRUE(onCrate->Alive());
    // The car rests on something solid and still isn't on the ground: the crate is on the Wall
    // layer. Its height above 7 shows that it hasn't slid off.
    EXPECT_FALSE(onCrate->OnGround());
    EXPECT_GT(onCrate->GetPosition().y, 7.0f);
    ASSERT_TRUE(onShelf->Alive());
    EXPECT_FALSE(onShelf->OnGround());
    // A computer car's nine seconds later, one is back on the floor and the other is out.
    Seconds(8.0f);
    auto* damages = onCrate->gameObject()->GetComponent<CarDamages>();
    // Exactly one recovery: the car is put back once and stays there. The crate stands on the
    // floor, while the shelf at x = 100 is far past the floor's edge at 20.
    EXPECT_EQ(damages->Recoveries(), 1);
    EXPECT_TRUE(onCrate->Alive());
    EXPECT_LT(onCrate->GetPosition().y, 2.0f); // back on the floor
    EXPECT_FALSE(onShelf->Alive());
    // The recovered car must leave no record. The stranded one counts as a fall, though it never
    // dropped.
    ASSERT_EQ(outs.size(), 1u);
    EXPECT_EQ(outs[0].car.Get(), onShelf);
    EXPECT_EQ(outs[0].cause, CarOutCause::Fall);
}

TEST_F(CarsManagerTest, AFightStillCrowdedLateIsAShowdownAndTheTimeLimitDecidesIt) {
    CarsManager::Instance()->m_autopilot = false; // nobody moves
    Start("test_clock");
    CarsManager* cm = CarsManager::Instance();
    // Four cars still in: past two thirds of the limit the fight turns into a showdown anyway.
    Seconds(6.0f);
    EXPECT_FALSE(cm->Showdown());
    Seconds(1.0f);
    EXPECT_TRUE(cm->Showdown());
    // The damage ramp is at its top with all four cars still in, so here it follows the showdown
    // and not the number of cars left.
    EXPECT_FLOAT_EQ(cm->DamageRamp(), ProgressionManager::Instance()->Settings().DamageMultiplierPerPlayersLeft.max);
    Seconds(2.5f);
    // At 9.5 s the match still runs; at 10.5 s it is over and TimeUp tells why.
    EXPECT_TRUE(cm->InGame());
    EXPECT_FALSE(cm->TimeUp());
    Seconds(1.0f);
    EXPECT_FALSE(cm->InGame());
    EXPECT_TRUE(cm->TimeUp());
    Seconds(2.5f); // the end's 2 s wait
    EXPECT_EQ(State(), "success");
}

TEST_F(CarsManagerTest, OnlyThePlayersCarIsMarkedAndNoRivalWearsItsColour) {
    Start("test_still");
    CarsManager* cm = CarsManager::Instance();
    auto cars = cm->GetCars();
    ASSERT_EQ(cars.size(), 4u);
    auto marked = [](Car* c) { return c->gameObject()->GetComponentInChildren<PlayerMarker>(true) != nullptr; };
    EXPECT_TRUE(marked(cars[0]));
    for (size_t i = 1; i < cars.size(); ++i) {
        EXPECT_FALSE(marked(cars[i])) << "car " << i;
        // The colours are compared as distances between red, green and blue values, leaving alpha
        // out, just as in the test of RivalColor itself.
        glm::vec3 d = glm::vec3(cars[i]->Color()) - glm::vec3(cars[0]->Color());
        EXPECT_GT(glm::length(d), CarsManager::c_RivalColorDistance) << "car " << i;
    }
}

// RivalColor is static and works on the palette alone, so this test needs no world or scene.
TEST(RivalColor, NeverNearThePlayersColour) {
    const glm::vec4 red(0.9f, 0.22f, 0.27f, 1), nearRed(0.95f, 0.3f, 0.3f, 1), blue(0.23f, 0.53f, 1, 1);
    struct Case {
        const char* what;
        std::vector<glm::vec4> palette;
        glm::vec4 player;
    };
    // red and nearRed are about 0.1 apart, while red and blue are about 1.04 apart. In the last
    // two cases nothing in the palette is far enough away, so the function must come up with
    // another colour and not settle for the least bad one.
    const Case cases[] = {
        {"a palette holding the player's colour and a near copy", {red, nearRed, blue}, red},
        {"the player's colour alone", {red}, red},
        {"near copies only", {red, nearRed}, nearRed},
    };
    for (const Case& c : cases)
        for (int draw = 0; draw < 50; ++draw) {
            glm::vec4 got = CarsManager::RivalColor(c.palette, c.player);
            glm::vec3 d = glm::vec3(got) - glm::vec3(c.player);
            EXPECT_GT(glm::length(d), CarsManager::c_RivalColorDistance) << c.what;
            EXPECT_FLOAT_EQ(got.a, 1.0f) << c.what;
        }
    // Every colour far enough away stays in use.
    const glm::vec4 green(0.44f, 0.88f, 0, 1);
    bool sawBlue = false, sawGreen = false;
    // If the two usable colours are equally likely, 200 draws will practically never miss one of
    // them. The exact comparison also shows that a palette colour comes back unchanged.
    for (int draw = 0; draw < 200; ++draw) {
        glm::vec4 got = CarsManager::RivalColor({red, blue, green}, red);
        sawBlue |= got == blue;
        sawGreen |= got == green;
    }
    EXPECT_TRUE(sawBlue && sawGreen);
}

TEST_F(CarsManagerTest, OnceThePlayersCarIsOutTheCameraShowsTheWreckThenALiveCar) {
    Start("test_still");
    CarsManager* cm = CarsManager::Instance();
    Car* player = cm->GetPlayerCar();
    Engine::VirtualCamera* cam = cm->VirtualCamera("GameCamera");
    ASSERT_NE(cam, nullptr);
    // Read before the explosion, since the wreck may be thrown or moved afterwards.
    glm::vec3 wreckAt = player->GetPosition();
    player->Explode();
    Frames(1);
    ASSERT_NE(cam->Follow(), nullptr);
    // The camera follows an object of its own near the wreck, not the player's car, and looks at
    // the same object.
    EXPECT_EQ(cam->Follow()->gameObject()->name(), "WreckFocus");
    EXPECT_LT(glm::length(cam->Follow()->position() - wreckAt), 3.0f);
    EXPECT_EQ(cam->LookAt(), cam->Follow());
    Seconds(2.0f);
    Engine::Transform* now = cam->Follow();
    ASSERT_NE(now, nullptr);
    // The camera follows a transform that belongs to a car, so the car is looked up through its
    // parents.
    Car* followed = now->gameObject()->GetComponentInParent<Car>();
    ASSERT_NE(followed, nullptr) << "follows " << now->gameObject()->name();
    EXPECT_NE(followed, player);
    EXPECT_TRUE(followed->Alive());
    // That car out too: the camera moves on to another one still in.
    followed->Explode();
    Frames(2);
    // Follow may be null, in which case next is null as well. That is a failure only if some car
    // is still in.
    Car* next = cam->Follow() ? cam->Follow()->gameObject()->GetComponentInParent<Car>() : nullptr;
    if (cm->CarsAlive() > 0) {
        ASSERT_NE(next, nullptr);
        EXPECT_NE(next, followed);
        EXPECT_TRUE(next->Alive());
    }
}

TEST_F(CarsManagerTest, ALevelsDamageMultiplierScalesWhatEveryCarTakes) {
    // The same cars on the same arena, with the level's multiplier and without.
    auto multipliers = [this](const std::string& level) {
        // Start seeds the random numbers the same way each time, so the two matches differ only
        // through their levels.
        Start(level);
        std::vector<float> out;
        for (Car* c : CarsManager::Instance()->GetCars())
            out.push_back(c->gameObject()->GetComponent<CarDamages>()->DamageMultiplier());
        // Back to the menu, so that the second match starts from a cleaned state and not on top of
        // the first.
        GameManager::Instance()->ChangeState(GameState::Menu);
        Frames(2);
        return out;
    };
    const std::vector<float> plain = multipliers("test_still");
    const std::vector<float> gentle = multipliers("test_gentle");
    ASSERT_EQ(gentle.size(), 3u);
    // test_still has four cars and test_gentle three, so only the first three are compared, index
    // by index.
    ASSERT_GE(plain.size(), gentle.size());
    for (size_t i = 0; i < gentle.size(); ++i) {
        // Without this check two zeros would pass, since half of zero is zero.
        EXPECT_GT(plain[i], 0.0f);
        EXPECT_NEAR(gentle[i], plain[i] * 0.5f, 1e-5f) << "car " << i;
    }
}
