// The bonus effects on a real car: how long each lasts and what its end undoes, the guns'
// rate, the mines' spacing, a frozen car, and the weapons' damage and who they spare.
#include <gtest/gtest.h>

#include <functional>

#include "engine/physics/BoxCollider.h"
#include "engine/render/ParticleSystem.h"
#include "tests/game/bonuses/BonusFixture.h"

namespace {
// Plays the bonus effects and their weapons on spawned cars. An effect starts through the
// manager's TakeBonus, while a single weapon is taken from the shared context's pool and given its
// owner by Init; the tests then advance the world in steps or seconds. Results are read from the
// car: its active bonus, the nodes under its extra content, the damage it has taken, and its last
// attacker and weapon. Tests that loop over cases with cars use one world, so they destroy the
// cars and run one step before the next round.
class BonusEffectsTest : public BonusFixture {
public:
    // The path starts at the car's extra content and has to exist, because NodeOn uses the result
    // unchecked.
    Engine::Transform* Extra(Car* c, const char* path) { return c->ExtraContent()->Find(path); }
    bool NodeOn(Car* c, const char* path) { return Extra(c, path)->gameObject()->activeSelf(); }
    void Wall(const glm::vec3& at, const glm::vec3& size, const char* layer = "Wall", bool trigger = false) {
        auto* w = m_world->CreateObject("Wall");
        w->SetLayer(Engine::Layers::NameToLayer(layer));
        w->transform()->SetPosition(at);
        auto* b = w->AddComponent<Engine::BoxCollider>();
        b->size = size;
        if (trigger) b->SetTrigger(true);
    }
    // Fetches a pooled object and gives it the context before the caller runs Init. Returns null
    // when the pool gives nothing or the object lacks the component T.
    template <class T>
    T* Take(const char* id) {
        Engine::Transform* t = m_ctx.Pooled(id);
        T* w = t ? t->gameObject()->GetComponent<T>() : nullptr;
        if (w) w->SetContext(&m_ctx);
        return w;
    }
    // Counts one pool's objects that are in use; the comparison adds 1 for a match and 0
    // otherwise.
    int Active(const char* poolId) {
        int n = 0;
        for (auto* p : m_world->FindObjectsOfType<Poolable>(false)) n += p->GetPoolId() == poolId;
        return n;
    }
};

// Every timed effect lasts its duration, then undoes itself.
TEST_F(BonusEffectsTest, EachEffectLastsItsDurationThenUndoesItself) {
    struct Case {
        const char* id;
        std::function<bool(BonusEffectsTest&, Car*)> on; // the effect's mark on the car
    };
    // Each mark is tested twice, present during the effect and gone afterwards, so it must be
    // something the effect itself switches. The landmine bonus puts nothing in the world while the
    // car stands still, so its mark is the active bonus id.
    const std::vector<Case> cases =
        {
            {"bonus_shield", [](BonusEffectsTest&, Car* c) { return c->IsShielded(); }},
            {"bonus_icecube", [](BonusEffectsTest& t, Car* c) { return t.NodeOn(c, "IceAura"); }},
            {"malus_icecube", [](BonusEffectsTest& t, Car* c) { return !c->CanDrive() && t.NodeOn(c, "IceCube"); }},
            {"bonus_size", [](BonusEffectsTest&, Car* c) { return c->IsBigSized(); }},
            {"bonus_gun", [](BonusEffectsTest& t, Car* c) { return t.NodeOn(c, "Guns"); }},
            {"bonus_fire",
             [](BonusEffectsTest& t, Car* c) {
        return t.Extra(c, "FireTrails/Left")->gameObject()->GetComponent<Engine::ParticleSystem>()->isEmitting();
             }},
            {"bonus_hammer", [](BonusEffectsTest& t, Car*) { return t.Active("hammer") == 1; }},
            {"bonus_ball", [](BonusEffectsTest& t, Car*) { return t.Active("wrecking_ball") == 1; }},
            {"bonus_landmine", [](BonusEffectsTest&, Car* c) { return c->ActiveBonus() == "bonus_landmine"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Car* car = Spawn({0, 0, 0});
        m_manager->TakeBonus(*car, c.id, 2.0f);
        Seconds(1.8f);
        EXPECT_EQ(car->ActiveBonus(), c.id);
        EXPECT_TRUE(c.on(*this, car));
        // Brings the total to 6.3 s. The ball needs the most: 2 s of effect and 3 s of rolling end
        // at 5 s, which leaves 1.3 s for it to shrink.
        Seconds(4.5f); // the end, plus the longest undo (the ball rolls free for 3 s, then shrinks)
        EXPECT_EQ(car->ActiveBonus(), "");
        EXPECT_FALSE(c.on(*this, car));
        Engine::Component::Destroy(car->gameObject());
        // Lets the destroyed car leave the world before the next one is spawned on the same spot.
        Step(1);
    }
}

TEST_F(BonusEffectsTest, TheRepairIsInstantAndRestoresEveryPoint) {
    Car* car = Spawn({0, 0, 0});
    car->gameObject()->GetComponent<CarDamages>()->AddDamage(car->GetPosition(), 30.0f);
    // The damage must really show first; on an undamaged car the check for full condition would
    // pass without any repair.
    ASSERT_LT(car->GetMinimumCondition(), 0.9f);
    m_manager->TakeBonus(*car, "bonus_heal", 10.0f);
    EXPECT_FLOAT_EQ(car->GetMinimumCondition(), 1.0f);
    // No step has run since the pickup, so the duration of 10 s is ignored and the bonus never
    // stays active.
    EXPECT_EQ(car->ActiveBonus(), "");
    EXPECT_EQ(m_ctx.sounds.back(), "repair");
}

TEST_F(BonusEffectsTest, TheCarsEndCompletesItsEffect) {
    Car* car = Spawn({0, 0, 0});
    m_manager->TakeBonus(*car, "bonus_shield", 30.0f);
    car->Explode();
    // Far less than the 30 s asked for, so it is the explosion and not the timer that ends the
    // shield.
    Seconds(0.3f);
    EXPECT_EQ(car->ActiveBonus(), "");
    EXPECT_FALSE(car->IsShielded());
}

TEST_F(BonusEffectsTest, GunsFireTenShotsASecondFromAlternateMuzzles) {
    Car* car = Spawn({0, 0, 0});
    auto* gun = dynamic_cast<GunBonusEffect*>(m_manager->TakeBonus(*car, "bonus_gun", 5.0f));
    ASSERT_TRUE(gun);
    std::vector<float> sides;
    Seconds(1.0f);
    // The tolerance of one covers where in the second the first shot falls.
    EXPECT_NEAR(gun->ShotsFired(), 10, 1);
    // Bullets in flight sit on both sides of the car.
    float left = 0, right = 0;
    for (GunBullet* b : m_world->FindObjectsOfType<GunBullet>(false)) {
        // The car stands along z, so the sign of the difference in x tells which side a bullet
        // left from.
        float x = b->transform()->position().x - car->GetPosition().x;
        (x < 0 ? left : right) += 1;
    }
    EXPECT_GT(left, 2);
    EXPECT_GT(right, 2);
}

TEST_F(BonusEffectsTest, MinesComeEveryThirtyDrivenNotAtThePickup) {
    Car* car = Spawn({0, 0, -150}, {0, 0, 200});
    m_manager->TakeBonus(*car, "bonus_landmine", 30.0f);
    Seconds(2.0f); // standing still
    EXPECT_EQ(Active("landmine"), 0);
    // The car drives straight, so the distance from this point equals the distance driven.
    // Stopping at 29 and again at 31 brackets the thirty, and driving one step at a time keeps the
    // overshoot small.
    const glm::vec3 from = car->GetPosition();
    while (glm::distance(car->GetPosition(), from) < 29.0f) Drive(car, 1.0f, 0.0f, 1);
    EXPECT_EQ(Active("landmine"), 0);
    while (glm::distance(car->GetPosition(), from) < 31.0f) Drive(car, 1.0f, 0.0f, 1);
    EXPECT_EQ(Active("landmine"), 1);
}

TEST_F(BonusEffectsTest, AFrozenCarCannotDriveAndIsNotFrozenTwice) {
    Car* car = Spawn({0, 0, 0});
    m_manager->TakeBonus(*car, "bonus_gun", 10.0f);
    // Starts 12 behind, out of the aura's reach, so the aura can build up for 20 steps before it
    // touches anyone.
    Car* icer = Spawn({0, 0, -12});
    m_manager->TakeBonus(*icer, "bonus_icecube", 10.0f);
    Step(20);
    Teleport(icer, {0, 0, -3.5f}); // close behind the other car: the aura touches it
    Step(2);
    ASSERT_EQ(car->ActiveBonus(), "malus_icecube");
    const glm::vec3 at = car->GetPosition();
    int frozen = 0;
    // Subscribed after the first freeze, so whatever is counted here is a second one.
    auto sub = m_manager->OnAnyBonusTaken.Subscribe(
        [&](Car& c, const std::string& id) { frozen += &c == car && id == "malus_icecube"; });
    Drive(car, 1.0f, 0.0f, 60); // its driver pushes the pedal: nothing happens
    EXPECT_FALSE(car->CanDrive());
    EXPECT_EQ(frozen, 0);                       // the aura still touches it: no second freeze
    EXPECT_NE(car->ActiveBonus(), "bonus_gun"); // the freeze took its guns
    // The ice bonus was taken for 10 s and still has time left, so the victim's freeze runs on its
    // own, shorter time.
    Seconds(1.5f);
    EXPECT_TRUE(car->CanDrive());
    (void)at;
}

TEST_F(BonusEffectsTest, BulletsStopAtWallsAtAnySpeedAndFlyThroughTriggers) {
    Wall({0, 1, 20}, {20, 4, 0.2f});
    Wall({0, 1, 8}, {20, 4, 1}, "Trigger", true);
    // At 600 units a second and, say, 60 steps a second, a bullet moves 10 units per step, while
    // the wall is 0.2 thick. Looking only at where each step ends would let it jump across.
    for (float speed : {70.0f, 600.0f}) {
        SCOPED_TRACE(speed);
        GunBullet* b = Take<GunBullet>("gun_bullet");
        ASSERT_TRUE(b);
        b->m_speed = speed;
        b->transform()->SetPosition({0, 1, 0});
        b->Init({0, 0, 1}, nullptr);
        // Emptied for each speed, so the check below sees this bullet's effects alone.
        m_ctx.effects.clear();
        float furthest = 0.0f;
        for (int i = 0; i < 40 && b->gameObject()->activeSelf(); ++i) {
            Step(1);
            furthest = std::max(furthest, b->transform()->position().z);
        }
        EXPECT_FALSE(b->gameObject()->activeSelf());
        // The wall's near face is at 19.9, so the bullet may not be seen beyond it by more than a
        // small margin. The trigger ends at 8.5, so passing 9 means it did not stop there.
        EXPECT_LE(furthest, 19.95f);
        EXPECT_GT(furthest, 9.0f); // it went through the trigger
        // Exactly one puff: it comes from the wall, and the trigger adds none.
        EXPECT_EQ(m_ctx.effects, std::vector<std::string>{"smoke_small"});
    }
}

// Weapon hits on a victim and on the weapon's own car.
TEST_F(BonusEffectsTest, WeaponsHurtOthersAndSpareTheirOwner) {
    struct Case {
        const char* name;
        std::function<void(BonusEffectsTest&, Car* owner, Car* victim)> hit;
        const char* weapon;
    };
    const std::vector<Case> cases =
        {
            {"gun",
             [](BonusEffectsTest& t, Car* owner, Car* victim) {
        for (Car* target : {victim, owner}) {
            GunBullet* b = t.Take<GunBullet>("gun_bullet");
            b->transform()->SetPosition(owner->GetPosition() + glm::vec3(0, 0.8f, 0));
            // Both bullets start inside the owner's own car. The first has to leave it to reach
            // the victim and the second is fired straight back through it, so either would hurt
            // the owner if owners were not spared.
            b->Init(target == victim ? victim->GetPosition() - owner->GetPosition() : glm::vec3(0, 0, -1), owner);
        }
        t.Steps(30);
             },
             "gun"},
            {"fire",
             [](BonusEffectsTest& t, Car* owner, Car* victim) {
        for (Car* c : {victim, owner}) {
            DamageZone* z = t.Take<DamageZone>("damage_zone");
            // Each car gets a patch at its feet, and both patches belong to the owner, who
            // therefore stands in its own fire.
            z->transform()->SetPosition(c->GetPosition() - glm::vec3(0, 0.8f, 0));
            z->Init(owner, 1.0f, 1.0f);
        }
        t.Steps(60);
             },
             "fire"},
                            {"mine",
                             [](BonusEffectsTest& t, Car* owner, Car* victim) {
        Landmine* m = t.Take<Landmine>("landmine");
        // High above the car the mine touches nobody, and it stays unarmed: time alone does not
        // arm it.
        m->transform()->SetPosition(victim->GetPosition() + glm::vec3(0, 6, 0)); // nobody leaves it
        m->Init(owner);
        t.Steps(5);
        EXPECT_FALSE(m->Armed());
        t.Teleport(victim, victim->GetPosition() + glm::vec3(0, 0, 20));
        // The victim has just been moved, so this puts the mine under the car at its new place.
        // The steps that follow let the contact register, without which driving off would not
        // count as leaving.
        m->transform()->SetPosition(victim->GetPosition() + glm::vec3(0, 0.2f, 0));
        t.Steps(3);
        t.Teleport(victim, victim->GetPosition() + glm::vec3(0, 0, -20)); // drives off: armed
        t.Steps(3);
        EXPECT_TRUE(m->Armed());
        // Back onto the armed mine, which now goes off. The 0.2 undoes the height the mine was
        // given above the car's position.
        t.Teleport(victim, m->transform()->position() - glm::vec3(0, 0.2f, 0));
        t.Steps(3);
                             },
                             "landmine"},
        };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Car* owner = Spawn({-6, 0, 0});
        Car* victim = Spawn({6, 0, 0});
        c.hit(*this, owner, victim);
        EXPECT_GT(Taken(victim), 0.0f);
        EXPECT_EQ(Taken(owner), 0.0f);
        // The hit has to be credited to whoever laid or fired the weapon, not just subtracted from
        // the victim.
        EXPECT_EQ(victim->m_lastAttacker.Get(), owner);
        EXPECT_EQ(victim->m_lastWeapon, c.weapon);
        for (Car* car : {owner, victim}) Engine::Component::Destroy(car->gameObject());
        Step(1);
    }
}

TEST_F(BonusEffectsTest, AFirePatchBurnsEveryStepOnceAndAShieldStopsIt) {
    struct Case {
        const char* name;
        bool shielded;
    };
    for (const Case& c : {Case{"open", false}, Case{"shielded", true}}) {
        SCOPED_TRACE(c.name);
        Car* owner = Spawn({-20, 0, 0});
        Car* victim = Spawn({20, 0, 0});
        if (c.shielded) m_manager->TakeBonus(*victim, "bonus_shield", 10.0f);
        // Lets the cars come to rest and the shield come up before the patch is placed.
        Step(20);
        DamageZone* z = Take<DamageZone>("damage_zone");
        z->transform()->SetPosition(victim->GetPosition() - glm::vec3(0, 0.8f, 0));
        z->Init(owner, 0.5f, 1.0f);
        // No step has run since Init, so nothing has burned yet; subtracting this leaves out
        // damage from the cars settling.
        const float before = Taken(victim);
        Step(10);
        const float tenSteps = Taken(victim) - before;
        if (c.shielded) {
            EXPECT_EQ(tenSteps, 0.0f);
        } else {
            // Ten steps, ten burns of the same size: one per step although the car touches the
            // patch with its box and its trigger.
            Step(10);
            // One burn is a tenth of tenSteps and the tolerance is half of that, so a single burn
            // too many or too few in the second ten steps fails.
            EXPECT_NEAR(Taken(victim) - before, 2.0f * tenSteps, 0.05f * tenSteps);
            // Needed because the check above would also pass if nothing burned at all, as twice
            // zero is zero.
            EXPECT_GT(tenSteps, 0.0f);
        }
        for (Car* car : {owner, victim}) Engine::Component::Destroy(car->gameObject());
        Step(1);
    }
}

TEST_F(BonusEffectsTest, TheHammerStrikesTheCarInFrontAndNotItsOwner) {
    Car* owner = Spawn({0, 0, 0});
    // Placed 4 ahead of the owner and turned sideways, so its flank faces the hammer.
    Car* victim = Spawn({0, 0, 4.0f}, {100, 0, 4.0f});
    m_manager->TakeBonus(*owner, "bonus_hammer", 5.0f);
    Seconds(2.0f);
    EXPECT_GT(Taken(victim), 0.0f);
    EXPECT_EQ(Taken(owner), 0.0f);
    EXPECT_EQ(victim->m_lastWeapon, "hammer");
}
TEST_F(BonusEffectsTest, AShieldRamsOtherCarsButTwoShieldsCancelOut) {
    struct Case {
        const char* name;
        bool victimShielded;
    };
    for (const Case& c : {Case{"open victim", false}, Case{"shielded victim", true}}) {
        SCOPED_TRACE(c.name);
        // Close enough for the owner's bubble to reach the other car's side, too far for the
        // two bodies to touch: whatever the other car takes comes from the bubble.
        Car* owner = Spawn({0, 0, -3.2f});
        Car* victim = Spawn({0, 0, 0}, {100, 0, 0});
        m_manager->TakeBonus(*owner, "bonus_shield", 10.0f);
        if (c.victimShielded) m_manager->TakeBonus(*victim, "bonus_shield", 10.0f);
        Step(1);
        const float owner0 = Taken(owner), victim0 = Taken(victim); // the two settling at the start
        Step(30);
        // Compared exactly: in both cases the owner may take nothing at all, not even from the
        // other car's shield.
        EXPECT_EQ(Taken(owner), owner0);
        if (c.victimShielded) {
            EXPECT_EQ(Taken(victim), victim0);
        } else {
            EXPECT_GT(Taken(victim), victim0);
            EXPECT_EQ(victim->m_lastAttacker.Get(), owner);
        }
        for (Car* car : {owner, victim}) Engine::Component::Destroy(car->gameObject());
        Step(1);
    }
}
TEST_F(BonusEffectsTest, TheWreckingBallHitsWhatItRunsIntoForItsOwner) {
    Car* owner = Spawn({0, 0, 0});
    // Broadside across the spot 5 behind the owner where the ball is put down.
    Car* victim = Spawn({0, 0, -5.0f}, {100, 0, -5.0f});
    // Both cars settle first, so the damage measured below is the ball's alone.
    Step(10);
    const float before = Taken(victim);
    auto* effect = dynamic_cast<BallBonusEffect*>(m_manager->TakeBonus(*owner, "bonus_ball", 10.0f));
    ASSERT_TRUE(effect);
    Step(3);
    // One hit: 15 x the ball's damage (2) at the car's intake (0.015).
    EXPECT_NEAR(Taken(victim) - before, 15.0f * 2.0f * 0.015f, 0.01f);
    EXPECT_EQ(victim->m_lastWeapon, "ball");
    EXPECT_EQ(Taken(owner), 0.0f);
}
} // namespace
