#pragma once
// The Redis store: boards as sorted sets (one per board, period and country, plus one for
// every country), players as hashes, used checksums as keys that expire. Every change is one
// server-side script, so a board never shows half a post, and any number of server
// processes can share one Redis: nothing lives in a process that another one would miss.
#include <memory>
#include <string>

#include "server/Store.h"

namespace SkidlarkServer {

class RedisStore : public Store {
public:
    RedisStore();
    ~RedisStore() override;
    RedisStore(const RedisStore&) = delete;
    RedisStore& operator=(const RedisStore&) = delete;

    // Connects once to check the address, the password and the database number. Later
    // connections are made as requests need them, and again after a connection is lost.
    bool Open(const std::string& host, int port, int db, const std::string& password, std::string& error);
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

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

} // namespace SkidlarkServer
