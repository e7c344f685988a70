#pragma once
// The result of one match and its one-time payment. When a match ends, its result (position,
// kills, coins earned, experience) is written to the save store as a pending record in the same
// flush that takes the coins out of the match's pending wallet. The results screen counts it
// once (experience with its rank-ups, score and time posted, the level logged) and the next
// button credits the coins and erases the record in one flush. A record still pending on the
// next launch (the game quit or crashed on the results screen) is counted and credited then,
// so a match pays exactly once whatever happens in between.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Json.h"
#include "game/progression/ProgressionManager.h"

class BossManager;
class CarsManager;
class LevelManager;

struct MatchResult {
    std::string id; // made when the match ends; the identity of its backend posts
    std::string level;
    std::string car;
    bool race = false;
    int position = 0;
    int kills = 0;
    bool bossKilled = false;
    int killCoins = 0;
    int bossCoins = 0;
    int positionCoins = 0;
    int coins = 0; // everything credited by the next button
    int experience = 0;
    bool finished = false; // race: the player crossed the line
    float raceTime = 0.0f; // seconds
    bool personalBest = false;
    int rankBefore = 1;
    int cars = 0;         // cars at the start, the player's included (0: not known)
    std::string out;      // how the player's car left: "wreck", "fall", "finish"; "" still in
    bool counted = false; // experience applied, score posted, level logged

    Engine::Json ToJson() const;
    // nullopt for text that is not a result record.
    static std::optional<MatchResult> FromJson(const std::string& text);
};

// Where the counting step sends the score, the race time and the level log (the backend and
// analytics in the game; tests record them).
struct ResultReporter {
    // Whose experience the count adds the result's to (none: no experience is added).
    Engine::Handle<ProgressionManager> progression;
    std::function<void(const std::string& level, int kills)> postScore;
    std::function<void(const std::string& level, int hundredths)> postTime;
    std::function<void(const MatchResult&)> logLevel;
    // The game's own: the progression's experience and backend posts, the analytics events.
    static ResultReporter Game(ProgressionManager* progression);
};

class MatchResultLedger {
public:
    static constexpr const char* c_Key = "match_result_pending";

    // The record not yet credited, if any.
    static std::optional<MatchResult> Pending();
    // Writes a match's result as pending (a record left from an earlier match is paid first).
    // pendingCoins: the match's coins collected so far (kills, boss), moved into the record.
    // A record still pending is paid first, through reporter.
    static void Settle(MatchResult result, const ResultReporter& reporter);
    // Counts the pending record once: applies its experience and reports it. Returns the
    // gauge steps of the experience on the first count, none on a later one.
    struct Counting {
        bool first = false;
        std::vector<RankRoad::ExperienceStep> steps;
    };
    static Counting Count(const ResultReporter& reporter);
    // Credits the pending coins and erases the record in one flush (counting it first if it
    // was not). Returns the coins credited; 0 when nothing was pending.
    static int Credit(const ResultReporter& reporter);

    // The result of the match that just ended, from the director and the level.
    static MatchResult FromMatch(const CarsManager& cars, const LevelManager& levels, ProgressionManager& pm,
                                 const BossManager* boss);

private:
    static void Write(const MatchResult& r);
};
