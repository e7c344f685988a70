/*
 * Keeps two Mersenne Twister streams, one for match logic and one for effects, both derived from
 * one stored seed. Rng::Seed restarts both; until then they run from the default. The public draws
 * of each class go through a RangeOf overload on its own stream, so effect draws never shift the
 * match sequence.
 */
#include "engine/core/Rng.h"

namespace Engine {
namespace {
uint64_t g_seed = 12345;
// The effects' stream: the seed mixed so the two generators never run in step.
uint64_t EffectSeed(uint64_t seed) { return (seed ^ 0x9E3779B97F4A7C15ull) * 0xBF58476D1CE4E5B9ull + 1; }
std::mt19937_64& Gen() {
    static std::mt19937_64 gen(g_seed);
    return gen;
}
std::mt19937_64& EffectGen() {
    static std::mt19937_64 gen(EffectSeed(g_seed));
    return gen;
}

float RangeOf(std::mt19937_64& gen, float min, float max) {
    // An empty range returns without drawing, so the stream does not advance.
    if (!(max > min)) return min;
    // 24 random bits give every float step in [0,1] including 1.
    uint64_t bits = gen() >> 40;
    // The largest 24-bit value divides to exactly 1, the smallest to 0.
    float t = static_cast<float>(bits) / static_cast<float>((1u << 24) - 1);
    float v = min + (max - min) * t;
    // Rounding in the sum can land just above max.
    return v > max ? max : v;
}

int RangeOf(std::mt19937_64& gen, int min, int max) {
    if (max <= min) return min;
    // The distribution includes both ends, hence max - 1.
    std::uniform_int_distribution<int64_t> d(min, static_cast<int64_t>(max) - 1);
    return static_cast<int>(d(gen));
}
} // namespace

void Rng::Seed(uint64_t seed) {
    g_seed = seed;
    Gen().seed(seed);
    EffectGen().seed(EffectSeed(seed));
}
uint64_t Rng::GetSeed() { return g_seed; }
std::mt19937_64& Rng::Generator() { return Gen(); }

float Rng::Range(float min, float max) { return RangeOf(Gen(), min, max); }
int Rng::Range(int min, int max) { return RangeOf(Gen(), min, max); }
float Rng::Value() { return Range(0.0f, 1.0f); }
bool Rng::Chance(float probability) { return Value() < probability; }

float EffectRng::Range(float min, float max) { return RangeOf(EffectGen(), min, max); }
int EffectRng::Range(int min, int max) { return RangeOf(EffectGen(), min, max); }
float EffectRng::Value() { return Range(0.0f, 1.0f); }
bool EffectRng::Chance(float probability) { return Value() < probability; }

} // namespace Engine
