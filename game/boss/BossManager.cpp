/*
 * Runs a boss fight from start to finish for a BossFightHost. Init clears the last fight and
 * starts the Entrance coroutine, which stages the show, creates the boss and finally sets
 * m_inGame; from then on Update polls Watch until the player's car or the boss is dead. Watch
 * schedules EndFight, which passes the result to analytics, listeners and the host. A set m_host
 * marks a fight as active, and Clean drops it together with pending routines and calls.
 */
#include "game/boss/BossManager.h"

#include <algorithm>

#include "engine/camera/VirtualCamera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Rng.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/render/ParticleSystem.h"
#include "engine/tween/Tween.h"
#include "game/analytics/Analytics.h"
#include "game/boss/Boss.h"
#include "game/cars/Car.h"
#include "game/cars/CarCollider.h"
#include "game/cars/CarContext.h"
#include "game/core/ConstantKeys.h"
#include "game/core/SaveManager.h"
#include "game/core/StateManager.h"
#include "game/core/TimeManager.h"

REGISTER_COMPONENT(BossManager)

using Engine::Transform;

namespace {
BossSpawn* FindSpawn(Transform* arena) {
    return arena ? arena->gameObject()->GetComponentInChildren<BossSpawn>() : nullptr;
}
} // namespace

void BossManager::Awake() {
    RegisterSingleton();
    // A car ramming the boss: one point and a flinch.
    CarCollider::s_onBossHit = [](Engine::Collider* boss) { BossManager::HitBoss(boss, 1.0f, true); };
}

void BossManager::OnDestroy() {
    if (CarCollider::s_onBossHit) CarCollider::s_onBossHit = nullptr;
}

void BossManager::HitBoss(Engine::Collider* collider, float damage, bool flinch) {
    // The collider may sit on a child of the boss, so the search goes up through its parents; a
    // null collider or one without a Boss above it does nothing.
    Boss* boss = collider ? collider->gameObject()->GetComponentInParent<Boss>() : nullptr;
    if (boss) boss->ApplyDamages(damage, flinch);
}

void BossManager::Init(BossFightHost& host) {
    // Clean comes first because it clears m_host and m_data; m_host must then be set before
    // Entrance starts, which reads it in its first statement.
    Clean();
    m_host = &host;
    m_bossKilled = false;
    m_gameCamera.Reset(host.FightContext().VirtualCamera("GameCamera"));
    StartRoutine(Entrance());
    Quasar::Analytics::Analytics::LogEvent(ConstantKeys::AN_BossStart);
}

void BossManager::Clean() {
    // A pending EndFight or leap would otherwise run on into the next fight. m_bossKilled is left
    // alone, so the result can be read until the next Init.
    StopAllRoutines();
    CancelInvoke();
    m_bossSubs.clear();
    if (Boss* b = m_currentBoss.Get()) Destroy(b->gameObject());
    m_currentBoss.Reset(nullptr);
    m_inGame = false;
    m_host = nullptr;
    m_data.reset();
}

