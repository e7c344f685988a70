#pragma once
// Console commands of the match: "cars" (every car of the match) and "match" (level, mode,
// time, the player's position and kills, whether it ended) and "boss" (force or start the boss
// fight, its state). See docs/automation.md.
#include "engine/core/Json.h"

class MatchConsole {
public:
    static void Register();
    static Engine::Json Cars();
    static Engine::Json Match();
    static Engine::Json Boss(const Engine::Json& cmd);
};
