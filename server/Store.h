#pragma once
// The backend's storage, behind one interface: SQLite (one file, the embedded and
// single-machine default) or Redis (shared by any number of server processes). Both keep the
// same ranking rules: kills summed per player, each player's best race time, all-time and
// monthly (UTC) boards, per-country boards, equal scores sharing a rank.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace SkidlarkServer {

struct PlayerRecord {
    std::string uniqueId;
    std::string name;
    std::string country;
    std::string carId = "car_rally";
    std::string carColor = "0";
    std::string stickerId;
    std::string secretHash; // SHA-256 of the player's secret; empty for a player never claimed
};

struct BoardEntry {
    PlayerRecord player;
    int64_t rank = 0; // 1-based; equal scores share a rank
    int64_t score = 0;
};

struct Board {
    bool playerRanked = false;
    int64_t playerRank = 0;
    int64_t playerScore = 0;
    std::vector<BoardEntry> top;
};

enum class BoardKind { Kills, Times };

// Duplicate: a post of the same identity was applied before (nothing changed).
enum class PostResult { Stored, UnknownPlayer, Replayed, Duplicate };

// One player's place on one board, as moved by --migrate.
struct Standing {
    BoardKind kind = BoardKind::Kills;
    std::string arena;  // empty for kills
    std::string period; // "all" or "YYYY-MM"
    std::string playerId;
    std::string country;
    int64_t score = 0;
    int64_t reachedAt = 0; // when the player reached this score (orders equal scores)
};

// The store cannot be reached right now (Redis down, refusing writes, still loading): the
// request gets 503 and may be retried; nothing was written.
struct StoreUnavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// The store took the request but its answer did not come (a time-out, a connection lost
// while waiting): the change may or may not have been made, and may still be made. The
// request gets 504; a retry is safe only for changes that are idempotent (a post carries its
// identity for this).
struct StoreOutcomeUnknown : StoreUnavailable {
    using StoreUnavailable::StoreUnavailable;
};

class Store {
public:
    virtual ~Store() = default;

    // Creates the player, or renames/relocates an existing one. True when it was new.
    virtual bool CreatePlayer(const std::string& id, const std::string& name, const std::string& country,
                              int64_t now) = 0;
    // False when the player is unknown.
    virtual bool UpdatePlayer(const std::string& id, const std::string& name, const std::string& country,
                              int64_t now) = 0;
    virtual bool UpdateCar(const std::string& id, const std::string& carId, const std::string& color,
                           const std::string& sticker) = 0;
    virtual std::optional<PlayerRecord> GetPlayer(const std::string& id) = 0;
    // The hash of the player's secret: nullopt for an unknown player, "" for one that has none
    // yet (registered before players had secrets).
    virtual std::optional<std::string> SecretHash(const std::string& id) = 0;
    // Gives a known player without a secret this one. False when the player is unknown or
    // already has one (two claims at once: one wins).
    virtual bool ClaimPlayer(const std::string& id, const std::string& secretHash) = 0;

    // How long the identity of an applied post is remembered: a client resends a post it
    // could not see answered for at most a week.
    static constexpr int64_t c_PostIdSeconds = 30 * 24 * 3600;

    // Records a score post on the all-time board and the board of the month of `now` (UTC),
    // and, in the same step, remembers `checksumKey` (when not empty) for `keepSeconds`: a
    // key already remembered refuses the post, and a post that is refused or fails leaves
    // the key unused, so the client can send it again. A post with a `postId` (not empty)
    // already applied for this player changes nothing (Duplicate), whatever its checksum;
    // the identity is remembered for c_PostIdSeconds.
    virtual PostResult PostScore(BoardKind kind, const std::string& id, const std::string& country,
                                 const std::string& arena, int64_t score, int64_t now, const std::string& checksumKey,
                                 int64_t keepSeconds, const std::string& postId) = 0;
    // The same without a checksum. False when the player is unknown.
    bool AddScore(BoardKind kind, const std::string& id, const std::string& country, const std::string& arena,
                  int64_t score, int64_t now) {
        return PostScore(kind, id, country, arena, score, now, "", 0, "") == PostResult::Stored;
    }

    // One board. period: "all" or a "YYYY-MM" month; country: "" for every country;
    // arena: the level for a times board (ignored for kills).
    virtual Board ReadBoard(BoardKind kind, const std::string& arena, const std::string& period,
                            const std::string& country, const std::string& playerId, int limit) = 0;

    // Up to `count` different players, uniformly at random; the cost does not grow with the
    // number of players.
    virtual std::vector<PlayerRecord> RandomPlayers(int count) = 0;

    virtual int64_t PlayerCount() = 0;
    virtual int64_t ScoreCount() = 0;

    // Whole-store copy, for --migrate: every player and every standing.
    virtual void ExportAll(const std::function<void(const PlayerRecord&, int64_t createdAt)>& player,
                           const std::function<void(const Standing&)>& standing) = 0;
    virtual void ImportPlayer(const PlayerRecord& p, int64_t createdAt) = 0;
    virtual void ImportStanding(const Standing& s) = 0;
    virtual void ImportPostCount(int64_t posts) = 0;

    // "sqlite:FILE" or "redis://HOST:PORT/DB"; a password for Redis (never logged).
    static std::unique_ptr<Store> Open(const std::string& address, const std::string& password, std::string& error);
    // The address of a store with any secret left out, for logs.
    static std::string Describe(const std::string& address);

    // "YYYY-MM" of a Unix time, UTC.
    static std::string MonthOf(int64_t unixTime);
};

} // namespace SkidlarkServer
