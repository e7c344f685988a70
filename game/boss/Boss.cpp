/*
 * Runs a boss fight's boss from its health down to its poses. Damage comes in through
 * Boss::ApplyDamages, which lowers the health and tells BossAnimator to flinch, rage or die by
 * setting named triggers. The animator's Update counts the wait, runs the current state and then
 * takes those triggers; LateUpdate poses the limbs from the same state and its time. An attack's
 * event fires part-way through its state, launches a pooled object or plays a sound, and picks the
 * next pattern. Setup has to come first, since it supplies the data and context and initialises
 * the animator with both in place.
 */
#include "game/boss/Boss.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/camera/CutCamera.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Rng.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Tint.h"
#include "game/boss/BossProjectiles.h"
#include "game/cars/Car.h"
#include "game/cars/CarContext.h"
#include "game/progression/ProgressionManager.h"

REGISTER_COMPONENT(BossSpawn)
REGISTER_COMPONENT(Boss)
REGISTER_COMPONENT(BossAnimator)

using Engine::Transform;

namespace {
// The found flag is needed because the zero vector returned without a car is also a valid
// position. The model root is preferred, and the car's own position stands in when it has none.
glm::vec3 PlayerModel(CarContext* ctx, bool& found) {
    Car* p = ctx ? ctx->PlayerCar() : nullptr;
    found = p != nullptr;
    if (!p) return glm::vec3(0.0f);
    Transform* m = p->ModelRoot();
    return m ? m->position() : p->GetPosition();
}
// Signed angle in degrees about the world up from a to b (positive turns right).
float SignedAngleY(glm::vec3 a, glm::vec3 b) {
    // Dropping the heights makes this a pure heading difference. From +z to +x the cross product's
    // y is 1 and the dot is 0, which gives +90; the opposite order gives -90.
    a.y = b.y = 0.0f;
    a = Engine::SafeNormalize(a);
    b = Engine::SafeNormalize(b);
    float s = glm::cross(a, b).y, c = glm::dot(a, b);
    return glm::degrees(std::atan2(s, c));
}
} // namespace

// ------------------------------------------------------------------ sound engine

float BossSoundEngine::GetDistanceFromPlayer(float scale) const {
    bool found = false;
    glm::vec3 p = PlayerModel(m_ctx, found);
    // The largest float makes the volume in PlayFxAtDistance practically zero, so without a
    // player's car the distance sounds stay silent.
    if (!m_boss || !found || scale <= 0.0f) return std::numeric_limits<float>::max();
    glm::vec3 d = p - m_boss->transform()->position();
    return glm::dot(d, d) / scale;
}

void BossSoundEngine::PlayFxAtDistance(const std::string& id, float baseVolume) {
    if (!m_boss || !m_ctx || !m_boss->Alive()) return;
    // The divisor is a squared distance over 1000, floored at 1 so that closeness never amplifies.
    // At 50 units it is 2500 / 1000 = 2.5, so a base of 1 plays at 0.4 and a big impact's base of
    // 2 at 0.8. A base of 1 falls under the 0.05 cut at about 141 units.
    float v = baseVolume / std::max(1.0f, GetDistanceFromPlayer(1000.0f));
    if (v > 0.05f) m_ctx->Sound(id, std::min(1.0f, v), 1.0f);
}

void BossSoundEngine::ApplyImpact(bool big) {
    // Rapid hits share one impact sound. The lock is taken whether or not the sound was loud
    // enough to play, and it covers big and small impacts alike.
    if (Engine::Time::time < m_lockedUntil) return;
    const char* id = big ? (Engine::Rng::Value() < 0.5f ? "impact1" : "impact2")
                         : (Engine::Rng::Value() < 0.5f ? "impact-small1" : "impact-small2");
    PlayFxAtDistance(id, big ? 2.0f : 1.0f);
    m_lockedUntil = Engine::Time::time + 0.25;
}

void BossSoundEngine::Explode() {
    // Goes straight to the context because PlayFxAtDistance refuses to play once the boss has no
    // health, which is already so when Die schedules the blasts.
    if (m_ctx) m_ctx->Sound(Engine::Rng::Value() < 0.5f ? "explosion1" : "explosion2", 1.0f, 1.0f);
}

