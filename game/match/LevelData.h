#pragma once
// One playable level: its arena, how many cars and which computer cars, race or fight, medal
// times, boss, bonus timing, music and display texts. Levels are data files in
// content/levels/<id>.json; the level manager loads its catalogue from them.
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "game/core/MinMax.h"

namespace Engine {
class Fields;
}

class LevelData {
public:
    std::string LevelId;
    std::string Arena;       // arena template name ("arenas/crater")
    int OpponentsCount = 20; // every car of the match, the player's included
    bool RaceMode = false;
    // The special arenas' modes: "football", "hextiles", "moon"; empty for a plain fight or race.
    std::string Mode;
    int RaceLaps = 3;
    float BronzeRaceTime = 120.0f, SilverRaceTime = 60.0f, GoldRaceTime = 30.0f, DevRaceTime = 15.0f;
    std::vector<std::string> OpponentsCars;
    MinMaxInt OpponentsExtraStats{0, 0};
    float OpponentsAgressivity = 1.0f;
    bool OpponentsCanMove = true;
    MinMaxFloat OpponentDrivingSkillRange{0.0f, 1.0f};
    int SpeedBonus = 0, SteerBonus = 0, StrengthBonus = 0;
    int ExtraXPFirstPlay = 0;
    float FirstSpawnDelay = 15.0f; // seconds
    // Game seconds after which the match is decided as it stands (no level should need it).
    float TimeLimit = 300.0f;
    // Scales the damage every car of a fight takes on this level (1: the game's own settings):
    // a crowded or closed arena is tuned to fights of the same length as an open one.
    float DamageMultiplier = 1.0f;
    MinMaxFloat SpawnInterval{15.0f, 30.0f};
    std::string BossData; // empty: no boss fight
    float BossAppearanceRate = 1.0f;
    int BossUnlockRankOffset = 0;
    bool ForceFirstBossBonus = false;
    std::string FirstBossBonus;
    std::string Name, TagLine;
    std::string Preview, LeaderboardBackground;
    glm::vec4 LeaderboardColor{1.0f};
    std::string AudioTrack, AudioIntro, AudioLoop;

    bool HasBoss() const { return !BossData.empty(); }

    // Reads a level file strictly: unknown fields, wrong types and impossible values (no
    // arena, fewer than one car, no laps in a race, medal times out of order, a fight or race
    // with computer cars but no car to draw them from) throw ContentError naming the file
    // and the place. The file name (without folder) must be the level id.
    static std::shared_ptr<LevelData> Load(const std::string& resourceName);
    static std::shared_ptr<LevelData> FromFields(const Engine::Fields& f);
};
