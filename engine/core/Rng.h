#pragma once
// The one engine-wide random generator. Seeded from --seed; nothing in the game may use
// rand() or its own unseeded engine, so a seed replays a match exactly.
#include <cstdint>
#include <random>

namespace Engine {

class Rng {
public:
    // Also seeds EffectRng (from the same seed, on a stream of its own).
    static void Seed(uint64_t seed);
    static uint64_t GetSeed();
    static std::mt19937_64& Generator();

    // Uniform in [min, max], both ends included.
    static float Range(float min, float max);
    // Integer in [min, max), max excluded; returns min when max <= min.
    static int Range(int min, int max);
    // Uniform in [0, 1].
    static float Value();
    static bool Chance(float probability);
};

// The generator of what is only seen or heard: particles, camera shake, picks among sounds,
// voice lines and banner texts. Nothing that decides a match may draw from it, so a run that
// shows nothing can leave such effects out and still play every match as a run that shows
// them. Seeded by Rng::Seed.
class EffectRng {
public:
    static float Range(float min, float max);
    static int Range(int min, int max);
    static float Value();
    static bool Chance(float probability);
};

} // namespace Engine