// ------------------------------------------------------------------ boss

void Boss::Awake() { m_animator = gameObject()->GetComponentInChildren<BossAnimator>(); }

void Boss::Setup(std::shared_ptr<const BossData> data, CarContext* ctx) {
    // Covers a Setup that runs before the component has been awakened, so that the animator is
    // still found and initialised below.
    if (!m_animator) Awake();
    m_ctx = ctx;
    // Null data keeps what the boss already holds. The member starts as a default BossData, so
    // Data() can be dereferenced even before the first Setup.
    if (data) m_data = std::move(data);
    m_currentHP = m_data->Health;
    m_isEnraged = false;
    m_dying = false;
    Immune = false;
    m_soundEngine.Setup(this, ctx);
    // Both boss cameras aim at the LookDummy child when the boss has one, otherwise at its root.
    Transform* look = transform()->Find("LookDummy");
    for (const char* name : {"BossCamera", "BossEndCamera"})
        if (Engine::VirtualCamera* cam = ctx ? ctx->VirtualCamera(name) : nullptr)
            cam->SetLookAt(look ? look : transform());
    // Last on purpose: Init reads the data, the context and the rage flag, and picks a first
    // pattern from them.
    if (m_animator) m_animator->Init(this);
}

void Boss::ApplyDamages(float damages, bool flinch) {
    // Hits stop counting at zero health, so the health event, the flash and the haptic do not
    // repeat on a dead or immune boss.
    if (m_currentHP <= 0.0f || Immune) return;
    m_currentHP -= damages;
    HitFeedbacks();
    // Health may be below zero at this point, so listeners get a clamped fraction. With 10 health,
    // a hit of 6 sends 0.4 and a hit of 12 sends 0.
    OnHealthUpdate.Invoke(std::max(0.0f, m_currentHP) / m_data->Health);
    // The flag has to be set before the animator's Rage, which picks its next pattern by
    // Enraged(). A hit that enrages plays no impact sound and no flinch. Immunity is not set here
    // but when the animator enters its Rage state.
    if (!m_isEnraged && m_currentHP <= m_data->RageHealth) {
        m_isEnraged = true;
        if (m_animator) m_animator->Rage();
        OnAnnounce.Invoke("RobotRage");
        Focus(2.0f);
        // A hit big enough to enrage and finish the boss at once still kills it.
        if (m_currentHP <= 0.0f) Die();
    } else {
        m_soundEngine.ApplyImpact(damages >= 1.0f);
        if (m_currentHP <= 0.0f)
            Die();
        else if (flinch && m_animator)
            m_animator->Flinch();
    }
    if (m_ctx) m_ctx->Haptic(CarHaptic::Light);
}

void Boss::Die() {
    // Keeps the announcement, the kill count and the effects to one run per Setup, however often
    // Die is called.
    if (m_dying) return;
    m_dying = true;
    m_currentHP = 0.0f;
    OnAnnounce.Invoke("RobotDeath");
    // Four blasts at staggered delays. The delay is part of the invoke name, so each one is
    // scheduled under a name of its own.
    for (float at : {0.0f, 0.12f, 0.15f, 0.3f})
        Invoke("Explode" + std::to_string(at), at, [this] { m_soundEngine.Explode(); });
    if (ProgressionManager* pm = ProgressionManager::Instance()) pm->AddBossKill();
    // Death feedbacks: blasts over the body, a heavy shake.
    if (m_ctx) {
        const glm::vec3 at = transform()->position();
        for (float dy : {3.0f, 7.0f, 11.0f})
            if (Engine::GameObject* fx = m_ctx->Particle("fire_explosion", at + glm::vec3(0, dy, 0)))
                fx->transform()->SetLocalScale(glm::vec3(6.0f));
        m_ctx->Particle("car_explosion", at + glm::vec3(0, 6, 0));
        m_ctx->CameraShake(0.8f, 1.0f);
    }
    // Clears the animator's pending triggers before setting Death, so a Rage set by the same hit
    // does not compete with it.
    if (m_animator) m_animator->Die();
    FocusEnd(3.0f);
}

