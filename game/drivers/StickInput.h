#pragma once
// Where the player's stick deflection comes from: the on-screen stick (VirtualStick) writes
// SetTouch every frame; the automation console holds a value until it is changed. A held
// console value wins while it is set. Deflections are world-direction wishes, length <= 1
// (x right, y up on the screen = world forward).
#include <glm/glm.hpp>

#include "engine/core/Event.h"

class StickInput {
public:
    static glm::vec2 Current();
    static void SetTouch(const glm::vec2& deflection);
    // Holds (x, y) until changed; (0, 0) releases the hold.
    static void Hold(const glm::vec2& deflection);
    static bool IsHeld();
    static void Reset();
    // Clamps to length 1; zero for non-finite values.
    static glm::vec2 Sanitize(const glm::vec2& v);
};
