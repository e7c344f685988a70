#include "game/ui/UISound.h"

#include <cstdio>

#include "engine/core/Log.h"

// Every request is logged too, so a scenario can see which sound a screen asked for.
void UISound::Play(const std::string& id, float volume) {
    char v[16];
    std::snprintf(v, sizeof v, "%.2f", static_cast<double>(volume));
    Engine::Log::Info("[UISound] sound " + id + " at " + v);
    if (s_play) s_play(id, volume);
}

void UISound::Announce(const std::string& line) {
    Engine::Log::Info("[UISound] announcer " + line);
    if (s_announce) s_announce(line);
}

void UISound::Haptic(const std::string& kind) {
    if (s_haptic) s_haptic(kind);
}
