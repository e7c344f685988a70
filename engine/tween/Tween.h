#pragma once
// Tweens: a value driven from its current state to an end state over a duration, with an
// ease, a delay, loops and callbacks. Start values are read when the delay has passed, so a
// tween made now starts from wherever the target is then.
//   Tweens::LocalMove(t, {0, 20, 0}, 0.3f)->SetEase(Ease::OutBack)->OnComplete([] { ... });
// Tweens run on game time unless SetUpdate(UpdateType::RealTime) (keeps running during pause
// and slow motion). A tween bound to a target (SetTarget, done by every shortcut) dies
// silently with it. Tweens are updated once per frame by the scene they were made in.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Handle.h"
#include "engine/tween/Ease.h"

namespace Engine {

class Transform;
class Tween;
class Sequence;
using TweenPtr = std::shared_ptr<Tween>;
using SequencePtr = std::shared_ptr<Sequence>;

enum class LoopType { Restart, Yoyo };
enum class UpdateType { GameTime, RealTime };

class Tween : public std::enable_shared_from_this<Tween> {
public:
    virtual ~Tween() = default;

    TweenPtr SetEase(Ease ease);
    TweenPtr SetDelay(float seconds);
    // loops: -1 forever; 1 plays once.
    TweenPtr SetLoops(int loops, LoopType type = LoopType::Restart);
    TweenPtr SetUpdate(UpdateType type);
    TweenPtr SetUpdate(bool realTime) { return SetUpdate(realTime ? UpdateType::RealTime : UpdateType::GameTime); }
    TweenPtr SetId(std::string id);
    TweenPtr SetTarget(const Object* target);
    TweenPtr OnStart(std::function<void()> fn);
    TweenPtr OnUpdate(std::function<void()> fn);
    TweenPtr OnStepComplete(std::function<void()> fn);
    TweenPtr OnComplete(std::function<void()> fn);
    TweenPtr OnKill(std::function<void()> fn);

    // Stops the tween; with complete, it first jumps to its end (and calls OnComplete).
    void Kill(bool complete = false);
    void Pause() { m_playing = false; }
    void Play() { m_playing = true; }
    void Complete();

    bool IsActive() const { return !m_killed; }
    bool IsPlaying() const { return m_playing && !m_killed; }
    bool IsComplete() const { return m_complete; }
    float Duration() const { return m_duration; }
    float Delay() const { return m_delay; }
    int Loops() const { return m_loops; }
    // Playing time including the delay, seconds.
    double Elapsed() const { return m_elapsed; }
    const std::string& Id() const { return m_id; }
    const void* Target() const { return m_targetPtr; }
    UpdateType GetUpdateType() const { return m_updateType; }
    // Duration of all loops with the delay; < 0 when it loops forever.
    double FullDuration() const;

    // Advances by dt seconds (used by the manager and by sequences).
    void Advance(double dt);
    // Goes to a playing position (seconds since play, delay included).
    void Goto(double position);

protected:
    friend class Sequence;
    friend class TweenManager;
    Tween() = default;
    virtual void Startup() {}
    virtual void Apply(float easedT, float rawT) = 0;
    bool TargetAlive() const;

    float m_duration = 0.0f;
    float m_delay = 0.0f;
    Ease m_ease = Ease::OutQuad;
    int m_loops = 1;
    LoopType m_loopType = LoopType::Restart;
    UpdateType m_updateType = UpdateType::GameTime;
    std::string m_id;
    const void* m_targetPtr = nullptr;
    std::weak_ptr<LifeToken> m_targetLife;
    bool m_hasTarget = false;
    std::function<void()> m_onStart, m_onUpdate, m_onStepComplete, m_onComplete, m_onKill;
    double m_elapsed = 0.0;
    int m_lastLoop = 0;
    int m_currentLoop = 0;
    bool m_started = false;
    bool m_complete = false;
    bool m_killed = false;
    bool m_playing = true;
    bool m_inSequence = false;
};

// A tween of any value through a getter and a setter.
template <class T>
class Tweener : public Tween {
public:
    Tweener(std::function<T()> getter, std::function<void(const T&)> setter, T end, float duration)
        : m_getter(std::move(getter)), m_setter(std::move(setter)), m_end(end) {
        m_duration = duration;
    }
    // Starts from this value instead of the getter's.
    TweenPtr From(const T& start) {
        m_start = start;
        m_fixedStart = true;
        return shared_from_this();
    }

protected:
    void Startup() override {
        if (!m_fixedStart && m_getter) m_start = m_getter();
    }
    void Apply(float e, float) override { m_setter(m_start + (m_end - m_start) * e); }