void Boss::CameraFor(const char* name, float duration, bool end) {
    Engine::VirtualCamera* cam = m_ctx ? m_ctx->VirtualCamera(name) : nullptr;
    if (!cam) return;
    // The camera is raised to priority 100 for the duration and then put back to 0, not to the
    // priority it had before.
    cam->SetPriority(100);
    // The delayed call holds a handle instead of the raw pointer and tests it, because the camera
    // may be gone when the time is up.
    Engine::Handle<Engine::VirtualCamera> h(cam);
    Invoke(end ? "FocusEnd" : "Focus", duration, [h] {
        if (Engine::VirtualCamera* c = h.Get()) c->SetPriority(0);
    });
}

void Boss::Focus(float duration) { CameraFor("BossCamera", duration, false); }
void Boss::FocusEnd(float duration) {
    // The end camera runs its cut over the same time, when it carries one.
    if (Engine::VirtualCamera* cam = m_ctx ? m_ctx->VirtualCamera("BossEndCamera") : nullptr)
        if (auto* cut = cam->gameObject()->GetComponent<Engine::CutCamera>()) cut->StartCut(duration);
    CameraFor("BossEndCamera", duration, true);
}

void Boss::SetAnimationSpeed(float speed) {
    if (m_animator) m_animator->SetSpeed(speed);
}

void Boss::RageFeedbacks() {
    // Smoke pours out of the enraged boss for the rest of the fight.
    if (Transform* smoke = transform()->Find("Smoke"))
        if (auto* ps = smoke->gameObject()->GetComponent<Engine::ParticleSystem>()) ps->Play();
    if (m_ctx) m_ctx->CameraShake(0.5f, 0.6f);
}

void Boss::HitFeedbacks() {
    // A flash of the whole body (its Tint), back to its colour a moment later.
    auto* tint = gameObject()->GetComponent<Engine::Tint>();
    if (!tint) return;
    // Channels above 1 brighten the body and lean it to red. The delayed call sets plain white, a
    // neutral multiplier, without saving the earlier tint.
    tint->SetColor(glm::vec4(2.5f, 1.2f, 1.2f, 1.0f));
    Engine::Handle<Engine::Tint> h(tint);
    Invoke("HitFlash", c_FlashTime, [h] {
        if (Engine::Tint* t = h.Get()) t->SetColor(glm::vec4(1.0f));
    });
}

// ------------------------------------------------------------------ animator

const std::vector<BossAnimator::AttackClip>& BossAnimator::Attacks() {
    // Lengths and event times are in animation seconds. LateUpdate repeats some of them as plain
    // numbers, such as the jump's landing at 1.2, so a change here needs the matching change
    // there.
    static const std::vector<AttackClip> attacks = {
        {"SingleBullet", 1.0f, 0.5f, false}, {"MultiBullets", 1.4f, 0.7f, false}, {"Bomb", 1.2f, 0.6f, false},
        {"Jump", 1.8f, 1.2f, true},          {"Punch", 1.2f, 0.55f, false},
    };
    return attacks;
}

const BossAnimator::AttackClip* BossAnimator::FindAttack(const std::string& trigger) {
    // The returned pointer leads into the static table and stays valid for the whole run. An
    // unknown trigger gives null, which callers have to handle.
    for (const AttackClip& a : Attacks())
        if (trigger == a.trigger) return &a;
    return nullptr;
}

Transform* BossAnimator::Part(const char* path) const { return transform()->Find(path); }

