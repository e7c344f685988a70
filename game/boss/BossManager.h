#pragma once
// The boss fight director: stages the entrance (warning, intro camera, the other cars leap
// into the boss's spawn, the boss rises), watches for the end (the player's car destroyed or
// the boss's health at zero) and hands over to the results.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "game/boss/BossData.h"
#include "game/core/SingletonMB.h"

namespace Engine {
class Collider;
class Transform;
class VirtualCamera;
} // namespace Engine
class Boss;
class Car;
class CarContext;

// What the fight needs of the match it follows; the match director implements it.
class BossFightHost {
public:
    virtual ~BossFightHost() = default;
    // The match's context: cameras, sounds, effects, the pool, the level and arena nodes.
    virtual CarContext& FightContext() = 0;
    virtual std::string FightLevelId() const = 0;
    // The level's boss data name ("boss/robot"); empty without a boss.
    virtual std::string FightBossData() const = 0;
    // Every car of the match (the player's included).
    virtual std::vector<Car*> FightCars() const = 0;
    // The fight is over (every car has ended; BossKilled tells how): the match is done.
    virtual void FightOver() = 0;
};

class BossManager : public Engine::ComponentT<BossManager, SingletonMB<BossManager>> {
public:
    static constexpr const char* c_TypeName = "BossManager";
    static constexpr float c_RiseDepth = 30.0f, c_RiseTime = 3.0f;
    static constexpr float c_LostDelay = 2.0f, c_WonDelay = 4.0f;
    static constexpr float c_FightFieldOfView = 50.0f;
    // How far the fight camera's centre moves from the player's car towards the boss.
    static constexpr float c_BossFrameWeight = 0.5f;

    void Awake() override;
    void OnDestroy() override;
    void Update() override;

    // Starts the fight after the match of that host.
    void Init(BossFightHost& host);
    // Destroys the boss, if any, and stops the fight.
    void Clean();

    bool BossKilled() const { return m_bossKilled; }
    bool InFight() const { return m_inGame; }
    bool IsActive() const { return m_host != nullptr; }
    Boss* CurrentBoss() const { return m_currentBoss.Get(); }

    // A weapon or a car hit the boss's collider (the hooks the cars and weapons call).
    static void HitBoss(Engine::Collider* boss, float damage, bool flinch);

    // For the in-game view: the warning overlay, the health bar and its value, and hiding
    // the rest of the HUD at the win.
    Engine::Event<bool> OnBossWarning;
    Engine::Event<bool> OnBossHealthBar;
    Engine::Event<float> OnBossHealth;
    Engine::Event<> OnHideUI;
    // The announcer's lines: "RobotIntro", "RobotRage", "RobotDeath".
    Engine::Event<const std::string&> OnAnnounce;
    // The fight is over (before the results), won or not.
    Engine::Event<bool> OnFightEnded;

private:
    Engine::Routine Entrance();
    void Watch();
    void EndFight();

    BossFightHost* m_host = nullptr;
    bool m_inGame = false;
    Engine::Handle<Boss> m_currentBoss;
    Engine::Handle<Car> m_playerCar;
    float m_initialFOV = 40.0f;
    Engine::Handle<Engine::VirtualCamera> m_gameCamera;
    bool m_bossKilled = false;
    std::shared_ptr<const BossData> m_data;
    std::vector<Engine::Subscription> m_bossSubs;
};
