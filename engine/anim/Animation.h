#pragma once
// Plays keyframe clips on its object by name (game time, scaled by speed). Events fire once
// each time the playhead passes them; a looping clip fires them again every lap.
//   { "type": "Animation", "clip": "intro", "playAutomatically": false, "clips": [ ... ] }
#include <string>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace Engine {

class Animation : public ComponentT<Animation> {
public:
    static constexpr const char* c_TypeName = "Animation";
    void Deserialize(const Fields& f) override;
    void Start() override;
    void Update() override;

    std::vector<AnimationClip> clips;
    std::string defaultClip;
    bool playAutomatically = false;
    float speed = 1.0f;

    // Starts a clip from its beginning ("" the default clip); false when there is none.
    bool Play(const std::string& name = "");
    void Stop();
    bool isPlaying() const { return m_playing; }
    bool IsPlaying(const std::string& name) const { return m_playing && m_current == name; }
    const AnimationClip* GetClip(const std::string& name) const;
    const AnimationClip* CurrentClip() const { return GetClip(m_current); }
    float time() const { return m_time; }
    // Moves the playhead (no events fire for the jump).
    void SetTime(float t);
    // Advances by dt seconds (what Update does with the frame time).
    void Advance(float dt);

    // Clip events: (event name).
    Event<const std::string&> OnEvent;
    // The clip reached its end (not for loops).
    Event<const std::string&> OnFinished;

private:
    std::string m_current;
    float m_time = 0.0f;
    bool m_playing = false;
    bool m_fresh = false; // events at time 0 still due
};

// Fires the events of clip between from (excluded; included when fresh) and to (included).
void FireClipEvents(const AnimationClip& clip, float from, float to, bool fresh, const Event<const std::string&>& ev);

} // namespace Engine
