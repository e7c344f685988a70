#pragma once
// Where the menu screens send their sounds, announcer lines and haptic taps: the scene's
// sound player, announcer and haptics (the audio layer sits below the screens). Sounds and
// lines are also written to the log, so a scenario can see which sound a screen asked for.
#include <string>

struct UISound {
    // id ("select", "bang", "impact2", "vroom", "repair", "spray", "startup"), volume 0..1.
    static void Play(const std::string& id, float volume = 1.0f, float pitch = 1.0f);
    // An announcer line ("title": the game's name, "ready": the countdown's first word).
    static void Announce(const std::string& line);
    // The announcer's word for a countdown step: 3, 2, 1, then 0 for the start.
    static void AnnounceCount(int count);
    // A haptic tap ("light", "medium", "heavy").
    static void Haptic(const std::string& kind);
};
