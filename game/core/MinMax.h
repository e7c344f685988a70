#pragma once
// Editor ranges whose value draws a fresh random number on every read.
#include "engine/core/Rng.h"

namespace Veko::Types {

struct MinMaxFloat {
    float min = 0.0f;
    float max = 0.0f;
    MinMaxFloat() = default;
    MinMaxFloat(float mn, float mx) : min(mn), max(mx) {}
    // Uniform in [min, max], both ends included.
    float value() const { return Engine::Rng::Range(min, max); }
};

struct MinMaxInt {
    int min = 0;
    int max = 0;
    MinMaxInt() = default;
    MinMaxInt(int mn, int mx) : min(mn), max(mx) {}
    // An integer in [min, max), max excluded; min when the range is empty (3..3 gives 3).
    int value() const { return Engine::Rng::Range(min, max); }
};

} // namespace Veko::Types

using Veko::Types::MinMaxFloat;
using Veko::Types::MinMaxInt;
