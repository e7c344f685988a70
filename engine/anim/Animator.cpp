/*
 * Runs a state machine that poses its object from keyframe clips. Deserialize checks the names
 * that states, transitions and entry refer to, since everything later looks them up by string.
 * Update hands the frame time to Advance, which moves the state time, raises clip events, poses
 * the object, runs the update hook and then takes at most one transition. Start, Play, Advance and
 * FollowTransitions change state through Enter, which restarts the time and runs the exit and
 * enter hooks.
 */
#include "engine/anim/Animator.h"

#include "engine/anim/Animation.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"

namespace Engine {

REGISTER_COMPONENT(Animator)

void Animator::Deserialize(const Fields& f) {
    for (const Fields& c : f.Array("clips")) clips.push_back(AnimationClip::Parse(c));
    if (f.Has("floats")) {
        const Json& fl = f.Raw("floats");
        if (!fl.IsObject()) f.Fail("floats", "expected an object of name: number");
        for (auto& [k, v] : fl.members()) {
            if (!v.IsNumber()) f.Fail("floats", "'" + k + "' is not a number");
            m_floats[k] = v.AsFloat();
        }
    }
    // Clips are read before states and states before transitions, because each check searches what
    // the earlier steps stored.
    for (const Fields& sf : f.Array("states")) {
        State s;
        sf.Get("name", s.name);
        sf.Get("clip", s.clip);
        sf.Get("speed", s.speed);
        sf.Get("speedParameter", s.speedParameter);
        sf.CheckAllRead();
        if (s.name.empty()) sf.Fail("name", "a state needs a name");
        states.push_back(s);
        if (!s.clip.empty() && !ClipOf(&states.back())) sf.Fail("clip", "no clip named '" + s.clip + "'");
    }
    for (const Fields& tf : f.Array("transitions")) {
        Transition t;
        tf.Get("from", t.from);
        tf.Get("to", t.to);
        tf.Get("trigger", t.trigger);
        tf.Get("onEnd", t.onEnd);
        tf.CheckAllRead();
        if (t.from != "*" && !FindState(t.from)) tf.Fail("from", "no state named '" + t.from + "'");
        if (!FindState(t.to)) tf.Fail("to", "no state named '" + t.to + "'");
        if (t.trigger.empty() && !t.onEnd) tf.Fail("trigger", "a transition needs a trigger or onEnd");
        transitions.push_back(t);
    }
    f.Get("entry", entry);
    if (entry.empty() && !states.empty()) entry = states.front().name;
    if (!entry.empty() && !FindState(entry)) f.Fail("entry", "no state named '" + entry + "'");
}

const Animator::State* Animator::FindState(const std::string& name) const {
    for (const State& s : states)
        if (s.name == name) return &s;
    return nullptr;
}

const AnimationClip* Animator::ClipOf(const State* s) const {
    if (!s || s->clip.empty()) return nullptr;
    // The animator's own clips come first, so they hide a clip of the same name on the Animation
    // component.
    for (const AnimationClip& c : clips)
        if (c.name == s->clip) return &c;
    // Clips may also live on an Animation component of the same object.
    if (gameObject())
        if (Animation* a = gameObject()->GetComponent<Animation>()) return a->GetClip(s->clip);
    return nullptr;
}

float Animator::GetFloat(const std::string& name) const {
    auto it = m_floats.find(name);
    return it == m_floats.end() ? 0.0f : it->second;
}

void Animator::Start() {
    // A Play made before Start has already chosen a state, which entry must not replace.
    if (m_state.empty() && !entry.empty()) Enter(entry);
}

bool Animator::Play(const std::string& state) {
    if (!FindState(state)) {
        Log::Warning("[Animator] No state named '" + state + "' on " + gameObject()->name());
        return false;
    }
    Enter(state);
    return true;
}

void Animator::Enter(const std::string& name) {
    // A hook may destroy this component, so the handle is tested before members are touched again.
    Handle<Animator> self(this);
    if (!m_state.empty()) {
        auto it = m_hooks.find(m_state);
        if (it != m_hooks.end() && it->second.onExit) it->second.onExit();
        if (!self) return;
    }
    m_state = name;
    m_time = 0.0f;
    // Events at time 0 are left for the next Advance; only the pose is applied here.
    m_fresh = true;
    m_clipEnded = false;
    if (const AnimationClip* c = ClipOf(FindState(name))) c->Sample(transform(), 0.0f);
    auto it = m_hooks.find(name);
    if (it != m_hooks.end() && it->second.onEnter) it->second.onEnter();
    if (!self) return;
    OnStateEntered.Invoke(name);
}

void Animator::Update() { Advance(Time::deltaTime); }

void Animator::Advance(float dt) {
    if (m_state.empty()) {
        if (entry.empty()) return;
        Enter(entry);
    }
    Handle<Animator> self(this);
    const State* s = FindState(m_state);
    if (!s) return;
    std::string stateName = m_state;
    // A parameter that was never set reads as 0 and holds the state at its current time. With
    // speed 2 and parameter 0.5, a dt of 0.1 moves it by 0.1.
    float speed = s->speed * (s->speedParameter.empty() ? 1.0f : GetFloat(s->speedParameter));
    float from = m_time, to = m_time + dt * speed;
    bool fresh = m_fresh;
    m_fresh = false;
    if (const AnimationClip* c = ClipOf(s)) {
        // A loop of zero length must not get in here, as subtracting 0 would never end the while.
        if (c->loop && c->length > 0.0f) {
            while (to >= c->length) {
                // Finishes the lap, then starts the next one fresh so that events at 0 fire again.
                // With length 1, going from 0.9 to 1.2 fires up to 1.0, then from 0 to 0.2.
                FireClipEvents(*c, from, c->length, fresh, OnEvent);
                if (!self || m_state != stateName) return;
                to -= c->length;
                from = 0.0f;
                fresh = true;
            }
            FireClipEvents(*c, from, to, fresh, OnEvent);
            m_time = to;
            c->Sample(transform(), m_time);
        } else {
            float end = std::min(to, c->length);
            c->Sample(transform(), end);
            FireClipEvents(*c, from, end, fresh, OnEvent);
            // The pose stops at the clip's end but the state time runs on, so StateTime can exceed
            // the length.
            m_time = to;
            if (to >= c->length) m_clipEnded = true;
        }
        if (!self || m_state != stateName) return;
    } else {
        m_time = to;
        m_clipEnded = true; // a state without a clip has ended at once
    }
    auto hk = m_hooks.find(stateName);
    if (hk != m_hooks.end() && hk->second.onUpdate) hk->second.onUpdate(m_time);
    if (!self || m_state != stateName) return;
    FollowTransitions();
}

void Animator::FollowTransitions() {
    // Transitions in order; the first that applies wins.
    for (const Transition& t : transitions) {
        if (t.from != "*" && t.from != m_state) continue;
        // Skipped before the trigger is looked at, so a trigger for the state already playing
        // stays set.
        if (t.from == "*" && t.to == m_state) continue;
        bool go = false;
        // When a trigger is named, it alone decides and onEnd is ignored. It is erased before
        // Enter, so a hook can set it again for a later change.
        if (!t.trigger.empty() && m_triggers.count(t.trigger)) {
            m_triggers.erase(t.trigger);
            go = true;
        } else if (t.trigger.empty() && t.onEnd && m_clipEnded) {
            go = true;
        }
        if (go) {
            Enter(t.to);
            return;
        }
    }
}

} // namespace Engine
