#pragma once
// Where the menu screens send their sounds, announcer lines and haptic taps. The audio layer
// sets the three players at start-up. Sounds and lines are also written to the log, so a
// scenario can see which sound a screen asked for.
#include <functional>
#include <string>

struct UISound {
    // id ("select", "bang", "impact2", "vroom", "repair", "spray", "startup"), volume 0..1.
    static inline std::function<void(const std::string& id, float volume)> s_play;
    // An announcer line ("title": the game's name).
    static inline std::function<void(const std::string& line)> s_announce;
    // A haptic tap ("light", "medium", "heavy").
    static inline std::function<void(const std::string& kind)> s_haptic;

    static void Play(const std::string& id, float volume = 1.0f);
    static void Announce(const std::string& line);
    static void Haptic(const std::string& kind);
};
