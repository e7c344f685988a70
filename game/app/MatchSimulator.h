#pragma once
// `skidlark simulate`: plays whole matches headless, the player's car driven by a computer
// driver, running exactly the frames and physics steps of the game (1/60 s frames, 0.02 s
// physics steps, the real flow from start-up through "game" to "success") without waiting
// for the clock, and reports every car's result. The balancing and regression tool.
#include <string>
#include <vector>

#include "engine/core/Json.h"

namespace Engine {
class App;
}

class MatchSimulator {
public:
    // Who drives the player's car: a computer driver, or nobody (no throttle, no steering).
    enum class Driver { Computer, Idle };
    static const char* DriverName(Driver d) { return d == Driver::Idle ? "idle" : "computer"; }

    struct Options {
        std::string level;
        int matches = 1;
        unsigned long long seed = 1;
        bool json = false;
        bool list = false;
        double timeout = 0.0; // game seconds before a match counts as not ended (0: the level's limit)
        bool summary = false;
        bool boss = false; // the match goes straight on to the level's boss fight
        Driver driver = Driver::Computer;
    };

    // The --seed of the command line, taken out of the start-up's arguments (start-up runs
    // on a fixed seed so the matches depend on their own seeds only).
    static void SetBatchSeed(const std::string& seed) { s_batchSeed = seed; }
    // The seed start-up runs on.
    static constexpr unsigned long long c_StartUpSeed = 1;

    // The sub-command's own options, registered on the app.
    static void AddOptions(Engine::App& app);
    // Runs the sub-command; the exit code: 0 when every match ended, 1 when one did not,
    // 2 for bad arguments.
    static int Run(Engine::App& app);

    // One match from the current scene; the result as the JSON object printed with --json.
    // timeout 0: the level's time limit; rank: the player's rank for the match.
    static Engine::Json RunMatch(Engine::App& app, const std::string& level, unsigned long long seed, double timeout,
                                 int rank = 3, Driver driver = Driver::Computer);
    static std::string FormatTable(const Engine::Json& match);
    // The batch table: explosions, falls, match lengths and unfinished matches.
    static std::string FormatSummary(const std::vector<Engine::Json>& matches);
    // The median of a batch's values: the middle one, or the mean of the two middle ones.
    static double Median(std::vector<double> values);

    // Called before every scene build of a simulate run, while no scene exists. The first
    // call notes the profile (the preference store and the profile folder's files); every
    // later one puts it back as it was, so each match starts from the same profile.
    static void SceneBuilding();
    // Forgets the noted profile: the next SceneBuilding notes it afresh (a new run).
    static void ForgetProfile();

private:
    static bool ReadOptions(Engine::App& app, Options& o, int& rank);
    static inline std::string s_batchSeed;
};