// Needs a non-null boss whose data and context are already set.
void BossAnimator::Init(Boss* boss) {
    m_boss = boss;
    m_punches = gameObject()->GetComponentsInChildren<BossPunch>();
    m_triggers.clear();
    m_speedMultiplier = 1.0f;
    // Entering a state first leaves the old one, so initialising again in mid-attack also turns
    // the punches off and drops the attack's immunity.
    Enter(State::Intro);
    // Both are zeroed and the pattern cleared before GetNextPattern, which adds to the waiting
    // time. The first wait is thus just the first pattern's TimeBefore.
    m_timer = m_waitingTime = 0.0f;
    CurrentPattern.reset();
    StartTimer = false;
    CanTriggerPattern = false;
    for (BossPunch* p : m_punches) {
        p->Init(boss->Data().PunchDamage, boss->Data().PunchKnockback);
        p->m_ctx = boss->Context();
        // Punches stay off except during the Punch attack; Enter switches them on and Exit off
        // again.
        p->SetEnabled(false);
    }
    GetNextPattern();
}

void BossAnimator::Rage() {
    SetTrigger("Rage");
    // The multiplier applies to the Rage state itself too: at 1.5 its 2 seconds last about 1.33.
    m_speedMultiplier = m_boss ? m_boss->Data().RageSpeedMultiplier : 1.0f;
    m_timer = 0.0f;
    CurrentPattern.reset();
    GetNextPattern();
}

void BossAnimator::Flinch() {
    SetTrigger("Hit");
    // If the wait had already run out, it must run in full again, because the timer was zeroed at
    // that moment. A wait still in progress keeps its count and goes on in the next Idle.
    CanTriggerPattern = false;
}

void BossAnimator::Die() {
    ResetAllTriggers();
    SetTrigger("Death");
    m_timer = m_waitingTime = 0.0f;
    CurrentPattern.reset();
    StartTimer = false;
    CanTriggerPattern = false;
}

bool BossAnimator::IsPlayerClose() const {
    bool found = false;
    glm::vec3 p = PlayerModel(m_boss ? m_boss->Context() : nullptr, found);
    if (!found || !m_boss) return false;
    glm::vec3 d = p - transform()->position();
    float c = m_boss->Data().CloseDistance;
    // Compares squares to avoid a root, heights included. With a CloseDistance of 5, an offset of
    // (3, 0, 4) gives 25 <= 25 and counts as close.
    return glm::dot(d, d) <= c * c;
}

void BossAnimator::GetNextPattern() {
    if (!m_boss) return;
    // The finished pattern's TimeAfter starts the new wait and the next one's TimeBefore is added
    // below. A TimeAfter of 1.5 followed by a TimeBefore of 0.5 makes 2 seconds.
    if (CurrentPattern) m_waitingTime = CurrentPattern->TimeAfter;
    const BossData& d = m_boss->Data();
    const bool close = IsPlayerClose();
    const std::vector<BossPattern>& list = m_boss->Enraged() ? (close ? d.RageClosePatterns : d.RageFarPatterns)
                                                             : (close ? d.ClosePatterns : d.FarPatterns);
    // An empty list leaves the current pattern and CanTriggerPattern as they were.
    if (list.empty()) return;
    CurrentPattern = list[static_cast<size_t>(Engine::Rng::Range(0, static_cast<int>(list.size())))];
    CanTriggerPattern = false;
    m_waitingTime += CurrentPattern->TimeBefore;
}

bool BossAnimator::NeedToReposition() const {
    if (!CurrentPattern) return false;
    const std::string& t = CurrentPattern->PatternTrigger;
    // The bullet ring leaves in all directions and the shockwave starts at the boss's own
    // position, so neither needs the boss to face the player.
    return t != "MultiBullets" && t != "Jump";
}

void BossAnimator::EnablePunches(bool enable) {
    for (BossPunch* p : m_punches) p->SetEnabled(enable);
}

void BossAnimator::Enter(State s, const std::string& attack) {
    // Has to run while m_state still holds the old state, since Exit decides by it what to undo.
    Exit();
    m_state = s;
    m_attack = attack;
    m_stateTime = 0.0f;
    m_eventDone = false;
    switch (s) {
    case State::Idle:
        ResetAllTriggers();
        StartTimer = true;
        // Idle works from this copy, so the trigger it sets and the one Transitions looks for stay
        // the same even if CurrentPattern changes meanwhile.
        m_noted = CurrentPattern;
        break;
    case State::Attack:
        if (attack == "Punch") EnablePunches(true);
        // Immunity lasts as long as the attack state and is removed by Exit, so it also ends if
        // the attack is cut short.
        if (const AttackClip* a = FindAttack(attack); a && a->immune && m_boss) m_boss->Immune = true;
        break;
    case State::Rage:
        if (m_boss) m_boss->Immune = true;
        break;
    default: break;
    }
}

