#pragma once
// A crate spawn point of an arena. It holds at most one crate: the first appears a delay
// after the point starts, the next a random interval after the previous one was taken. A
// point serves one game state ("game" for the match, "bossfight" for the boss phase) and may
// override the manager's timing and list.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "game/core/MinMax.h"

class Bonus;
class BonusManager;

class BonusSpawn : public Engine::ComponentT<BonusSpawn> {
public:
    static constexpr const char* c_TypeName = "BonusSpawn";
    static constexpr float c_DropHeight = 6.0f; // a new crate falls from this high
    static constexpr float c_DropTime = 0.5f;   // seconds

    // Editor values (unset ones are filled from the manager when the point starts).
    std::string m_state = "game";
    std::vector<std::string> m_bonusses;
    MinMaxFloat m_spawnInterval{0.0f, 0.0f};
    float m_firstSpawn = 0.0f;
    std::string m_firstBonus;

    void Deserialize(const Engine::Fields& f) override;

    static const Engine::FieldTable& FieldList();

    void Init(BonusManager* manager, const MinMaxFloat& interval, float firstSpawn,
              const std::vector<std::string>& bonusses, const std::string& firstBonus);
    // Schedules the next crate (its crate was taken). stretch multiplies the drawn delay.
    void SpawnNext(float stretch = 1.0f);
    void CancelSpawn();
    // Makes the crate now (the scheduled call).
    void SpawnBonus();

    const std::string& State() const { return m_state; }
    int SpawnedCount() const { return m_spawnedCount; }
    bool Waiting() const { return m_waiting; }
    float NextSpawnAt() const { return m_nextAt; }
    Bonus* Crate() const;
    const std::vector<std::string>& Bonusses() const { return m_list; }
    const MinMaxFloat& Interval() const { return m_interval; }
    float FirstSpawn() const { return m_first; }

private:
    void Schedule(float delay);
    Engine::Handle<BonusManager> m_manager;
    Engine::Handle<Bonus> m_crate;
    std::vector<std::string> m_list;
    MinMaxFloat m_interval{0.0f, 0.0f};
    float m_first = 0.0f;
    std::string m_forced;
    int m_spawnedCount = 0;
    bool m_waiting = false;
    float m_nextAt = 0.0f;
};
