#pragma once
// The reference backend's storage: one SQLite file holding players, every score post, the
// per-player aggregates the boards are read from, and the checksums already used. Every
// statement is prepared with bound parameters. Thread-safe (one connection behind a mutex).
#include <cstdint>
#include <memory>
#include <optional>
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

class ScoreStore {
public:
    ScoreStore();
    ~ScoreStore();
    ScoreStore(const ScoreStore&) = delete;
    ScoreStore& operator=(const ScoreStore&) = delete;

    static constexpr int c_SchemaVersion = 1;

    // Opens or creates the database file and brings its schema to the current version.
    bool Open(const std::string& path, std::string& error);
    void Close();

    // Creates the player, or renames/relocates an existing one. True when it was new.
    bool CreatePlayer(const std::string& id, const std::string& name, const std::string& country, int64_t now);
    // False when the player is unknown.
    bool UpdatePlayer(const std::string& id, const std::string& name, const std::string& country, int64_t now);
    bool UpdateCar(const std::string& id, const std::string& carId, const std::string& color,
                   const std::string& sticker);
    bool HasPlayer(const std::string& id);
    std::optional<PlayerRecord> GetPlayer(const std::string& id);

    // Records a score post. Kills are summed per player; times keep each player's lowest.
    // Both the all-time board and the board of the month of `now` (UTC) are updated.
    // False when the player is unknown.
    bool AddScore(BoardKind kind, const std::string& id, const std::string& country, const std::string& arena,
                  int64_t score, int64_t now);

    // One board. period: "all" or a "YYYY-MM" month; country: "" for every country;
    // arena: the level for a times board (ignored for kills).
    Board ReadBoard(BoardKind kind, const std::string& arena, const std::string& period, const std::string& country,
                    const std::string& playerId, int limit);

    std::vector<PlayerRecord> RandomPlayers(int count);

    // Remembers a checksum; false when it was already used. Forgets entries older than
    // `forgetBefore` from time to time.
    bool UseChecksum(const std::string& key, int64_t now, int64_t forgetBefore);

    int64_t PlayerCount();
    int64_t ScoreCount();

    // "YYYY-MM" of a Unix time, UTC.
    static std::string MonthOf(int64_t unixTime);

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

} // namespace SkidlarkServer
