#pragma once
// The reference backend: players, score posts, leaderboards, the career summary, random
// pilots and remote configuration over HTTP (JSON, bearer token), kept in a Store (one SQLite
// file, or Redis shared by several server processes).
// Runs on its own threads; the game embeds it on a loopback port when no backend is set up,
// and `skidlark-server` runs it on its own.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace SkidlarkServer {

struct ServerOptions {
    std::string dbPath = "skidlark-server.db"; // the SQLite file when `store` is empty
    std::string store;                         // "sqlite:FILE" or "redis://HOST:PORT/DB"
    std::string storePassword;                 // Redis password; never logged
    std::string host = "127.0.0.1";
    int port = 8080;                 // 0: any free port (read it back with Port())
    std::string token;               // bearer token every request must carry
    std::string keyHex;              // 32 hexadecimal digits: AES-128 key of the score checksum
    std::string configPath;          // JSON object of remote configuration values; empty: none
    int checksumWindowSeconds = 600; // accepted clock difference of a score checksum
    size_t maxBodyBytes = 16 * 1024;
    size_t maxHeadBytes = 16 * 1024;
    int threads = 8;      // request threads always ready
    int maxThreads = 256; // request threads at most, while connections wait
    // Connections one client address may hold at once (0: no cap); past it a connection is
    // answered 503 at once. Behind a proxy every client has the proxy's address: 0 there.
    int maxConnectionsPerAddress = 32;
    int requestSeconds = 10; // a request's head and body must arrive within this time
    int idleSeconds = 2;     // an idle keep-alive connection is closed after this time
    int maxRequestsPerConnection = 100;
    bool logRequests = false;
    // The browser build of the game, served from this folder on the same origin (WebFiles.h);
    // empty: the API alone.
    std::string webRoot;
    // HTTPS with this PEM certificate chain and private key; both empty: plain HTTP.
    std::string tlsCert, tlsKey;
    // Keep connections open between requests (idleSeconds). Off, every answer closes its
    // connection, so Stop never waits on an idle client: the game's in-process use.
    bool keepAlive = true;
    // Seconds since the Unix epoch (UTC); tests replace it.
    std::function<int64_t()> clock;
    // Where log lines go (level 0 info, 1 warning, 2 error); stderr when unset.
    std::function<void(int level, const std::string& line)> log;
};

class BackendServer {
public:
    BackendServer();
    ~BackendServer();
    BackendServer(const BackendServer&) = delete;
    BackendServer& operator=(const BackendServer&) = delete;

    // Checks the options, opens the database and the configuration file, binds the address
    // and starts serving in the background. False with a reason when any step fails.
    bool Start(const ServerOptions& options, std::string& error);
    // Stops serving and closes the database. Safe to call twice.
    void Stop();
    bool Running() const;

    int Port() const;
    const std::string& Host() const;
    // "http://host:port" ("https://" with a certificate)
    std::string BaseUrl() const;

    // Blocks until Stop is called from another thread (or the listener fails).
    void Wait();

    // Checks a token and key as the server requires them; empty when fine.
    static std::string CheckCredentials(const std::string& token, const std::string& keyHex);

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

} // namespace SkidlarkServer
