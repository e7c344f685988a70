/*
 * Passes the screens' requests on to the sound, announcer and haptics singletons, each looked up
 * again on every call. When one is absent, the request is still logged and then dropped.
 */
#include "game/ui/UISound.h"

#include <cstdio>
#include <string>

#include "engine/core/Log.h"
#include "game/audio/HapticManager.h"
#include "game/audio/SoundManager.h"
#include "game/audio/Speaker.h"

// Every request is logged too, so a scenario can see which sound a screen asked for.
void UISound::Play(const std::string& id, float volume, float pitch) {
    // The log gives the volume two decimals, so 0.5 reads "0.50"; snprintf cuts a longer text to
    // fit.
    char v[16];
    std::snprintf(v, sizeof v, "%.2f", static_cast<double>(volume));
    Engine::Log::Info("[UISound] sound " + id + " at " + v);
    if (SoundManager* sm = SoundManager::Instance()) sm->PlaySound(id, volume, pitch);
}

void UISound::Announce(const std::string& line) {
    Engine::Log::Info("[UISound] announcer " + line);
    Speaker* sp = Speaker::Instance();
    if (!sp) return;
    // Any line but these two is logged and plays nothing.
    if (line == "title")
        sp->Title();
    else if (line == "ready")
        sp->Ready();
}

void UISound::AnnounceCount(int count) {
    Engine::Log::Info("[UISound] announcer count " + std::to_string(count));
    if (Speaker* sp = Speaker::Instance()) sp->CountDown(count);
}

void UISound::Haptic(const std::string& kind) {
    Engine::Log::Info("[UISound] haptic " + kind);
    HapticManager* h = HapticManager::Instance();
    if (!h) return;
    // Any other kind, not just "light", gives the light tap.
    if (kind == "heavy")
        h->HapticHeavyImpact();
    else if (kind == "medium")
        h->HapticMediumImpact();
    else
        h->HapticLightImpact();
}
