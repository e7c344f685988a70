#pragma once
// How one car model's engine sounds: the loops, the pitch range and how fast the note follows
// the throttle. Profiles live in content/audio/engine_profiles.json, one per car class.
#include <string>

#include "engine/core/Json.h"
#include "game/core/MinMax.h"

struct CarEngineSoundProfile {
    float Volume = 1.0f;                      // engine volume of the player's car (0..1)
    float AccelerationPerSecond = 3.0f;       // how fast the note's speed rises, speed-factor units/s
    float DecelelarationPerSecond = 10.0f;    // how fast it falls
    MinMaxFloat EnginePitchRange{0.5f, 2.0f}; // pitch at speed 0 and at full speed
    std::string EngineOff, EngineOn, Drift;   // clip names: idle loop, driving loop, squeal loop
    std::string Horn = "horn1";               // sound id of the horn

    static constexpr const char* c_File = "audio/engine_profiles";
    // A profile of the file by name; throws ContentError naming file and place.
    static CarEngineSoundProfile Load(const std::string& name);
    static CarEngineSoundProfile FromJson(const Engine::Json& j, const std::string& file, const std::string& place);
    // Checks every profile and its clips.
    static void ValidateAll();

    // The smoothed engine speed of one car (the note follows the throttle with a lag).
    struct State {
        float current = 0.0f;   // -1..1
        float timeAtMax = 0.0f; // seconds held at top speed
    };
    static constexpr float c_TopSpeed = 0.8f;
    static constexpr float c_GearTime = 3.0f; // seconds at top speed before the next gear
    static constexpr float c_GearDrop = 0.5f; // the note's speed just after a gear change
    // One frame: moves the state toward the car's speed factor; true when the engine changed
    // gear this frame (the note drops and "gear" plays).
    bool Step(State& s, float target, float dt, bool inAir) const;
    // The note for a smoothed speed; big cars sound lower.
    float Pitch(float current, bool bigCar) const;
    // Player's car: Volume; another car: Volume x 0.5 / (squared distance to the player / 500).
    float EngineVolume(bool isPlayer, float squaredDistance) const;
};