void BossAnimator::Exit() {
    // The pattern wait advances only in Idle; time spent turning, attacking or flinching does not
    // count towards it.
    if (m_state == State::Idle) StartTimer = false;
    if (m_state == State::Attack || m_state == State::Rage) {
        EnablePunches(false);
        if (m_boss) m_boss->Immune = false;
    }
}

void BossAnimator::Update() {
    if (!m_boss) return;
    const float dt = Engine::Time::deltaTime;
    // The pattern timer counts game time, whatever the animation speed.
    if (StartTimer && !CanTriggerPattern) {
        m_timer += dt;
        if (m_timer >= m_waitingTime) {
            m_timer = 0.0f;
            CanTriggerPattern = true;
        }
    }
    // States run before transitions, so a trigger set by a state can be taken in the same frame.
    // Only state time is scaled: at a speed of 1.5 a 1.2 second attack takes 0.8 seconds.
    RunState(dt * Speed());
    Transitions();
}

void BossAnimator::RunState(float adt) {
    m_stateTime += adt;
    bool found = false;
    glm::vec3 player = PlayerModel(m_boss->Context(), found);
    switch (m_state) {
    case State::Intro:
        if (m_stateTime >= c_IntroLength) Enter(State::Idle);
        break;
    case State::Idle:
        // Without a player's car the boss stays in Idle with its pattern ready, and goes on as
        // soon as one is found.
        if (!CanTriggerPattern || !m_noted || !found) break;
        if (NeedToReposition() && std::fabs(SignedAngleY(transform()->forward(), player - transform()->position())) >
                                      m_boss->Data().TargetAngle)
            SetTrigger("Target");
        else
            SetTrigger(m_noted->PatternTrigger);
        break;
    case State::Target: {
        if (!found) break;
        float angle = SignedAngleY(transform()->forward(), player - transform()->position());
        // RotationSpeed is in radians per second while the angles here are in degrees. It uses the
        // frame's own time, so animation speed and rage do not alter the turn. At 2 rad/s and 60
        // frames a second the step is about 1.9 degrees.
        float step = glm::degrees(m_boss->Data().RotationSpeed * Engine::Time::deltaTime);
        float turn = std::clamp(angle, -step, step);
        // The new heading: the flat forward turned by at most the step towards the player.
        glm::vec3 f = transform()->forward();
        f.y = 0.0f;
        f = Engine::SafeNormalize(f);
        const float r = glm::radians(turn);
        const glm::vec3 right(f.z, 0.0f, -f.x); // a quarter turn clockwise seen from above
        glm::vec3 heading = f * std::cos(r) + right * std::sin(r);
        if (glm::dot(heading, heading) > 1e-8f) transform()->SetRotation(Engine::LookRotation(heading));
        // Stops once the angle left after this step is within tolerance, not at zero. With a
        // TargetAngle of 10, a turn from 90 degrees ends near 10. CanTriggerPattern is still set,
        // so Idle goes on to the attack without a second wait.
        if (std::fabs(angle - turn) <= m_boss->Data().TargetAngle) SetTrigger("Idle");
        break;
    }
    case State::Attack: {
        const AttackClip* a = FindAttack(m_attack);
        if (!a) {
            Enter(State::Idle);
            break;
        }
        // Tested before the length, so one long frame that passes both still fires the event. The
        // flag keeps it to once per entry.
        if (!m_eventDone && m_stateTime >= a->eventTime) {
            m_eventDone = true;
            if (m_attack == "SingleBullet")
                OnSingleBullet();
            else if (m_attack == "MultiBullets")
                OnMultiBullets();
            else if (m_attack == "Bomb")
                OnBomb();
            else if (m_attack == "Jump")
                OnJumpDown();
            else if (m_attack == "Punch")
                OnPunch();
        }
        if (m_stateTime >= a->length) Enter(State::Idle);
        break;
    }
    case State::Hit:
        if (m_stateTime >= c_HitLength) Enter(State::Idle);
        break;
    case State::Rage:
        if (!m_eventDone && m_stateTime >= c_RageEventTime) {
            m_eventDone = true;
            OnRage();
        }
        if (m_stateTime >= c_RageLength) Enter(State::Idle);
        break;
    case State::Death: break;
    }
}

