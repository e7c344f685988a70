/*
 * Turns template data into clips and puts a clip's pose on a transform tree. Parse checks the data
 * as it reads, so Evaluate can count on as many values as times and on times that never go back.
 * Sample looks up each curve's target under the given root and overwrites one local property of
 * it. No playback state is kept here: the caller owns the time and the looping.
 */
#include "engine/anim/AnimationClip.h"

#include <algorithm>

#include "engine/core/Template.h"
#include "engine/core/Transform.h"

namespace Engine {

glm::vec3 AnimationCurve::Evaluate(float t) const {
    if (values.empty()) return glm::vec3(0.0f);
    if (t <= times.front()) return values.front();
    if (t >= times.back()) return values.back();
    // The two returns above leave t strictly inside the range, so i is at least 1 and a valid
    // index. With keys at 0 and 4 and t = 1, i is 1 and k is 0.25. Two inner keys at the same time
    // make a jump, and at that very time the later one counts.
    size_t i = static_cast<size_t>(std::upper_bound(times.begin(), times.end(), t) - times.begin());
    float t0 = times[i - 1], t1 = times[i];
    float k = t1 > t0 ? (t - t0) / (t1 - t0) : 1.0f;
    return glm::mix(values[i - 1], values[i], k);
}

AnimationClip AnimationClip::Parse(const Fields& f) {
    AnimationClip c;
    f.Get("name", c.name);
    if (c.name.empty()) f.Fail("name", "a clip needs a name");
    f.Get("loop", c.loop);
    float last = 0.0f;
    for (const Fields& cf : f.Array("curves")) {
        AnimationCurve curve;
        cf.Get("path", curve.path);
        cf.GetEnum("property", curve.property,
                   {{"position", AnimationCurve::Property::Position},
                    {"rotation", AnimationCurve::Property::Rotation},
                    {"scale", AnimationCurve::Property::Scale}});
        const Json& keys = cf.Raw("keys");
        if (!keys.IsArray() || keys.empty()) cf.Fail("keys", "expected an array of [time, x, y, z] keys");
        for (size_t i = 0; i < keys.size(); ++i) {
            const Json& k = keys[i];
            bool ok = k.IsArray() && k.size() == 4;
            for (size_t j = 0; ok && j < 4; ++j) ok = k[j].IsNumber();
            if (!ok) cf.Fail("keys", "key " + std::to_string(i) + " is not [time, x, y, z]");
            float t = k[0].AsFloat();
            if (!curve.times.empty() && t < curve.times.back())
                cf.Fail("keys", "key " + std::to_string(i) + " goes back in time");
            curve.times.push_back(t);
            curve.values.emplace_back(k[1].AsFloat(), k[2].AsFloat(), k[3].AsFloat());
            last = std::max(last, t);
        }
        cf.CheckAllRead();
        c.curves.push_back(std::move(curve));
    }
    for (const Fields& ef : f.Array("events")) {
        AnimationEvent e;
        ef.Get("time", e.time);
        ef.Get("name", e.name);
        if (e.name.empty()) ef.Fail("name", "an event needs a name");
        if (e.time < 0.0f) ef.Fail("time", "must not be negative");
        ef.CheckAllRead();
        last = std::max(last, e.time);
        c.events.push_back(e);
    }
    // Stable, so events with the same time fire in the order they were written.
    std::stable_sort(c.events.begin(), c.events.end(),
                     [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    // Keys up to 4 and an event at 5 give 5. An explicit length replaces this and may be shorter,
    // in which case later events are never reached in playback.
    c.length = last;
    f.Get("length", c.length);
    if (c.length < 0.0f) f.Fail("length", "must not be negative");
    f.CheckAllRead();
    return c;
}

void AnimationClip::Sample(Transform* root, float t) const {
    for (const AnimationCurve& c : curves) {
        Transform* target = c.path.empty() ? root : root->Find(c.path);
        if (!target) continue; // a missing part (a broken-off piece) is simply not animated
        glm::vec3 v = c.Evaluate(t);
        switch (c.property) {
        case AnimationCurve::Property::Position: target->SetLocalPosition(v); break;
        // Each angle is blended as a plain number, so keys of 350 and 10 turn back through 180,
        // not across 0.
        case AnimationCurve::Property::Rotation: target->SetLocalEulerAngles(v); break;
        case AnimationCurve::Property::Scale: target->SetLocalScale(v); break;
        }
    }
}

} // namespace Engine
