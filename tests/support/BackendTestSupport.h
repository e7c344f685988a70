#pragma once
// Shared pieces of the online-services tests: the reference backend on a
// free loopback port with a temporary database, a raw socket server for answers the
// reference backend never gives (garbage, 500, silence), and a frame pump that waits for real
// network completions.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/World.h"
#include "engine/platform/Http.h"
#include "server/BackendServer.h"
#include "tests/support/TempDir.h"

namespace TestSupport {

constexpr const char* c_Token = "TestToken0123456789abcdefABCDEF0";
constexpr const char* c_Key = "000102030405060708090a0b0c0d0e0f";

// The reference backend in-process. The clock can be moved by tests (Unix seconds).
// `store` empty: a SQLite file in a temporary folder; else a store address (redis://...).
// `tweak` may change the options before the start.
class TestBackend {
public:
    explicit TestBackend(const std::string& configJson = "", const std::string& store = "",
                         const std::function<void(SkidlarkServer::ServerOptions&)>& tweak = {});
    ~TestBackend();
    std::string Url() const { return m_server.BaseUrl(); }
    std::atomic<int64_t> now;
    SkidlarkServer::BackendServer& server() { return m_server; }
    const std::string& dbPath() const { return m_dbPath; }

private:
    TempDir m_dir;
    std::string m_dbPath;
    SkidlarkServer::BackendServer m_server;
};

// A redis-server of the test's own on a free loopback port, its data (append-only file) in
// a temporary folder. Installed() tells whether redis-server is there at all.
class TestRedis {
public:
    // Starts it (with `password` required when not empty); throws when it does not answer.
    explicit TestRedis(const std::string& password = "");
    ~TestRedis(); // stops it and removes its data
    static bool Installed();
    static constexpr const char* c_Missing =
        "redis-server is not installed (apt-get install redis-server): Redis store not tested";
    // Stops it cleanly (the append-only file is written out) / starts it again on the same
    // port with the same data.
    void Stop();
    void Start();
    // Freezes it (SIGSTOP: connections stay open, nothing is answered) / lets it go on.
    void Pause();
    void Resume();
    int Port() const { return m_port; }
    std::string StoreAddress(int db = 0) const {
        return "redis://127.0.0.1:" + std::to_string(m_port) + "/" + std::to_string(db);
    }

private:
    bool Launch();
    TempDir m_dir;
    std::string m_password;
    int m_port = 0;
    int m_pid = -1;
};

// A free loopback TCP port (free when asked; tests start a listener on it at once).
int FreeLoopbackPort();

// A loopback socket server that answers every request with whatever the handler returns.
// An empty answer keeps the connection open without a word until Release() or destruction.
class RawServer {
public:
    using Handler = std::function<std::string(const std::string& request)>;
    explicit RawServer(Handler handler);
    ~RawServer();
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    // Every request received so far (head and body as sent).
    std::vector<std::string> Requests();
    void Release();

    static std::string Answer(int status, const std::string& body, const std::string& reason = "OK");

private:
    void Serve(int fd);
    Handler m_handler;
    int m_listen = -1;
    int m_port = 0;
    std::thread m_thread;
    std::vector<std::thread> m_clients;
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_release = false;
    std::atomic<bool> m_stop{false};
    std::vector<std::string> m_requests;
};

// Runs frames of 1/60 s (pumping HTTP completions first, as the App does) until pred holds
// or wallSeconds of real time passed waiting for the network. True when pred held.
bool PumpUntil(Engine::World& world, const std::function<bool()>& pred, double wallSeconds = 10.0);
// Runs n frames of 1/60 s with HTTP completions pumped.
void RunFrames(Engine::World& world, int n);

// The player secret the tests use for a player id (each player its own).
std::string PlayerSecretFor(const std::string& playerId);
// The player a request is about: its body's "uniqueId", else the id in a /players/{id} path.
std::string PlayerOfRequest(const std::string& url, const std::string& body);

// One request through the engine's HTTP layer, waited for (bearer token when not empty). It
// carries the test secret of the player it is about (PlayerOfRequest), as the game does.
Engine::HttpResponse Fetch(const std::string& method, const std::string& url, const std::string& body = "",
                           const std::string& token = c_Token);
// The same with the given player secret ("" for none).
Engine::HttpResponse FetchWithSecret(const std::string& method, const std::string& url, const std::string& body,
                                     const std::string& secret);

} // namespace TestSupport
