#pragma once
// The crates of a match: which bonuses may come out of them (the unlocked ones), when and
// where they appear (the spawn points of the arena, per game state), and what a car gets
// when it drives through one (a random effect of the crate's family, for the player's car
// only among those its race position allows). Driven by the game manager: Init when a match
// is built, InitSpawns when it starts and when the boss phase begins, Clean on the way out.
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "engine/physics/PhysicMaterial.h"
#include "game/core/MinMax.h"
#include "game/core/SingletonMB.h"
#include "game/progression/UnlockData.h"

namespace Engine {
class Json;
class Transform;
} // namespace Engine

class Bonus;
class BonusEffect;
class BonusSpawn;
class Car;
class CarContext;

// What a level tells the crate schedule.
struct BonusSchedule {
    float firstSpawn = 15.0f;                // seconds of game time before a point's first crate
    MinMaxFloat spawnInterval{15.0f, 30.0f}; // seconds between a pickup and the next crate
    std::string firstBossBonus;              // forced first crate of the boss phase; empty: none
};

class Car;

class BonusManager : public Engine::ComponentT<BonusManager, SingletonMB<BonusManager>> {
public:
    static constexpr const char* c_TypeName = "BonusManager";

    // Editor values.
    // Surface of a frozen car's sphere: it slides and spins.
    Engine::PhysicMaterial m_icePhysics{0.02f, 0.02f, 0.3f, Engine::PhysicCombine::Minimum,
                                        Engine::PhysicCombine::Average};

    void Deserialize(const Engine::Fields& f) override;
    void Awake() override;
    void OnDestroy() override;

    // Prepares a match: the unlocked bonuses, the level's timing, the spawn points under the
    // arena. context is the match the crates serve (the player's car, race positions).
    void Init(const BonusSchedule& schedule, Engine::Transform* arena, CarContext* context);
    // Keeps the lists only (the menu, which has no crates).
    void Init();
    // Starts the spawn points of the current game state.
    void InitSpawns();
    // Starts the points of one state (InitSpawns with the state given).
    void InitSpawns(const std::string& state);
    // Stops every point and returns every crate lying in the arena to the pool.
    void Clean();
    bool IsSpawning() const { return m_spawning; }

    // Gives the car a random bonus of the family; the position check is for the player's car.
    // Returns the id given, empty when none.
    std::string TakeBonusFamily(Car& car, BonusFamily family, bool checkPosition);
    // Gives the car a specific bonus for duration seconds. Returns the effect, nullptr for an
    // id with no effect.
    BonusEffect* TakeBonus(Car& car, const std::string& bonusId, float duration);
    // The crate template registered under the id, or nullptr.
    Bonus* GetBonusFromId(const std::string& id) const;
    static bool IsEffectRegistered(const std::string& id);
    static const std::vector<std::string>& EffectIds();

    // A crate of this point was taken (called by the crate).
    void OnCrateTaken(Car& car, Bonus& crate);
    // The nearest crate lying in the arena within maxDistance of a point; false when none.
    bool NearestCrate(const glm::vec3& from, float maxDistance, glm::vec3& at) const;
    // Crates lying in the arena now, in the order of the hierarchy. Kept from ask to ask
    // until a crate says it changed (NoteCratesChanged).
    const std::vector<Bonus*>& LiveCrates() const;
    // Called by a crate when it may have come or gone: enabled, disabled, placed under the
    // crates node, taken, put back in play or destroyed.
    static void NoteCratesChanged() { ++s_crateChanges; }
    Engine::Transform* CratesNode() const;
    CarContext* Context() const { return m_context; }
    const Engine::PhysicMaterial& IcePhysics() const { return m_icePhysics; }

    const std::vector<std::string>& Bonusses() const { return m_bonusses; }
    std::vector<BonusSpawn*> Spawns() const;
    // Tests and the console: the list in force, checked against the registered crates.
    void SetBonusses(const std::vector<std::string>& ids);
    // A draw override: every crate gives what this returns (empty: the normal draw). Used by
    // the console's `bonuses force` and by tests that need every bonus to come up.
    std::function<std::string(Car&, BonusFamily)> m_forceDraw;
    // The console's force also decides which crate a point makes (empty: the point's list).
    std::string m_forceCrate;

    // The player's car received a bonus (the in-game view shows its banner).
    Engine::Event<Car&, const std::string&> OnBonusTaken;
    // Any car received a bonus (the simulator counts them).
    Engine::Event<Car&, const std::string&> OnAnyBonusTaken;

    // The console's `bonuses` answer: live crates, spawn points and active effects.
    Engine::Json Describe() const;
    static void RegisterConsoleCommands();

private:
    friend class BonusSpawn;
    BonusFamily FamilyOf(const std::string& id) const;
    void CheckList(const std::vector<std::string>& ids) const;

    std::vector<std::string> m_availableBonusses;
    std::vector<std::string> m_availableBossBonusses;
    std::vector<std::string> m_bonusses;
    std::string m_firstBonus;
    MinMaxFloat m_spawnInterval{15.0f, 30.0f};
    float m_firstSpawn = 15.0f;
    std::vector<Engine::Handle<BonusSpawn>> m_spawns;
    CarContext* m_context = nullptr;
    bool m_ready = false;
    bool m_spawning = false;
    mutable std::vector<Bonus*> m_liveCrates;
    mutable unsigned long long m_liveCratesAt = ~0ull; // s_crateChanges when m_liveCrates was made
    static inline unsigned long long s_crateChanges = 0;
};
