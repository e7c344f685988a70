#pragma once
// The boss of a boss fight: its health, immunity, the one rage, the death and the cameras
// that show them (Boss); its attack cycle (BossAnimator); the marker of where it rises
// (BossSpawn) and its sounds (BossSoundEngine). Everything it tells the match (sounds,
// cameras, effects, the pool) goes through the fight's CarContext.
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Template.h"
#include "game/boss/BossData.h"

namespace Engine {
class Transform;
}
class Car;
class CarContext;
class Boss;
class BossPunch;

// Where the boss rises and the other cars leap at the start of the fight.
class BossSpawn : public Engine::ComponentT<BossSpawn> {
public:
    static constexpr const char* c_TypeName = "BossSpawn";
};

// The boss's sounds, quieter the farther the player's car is.
class BossSoundEngine {
public:
    void Setup(Boss* boss, CarContext* ctx) {
        m_boss = boss;
        m_ctx = ctx;
    }
    // Squared distance to the player's car over scale; the largest float without one.
    float GetDistanceFromPlayer(float scale) const;
    // Full volume within a squared distance of 1000, then falling; silent once the boss is
    // dead or under 0.05.
    void PlayFxAtDistance(const std::string& id, float baseVolume);
    void ApplyImpact(bool bigImpact); // then locked for 0.25 s of game time
    void Explode();                   // at full volume, also after the death
    void PlayMissile() { PlayFxAtDistance("launch", 1.0f); }
    void PlayMissiles() { PlayFxAtDistance("missiles", 1.0f); }
    void PlayShockwave() { PlayFxAtDistance("shockwave", 1.0f); }

private:
    Boss* m_boss = nullptr;
    CarContext* m_ctx = nullptr;
    double m_lockedUntil = -1.0;
};

// The attack cycle. The boss's states are run here in code rather than by an engine Animator
// graph: each state has a fixed length scaled by the animation speed, its attack event at a
// set moment, and the limbs are posed procedurally from the state and its time (arms swing on
// a punch, the body dips and leaps on a jump). That keeps the waits and attacks exact and
// testable frame by frame, and the boss needs no blending between poses.
// States: Intro, Idle, Target (turning to face the player), Attack (one per pattern trigger),
// Hit (flinch), Rage, Death. Triggers: "Rage", "Hit", "Death", "Target", "Idle" and the
// patterns' triggers.
class BossAnimator : public Engine::ComponentT<BossAnimator> {
public:
    static constexpr const char* c_TypeName = "BossAnimator";
    enum class State { Intro, Idle, Target, Attack, Hit, Rage, Death };

    // One attack: its state's length, when its event fires, whether hits are ignored in it.
    struct AttackClip {
        const char* trigger;
        float length, eventTime;
        bool immune;
    };
    static const std::vector<AttackClip>& Attacks();
    static const AttackClip* FindAttack(const std::string& trigger);
    static constexpr float c_IntroLength = 1.0f, c_HitLength = 0.5f, c_RageLength = 2.0f, c_RageEventTime = 0.6f;

    void Update() override;
    void LateUpdate() override;

    void Init(Boss* boss);
    void Rage();
    void Flinch();
    void Die();

    // Picks the next pattern from the list of the boss's rage and distance, and its wait.
    void GetNextPattern();
    bool NeedToReposition() const;
    bool IsPlayerClose() const;
    void ResetAllTriggers() { m_triggers.clear(); }
    void SetTrigger(const std::string& t) { m_triggers.insert(t); }
    bool IsTriggerSet(const std::string& t) const { return m_triggers.count(t) > 0; }
    void EnablePunches(bool enable);
    // The animation speed set by the boss (0 freezes it) times the rage multiplier.
    void SetSpeed(float speed) { m_speed = speed; }
    float Speed() const { return m_speed * m_speedMultiplier; }

    // Attack events.
    void OnSingleBullet();
    void OnMultiBullets();
    void OnJumpDown();
    void OnPunch();
    void OnBomb();
    void OnRage();

    // Where the ring's bullet i of count leaves, seen from a boss at origin facing forward.
    static glm::vec3 RingPoint(const glm::vec3& origin, const glm::vec3& forward, int i, float count, float distance,
                               float height);

    State CurrentState() const { return m_state; }
    const std::string& CurrentAttack() const { return m_attack; }
    float StateTime() const { return m_stateTime; }
    std::optional<BossPattern> CurrentPattern;
    bool StartTimer = false;
    bool CanTriggerPattern = false;
    float Timer() const { return m_timer; }
    float WaitingTime() const { return m_waitingTime; }

private:
    void Enter(State s, const std::string& attack = "");
    void Exit();
    void RunState(float dt);
    void Transitions();
    Engine::Routine Ring();
    Engine::Transform* Part(const char* path) const;
    void FireAt(Engine::Transform* bullet, const glm::vec3& at, const glm::vec3& dir, float speed, float damage,
                float knockback);

    Boss* m_boss = nullptr;
    State m_state = State::Intro;
    std::string m_attack;
    float m_stateTime = 0.0f;
    bool m_eventDone = false;
    float m_timer = 0.0f;
    float m_waitingTime = 0.0f;
    float m_speed = 1.0f;
    float m_speedMultiplier = 1.0f;
    std::optional<BossPattern> m_noted; // the pattern the idle state was entered with
    std::set<std::string> m_triggers;
    std::vector<BossPunch*> m_punches;
};

class Boss : public Engine::ComponentT<Boss> {
public:
    static constexpr const char* c_TypeName = "Boss";
    static constexpr float c_FlashTime = 0.12f;

    void Awake() override;
    void Setup(std::shared_ptr<const BossData> data, CarContext* ctx);
    // A hit: ignored when dead or immune; may enrage (once), flinch or kill the boss.
    void ApplyDamages(float damages, bool flinch);
    void Die();
    void Focus(float duration);
    void FocusEnd(float duration);
    void SetAnimationSpeed(float speed);
    void RageFeedbacks();

    bool Immune = false;
    bool Enraged() const { return m_isEnraged; }
    bool Alive() const { return m_currentHP > 0.0f; }
    float Health() const { return m_currentHP; }
    bool Dying() const { return m_dying; }
    const BossData& Data() const { return *m_data; }
    CarContext* Context() const { return m_ctx; }
    BossAnimator* Animator() const { return m_animator; }
    BossSoundEngine& SoundEngine() { return m_soundEngine; }

    Engine::Event<float> OnHealthUpdate; // current / starting health
    // The announcer's lines ("RobotRage", "RobotDeath"), handed on by the fight director.
    Engine::Event<const std::string&> OnAnnounce;

private:
    void HitFeedbacks();
    void CameraFor(const char* name, float duration, bool end);

    BossAnimator* m_animator = nullptr;
    float m_currentHP = 0.0f;
    std::shared_ptr<const BossData> m_data = std::make_shared<BossData>();
    CarContext* m_ctx = nullptr;
    bool m_isEnraged = false;
    bool m_dying = false;
    BossSoundEngine m_soundEngine;
};
