/*
 * Maps upgrade levels to driving values; the four getters share one curve and ignore the maximum
 * level.
 */
#include "game/progression/CarStatsRange.h"

#include <cmath>

float CarStatsRange::GetRangeValue(const MinMaxFloat& range, int level, float statsCoef) {
    constexpr float c_TwoOverPi = 0.63661975f;
    // The arctangent tends to pi/2, so the scaled factor stays below 1. For 20 to 56, coefficient
    // 0.1 and level 10 give half the span: 38.
    return range.min + std::atan(statsCoef * static_cast<float>(level)) * c_TwoOverPi * (range.max - range.min);
}

float CarStatsRange::GetVelocity(int level, int, float coef) const { return GetRangeValue(VelocityRange, level, coef); }
float CarStatsRange::GetAcceleration(int level, int, float coef) const {
    return GetRangeValue(AccelerationRange, level, coef);
}
float CarStatsRange::GetSteering(int level, int, float coef) const { return GetRangeValue(SteeringRange, level, coef); }
float CarStatsRange::GetDamageMultiplier(int level, int, float coef) const {
    return GetRangeValue(DamageMultiplierRange, level, coef);
}