Engine::Routine BossManager::Entrance() {
    CarContext& ctx = m_host->FightContext();
    BossSpawn* spawn = FindSpawn(ctx.ArenaNode());
    if (!spawn) {
        // Without a place to rise the fight cannot start; rather than leave the game stuck
        // in the fight state, the match goes on to its results as a fight not won.
        Engine::Log::Error("[BossManager] The arena has no BossSpawn: no boss fight");
        // A frame passes first, so EndFight and its FightOver reach the host after Init has
        // returned.
        co_await Engine::NextFrame();
        EndFight();
        co_return;
    }
    const glm::vec3 at = spawn->transform()->position();
    OnBossWarning.Invoke(true);
    Engine::VirtualCamera* intro = ctx.VirtualCamera("BossIntroCamera");
    if (intro) {
        // Low in front of the spawn, looking up at where the boss comes out.
        const glm::vec3 front = spawn->transform()->forward();
        intro->SetFollow(nullptr);
        // A spawn at the origin facing (0, 0, 1) puts the camera at (0, 9, 23).
        intro->transform()->SetPosition(at + front * 23.0f + glm::vec3(0.0f, 9.0f, 0.0f));
        intro->SetLookAt(spawn->transform());
        // Above the 10 that CameraManager gives its chosen camera; the 0 set after the wait gives
        // the view back.
        intro->SetPriority(100);
    }

    Boss* boss = nullptr;
    const std::string dataName = m_host->FightBossData();
    if (!dataName.empty()) m_data = BossData::Load(dataName);
    if (m_data) {
        Engine::GameObject* o = nullptr;
        // A template that fails to build leaves o null; the entrance still plays through and then
        // ends the fight.
        try {
            o = Engine::Templates::Instantiate(m_data->Template, ctx.LevelNode());
        } catch (const Engine::ContentError& e) {
            Engine::Log::Error(std::string("[BossManager] ") + e.what());
        }
        boss = o ? o->GetComponent<Boss>() : nullptr;
        if (o && !boss) {
            Engine::Log::Error("[BossManager] The template " + m_data->Template + " has no Boss");
            Destroy(o);
        }
    }
    if (boss) {
        boss->Setup(m_data, &ctx);
        boss->transform()->SetLocalPosition(glm::vec3(0.0f));
        boss->transform()->SetLocalRotation(glm::quat(1, 0, 0, 0));
        boss->transform()->SetLocalScale(glm::vec3(1.0f));
        // A spawn at height 2 puts the boss at -28; the Move tween below brings it up to 2 in
        // c_RiseTime seconds.
        boss->transform()->SetPosition(at - glm::vec3(0.0f, c_RiseDepth, 0.0f));
        boss->transform()->SetRotation(spawn->transform()->rotation());
        boss->SetAnimationSpeed(0.0f);
        boss->Immune = true; // untouchable while it rises, before the fight begins
        CarCollider::s_bossBounciness = m_data->Bounciness;
        m_currentBoss.Reset(boss);
        // The boss's events are passed on through the manager's own, so the view can subscribe
        // before a boss exists.
        m_bossSubs.push_back(boss->OnHealthUpdate.Subscribe([this](float r) { OnBossHealth.Invoke(r); }));
        m_bossSubs.push_back(boss->OnAnnounce.Subscribe([this](const std::string& l) { OnAnnounce.Invoke(l); }));
    }

    m_playerCar.Reset(ctx.PlayerCar());
    Engine::GameObject* smoke = ctx.Particle("smoke_large", at);
    Engine::Handle<Engine::GameObject> smokeH(smoke);
    // d staggers the take-offs by 0.1 s and end keeps the latest landing: a third car leaves at
    // 0.2 and with a 1.5 s leap lands at 1.7. The rise takes 3 s, so end is then raised to 3.
    float d = 0.0f, end = 0.0f;
    for (Car* car : m_host->FightCars()) {
        if (!car || car->IsPlayer() || !car->gameObject()->activeInHierarchy()) continue;
        const float duration = Engine::Rng::Range(0.5f, 1.5f);
        car->JumpTo(at, duration, d);
        Engine::Handle<Car> h(car);
        // The address in the name gives each car its own pending call; the handle covers a car
        // destroyed before it lands.
        Invoke("Leap" + std::to_string(reinterpret_cast<uintptr_t>(car)), d + duration, [h, at, &ctx] {
            if (Car* c = h.Get()) c->gameObject()->SetActive(false);
            ctx.Particle("smoke_explosion", at);
        });
        ctx.Haptic(CarHaptic::Light);
        end = std::max(end, d + duration);
        d += 0.1f;
    }
    if (boss) Engine::Tweens::Move(boss->transform(), at, c_RiseTime)->SetEase(Engine::Ease::OutCubic);
    end = std::max(end, c_RiseTime);
    ctx.Sound("alert", 1.0f, 1.0f);
    ctx.Sound("rumble", 1.0f, 1.0f);
    co_await Engine::WaitForSeconds(end);

    OnBossWarning.Invoke(false);
    OnBossHealthBar.Invoke(true);
    OnBossHealth.Invoke(1.0f);
    if (Engine::VirtualCamera* cam = m_gameCamera.Get()) {
        m_initialFOV = cam->fieldOfView;
        cam->fieldOfView = c_FightFieldOfView;
        // The player sees the boss and the own car together, wherever the fight goes.
        if (boss) cam->SetFrameAlso(boss->transform(), c_BossFrameWeight);
    }
    if (Engine::GameObject* s = smokeH.Get())
        for (auto* ps : s->GetComponentsInChildren<Engine::ParticleSystem>()) ps->Stop();
    if (intro) intro->SetPriority(0);
    if (boss) {
        boss->Focus(2.0f);
        boss->SetAnimationSpeed(1.0f);
        boss->Immune = false;
    }
    OnAnnounce.Invoke("RobotIntro");
    m_inGame = boss != nullptr;
    if (!boss) {
        // No boss came (no boss data, or it did not build): nothing to watch, so the match
        // ends as a fight not won instead of waiting for ever.
        Engine::Log::Error("[BossManager] The level has no boss to fight");
        EndFight();
    }
}

void BossManager::Update() {
    if (!m_inGame) return;
    StateManager* sm = StateManager::Instance();
    if (sm && sm->Current() != GameState::BossFight) return;
    Watch();
}

void BossManager::Watch() {
    Car* player = m_playerCar.Get();
    Boss* boss = m_currentBoss.Get();
    // A car or boss that no longer exists counts as dead.
    const bool playerAlive = player && player->Alive();
    const bool bossAlive = boss && boss->Alive();
    if (playerAlive && bossAlive) return;
    // Cleared at once, so the outcome is decided a single time while EndFight waits for its delay.
    m_inGame = false;
    TimeManager* tm = TimeManager::Instance();
    // A loss needs a living boss: if both die in the same frame, the player wins.
    if (bossAlive) {
        if (tm) tm->SlowMo(1.0f, 0.2f);
        Invoke("EndFight", c_LostDelay, [this] { EndFight(); });
        return;
    }
    OnHideUI.Invoke();
    m_bossKilled = true;
    if (SaveManager* save = SaveManager::Instance())
        save->SetBool(ConstantKeys::PP_DefeatedBoss + m_host->FightLevelId(), true);
    if (tm) tm->SlowMo(3.0f, 0.005f);
    Invoke("EndFight", c_WonDelay, [this] { EndFight(); });
}

void BossManager::EndFight() {
    if (!m_host) return;
    for (Car* c : m_host->FightCars())
        if (c) c->EndGame();
    Quasar::Analytics::Analytics::LogEvent(m_bossKilled ? ConstantKeys::AN_BossSuccess : ConstantKeys::AN_BossFail);
    OnFightEnded.Invoke(m_bossKilled);
    m_host->FightOver();
    Engine::Handle<Engine::VirtualCamera> cam = m_gameCamera;
    const float fov = m_initialFOV;
    // Scheduled after FightOver, so a Clean made by the host inside that call does not cancel it.
    Invoke("RestoreLens", 0.5f, [cam, fov] {
        if (Engine::VirtualCamera* c = cam.Get()) {
            c->fieldOfView = fov;
            c->SetFrameAlso(nullptr);
        }
    });
}
