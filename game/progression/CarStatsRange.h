#pragma once
// Value ranges of one car profile, and the curve that turns an upgrade level into a driving
// value: it starts at the range's min at level 0 and approaches its max as the level grows.
#include "game/core/MinMax.h"

class CarStatsRange {
public:
    MinMaxFloat VelocityRange{20.0f, 56.0f};
    MinMaxFloat AccelerationRange{5500.0f, 7500.0f};
    MinMaxFloat SteeringRange{0.01f, 0.025f};
    MinMaxFloat DamageMultiplierRange{0.008f, 0.02f};
    float WeightCoef = 1.0f;

    // min + atan(coef x level) x 2/pi x (max - min), in single precision. The coefficient is
    // GeneralSettings.StatsCoefMultiplier.
    static float GetRangeValue(const MinMaxFloat& range, int level, float statsCoef);
    // maxLevel is kept for callers that pass it; the curve has no hard cap.
    float GetVelocity(int level, int maxLevel, float statsCoef) const;
    float GetAcceleration(int level, int maxLevel, float statsCoef) const;
    float GetSteering(int level, int maxLevel, float statsCoef) const;
    float GetDamageMultiplier(int level, int maxLevel, float statsCoef) const;
};
