/*
 * Moves a playhead through one named clip at a time, poses the object's transforms from it and
 * reports the events it passes. Play selects the clip, rewinds and poses it at 0; Update then
 * calls Advance, which fires events and wraps or ends the clip. An event handler may destroy the
 * component, stop it or switch clips, so Advance checks for all three before it touches members
 * again.
 */
#include "engine/anim/Animation.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"

namespace Engine {

REGISTER_COMPONENT(Animation)

void FireClipEvents(const AnimationClip& clip, float from, float to, bool fresh, const Event<const std::string&>& ev) {
    for (const AnimationEvent& e : clip.events)
        if ((e.time > from || (fresh && e.time >= from)) && e.time <= to) ev.Invoke(e.name);
}

void Animation::Deserialize(const Fields& f) {
    for (const Fields& c : f.Array("clips")) clips.push_back(AnimationClip::Parse(c));
    f.Get("clip", defaultClip);
    f.Get("playAutomatically", playAutomatically);
    f.Get("speed", speed);
    if (defaultClip.empty() && !clips.empty()) defaultClip = clips.front().name;
    if (!defaultClip.empty() && !GetClip(defaultClip)) f.Fail("clip", "no clip named '" + defaultClip + "'");
}

void Animation::Start() {
    // A Play made before Start keeps running and is not rewound.
    if (playAutomatically && !m_playing) Play();
}

const AnimationClip* Animation::GetClip(const std::string& name) const {
    for (const AnimationClip& c : clips)
        if (c.name == name) return &c;
    return nullptr;
}

bool Animation::Play(const std::string& name) {
    std::string n = name.empty() ? defaultClip : name;
    const AnimationClip* c = GetClip(n);
    if (!c) {
        Log::Warning("[Animation] No clip named '" + n + "' on " + gameObject()->name());
        return false;
    }
    m_current = n;
    m_time = 0.0f;
    m_playing = true;
    m_fresh = true;
    c->Sample(transform(), 0.0f);
    return true;
}

void Animation::Stop() { m_playing = false; }

void Animation::SetTime(float t) {
    m_time = std::max(0.0f, t);
    // Without this, a jump back to 0 would still fire the events at time 0.
    m_fresh = false;
    if (const AnimationClip* c = CurrentClip()) c->Sample(transform(), std::min(m_time, c->length));
}

void Animation::Update() { Advance(Time::deltaTime); }

void Animation::Advance(float dt) {
    if (!m_playing) return;
    const AnimationClip* c = CurrentClip();
    if (!c) {
        m_playing = false;
        return;
    }
    Handle<Animation> self(this);
    std::string clipName = m_current;
    float from = m_time, to = m_time + dt * speed;
    bool fresh = m_fresh;
    m_fresh = false;
    // A loop of length 0 takes the one-shot path below, as subtracting 0 would never end the while
    // loop.
    if (c->loop && c->length > 0.0f) {
        // Each lap fires its events once.
        while (to >= c->length) {
            // With length 2, from 1.9 and to 2.1, this fires the events in (1.9, 2]; the rest then
            // runs from 0 to 0.1 with fresh set, so an event at 0 fires in the new lap.
            FireClipEvents(*c, from, c->length, fresh, OnEvent);
            if (!self || !m_playing || m_current != clipName) return;
            to -= c->length;
            from = 0.0f;
            fresh = true;
        }
        FireClipEvents(*c, from, to, fresh, OnEvent);
        if (!self || !m_playing || m_current != clipName) return;
        m_time = to;
        c->Sample(transform(), m_time);
        return;
    }
    float end = std::min(to, c->length);
    m_time = end;
    c->Sample(transform(), end);
    FireClipEvents(*c, from, end, fresh, OnEvent);
    if (!self || !m_playing || m_current != clipName) return;
    if (to >= c->length) {
        // Cleared before OnFinished, so a handler that calls Play leaves the new clip running.
        m_playing = false;
        OnFinished.Invoke(clipName);
    }
}

} // namespace Engine
