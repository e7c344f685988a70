#pragma once
// The display options that help players see and read: a damage diagram in colours that stay
// apart for red-green colour blindness, and larger text. Both are remembered in the
// preference store and applied at start-up (ApplyStored, by the UI manager).
#include <glm/glm.hpp>

namespace AccessOptions {

constexpr const char* c_ColorBlindKey = "colorblind_damage";
constexpr const char* c_LargeTextKey = "large_text";
// How much larger every label is with the larger-text option.
constexpr float c_LargeTextScale = 1.2f;

bool ColorBlindSafe();
void SetColorBlindSafe(bool on);
bool LargeText();
void SetLargeText(bool on);
void ApplyStored();

// The state of one zone of the HUD's damage diagram.
enum class DamageZone { Good, Worn, Broken };
// The colour the HUD gives a zone: its authored colour, or with the colour-blind-safe option
// sky blue, yellow and vermilion, which differ in hue and lightness for every kind of
// red-green colour blindness.
glm::vec4 DamageZoneColor(DamageZone zone, const glm::vec4& authored);

} // namespace AccessOptions
