/*
 * Keeps two deflections, the touch one and the held one, and Current returns the held one as long
 * as its flag is set.
 */
#include "game/drivers/StickInput.h"

#include <cmath>

namespace {
glm::vec2 s_touch{0.0f};
glm::vec2 s_held{0.0f};
bool s_isHeld = false;
} // namespace

glm::vec2 StickInput::Sanitize(const glm::vec2& v) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y)) return glm::vec2(0.0f);
    float len = glm::length(v);
    return len > 1.0f ? v / len : v;
}

glm::vec2 StickInput::Current() { return s_isHeld ? s_held : s_touch; }

void StickInput::SetTouch(const glm::vec2& d) { s_touch = Sanitize(d); }

void StickInput::Hold(const glm::vec2& d) {
    s_held = Sanitize(d);
    // A hold that sanitizes to zero, such as a NaN, counts as a release.
    s_isHeld = s_held != glm::vec2(0.0f);
}

bool StickInput::IsHeld() { return s_isHeld; }

void StickInput::Reset() {
    s_touch = s_held = glm::vec2(0.0f);
    s_isHeld = false;
}