void BossAnimator::Transitions() {
    // Death is final here: no trigger leads out of it, only a new Init.
    if (m_state == State::Death) return;
    // Consumes the trigger it finds, so one SetTrigger causes at most one transition.
    auto take = [this](const std::string& t) {
        if (!m_triggers.count(t)) return false;
        m_triggers.erase(t);
        return true;
    };
    if (take("Death")) return Enter(State::Death);
    if (take("Rage")) return Enter(State::Rage);
    // While raging only Death can interrupt, so a flinch cannot cut the rage short. Elsewhere Hit
    // breaks off whatever is running, attacks included.
    if (m_state == State::Rage) return;
    if (take("Hit")) return Enter(State::Hit);
    if (m_state == State::Idle) {
        if (take("Target")) return Enter(State::Target);
        if (m_noted && take(m_noted->PatternTrigger)) return Enter(State::Attack, m_noted->PatternTrigger);
    } else if (m_state == State::Target) {
        if (take("Idle")) return Enter(State::Idle);
    }
}

// Limbs posed from the state and its time (see the class comment).
void BossAnimator::LateUpdate() {
    const float t = m_stateTime;
    // The idle sway follows game time rather than state time, so it does not jump between Idle and
    // Target.
    const float bob = std::sin(static_cast<float>(Engine::Time::time) * 2.0f);
    float bodyY = 0.0f, bodyTilt = 0.0f, armL = 0.0f, armR = 0.0f, headYaw = 0.0f;
    switch (m_state) {
    case State::Intro: armL = armR = -20.0f; break;
    case State::Idle:
    case State::Target:
        bodyY = 0.15f * bob;
        armL = 8.0f * bob;
        armR = -8.0f * bob;
        break;
    case State::Attack:
        if (m_attack == "Punch") {
            // Left fist then right fist swing forward and down.
            float k = std::clamp(t / 0.55f, 0.0f, 1.0f);
            armL = -110.0f * std::sin(k * 3.14159f);
            armR = -110.0f * std::sin(std::clamp((t - 0.3f) / 0.55f, 0.0f, 1.0f) * 3.14159f);
            bodyTilt = 12.0f * std::sin(k * 3.14159f);
        } else if (m_attack == "Jump") {
            // Crouch, leap, land at the event, crouch again.
            if (t < 0.3f)
                bodyY = -1.5f * (t / 0.3f);
            else if (t < 1.2f) {
                float k = (t - 0.3f) / 0.9f;
                // A parabola plus a ramp from the crouch to the ground: k = 0 gives -1.5, k = 0.5
                // gives -1.5 + 9.5 + 0.75 = 8.75, and k = 1 gives 0 just as the shockwave fires.
                bodyY = -1.5f + 9.5f * 4.0f * k * (1.0f - k) + 1.5f * k;
            } else
                bodyY = -1.2f * std::sin(std::clamp((t - 1.2f) / 0.6f, 0.0f, 1.0f) * 3.14159f);
            armL = armR = -60.0f;
        } else if (m_attack == "MultiBullets") {
            // The arms are fully raised at 0.5, ahead of the ring's event at 0.7, and stay up
            // until the state ends.
            armL = armR = -160.0f * std::min(1.0f, t / 0.5f);
        } else {
            armR = -90.0f * std::min(1.0f, t / 0.4f); // aims the cannon arm
        }
        break;
    case State::Hit: bodyTilt = -15.0f * std::sin(std::clamp(t / c_HitLength, 0.0f, 1.0f) * 3.14159f); break;
    case State::Rage:
        armL = armR = -170.0f + 15.0f * std::sin(t * 30.0f);
        headYaw = 20.0f * std::sin(t * 18.0f);
        break;
    case State::Death:
        // Sinks 4 units in about 2.7 seconds and leans back 35 degrees in 1.4, then holds that
        // pose.
        bodyY = -std::min(4.0f, t * 1.5f);
        bodyTilt = -std::min(35.0f, t * 25.0f);
        armL = armR = 30.0f;
        break;
    }
    if (Transform* body = Part("Body")) {
        // The pose replaces the local position and rotation outright, so any offset given to these
        // parts elsewhere is overwritten each frame. Only the Body moves; the boss's root stays
        // where it is. Missing parts are skipped.
        body->SetLocalPosition(glm::vec3(0.0f, bodyY, 0.0f));
        body->SetLocalEulerAngles(glm::vec3(bodyTilt, 0.0f, 0.0f));
    }
    if (Transform* a = Part("Body/ArmL")) a->SetLocalEulerAngles(glm::vec3(armL, 0.0f, 0.0f));
    if (Transform* a = Part("Body/ArmR")) a->SetLocalEulerAngles(glm::vec3(armR, 0.0f, 0.0f));
    if (Transform* h = Part("Body/Head")) h->SetLocalEulerAngles(glm::vec3(0.0f, headYaw, 0.0f));
}

