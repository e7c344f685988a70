#pragma once
// The SQLite store: one file holding players, every score post, the per-player aggregates
// the boards are read from, and the checksums already used. Every statement is prepared
// with bound parameters and cached per thread: each request thread has its own connection,
// so board reads run side by side (WAL); writes take turns. WAL checkpoints run on a
// background thread, never inside a request.
#include <memory>
#include <string>
#include <vector>

#include "server/Store.h"

namespace SkidlarkServer {

class SqliteStore : public Store {
public:
    SqliteStore();
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    static constexpr int c_SchemaVersion = 3;

    // Opens or creates the database file and brings its schema to the current version.
    bool Open(const std::string& path, std::string& error);
    void Close();

    bool CreatePlayer(const std::string& id, const std::string& name, const std::string& country, int64_t now) override;
    bool UpdatePlayer(const std::string& id, const std::string& name, const std::string& country, int64_t now) override;
    bool UpdateCar(const std::string& id, const std::string& carId, const std::string& color,
                   const std::string& sticker) override;
    std::optional<PlayerRecord> GetPlayer(const std::string& id) override;
    std::optional<std::string> SecretHash(const std::string& id) override;
    bool ClaimPlayer(const std::string& id, const std::string& secretHash) override;
    PostResult PostScore(BoardKind kind, const std::string& id, const std::string& country, const std::string& arena,
                         int64_t score, int64_t now, const std::string& checksumKey, int64_t keepSeconds,
                         const std::string& postId) override;
    Board ReadBoard(BoardKind kind, const std::string& arena, const std::string& period, const std::string& country,
                    const std::string& playerId, int limit) override;
    std::vector<PlayerRecord> RandomPlayers(int count) override;
    int64_t PlayerCount() override;
    int64_t ScoreCount() override;
    void ExportAll(const std::function<void(const PlayerRecord&, int64_t createdAt)>& player,
                   const std::function<void(const Standing&)>& standing) override;
    void ImportPlayer(const PlayerRecord& p, int64_t createdAt) override;
    void ImportStanding(const Standing& s) override;
    void ImportPostCount(int64_t posts) override;

    // Runs `writes` (calls of this store, on this thread) as one transaction: all or nothing,
    // and much faster for bulk loads than one transaction per call.
    void Batch(const std::function<void()>& writes);

    // The query plans (EXPLAIN QUERY PLAN details) of a board read's statements, for checks
    // that every one of them searches an index instead of scanning a table.
    std::vector<std::string> BoardQueryPlans(BoardKind kind, bool world);

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

} // namespace SkidlarkServer
