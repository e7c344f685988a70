#pragma once
// The speed factor of a computer car in a race, from how many checkpoints it leads or trails
// the player. The gap is counted the short way round the lap: a car two checkpoints ahead of
// the player is two ahead, not n - 2 behind, so the windows scale the correction.
#include "game/core/MinMax.h"

struct RubberBandingSettings {
    bool enabled = true;
    MinMaxFloat factor{0.5f, 2.0f}; // min: leading cars, max: trailing cars
    int checkpointsBefore = 5;      // gap at which a leading car gets the full slow-down
    int checkpointsBehind = 2;      // gap at which a trailing car gets the full speed-up
};

class RubberBanding {
public:
    // previous: the factor of the last frame, kept for gaps below two checkpoints.
    static float Factor(float previous, const RubberBandingSettings& s, int checkpointsCount, int carIndex,
                        int playerIndex);
};
