#pragma once
// Client of the game's own backend: registers the player, mirrors name, country and car,
// posts arena kills and race times, reads leaderboards, the career summary and random pilots.
// Every operation is fire-and-forget: it starts one request and returns at once; its callback
// runs later on the main thread with an error text (empty on success) and the parsed data.
// There is no queue, retry or cache.
//
// The backend's address, token and key are settings (BackendSettings); with none configured
// the game runs its own backend in-process (EmbeddedBackend), started on first use.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Json.h"
#include "engine/platform/Http.h"
#include "game/core/SingletonMB.h"
#include "game/services/BackendSettings.h"
#include "game/services/RaceTopData.h"
#include "game/services/RankedPlayerData.h"

namespace Game::Backend {

class EmbeddedBackend;

using ErrorCallback = std::function<void(const std::string& error)>;
using LeaderboardCallback = std::function<void(const std::string& error, int playerRank, int playerScore,
                                               const std::string& carId, const std::vector<RankedPlayerData>& list)>;
using CareerCallback = std::function<void(const std::string& error, const std::vector<RaceTopData>& boards)>;
using PilotsCallback = std::function<void(const std::string& error, const std::vector<RankedPlayerData>& pilots)>;

class BackendManager : public Engine::ComponentT<BackendManager, SingletonMB<BackendManager>> {
public:
    static constexpr const char* c_TypeName = "BackendManager";

    // Time-out of every request, seconds of real time.
    float m_timeout = 30.0f;
    // The local player's equipped car id, handed to leaderboard callbacks for the player's own
    // row. The car collection sets it; until then the default car is reported.
    std::function<std::string()> m_equippedCar;

    static constexpr int c_MaxLeaderboardEntries = 1000;
    static constexpr int c_CareerTopEntries = 3;

    void Awake() override;
    void OnDestroy() override;
    void Deserialize(const Engine::Fields& f) override;

    void CreatePlayer(const std::string& uniqueId, const std::string& nickname, const std::string& country,
                      ErrorCallback cb);
    void UpdatePlayer(const std::string& uniqueId, const std::string& nickname, const std::string& country,
                      ErrorCallback cb);
    // color: the colour index as decimal text.
    void UpdateCar(const std::string& uniqueId, const std::string& carId, const std::string& color,
                   const std::string& stickerId, ErrorCallback cb);
    // Sends nothing and never calls back when score <= 0.
    void SendScore(const std::string& uniqueId, const std::string& country, const std::string& arena, int score,
                   ErrorCallback cb);
    // time: hundredths of a second.
    void SendRaceTime(const std::string& uniqueId, const std::string& country, const std::string& arena, int time,
                      ErrorCallback cb);
    // country: the device's country code, or "World".
    void GetLeaderboard(const std::string& uniqueId, const std::string& country, bool monthly, bool raceTimes,
                        const std::string& arena, LeaderboardCallback cb);
    void GetCareer(const std::string& uniqueId, const std::string& country, bool monthly,
                   const std::vector<std::string>& raceList, CareerCallback cb);
    void GetPilots(int size, PilotsCallback cb);

    // Response parsers. ParsePlayer fails on an entry that is not an object, has no "car"
    // object, or holds a number that does not read as a 32-bit integer.
    static bool ParsePlayer(const Engine::Json& json, RankedPlayerData& out);
    // A board { "playerRank": ..., "leaderboard": [...] }: up to maxEntries players, stopping
    // silently at the first entry that fails. False (with error) when "playerRank" is neither
    // "no ranking", {} nor { "rank": n, "score": n }.
    static bool ParseBoard(const Engine::Json& json, int maxEntries, int& rank, int& score,
                           std::vector<RankedPlayerData>& list, std::string& error);
    static bool ParseTopData(const Engine::Json& json, const std::string& id, RaceTopData& out, std::string& error);

    // One request in the common form (bearer token, JSON content type, time-out) to
    // endpoint + path; done runs on the main thread. For the other online services.
    void Call(const std::string& method, const std::string& path, const std::string& body,
              std::function<void(const Engine::HttpResponse&)> done);

    // Points the client at a backend (tests, tools); replaces the resolved settings.
    void Configure(const std::string& endpoint, const std::string& token, const std::string& keyHex);
    // Resolves the settings (and starts the local backend) when not done yet. False when no
    // backend can be used; the reason is ConfigurationError().
    bool EnsureBackend();
    const std::string& Endpoint() const { return m_settings.endpoint; }
    bool IsEmbedded() const { return m_settings.embedded; }
    const std::string& ConfigurationError() const { return m_settings.error; }

    // The "backend" console command.
    static void RegisterConsoleCommands();

    // A run that must leave nothing online (the match simulator) turns the writes off: a
    // request that is not a GET then sends nothing and never calls back. Reads work as usual.
    static void SetWritesEnabled(bool enabled) { s_writesEnabled = enabled; }
    static bool WritesEnabled() { return s_writesEnabled; }

private:
    struct Pending {
        bool done = false;
        Engine::HttpResponse response;
        std::function<void(const Engine::HttpResponse&)> handler;
    };
    Engine::Routine Wait(uint64_t id);
    // Sends and reports a failure with the operation's log prefix; onOk gets the body.
    void Request(const char* prefix, const std::string& method, const std::string& path, const std::string& body,
                 std::function<void(const std::string& error)> onError,
                 std::function<void(const std::string& body)> onOk);
    std::string MakeChecksum();
    std::string EquippedCar() const;

    BackendSettings m_settings;
    bool m_resolved = false;
    std::shared_ptr<EmbeddedBackend> m_embedded;
    std::unordered_map<uint64_t, std::shared_ptr<Pending>> m_pending;
    uint64_t m_nextPending = 0;
    static inline bool s_writesEnabled = true;
};

} // namespace Game::Backend

using Game::Backend::BackendManager;
