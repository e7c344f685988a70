/*
 * Runs tweens, sequences of tweens and the manager that ticks them. A shortcut builds a tween and
 * adds it to the manager's list; a component in the current world calls TweenManager::Update,
 * which advances each running tween. All movement ends in Tween::Goto, which turns an absolute
 * position into loop and progress, calls Apply and then the callbacks. A Sequence is itself a
 * tween whose Apply sends its children to their own positions, so a child placed in one is no
 * longer ticked by the manager.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace Engine {

// ---------------------------------------------------------------- Tween

TweenPtr Tween::SetEase(Ease e) {
    // The setters return shared_from_this for chaining, so the tween must already be held by a
    // shared_ptr when they are called.
    m_ease = e;
    return shared_from_this();
}
TweenPtr Tween::SetDelay(float s) {
    m_delay = std::max(0.0f, s);
    return shared_from_this();
}
TweenPtr Tween::SetLoops(int loops, LoopType type) {
    // Any negative count means endless and is stored as -1; 0 becomes 1.
    m_loops = loops < 0 ? -1 : std::max(1, loops);
    m_loopType = type;
    return shared_from_this();
}
TweenPtr Tween::SetUpdate(UpdateType type) {
    m_updateType = type;
    return shared_from_this();
}
TweenPtr Tween::SetId(std::string id) {
    m_id = std::move(id);
    return shared_from_this();
}
TweenPtr Tween::SetTarget(const Object* target) {
    // The raw pointer serves only as a key to compare in Kill and IsTweening. Whether the target
    // still lives is asked of the life token, so a dead object is not dereferenced.
    m_targetPtr = target;
    m_hasTarget = target != nullptr;
    m_targetLife = target ? std::weak_ptr<LifeToken>(target->Life()) : std::weak_ptr<LifeToken>();
    return shared_from_this();
}
TweenPtr Tween::OnStart(std::function<void()> fn) {
    m_onStart = std::move(fn);
    return shared_from_this();
}
TweenPtr Tween::OnUpdate(std::function<void()> fn) {
    m_onUpdate = std::move(fn);
    return shared_from_this();
}
TweenPtr Tween::OnStepComplete(std::function<void()> fn) {
    m_onStepComplete = std::move(fn);
    return shared_from_this();
}
TweenPtr Tween::OnComplete(std::function<void()> fn) {
    m_onComplete = std::move(fn);
    return shared_from_this();
}
TweenPtr Tween::OnKill(std::function<void()> fn) {
    m_onKill = std::move(fn);
    return shared_from_this();
}

bool Tween::TargetAlive() const {
    // A tween without a target never dies this way.
    if (!m_hasTarget) return true;
    auto life = m_targetLife.lock();
    return life && life->alive;
}

double Tween::FullDuration() const {
    if (m_loops < 0) return -1.0;
    // The delay counts once, not per loop: delay 0.5, duration 2 and 3 loops give 6.5. Endless
    // tweens report -1, which callers must test for.
    return double(m_delay) + double(m_duration) * m_loops;
}

void Tween::Kill(bool complete) {
    if (m_killed) return;
    // Must come before m_killed is set, since Goto ignores a killed tween. Endless tweens have no
    // end to jump to and just stop where they are.
    if (complete && !m_complete && m_loops >= 0 && TargetAlive()) Goto(FullDuration());
    m_killed = true;
    if (m_onKill) {
        // Moved to a local so the function outlives the tween if the callback drops the last
        // reference to it.
        auto fn = std::move(m_onKill);
        fn();
    }
}

void Tween::Complete() {
    if (m_loops < 0 || m_killed) return;
    // Does not kill: the tween is marked complete and the manager drops it at its next update.
    Goto(FullDuration());
}

void Tween::Advance(double dt) {
    if (m_killed || !m_playing) return;
    // Calls Goto even while the delay is running, as the elapsed time includes the delay.
    Goto(m_elapsed + dt);
}

void Tween::Goto(double position) {
    if (m_killed) return;
    if (!TargetAlive()) {
        // The target is gone: die quietly, no callbacks into freed objects.
        m_killed = true;
        return;
    }
    m_elapsed = position;
    if (position < m_delay) return;
    double p = position - m_delay;
    auto self = shared_from_this(); // callbacks may drop the last outside reference
    // Startup waits until the delay has passed, so it sees the state of that moment and not of the
    // tween's creation.
    if (!m_started) {
        m_started = true;
        Startup();
        if (m_onStart) m_onStart();
        if (m_killed) return;
    }
    const bool infinite = m_loops < 0;
    const int loops = infinite ? INT_MAX : m_loops;
    int loopIndex;
    double t;
    bool done = false;
    if (m_duration <= 0.0f) {
        // A zero duration cannot be divided by, so the tween goes straight to its end value. An
        // endless one stays there without completing.
        loopIndex = infinite ? 0 : loops - 1;
        t = 1.0;
        done = !infinite;
    } else if (!infinite && p >= double(m_duration) * loops - 1e-9) {
        // Without this case, 3 loops of 1 s at position 3 would work out as loop 3 with t 0 and
        // show the start value. The small tolerance absorbs rounding in the summed frame times.
        loopIndex = loops - 1;
        t = 1.0;
        done = true;
    } else {
        // Duration 2 at p 5 gives q 2.5: loop 2, halfway through.
        double q = p / m_duration;
        loopIndex = static_cast<int>(std::floor(q));
        t = q - loopIndex;
    }
    // Odd loops run backwards, so a yoyo of 2 loops ends where it began: t is 1 and raw becomes 0.
    bool backwards = m_loopType == LoopType::Yoyo && (loopIndex % 2 == 1);
    float raw = static_cast<float>(backwards ? 1.0 - t : t);
    // Set before Apply because Sequence::Apply reads it to notice a new loop.
    m_currentLoop = loopIndex;
    Apply(EvaluateEase(m_ease, raw), raw);
    // A callback inside a sequence may have killed this tween during Apply.
    if (m_killed) return;
    // A long frame can cross several loops; each one still gets its own step callback. The last
    // loop's comes with completion below.
    while (m_lastLoop < loopIndex) {
        ++m_lastLoop;
        if (m_onStepComplete) m_onStepComplete();
    }
    if (m_onUpdate) m_onUpdate();
    // Goto may be called again past the end, as a sequence does with finished children; the flag
    // keeps completion to a single run.
    if (done && !m_complete) {
        m_complete = true;
        if (m_onStepComplete) m_onStepComplete();
        if (m_onComplete) {
            // A copy, so the callback can set a new OnComplete without destroying the function
            // being run.
            auto fn = m_onComplete;
            fn();
        }
    }
}

// ---------------------------------------------------------------- Sequence

void Sequence::Place(float start, const TweenPtr& t) {
    if (!t) return;
    // The manager skips flagged tweens and drops them at its next update; from then on the
    // sequence drives the child.
    t->m_inSequence = true;
    m_items.push_back({start, t, nullptr, false});
    m_lastStart = start;
    double full = t->FullDuration();
    // An endless child has no length, so it is counted as one pass including its delay.
    float end = start + static_cast<float>(full < 0 ? t->Delay() + t->Duration() : full);
    m_duration = std::max(m_duration, end);
}

SequencePtr Sequence::Append(const TweenPtr& t) {
    // Starts at the end of the whole timeline, not of the last item: after Append of 1 s and Join
    // of 2 s, the next Append starts at 2.
    Place(m_duration, t);
    return std::static_pointer_cast<Sequence>(shared_from_this());
}
SequencePtr Sequence::Join(const TweenPtr& t) {
    // Runs alongside the tween placed last; callbacks and intervals in between do not change that
    // start.
    Place(m_lastStart, t);
    return std::static_pointer_cast<Sequence>(shared_from_this());
}
SequencePtr Sequence::Insert(float at, const TweenPtr& t) {
    Place(std::max(0.0f, at), t);
    return std::static_pointer_cast<Sequence>(shared_from_this());
}
SequencePtr Sequence::Prepend(const TweenPtr& t) {
    if (t) {
        double full = t->FullDuration();
        float shift = static_cast<float>(full < 0 ? t->Delay() + t->Duration() : full);
        // Everything already placed moves back by the new tween's full length to make room at 0.
        for (auto& i : m_items) i.start += shift;
        m_duration += shift;
        t->m_inSequence = true;
        m_items.insert(m_items.begin(), {0.0f, t, nullptr, false});
        m_lastStart = 0.0f;
    }
    return std::static_pointer_cast<Sequence>(shared_from_this());
}
SequencePtr Sequence::AppendInterval(float s) {
    // Adds length without an item, so a trailing interval still delays the sequence's completion.
    m_duration += std::max(0.0f, s);
    return std::static_pointer_cast<Sequence>(shared_from_this());
}
SequencePtr Sequence::PrependInterval(float s) {
    s = std::max(0.0f, s);
    for (auto& i : m_items) i.start += s;
    m_duration += s;
    return std::static_pointer_cast<Sequence>(shared_from_this());
}
SequencePtr Sequence::AppendCallback(std::function<void()> fn) { return InsertCallback(m_duration, std::move(fn)); }
SequencePtr Sequence::InsertCallback(float at, std::function<void()> fn) {
    m_items.push_back({std::max(0.0f, at), nullptr, std::move(fn), false});
    m_duration = std::max(m_duration, at);
    return std::static_pointer_cast<Sequence>(shared_from_this());
}

// Only the raw progress is used: an ease set on the sequence itself does not bend its timeline.
void Sequence::Apply(float, float rawT) {
    int loop = m_currentLoop;
    float pos = rawT * m_duration;
    // A new loop replays the timeline: children and callbacks start over.
    if (m_appliedLoop != -1 && loop != m_appliedLoop && m_loopType == LoopType::Restart) {
        for (auto& i : m_items) {
            i.fired = false;
            if (i.tween) {
                // Puts the child at its end value even if a long frame skipped its last part.
                // Clearing the state below lets it complete again, but m_started stays set, so
                // Startup and OnStart do not run a second time.
                i.tween->Goto(1e9); // finish the previous pass
                i.tween->m_complete = false;
                i.tween->m_lastLoop = 0;
                i.tween->m_elapsed = 0;
            }
        }
        m_lastPos = -1.0f;
    }
    // Position after the loop counter: Goto updates m_lastLoop after Apply.
    m_appliedLoop = loop;
    // Indexed rather than iterated because a callback may add items, which can reallocate the
    // vector.
    for (size_t k = 0; k < m_items.size(); ++k) {
        Item& i = m_items[k];
        if (i.tween) {
            // Before its start the child gets a negative position, which only records the time. It
            // therefore starts up when its turn comes and can pick up where an earlier tween left
            // the value.
            i.tween->Goto(double(pos) - i.start);
        } else if (!i.fired && i.start <= pos + 1e-6f) {
            // Marked before the call, and the function copied, because the callback may re-enter
            // or reallocate m_items, after which i would dangle.
            i.fired = true;
            auto fn = i.callback;
            if (fn) fn();
            if (m_killed) return;
        }
    }
    m_lastPos = pos;
}

// ---------------------------------------------------------------- manager

namespace {
// These references keep a tween alive when the caller discards the returned pointer.
std::vector<TweenPtr> g_tweens;

class TweenRunner : public ComponentT<TweenRunner> {
public:
    static constexpr const char* c_TypeName = "TweenRunner";
    void Update() override { TweenManager::Update(Time::deltaTime, Time::unscaledDeltaTime); }
    void OnDestroy() override {
        // The scene that ran them is going: its tweens go with it, without callbacks.
        TweenManager::KillAll();
    }
};
Handle<TweenRunner> g_runner;
World* g_runnerWorld = nullptr;
} // namespace

void TweenManager::EnsureRunner() {
    World* w = World::Current();
    // Without a world the tween is still listed; a later Add sets up the runner once a world
    // exists.
    if (!w) return;
    // A change of current world needs a new runner, since the old one is ticked by its own world.
    if (g_runner && g_runnerWorld == w) return;
    GameObject* go = w->CreateObject("[Tweens]");
    g_runner.Reset(go->AddComponent<TweenRunner>());
    g_runnerWorld = w;
}

void TweenManager::Add(const TweenPtr& t) {
    EnsureRunner();
    g_tweens.push_back(t);
}

void TweenManager::Update(float dt, float unscaledDt) {
    // Callbacks may add or kill tweens, so the loop walks a copy. Tweens added during the pass are
    // first advanced in the next update.
    std::vector<TweenPtr> running = g_tweens;
    for (auto& t : running) {
        // Checked for each tween at its turn, because an earlier callback in this pass may have
        // killed it or put it in a sequence.
        if (t->m_killed || t->m_inSequence || !t->m_playing) continue;
        t->Advance(t->m_updateType == UpdateType::RealTime ? unscaledDt : dt);
    }
    std::erase_if(g_tweens, [](const TweenPtr& t) { return t->m_killed || t->m_complete || t->m_inSequence; });
}

int TweenManager::Kill(const void* target, bool complete) {
    int n = 0;
    // Copied since completion and kill callbacks can change the list. A null target matches
    // nothing; otherwise it would hit every tween that has no target.
    std::vector<TweenPtr> running = g_tweens;
    for (auto& t : running)
        if (!t->m_killed && t->m_targetPtr == target && target) {
            t->Kill(complete);
            ++n;
        }
    std::erase_if(g_tweens, [](const TweenPtr& t) { return t->m_killed; });
    return n;
}

int TweenManager::Kill(const std::string& id, bool complete) {
    int n = 0;
    // An empty id matches nothing, as that is what tweens without an id carry.
    std::vector<TweenPtr> running = g_tweens;
    for (auto& t : running)
        if (!t->m_killed && !id.empty() && t->m_id == id) {
            t->Kill(complete);
            ++n;
        }
    std::erase_if(g_tweens, [](const TweenPtr& t) { return t->m_killed; });
    return n;
}

void TweenManager::KillAll() {
    // The flags matter as well as the clearing: an Update in progress holds its own copy of the
    // list and must skip these. Setting them directly bypasses OnKill.
    for (auto& t : g_tweens) t->m_killed = true;
    g_tweens.clear();
}

size_t TweenManager::ActiveCount() {
    size_t n = 0;
    // Paused tweens count too.
    for (auto& t : g_tweens) n += (!t->m_killed && !t->m_complete) ? 1 : 0;
    return n;
}

bool TweenManager::IsTweening(const void* target) {
    for (auto& t : g_tweens)
        if (!t->m_killed && !t->m_complete && t->m_targetPtr == target) return true;
    return false;
}

// ---------------------------------------------------------------- shortcuts

namespace {
template <class T>
std::shared_ptr<Tweener<T>> MakeTo(std::function<T()> get, std::function<void(const T&)> set, T end, float d) {
    auto t = std::make_shared<Tweener<T>>(std::move(get), std::move(set), end, d);
    TweenManager::Add(t);
    return t;
}
} // namespace

std::shared_ptr<Tweener<float>> Tweens::To(std::function<float()> g, std::function<void(const float&)> s, float e,
                                           float d) {
    return MakeTo<float>(std::move(g), std::move(s), e, d);
}
std::shared_ptr<Tweener<glm::vec2>> Tweens::To(std::function<glm::vec2()> g, std::function<void(const glm::vec2&)> s,
                                               glm::vec2 e, float d) {
    return MakeTo<glm::vec2>(std::move(g), std::move(s), e, d);
}
std::shared_ptr<Tweener<glm::vec3>> Tweens::To(std::function<glm::vec3()> g, std::function<void(const glm::vec3&)> s,
                                               glm::vec3 e, float d) {
    return MakeTo<glm::vec3>(std::move(g), std::move(s), e, d);
}
std::shared_ptr<Tweener<glm::vec4>> Tweens::To(std::function<glm::vec4()> g, std::function<void(const glm::vec4&)> s,
                                               glm::vec4 e, float d) {
    return MakeTo<glm::vec4>(std::move(g), std::move(s), e, d);
}

TweenPtr Tweens::Value(float from, float to, float duration, std::function<void(float)> setter) {
    // There is no getter to read a start value from; From supplies it.
    auto t = std::make_shared<Tweener<float>>(
        nullptr, [setter = std::move(setter)](const float& v) { setter(v); }, to, duration);
    t->From(from);
    TweenManager::Add(t);
    return t;
}

SequencePtr Tweens::NewSequence() {
    auto s = std::shared_ptr<Sequence>(new Sequence());
    // Registered while still empty, so fill it before the next update: a timeline of zero length
    // completes on its first tick.
    TweenManager::Add(s);
    return s;
}

TweenPtr Tweens::Interval(float seconds) {
    auto t = std::make_shared<FunctionTween>(
        nullptr, [](float) {}, seconds);
    t->SetEase(Ease::Linear);
    TweenManager::Add(t);
    return t;
}

TweenPtr Tweens::DelayedCall(float seconds, std::function<void()> fn, bool realTime) {
    // Zero duration makes the tween complete on the first tick at or past the delay: 0.5 s with
    // 0.2 s frames fires at 0.6. No target is set, so fn runs even when objects it captured are
    // gone, unless the caller adds SetTarget.
    auto t = std::make_shared<FunctionTween>(
        nullptr, [](float) {}, 0.0f);
    t->SetDelay(seconds);
    t->OnComplete(std::move(fn));
    t->SetUpdate(realTime);
    TweenManager::Add(t);
    return t;
}

TweenPtr Tweens::Move(Transform* tr, glm::vec3 end, float d) {
    // The lambdas hold a raw Transform pointer. SetTarget is what protects it: Goto checks the
    // game object's life before it calls them. The same holds for the other Transform shortcuts.
    return MakeTo<glm::vec3>([tr] { return tr->position(); }, [tr](const glm::vec3& v) { tr->SetPosition(v); }, end, d)
        ->SetTarget(tr->gameObject());
}
TweenPtr Tweens::LocalMove(Transform* tr, glm::vec3 end, float d) {
    return MakeTo<glm::vec3>([tr] { return tr->localPosition(); },
                             [tr](const glm::vec3& v) { tr->SetLocalPosition(v); }, end, d)
        ->SetTarget(tr->gameObject());
}
TweenPtr Tweens::Scale(Transform* tr, glm::vec3 end, float d) {
    return MakeTo<glm::vec3>([tr] { return tr->localScale(); }, [tr](const glm::vec3& v) { tr->SetLocalScale(v); }, end,
                             d)
        ->SetTarget(tr->gameObject());
}
TweenPtr Tweens::LocalRotate(Transform* tr, glm::vec3 end, float d) {
    // The angles are handled as a plain vec3; nothing here picks the shorter way round.
    return MakeTo<glm::vec3>([tr] { return tr->localEulerAngles(); },
                             [tr](const glm::vec3& v) { tr->SetLocalEulerAngles(v); }, end, d)
        ->SetTarget(tr->gameObject());
}
TweenPtr Tweens::Rotate(Transform* tr, glm::vec3 end, float d) {
    return MakeTo<glm::vec3>([tr] { return tr->eulerAngles(); }, [tr](const glm::vec3& v) { tr->SetEulerAngles(v); },
                             end, d)
        ->SetTarget(tr->gameObject());
}
TweenPtr Tweens::Jump(Transform* tr, glm::vec3 end, float height, int numJumps, float d, bool local) {
    // Shared by both lambdas: the first stores the starting point, the second reads it on each
    // step.
    auto start = std::make_shared<glm::vec3>(0.0f);
    int jumps = std::max(1, numJumps);
    auto t = std::make_shared<FunctionTween>(
        [tr, start, local] { *start = local ? tr->localPosition() : tr->position(); },
        [tr, start, end, height, jumps, local](float e) {
        glm::vec3 p = *start + (end - *start) * e;
        // The fraction of e times jumps is the progress within one hop. With 2 jumps and height 3,
        // e 0.25 gives f 0.5 and a lift of 3, the top of the first hop.
        float f = e * static_cast<float>(jumps);
        f -= std::floor(f);
        if (e >= 1.0f) f = 0.0f;
        p.y += height * 4.0f * f * (1.0f - f);
        if (local)
            tr->SetLocalPosition(p);
        else
            tr->SetPosition(p);
        },
        d);
    // Linear keeps the hops equally long, since they are cut from e itself.
    t->SetEase(Ease::Linear);
    t->SetTarget(tr->gameObject());
    TweenManager::Add(t);
    return t;
}
TweenPtr Tweens::PunchScale(Transform* tr, glm::vec3 punch, float d) {
    auto start = std::make_shared<glm::vec3>(1.0f);
    auto t = std::make_shared<FunctionTween>([tr, start] { *start = tr->localScale(); },
                                             [tr, start, punch](float e) {
        // Three half swings that shrink to nothing: k is about 0.83 at e 1/6, -0.5 at e 0.5 and 0
        // at the end, which restores the starting scale. A punch begun during another takes the
        // scale of that moment as its rest size.
        float k = std::sin(e * 3.14159265f * 3.0f) * (1.0f - e);
        tr->SetLocalScale(*start + punch * k);
    },
                                             d);
    t->SetEase(Ease::Linear);
    t->SetTarget(tr->gameObject());
    TweenManager::Add(t);
    return t;
}

} // namespace Engine
