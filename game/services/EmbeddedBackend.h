#pragma once
// The backend the game runs itself when none is configured: the reference server on a free
// loopback port, its database, credentials and optional remote configuration file in the
// profile folder ("backend/"). The token and key are made once per install from the system's
// secure generator and kept in "backend/credentials.conf", readable by the user only. Its
// boards hold computer rivals besides the player (RivalBoards).
#include <memory>
#include <string>

namespace SkidlarkServer {
class BackendServer;
}

namespace Game::Backend {

class EmbeddedBackend {
public:
    static constexpr const char* c_Folder = "backend";
    static constexpr const char* c_Database = "backend.db";
    static constexpr const char* c_Credentials = "credentials.conf";
    static constexpr const char* c_RemoteConfig = "remote-config.json";

    EmbeddedBackend();
    ~EmbeddedBackend();

    // rivals: puts the computer rivals on the boards (RivalBoards).
    bool Start(const std::string& profileDir, std::string& error, bool rivals = true);
    void Stop();
    bool Running() const;

    std::string Endpoint() const;
    const std::string& Token() const { return m_token; }
    const std::string& KeyHex() const { return m_key; }

    // Reads the credentials file, or makes a new one (mode 0600) when it is missing or damaged.
    static bool LoadOrCreateCredentials(const std::string& folder, std::string& token, std::string& key,
                                        std::string& error);

    // Puts the computer rivals of this month into the database file (RivalBoards::Seed).
    static void SeedRivals(const std::string& database);

private:
    std::unique_ptr<SkidlarkServer::BackendServer> m_server;
    std::string m_token, m_key;
};

} // namespace Game::Backend
