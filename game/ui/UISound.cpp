#include "game/ui/UISound.h"

#include <cstdio>

#include "engine/core/Log.h"

void UISound::Play(const std::string& id, float volume) {
    if (s_play) {
        s_play(id, volume);
        return;
    }
    char v[16];
    std::snprintf(v, sizeof v, "%.2f", static_cast<double>(volume));
    Engine::Log::Info("[UISound] sound " + id + " at " + v);
}

void UISound::Announce(const std::string& line) {
    if (s_announce) {
        s_announce(line);
        return;
    }
    Engine::Log::Info("[UISound] announcer " + line);
}

void UISound::Haptic(const std::string& kind) {
    if (s_haptic) s_haptic(kind);
}
