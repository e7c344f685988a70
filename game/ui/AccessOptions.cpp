/*
 * Keeps two display options in the preference store and turns them into a text scale and zone
 * colours. Large text has to be pushed to the text engine whenever it changes and once for the
 * stored value, while the colour option is read on each DamageZoneColor call and needs no such
 * step.
 */
#include "game/ui/AccessOptions.h"

#include "engine/core/Prefs.h"
#include "engine/ui/Text.h"

namespace AccessOptions {

bool ColorBlindSafe() { return Engine::Prefs::Current().GetInt(c_ColorBlindKey, 0) == 1; }
void SetColorBlindSafe(bool on) { Engine::Prefs::Current().SetInt(c_ColorBlindKey, on ? 1 : 0); }

bool LargeText() { return Engine::Prefs::Current().GetInt(c_LargeTextKey, 0) == 1; }
void SetLargeText(bool on) {
    Engine::Prefs::Current().SetInt(c_LargeTextKey, on ? 1 : 0);
    Engine::Text::SetSizeScale(on ? c_LargeTextScale : 1.0f);
}

void ApplyStored() { Engine::Text::SetSizeScale(LargeText() ? c_LargeTextScale : 1.0f); }

glm::vec4 DamageZoneColor(DamageZone zone, const glm::vec4& authored) {
    if (!ColorBlindSafe()) return authored;
    switch (zone) {
    case DamageZone::Good: return {0.34f, 0.71f, 0.91f, authored.a};  // sky blue
    case DamageZone::Worn: return {0.94f, 0.89f, 0.26f, authored.a};  // yellow
    case DamageZone::Broken: return {0.84f, 0.37f, 0.0f, authored.a}; // vermilion
    }
    return authored;
}

} // namespace AccessOptions
