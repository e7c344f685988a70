#pragma once
// A state machine of clips: each state plays a clip (looping or once) at its speed, times a
// float parameter when it names one; transitions fire on triggers or when a clip ends; code
// hooks run on enter, every update and on exit; clip events are raised with their names.
//   { "type": "Animator", "entry": "Idle", "floats": { "Speed": 1 },
//     "clips": [ ...AnimationClip... ],
//     "states": [ { "name": "Idle", "clip": "idle", "speed": 1, "speedParameter": "Speed" } ],
//     "transitions": [ { "from": "Idle", "to": "Punch", "trigger": "Punch" },
//                      { "from": "Punch", "to": "Idle", "onEnd": true },
//                      { "from": "*", "to": "Die", "trigger": "Die" } ] }
// A trigger stays set until a transition takes it (or ResetTrigger).
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace Engine {

class Animator : public ComponentT<Animator> {
public:
    static constexpr const char* c_TypeName = "Animator";
    void Deserialize(const Fields& f) override;
    void Start() override;
    void Update() override;

    struct State {
        std::string name, clip, speedParameter;
        float speed = 1.0f;
    };
    struct Transition {
        std::string from, to, trigger; // from "*": any state
        bool onEnd = false;
    };
    struct Hooks {
        std::function<void()> onEnter;
        std::function<void(float stateTime)> onUpdate;
        std::function<void()> onExit;
    };

    std::vector<AnimationClip> clips;
    std::vector<State> states;
    std::vector<Transition> transitions;
    std::string entry;

    void SetTrigger(const std::string& name) { m_triggers.insert(name); }
    void ResetTrigger(const std::string& name) { m_triggers.erase(name); }
    bool IsTriggerSet(const std::string& name) const { return m_triggers.count(name) > 0; }
    void SetFloat(const std::string& name, float v) { m_floats[name] = v; }
    float GetFloat(const std::string& name) const;
    // Jumps to a state now (exit and enter hooks run); false when there is no such state.
    bool Play(const std::string& state);
    const std::string& CurrentState() const { return m_state; }
    bool IsInState(const std::string& state) const { return m_state == state; }
    float StateTime() const { return m_time; }
    void SetStateHooks(const std::string& state, Hooks hooks) { m_hooks[state] = std::move(hooks); }
    // Advances by dt seconds of game time (what Update does).
    void Advance(float dt);

    Event<const std::string&> OnEvent;        // clip events
    Event<const std::string&> OnStateEntered; // state name

private:
    const State* FindState(const std::string& name) const;
    const AnimationClip* ClipOf(const State* s) const;
    void Enter(const std::string& name);
    // Enters the state of the first transition out of the current state that applies.
    void FollowTransitions();
    std::string m_state;
    float m_time = 0.0f;
    bool m_fresh = false;
    bool m_clipEnded = false;
    std::set<std::string> m_triggers;
    std::map<std::string, float> m_floats;
    std::map<std::string, Hooks> m_hooks;
};

} // namespace Engine
