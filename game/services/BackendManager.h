#pragma once
// Client of the game's own backend: registers the player, mirrors name, country and car,
// posts arena kills and race times, reads leaderboards, the career summary and random pilots.
// Every operation is fire-and-forget: it starts one request and returns at once; its callback
// runs later on the main thread with an error text (empty on success) and the parsed data.
//
// Score posts are the exception to "no retry": each is written to the profile's outbox, with
// an identity of its own, in the same flush as the caller's (the results screen's "counted"
// mark), and leaves the outbox only when the backend answered 2xx. Posts still there are sent
// again at the next launch (and once the player is registered); the backend applies the same
// identity once, so a post whose answer was lost never counts twice.
//
// Every change to the player and every score carries the player's secret (X-Player-Secret),
// made once per player id from the system's secure generator and kept in the profile. A
// profile from before secrets claims its player with it at its next start.
//
// The backend's address, token and key are settings (BackendSettings); with none configured
// the game runs its own backend in-process (EmbeddedBackend), started on first use.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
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
    static const Engine::FieldTable& FieldList();

    void CreatePlayer(const std::string& uniqueId, const std::string& nickname, const std::string& country,
                      const ErrorCallback& cb);
    void UpdatePlayer(const std::string& uniqueId, const std::string& nickname, const std::string& country,
                      const ErrorCallback& cb);
    // color: the colour index as decimal text.
    void UpdateCar(const std::string& uniqueId, const std::string& carId, const std::string& color,
                   const std::string& stickerId, const ErrorCallback& cb);
    // Sends nothing and never calls back when score <= 0. postId: the post's identity (made
    // here when empty); the backend applies one identity once.
    void SendScore(const std::string& uniqueId, const std::string& country, const std::string& arena, int score,
                   ErrorCallback cb, const std::string& postId = "");
    // time: hundredths of a second.
    void SendRaceTime(const std::string& uniqueId, const std::string& country, const std::string& arena, int time,
                      ErrorCallback cb, const std::string& postId = "");
    // country: the device's country code, or "World".
    void GetLeaderboard(const std::string& uniqueId, const std::string& country, bool monthly, bool raceTimes,
                        const std::string& arena, const LeaderboardCallback& cb);
    void GetCareer(const std::string& uniqueId, const std::string& country, bool monthly,
                   const std::vector<std::string>& raceList, const CareerCallback& cb);
    void GetPilots(int size, const PilotsCallback& cb);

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
    // Profile keys: the secret of a player id (prefix + id; the console never shows it),
    // whether the backend has taken it (1), and the outbox of posts not yet answered 2xx.
    static constexpr const char* c_SecretKey = "player_secret.";
    static constexpr const char* c_SecretConfirmedKey = "player_secret_ok.";
    static constexpr const char* c_OutboxKey = "backend_outbox";
    // A post older than this is given up (the backend remembers identities longer).
    static constexpr int64_t c_OutboxDays = 7;
    static constexpr size_t c_OutboxMax = 100;
    // The posts waiting in the outbox.
    static size_t OutboxSize();
    // Sends every post of the outbox that is not on its way already.
    void ResendPending();
    // Registers (or claims) the profile's player with its secret when the backend has not
    // taken it yet, then sends the outbox. Done at start.
    void EnsurePlayerRegistered();

private:
    struct Pending {
        bool done = false;
        Engine::HttpResponse response;
        std::function<void(const Engine::HttpResponse&)> handler;
    };
    Engine::Routine Wait(uint64_t id);
    void Send(const std::string& method, const std::string& path, const std::string& body,
              const std::string& playerSecret, std::function<void(const Engine::HttpResponse&)> done);
    // Sends and reports a failure with the operation's log prefix; onOk gets the body. With a
    // player id, the request carries that player's secret.
    void Request(const char* prefix, const std::string& method, const std::string& path, const std::string& body,
                 std::function<void(const std::string& error)> onError,
                 std::function<void(const std::string& body)> onOk, const std::string& playerId = "");
    // The secret of a player id, made (and flushed) on first use.
    static std::string SecretFor(const std::string& playerId);
    // Queues a score post in the outbox (flushed) and sends it.
    void Post(const char* kind, const std::string& uniqueId, const std::string& country, const std::string& arena,
              int score, ErrorCallback cb, const std::string& postId);
    void Deliver(const Engine::Json& post, ErrorCallback cb);
    std::string MakeChecksum();
    std::string EquippedCar() const;

    BackendSettings m_settings;
    bool m_resolved = false;
    std::shared_ptr<EmbeddedBackend> m_embedded;
    std::unordered_map<uint64_t, std::shared_ptr<Pending>> m_pending;
    uint64_t m_nextPending = 0;
    static inline bool s_writesEnabled = true;
    std::unordered_set<std::string> m_inFlight; // post ids on their way
};

} // namespace Game::Backend

using Game::Backend::BackendManager;