// ------------------------------------------------------------------ attacks

glm::vec3 BossAnimator::RingPoint(const glm::vec3& origin, const glm::vec3& forward, int i, float count, float distance,
                                  float height) {
    // Bullet 0 leaves straight ahead and the rest follow in the positive turning direction. Facing
    // +z, a0 is 90; with 20 bullets, number 1 is at 72 degrees, or (0.31, 0.95) in x and z times
    // the distance.
    const float a0 = SignedAngleY(forward, glm::vec3(1, 0, 0));
    const float angle = glm::radians(a0 - static_cast<float>(i) * 360.0f / count);
    return origin + glm::vec3(distance * std::cos(angle), height, distance * std::sin(angle));
}

void BossAnimator::FireAt(Transform* bullet, const glm::vec3& at, const glm::vec3& dir, float speed, float damage,
                          float knockback) {
    // The context is used unchecked, so callers make sure there is one.
    CarContext* ctx = m_boss->Context();
    if (Transform* level = ctx->LevelNode()) bullet->SetParent(level, false);
    // A pooled bullet may still carry the transform of its last flight, so rotation and scale are
    // reset before it is placed.
    bullet->SetLocalRotation(glm::quat(1, 0, 0, 0));
    bullet->SetLocalScale(glm::vec3(1.0f));
    bullet->SetPosition(at);
    // Bullets fly level, whatever the height difference to the target. For a flight along +z the
    // look direction below becomes -x, whose right axis is +z.
    glm::vec3 flat(dir.x, 0.0f, dir.z);
    // Its right axis along the flight.
    if (glm::dot(flat, flat) > 1e-8f)
        bullet->SetRotation(Engine::LookRotation(glm::cross(Engine::SafeNormalize(flat), glm::vec3(0, 1, 0))));
    if (auto* b = bullet->gameObject()->GetComponent<BossBullet>()) {
        b->SetContext(ctx);
        b->Init(flat, speed, damage, knockback);
    }
}

void BossAnimator::OnSingleBullet() {
    CarContext* ctx = m_boss->Context();
    bool found = false;
    glm::vec3 target = PlayerModel(ctx, found) + glm::vec3(0, BossBullet::c_AimHeight, 0);
    Transform* spawn = Part("Spawns/BulletSpawn");
    glm::vec3 from = spawn ? spawn->position() : transform()->position();
    if (found && ctx)
        if (Transform* b = ctx->Pooled("boss_bullet")) {
            const BossData& d = m_boss->Data();
            FireAt(b, from, Engine::SafeNormalize(target - from), d.BulletSpeed, d.BulletDamage, d.BulletKnockback);
            m_boss->SoundEngine().PlayMissile();
        }
    // Runs even when nothing was fired. Choosing a pattern clears CanTriggerPattern; without it
    // the boss would repeat this attack with no wait.
    GetNextPattern();
}

