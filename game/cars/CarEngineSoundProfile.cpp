/*
 * Reads engine sound profiles from a JSON file and turns a car's speed into engine sound. Load and
 * ValidateAll share one cached copy of the file and parse through FromJson, which throws a
 * ContentError naming the file and place of a bad value. At run time Step moves the caller's State
 * towards a target, and Pitch converts such a value into a pitch; the profile itself stays
 * unchanged.
 */
#include "game/cars/CarEngineSoundProfile.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Resources.h"
#include "game/audio/SoundManager.h"

namespace {
const Engine::Json& ProfilesFile() {
    static Engine::Json cached;
    static bool loaded = false;
    if (!loaded) {
        auto j = Engine::Resources::LoadJson(CarEngineSoundProfile::c_File);
        if (!j) throw Engine::ContentError(std::string(CarEngineSoundProfile::c_File) + ".json", "", "not found");
        cached = *j;
        // Set only after a successful load, so a missing file throws again on the next call
        // instead of leaving an empty cache in use.
        loaded = true;
    }
    return cached;
}
} // namespace

CarEngineSoundProfile CarEngineSoundProfile::FromJson(const Engine::Json& j, const std::string& file,
                                                      const std::string& place) {
    CarEngineSoundProfile p;
    if (!j.IsObject()) throw Engine::ContentError(file, place, "a profile is an object");
    auto num = [&](const char* key, float& out, float lo, float hi) {
        const Engine::Json* v = j.Find(key);
        // An absent key is no error: the profile keeps its default value.
        if (!v) return;
        if (!v->IsNumber() || v->AsDouble() < lo || v->AsDouble() > hi)
            throw Engine::ContentError(file, place + "/" + key,
                                       "a number from " + std::to_string(lo) + " to " + std::to_string(hi));
        out = v->AsFloat();
    };
    auto str = [&](const char* key, std::string& out) {
        const Engine::Json* v = j.Find(key);
        if (!v) return;
        if (!v->IsString()) throw Engine::ContentError(file, place + "/" + key, "a string is needed");
        out = v->AsString();
    };
    num("Volume", p.Volume, 0.0f, 1.0f);
    num("AccelerationPerSecond", p.AccelerationPerSecond, 0.01f, 100.0f);
    num("DecelelarationPerSecond", p.DecelelarationPerSecond, 0.01f, 100.0f);
    if (const Engine::Json* r = j.Find("EnginePitchRange")) {
        const Engine::Json* lo = r->Find("min");
        const Engine::Json* hi = r->Find("max");
        // The range is all or nothing: once the key is there, both ends must be positive numbers.
        if (!lo || !hi || !lo->IsNumber() || !hi->IsNumber() || lo->AsDouble() <= 0.0 || hi->AsDouble() <= 0.0)
            throw Engine::ContentError(file, place + "/EnginePitchRange", "positive min and max are needed");
        p.EnginePitchRange = MinMaxFloat{lo->AsFloat(), hi->AsFloat()};
    }
    str("EngineOff", p.EngineOff);
    str("EngineOn", p.EngineOn);
    str("Drift", p.Drift);
    str("Horn", p.Horn);
    return p;
}

CarEngineSoundProfile CarEngineSoundProfile::Load(const std::string& name) {
    const Engine::Json& all = ProfilesFile();
    const Engine::Json* p = all.Find(name);
    if (!p) throw Engine::ContentError(std::string(c_File) + ".json", "/" + name, "no engine profile of that name");
    return FromJson(*p, std::string(c_File) + ".json", "/" + name);
}

void CarEngineSoundProfile::ValidateAll() {
    const Engine::Json& all = ProfilesFile();
    for (const auto& [name, j] : all.members()) {
        if (name.rfind('_', 0) == 0) continue; // comments
        CarEngineSoundProfile p = FromJson(j, std::string(c_File) + ".json", "/" + name);
        // An empty name means no clip, so it is not looked up.
        for (const std::string* clip : {&p.EngineOff, &p.EngineOn, &p.Drift})
            if (!clip->empty()) SoundManager::Clip(*clip);
    }
}

// Returns true on the step where a gear change happens. Rising is three times faster in the air:
// at a rate of 1 and dt 0.1, current climbs 0.3 instead of 0.1, but not past target.
bool CarEngineSoundProfile::Step(State& s, float target, float dt, bool inAir) const {
    if (target > s.current)
        s.current = std::min(target, s.current + AccelerationPerSecond * dt * (inAir ? 3.0f : 1.0f));
    else if (target < s.current)
        s.current = std::max(target, s.current - DecelelarationPerSecond * dt);
    bool top = false;
    if (s.current > 1.0f) {
        s.current = 1.0f;
        top = true;
    } else if (s.current < -1.0f) {
        s.current = -1.0f;
    }
    if (s.current >= c_TopSpeed) top = true;
    if (!top) {
        // Time at the top must be unbroken; one step below it starts the count again.
        s.timeAtMax = 0.0f;
        return false;
    }
    s.timeAtMax += dt;
    if (s.timeAtMax <= c_GearTime) return false;
    s.timeAtMax = 0.0f;
    // Dropping current makes the pitch fall and climb again, like a shift into the next gear.
    s.current = c_GearDrop;
    return true;
}

float CarEngineSoundProfile::Pitch(float current, bool bigCar) const {
    // The sign is ignored, so reversing sounds like driving forward: with a range of 0.5 to 1.5,
    // -0.5 gives 1.0, or 0.75 for a big car.
    float p = EnginePitchRange.min + std::fabs(current) * (EnginePitchRange.max - EnginePitchRange.min);
    return bigCar ? p * 0.75f : p;
}

float CarEngineSoundProfile::EngineVolume(bool isPlayer, float squaredDistance) const {
    if (isPlayer) return Volume;
    if (squaredDistance <= 0.0f) return std::numeric_limits<float>::max();
    // With Volume 1, a squared distance of 500 gives 0.5 and 1000 gives 0.25.
    return Volume * 0.5f / (squaredDistance / 500.0f);
}
