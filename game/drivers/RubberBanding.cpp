#include "game/drivers/RubberBanding.h"

#include <algorithm>

float RubberBanding::Factor(float previous, const RubberBandingSettings& s, int n, int carIndex, int playerIndex) {
    if (carIndex < 0) carIndex = 0;
    if (playerIndex < 0) playerIndex = 0;
    if (!s.enabled || carIndex == playerIndex || n <= 0) return 1.0f;
    carIndex %= n;
    playerIndex %= n;
    if (carIndex == playerIndex) return 1.0f;
    // Steps forward from this car to the player (the player is ahead by f), and backward
    // (the player is behind by b); f + b = n.
    int f = ((playerIndex - carIndex) % n + n) % n;
    int b = n - f;
    auto ratio = [](int gap, int window) {
        if (window <= 0) return 1.0f;
        return std::clamp(static_cast<float>(gap) / static_cast<float>(window), 0.0f, 1.0f);
    };
    if (f > b) {
        // The player is nearer behind: this car leads by b and slows down.
        if (b < 2) return previous;
        return 1.0f + ratio(b, s.checkpointsBefore) * (s.factor.min - 1.0f);
    }
    // The player is nearer ahead (or exactly halfway): this car trails by f and speeds up.
    if (f < 2) return previous;
    return 1.0f + ratio(f, s.checkpointsBehind) * (s.factor.max - 1.0f);
}