    std::function<T()> m_getter;
    std::function<void(const T&)> m_setter;
    T m_start{};
    T m_end;
    bool m_fixedStart = false;
};

// A tween that drives a custom function of the eased fraction (jumps, arcs, shakes).
class FunctionTween : public Tween {
public:
    FunctionTween(std::function<void()> startup, std::function<void(float)> apply, float duration)
        : m_startup(std::move(startup)), m_apply(std::move(apply)) {
        m_duration = duration;
    }

protected:
    void Startup() override {
        if (m_startup) m_startup();
    }
    void Apply(float e, float) override { m_apply(e); }
    std::function<void()> m_startup;
    std::function<void(float)> m_apply;
};

// Tweens and callbacks placed on one timeline. Its children are driven by it only.
class Sequence : public Tween {
public:
    SequencePtr Append(const TweenPtr& t);
    // At the start of the tween last appended, joined or inserted.
    SequencePtr Join(const TweenPtr& t);
    SequencePtr Insert(float atTime, const TweenPtr& t);
    SequencePtr Prepend(const TweenPtr& t);
    SequencePtr AppendInterval(float seconds);
    SequencePtr PrependInterval(float seconds);
    SequencePtr AppendCallback(std::function<void()> fn);
    SequencePtr InsertCallback(float atTime, std::function<void()> fn);

protected:
    friend class Tweens;
    Sequence() { m_ease = Ease::Linear; }
    void Apply(float easedT, float rawT) override;

private:
    struct Item {
        float start;
        TweenPtr tween;
        std::function<void()> callback;
        bool fired = false;
    };
    void Place(float start, const TweenPtr& t);
    std::vector<Item> m_items;
    float m_lastStart = 0.0f;
    int m_appliedLoop = -1;
    float m_lastPos = -1.0f;
};

// The running tweens.
class TweenManager {
public:
    static void Add(const TweenPtr& t);
    // One frame: game-time tweens advance by dt, real-time ones by unscaledDt.
    static void Update(float dt, float unscaledDt);
    static int Kill(const void* target, bool complete = false);
    static int Kill(const std::string& id, bool complete = false);
    static void KillAll();
    static size_t ActiveCount();
    static bool IsTweening(const void* target);
    // Makes sure the scene object that updates the tweens exists in the current world.
    static void EnsureRunner();
};

// Shortcuts. Every one binds the tween to its target object.
class Tweens {
public:
    static std::shared_ptr<Tweener<float>> To(std::function<float()> get, std::function<void(const float&)> set,
                                              float end, float duration);
    static std::shared_ptr<Tweener<glm::vec2>>
    To(std::function<glm::vec2()> get, std::function<void(const glm::vec2&)> set, glm::vec2 end, float duration);
    static std::shared_ptr<Tweener<glm::vec3>>
    To(std::function<glm::vec3()> get, std::function<void(const glm::vec3&)> set, glm::vec3 end, float duration);
    static std::shared_ptr<Tweener<glm::vec4>>
    To(std::function<glm::vec4()> get, std::function<void(const glm::vec4&)> set, glm::vec4 end, float duration);
    // A value from one number to another, handed to the setter every update.
    static TweenPtr Value(float from, float to, float duration, std::function<void(float)> setter);
    static SequencePtr NewSequence();
    // A tween that only waits (for sequences) or only calls back.
    static TweenPtr Interval(float seconds);
    static TweenPtr DelayedCall(float seconds, std::function<void()> fn, bool realTime = false);

    // Transforms (bound to the transform's object).
    static TweenPtr Move(Transform* t, glm::vec3 end, float duration);
    static TweenPtr LocalMove(Transform* t, glm::vec3 end, float duration);
    static TweenPtr Scale(Transform* t, glm::vec3 end, float duration);
    static TweenPtr Scale(Transform* t, float end, float duration) { return Scale(t, glm::vec3(end), duration); }
    // Euler degrees, interpolated as numbers: 270 turns three quarters, not a quarter back.
    static TweenPtr LocalRotate(Transform* t, glm::vec3 endEuler, float duration);
    static TweenPtr Rotate(Transform* t, glm::vec3 endEuler, float duration);
    // Moves to end in a straight line while hopping numJumps times up to height.
    static TweenPtr Jump(Transform* t, glm::vec3 end, float height, int numJumps, float duration, bool local = false);
    static TweenPtr PunchScale(Transform* t, glm::vec3 punch, float duration);

    static int Kill(const void* target, bool complete = false) { return TweenManager::Kill(target, complete); }
    static int Kill(const std::string& id, bool complete = false) { return TweenManager::Kill(id, complete); }
};

} // namespace Engine