Engine::Routine BossAnimator::Ring() {
    CarContext* ctx = m_boss->Context();
    const BossData& d = m_boss->Data();
    // Position and heading are taken once, so the ring keeps its shape if the boss turns while the
    // bullets leave one by one.
    const glm::vec3 origin = transform()->position();
    const glm::vec3 forward = transform()->forward();
    m_boss->SoundEngine().PlayMissiles();
    for (int i = 0; static_cast<float>(i) < d.MultiBulletsCount; ++i) {
        glm::vec3 p = RingPoint(origin, forward, i, d.MultiBulletsCount, d.ShootDistance, d.ShootHeight);
        if (Transform* b = ctx->Pooled("boss_bullet"))
            FireAt(b, p, Engine::SafeNormalize(p - origin), d.MultiBulletsSpeed, d.MultiBulletsDamage,
                   d.MultiBulletsKnockback);
        // An interval of 0 never suspends, so the whole ring leaves at once.
        if (d.MultiBulletsInterval > 0.0f) co_await Engine::WaitForSeconds(d.MultiBulletsInterval);
    }
}

void BossAnimator::OnMultiBullets() {
    // The ring runs as a routine of its own; the next pattern is chosen right away and does not
    // wait for the last bullet.
    if (m_boss->Context()) StartRoutine(Ring());
    GetNextPattern();
}

void BossAnimator::OnBomb() {
    CarContext* ctx = m_boss->Context();
    bool found = false;
    glm::vec3 target = PlayerModel(ctx, found);
    Transform* spawn = Part("Spawns/BombSpawn");
    glm::vec3 from = spawn ? spawn->position() : transform()->position();
    if (found && ctx)
        if (Transform* t = ctx->Pooled("boss_bomb")) {
            if (Transform* level = ctx->LevelNode()) t->SetParent(level, false);
            t->SetLocalScale(glm::vec3(1.0f));
            t->SetPosition(from);
            glm::vec3 flat = target - from;
            flat.y = 0.0f;
            t->SetRotation(glm::dot(flat, flat) > 1e-8f ? Engine::LookRotation(Engine::SafeNormalize(flat))
                                                        : glm::quat(1, 0, 0, 0));
            if (auto* bomb = t->gameObject()->GetComponent<BossBomb>()) {
                const BossData& d = m_boss->Data();
                bomb->SetContext(ctx);
                // The bomb gets the player's position at the moment of the throw, and BombSpeed is
                // passed as a flight time, so a larger value means a slower bomb.
                bomb->Init(target, d.BombSpeed, d.BombDamage, d.BombKnockback);
            }
            m_boss->SoundEngine().PlayMissile();
        }
    GetNextPattern();
}

void BossAnimator::OnJumpDown() {
    CarContext* ctx = m_boss->Context();
    if (ctx)
        if (Transform* t = ctx->Pooled("boss_shockwave")) {
            if (Transform* level = ctx->LevelNode()) t->SetParent(level, false);
            t->SetLocalRotation(glm::quat(1, 0, 0, 0));
            // The leap moves only the Body part, so the root's position is still the spot where
            // the boss stands.
            t->SetPosition(transform()->position());
            if (auto* w = t->gameObject()->GetComponent<BossShockwave>()) {
                w->SetContext(ctx);
                w->Init(m_boss->Data().ShockwaveDamage);
            }
            m_boss->SoundEngine().PlayShockwave();
            ctx->CameraShake(0.4f, 0.5f);
        }
    GetNextPattern();
}

void BossAnimator::OnPunch() {
    // Only the sound belongs to this moment. The punches themselves are enabled from the start of
    // the attack state to its end.
    m_boss->SoundEngine().PlayMissile();
    GetNextPattern();
}

void BossAnimator::OnRage() {
    if (m_boss && m_boss->Enraged()) m_boss->RageFeedbacks();
}
