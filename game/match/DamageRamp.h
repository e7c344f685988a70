#pragma once
// The damage ramp of a match: hits hurt more the longer a match lasts. It grows from the
// settings' DamageMultiplierPerPlayersLeft.min at the start to .max once MaxDamagesTime
// seconds have passed, counted in real time (slow motion does not hold it back).
#include <algorithm>

#include "game/progression/GeneralSettings.h"

// elapsed: seconds of real time since the match started (a negative time counts as none).
inline float DamageRampAt(const GeneralSettings& settings, double elapsed) {
    const auto& r = settings.DamageMultiplierPerPlayersLeft;
    const double t = elapsed / static_cast<double>(settings.MaxDamagesTime);
    const float k = static_cast<float>(std::clamp(t, 0.0, 1.0));
    return r.min + k * (r.max - r.min);
}
