/*
 * Evaluates easing curves as plain functions of progress and converts between curves and their
 * names. EvaluateEase clamps its input and picks a formula by enum value; the bounce curves share
 * one helper. The name table is indexed by the same enum values, so both lookups depend on its
 * order.
 */
#include "engine/tween/Ease.h"

#include <algorithm>
#include <cmath>

namespace Engine {
namespace {
constexpr float c_Pi = 3.14159265358979f;
// Sets how far the back curves overshoot: with this value OutBack peaks at about 1.1, near t 0.58.
constexpr float c_Back = 1.70158f;

// Four parabolas that meet at height 1, at t of about 0.364, 0.727 and 0.909. Between those hits
// the curve dips to 0.75, 0.9375 and 0.984375, each dip shallower than the last.
float OutBounce(float t) {
    const float n = 7.5625f, d = 2.75f;
    if (t < 1.0f / d) return n * t * t;
    if (t < 2.0f / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}
// Must list the names in enum order. The assert below catches a missing or extra name, but not two
// that are swapped.
const char* c_Names[] = {
    "Linear",    "InSine",     "OutSine",    "InOutSine",    "InQuad",     "OutQuad",   "InOutQuad",  "InCubic",
    "OutCubic",  "InOutCubic", "InQuart",    "OutQuart",     "InOutQuart", "InQuint",   "OutQuint",   "InOutQuint",
    "InExpo",    "OutExpo",    "InOutExpo",  "InCirc",       "OutCirc",    "InOutCirc", "InBack",     "OutBack",
    "InOutBack", "InElastic",  "OutElastic", "InOutElastic", "InBounce",   "OutBounce", "InOutBounce"};
static_assert(sizeof(c_Names) / sizeof(c_Names[0]) == static_cast<size_t>(Ease::Count));
} // namespace

float EvaluateEase(Ease e, float t) {
    // Besides pinning the ends, the clamp keeps the circ curves from taking the root of a negative
    // number.
    t = std::clamp(t, 0.0f, 1.0f);
    switch (e) {
    case Ease::Linear: return t;
    case Ease::InSine: return 1.0f - std::cos(t * c_Pi / 2.0f);
    case Ease::OutSine: return std::sin(t * c_Pi / 2.0f);
    case Ease::InOutSine: return -(std::cos(c_Pi * t) - 1.0f) / 2.0f;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1.0f - (1.0f - t) * (1.0f - t);
    // The in-out curves join two mirrored halves at 0.5: here t 0.25 gives 0.125 and t 0.75 gives
    // 0.875.
    case Ease::InOutQuad: return t < 0.5f ? 2.0f * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 2.0f) / 2.0f;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1.0f - std::pow(1.0f - t, 3.0f);
    case Ease::InOutCubic: return t < 0.5f ? 4.0f * t * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 3.0f) / 2.0f;
    case Ease::InQuart: return t * t * t * t;
    case Ease::OutQuart: return 1.0f - std::pow(1.0f - t, 4.0f);
    case Ease::InOutQuart: return t < 0.5f ? 8.0f * t * t * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 4.0f) / 2.0f;
    case Ease::InQuint: return t * t * t * t * t;
    case Ease::OutQuint: return 1.0f - std::pow(1.0f - t, 5.0f);
    case Ease::InOutQuint: return t < 0.5f ? 16.0f * t * t * t * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 5.0f) / 2.0f;
    // The power alone never reaches 0: at t 0 it would give 2^-10, about 0.001, hence the exact
    // end value.
    case Ease::InExpo: return t <= 0.0f ? 0.0f : std::pow(2.0f, 10.0f * t - 10.0f);
    case Ease::OutExpo: return t >= 1.0f ? 1.0f : 1.0f - std::pow(2.0f, -10.0f * t);
    case Ease::InOutExpo:
        if (t <= 0.0f) return 0.0f;
        if (t >= 1.0f) return 1.0f;
        return t < 0.5f ? std::pow(2.0f, 20.0f * t - 10.0f) / 2.0f : (2.0f - std::pow(2.0f, -20.0f * t + 10.0f)) / 2.0f;
    case Ease::InCirc: return 1.0f - std::sqrt(1.0f - t * t);
    case Ease::OutCirc: return std::sqrt(1.0f - (t - 1.0f) * (t - 1.0f));
    case Ease::InOutCirc:
        return t < 0.5f ? (1.0f - std::sqrt(1.0f - 4.0f * t * t)) / 2.0f
                        : (std::sqrt(1.0f - std::pow(-2.0f * t + 2.0f, 2.0f)) + 1.0f) / 2.0f;
    case Ease::InBack: return (c_Back + 1.0f) * t * t * t - c_Back * t * t;
    case Ease::OutBack: {
        float u = t - 1.0f;
        return 1.0f + (c_Back + 1.0f) * u * u * u + c_Back * u * u;
    }
    case Ease::InOutBack: {
        // Each half is drawn at half height, which would halve the overshoot; the larger factor
        // brings it back to about 0.1.
        const float c2 = c_Back * 1.525f;
        return t < 0.5f ? (std::pow(2.0f * t, 2.0f) * ((c2 + 1.0f) * 2.0f * t - c2)) / 2.0f
                        : (std::pow(2.0f * t - 2.0f, 2.0f) * ((c2 + 1.0f) * (t * 2.0f - 2.0f) + c2) + 2.0f) / 2.0f;
    }
    case Ease::InElastic: {
        // The ends are returned exactly because the damped sine leaves a remainder: at t 0 the
        // formula gives about -0.0005.
        if (t <= 0.0f || t >= 1.0f) return t;
        const float c4 = 2.0f * c_Pi / 3.0f;
        return -std::pow(2.0f, 10.0f * t - 10.0f) * std::sin((t * 10.0f - 10.75f) * c4);
    }
    case Ease::OutElastic: {
        if (t <= 0.0f || t >= 1.0f) return t;
        const float c4 = 2.0f * c_Pi / 3.0f;
        return std::pow(2.0f, -10.0f * t) * std::sin((t * 10.0f - 0.75f) * c4) + 1.0f;
    }
    case Ease::InOutElastic: {
        if (t <= 0.0f || t >= 1.0f) return t;
        const float c5 = 2.0f * c_Pi / 4.5f;
        return t < 0.5f ? -(std::pow(2.0f, 20.0f * t - 10.0f) * std::sin((20.0f * t - 11.125f) * c5)) / 2.0f
                        : (std::pow(2.0f, -20.0f * t + 10.0f) * std::sin((20.0f * t - 11.125f) * c5)) / 2.0f + 1.0f;
    }
    // The out curve turned round in both time and value, so the small bounces come first.
    case Ease::InBounce: return 1.0f - OutBounce(1.0f - t);
    case Ease::OutBounce: return OutBounce(t);
    case Ease::InOutBounce:
        // At t 0.25 the first half takes OutBounce(0.5), about 0.766, and returns about 0.117.
        return t < 0.5f ? (1.0f - OutBounce(1.0f - 2.0f * t)) / 2.0f : (1.0f + OutBounce(2.0f * t - 1.0f)) / 2.0f;
    case Ease::Count: break;
    }
    return t;
}

const char* EaseName(Ease e) {
    size_t i = static_cast<size_t>(e);
    // A value outside the enum, Count included, gets a usable name rather than a read past the
    // table.
    return i < static_cast<size_t>(Ease::Count) ? c_Names[i] : "Linear";
}

bool EaseFromName(const std::string& name, Ease& out) {
    // The match is exact, case included; out stays untouched when nothing matches.
    for (size_t i = 0; i < static_cast<size_t>(Ease::Count); ++i)
        if (name == c_Names[i]) {
            out = static_cast<Ease>(i);
            return true;
        }
    return false;
}

} // namespace Engine
