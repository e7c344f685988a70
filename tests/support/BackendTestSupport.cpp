#include "tests/support/BackendTestSupport.h"

#include <cctype>

#include "engine/core/Json.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/platform/Http.h"

namespace TestSupport {

// The server reads the time through a callback that captures this object, so `now` is atomic and
// has to outlive the running server. Port 0 lets the system pick a free port, which Url() then
// reports through the server.
TestBackend::TestBackend(const std::string& configJson, const std::string& store,
                         const std::function<void(SkidlarkServer::ServerOptions&)>& tweak)
    : now(1700000000) {
    m_dbPath = m_dir.File("server.db");
    SkidlarkServer::ServerOptions o;
    o.dbPath = m_dbPath;
    o.store = store;
    o.host = "127.0.0.1";
    o.port = 0;
    o.token = c_Token;
    o.keyHex = c_Key;
    o.threads = 4;
    o.keepAlive = false;
    o.clock = [this] { return now.load(); };
    o.log = [](int, const std::string&) {};
    // With no JSON given, configPath keeps its default and no file is written.
    if (!configJson.empty()) {
        o.configPath = m_dir.File("config.json");
        FILE* f = std::fopen(o.configPath.c_str(), "w");
        std::fputs(configJson.c_str(), f);
        std::fclose(f);
    }
    // The tweak runs after the other options are filled in, so it can override any of them,
    // including the store and the config path.
    if (tweak) tweak(o);
    std::string error;
    if (!m_server.Start(o, error)) throw std::runtime_error("test backend did not start: " + error);
}

// Binding with port 0 makes the kernel choose a port, and getsockname() reads back which one. The
// socket is closed before the number is returned, so the port is not reserved; that is why
// TestRedis checks who answers on it and tries again.
int FreeLoopbackPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        throw std::runtime_error("no free loopback port");
    ::close(fd);
    return ntohs(addr.sin_port);
}

namespace {

// The process id of the Redis answering on the port (INFO server, after AUTH when there is a
// password), or -1 when none answers. A test's Redis is its own only when this is its child:
// another program may have taken the free port first and be answering there.
long RedisPid(int port, const std::string& password) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    std::string got;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        std::string ask;
        // AUTH and INFO go out in one write and the replies come back in the same order. The $
        // number is the length of the argument in bytes, so a password "abc" is sent as $3
        // followed by abc. If the password is refused, the reply holds no process_id and the
        // result is -1.
        if (!password.empty())
            ask = "*2\r\n$4\r\nAUTH\r\n$" + std::to_string(password.size()) + "\r\n" + password + "\r\n";
        ask += "*2\r\n$4\r\nINFO\r\n$6\r\nserver\r\n";
        ::send(fd, ask.data(), ask.size(), MSG_NOSIGNAL);
        char buf[4096];
        // A reply may arrive in pieces. INFO prints process_id before tcp_port, so once tcp_port
        // is there the id has arrived whole. Ten polls of 50 ms limit a silent peer to about half
        // a second.
        for (int i = 0; i < 10 && got.find("\r\ntcp_port:") == std::string::npos; ++i) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            got.append(buf, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    // The searched text is 13 characters long with its line break, so at + 13 is the first digit;
    // atol() stops at the end of that line.
    size_t at = got.find("\r\nprocess_id:");
    return at == std::string::npos ? -1 : std::atol(got.c_str() + at + 13);
}

} // namespace

bool TestRedis::Installed() { return std::system("command -v redis-server > /dev/null 2>&1") == 0; }

// Every attempt takes a new port, since a failed launch usually means that another program got the
// last one.
TestRedis::TestRedis(const std::string& password) : m_dir("redis"), m_password(password) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        m_port = FreeLoopbackPort();
        if (Launch()) return;
    }
    throw std::runtime_error("the test's redis-server did not start");
}

TestRedis::~TestRedis() { Stop(); }

// Returns true only once the child itself answers on m_port. exec keeps the process id, so the id
// that Redis reports can be compared with the one fork() returned. On failure the child has been
// reaped and m_pid is -1, so the caller may simply launch again.
bool TestRedis::Launch() {
    std::string port = std::to_string(m_port);
    pid_t pid = fork();
    if (pid == 0) {
        // Gone with the test, even when the test dies without cleaning up.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        int null = ::open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        // An empty --save turns snapshots off, which leaves the append-only file in m_dir as the
        // one place that data survives a Stop() and Start(). The pointers borrow from port, m_dir
        // and m_password, which stay alive until exec.
        std::vector<const char*> argv = {
            "redis-server",       "--port",      port.c_str(), "--bind",           "127.0.0.1", "--dir",
            m_dir.path().c_str(), "--save",      "",           "--appendonly",     "yes",       "--appendfsync",
            "everysec",           "--daemonize", "no",         "--protected-mode", "no"};
        if (!m_password.empty()) {
            argv.push_back("--requirepass");
            argv.push_back(m_password.c_str());
        }
        argv.push_back(nullptr);
        execvp("redis-server", const_cast<char* const*>(argv.data()));
        // Reached only when exec fails. _exit() skips the exit handlers and stdio buffers copied
        // from the test process, which would otherwise run or be flushed twice.
        _exit(127);
    }
    // Stored before the wait, because Stop() at the time-out needs it to end a child that never
    // answered.
    m_pid = pid;
    auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
        if (RedisPid(m_port, m_password) == pid) return true;
        int status = 0;
        // A child that has already ended is reaped here; clearing m_pid keeps Stop() from
        // signalling an id the system may have given to another process.
        if (waitpid(pid, &status, WNOHANG) == pid) {
            m_pid = -1;
            return false; // the port was taken meanwhile, most likely
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Stop();
    return false;
}

// Does nothing when no child is running, so a test may call it before the destructor does. It
// blocks until Redis has exited, which means the port and the data file are free for Start().
void TestRedis::Stop() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGTERM);
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
}

// A stopped process does not act on SIGTERM until it is continued, so call Resume() before Stop()
// or the destructor.
void TestRedis::Pause() {
    if (m_pid > 0) ::kill(m_pid, SIGSTOP);
}

void TestRedis::Resume() {
    if (m_pid > 0) ::kill(m_pid, SIGCONT);
}

// Keeps m_port, unlike the constructor, so that addresses handed out by StoreAddress() stay valid.
// The port may be busy for a moment, hence up to 50 tries with 50 ms between them.
void TestRedis::Start() {
    if (m_pid > 0) return;
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (Launch()) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    throw std::runtime_error("the test's redis-server did not start again");
}

// Stops the server while the clock value and the temporary folder still exist, since both are in
// use as long as it runs.
TestBackend::~TestBackend() { m_server.Stop(); }

RawServer::RawServer(Handler handler) : m_handler(std::move(handler)) {
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_listen, 16) != 0)
        throw std::runtime_error("raw server could not listen");
    socklen_t len = sizeof addr;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    // Started last, when the socket is listening and the members it uses are built. The 50 ms poll
    // lets the loop notice m_stop without a connection arriving. Each client gets a thread of its
    // own, so a connection held open in silence does not keep others waiting.
    m_thread = std::thread([this] {
        while (!m_stop) {
            pollfd p{m_listen, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            std::lock_guard<std::mutex> lock(m_mutex);
            m_clients.emplace_back([this, fd] { Serve(fd); });
        }
    });
}

// The order matters: Release() wakes clients held without an answer, and joining the accept thread
// first ensures that no client is added afterwards.
RawServer::~RawServer() {
    m_stop = true;
    Release();
    if (m_thread.joinable()) m_thread.join();
    std::vector<std::thread> clients;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The threads are moved out under the lock but joined without it, because Serve() takes
        // the same mutex and would otherwise never finish.
        clients.swap(m_clients);
    }
    for (auto& t : clients) t.join();
    ::close(m_listen);
}

// The flag stays set, so after this call an empty answer closes its connection at once instead of
// holding it.
void RawServer::Release() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_release = true;
    m_released.notify_all();
}

std::vector<std::string> RawServer::Requests() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

// Connection: close matches Serve(), which handles one request per connection. The length counts
// bytes, so the body "{}" gives Content-Length: 2.
std::string RawServer::Answer(int status, const std::string& body, const std::string& reason) {
    return "HTTP/1.1 " + std::to_string(status) + " " + reason +
           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

void RawServer::Serve(int fd) {
    // Reads the head, then as many body bytes as Content-Length says.
    std::string data;
    char buf[4096];
    // npos means that the head is not complete yet, so the total size is still unknown.
    size_t need = std::string::npos;
    while (!m_stop) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        data.append(buf, static_cast<size_t>(n));
        size_t head = data.find("\r\n\r\n");
        if (head != std::string::npos && need == std::string::npos) {
            size_t cl = 0;
            size_t pos = data.find("Content-Length:");
            if (pos == std::string::npos) pos = data.find("content-length:");
            // 15 is the length of "Content-Length:". A match behind the head belongs to the body
            // and is ignored. With the blank line found at 60 and a length of 5, need becomes 60 +
            // 4 + 5 = 69 bytes; without the header the request ends with its head.
            if (pos != std::string::npos && pos < head) cl = std::strtoul(data.c_str() + pos + 15, nullptr, 10);
            need = head + 4 + cl;
        }
        if (need != std::string::npos && data.size() >= need) break;
    }
    {
        // Recorded before the handler runs, so a test that sees the answer also finds the request
        // in Requests().
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back(data);
    }
    // Called without the lock, so a handler may itself call Requests(). Handlers of several
    // connections can run at the same time and must guard what they share.
    std::string answer = m_handler ? m_handler(data) : "";
    if (answer.empty()) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_released.wait(lock, [this] { return m_release; });
    } else {
        ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
    }
    ::close(fd);
}

// The condition is tested before the clock, so one that already holds returns without running a
// frame, and the last frame's effect is still seen. Game time moves 1/60 s per turn, however long
// the network wait took.
bool PumpUntil(Engine::World& world, const std::function<bool()>& pred, double wallSeconds) {
    auto start = std::chrono::steady_clock::now();
    while (true) {
        if (pred()) return true;
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > wallSeconds) return false;
        Engine::Http::PumpCompletions(0.05);
        world.Frame(1.0f / 60.0f);
    }
}

void RunFrames(Engine::World& world, int n) {
    for (int i = 0; i < n; ++i) {
        Engine::Http::PumpCompletions();
        world.Frame(1.0f / 60.0f);
    }
}

// Characters other than letters and digits become underscores, so "p-1" gives secret_p_1_ and then
// the fixed tail. The cast is needed because isalnum() is undefined for negative char values. The
// cut at 128 shortens the tail only for ids above 88 characters.
std::string PlayerSecretFor(const std::string& playerId) {
    std::string s = "secret_";
    for (char c : playerId) s.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
    s += "_0123456789abcdef0123456789abcdef";
    return s.substr(0, 128);
}

// The body wins over the path. "/players/" is 9 characters long, so ".../players/p7/wallet" yields
// "p7". An id of "random" counts as no player, and Fetch() then sends no secret.
std::string PlayerOfRequest(const std::string& url, const std::string& body) {
    Engine::Json j;
    if (!body.empty() && Engine::Json::Parse(body, j) && j.IsObject() && j.At("uniqueId").IsString())
        return j.At("uniqueId").AsString();
    const size_t at = url.find("/players/");
    if (at == std::string::npos) return "";
    std::string id = url.substr(at + 9);
    id = id.substr(0, id.find('/'));
    return id == "random" ? "" : id;
}

namespace {
Engine::HttpResponse Send(const std::string& method, const std::string& url, const std::string& body,
                          const std::string& token, const std::string& secret) {
    Engine::HttpRequest rq;
    rq.method = method;
    rq.url = url;
    rq.body = body;
    rq.timeoutSeconds = 10;
    if (!token.empty()) rq.headers.push_back({"Authorization", "Bearer " + token});
    rq.headers.push_back({"Content-Type", "application/json"});
    if (!secret.empty()) rq.headers.push_back({"X-Player-Secret", secret});
    bool done = false;
    Engine::HttpResponse out;
    Engine::Http::Send(rq, [&](const Engine::HttpResponse& r) {
        out = r;
        done = true;
    });
    // The callback writes to locals of this function, so the wait of 15 s is kept longer than the
    // request's own 10 s time-out, leaving room for that failure to be delivered. If nothing
    // arrives, the default response is returned.
    auto start = std::chrono::steady_clock::now();
    while (!done && std::chrono::steady_clock::now() - start < std::chrono::seconds(15))
        Engine::Http::PumpCompletions(1.0);
    return out;
}
} // namespace

Engine::HttpResponse Fetch(const std::string& method, const std::string& url, const std::string& body,
                           const std::string& token) {
    const std::string player = PlayerOfRequest(url, body);
    return Send(method, url, body, token, player.empty() ? "" : PlayerSecretFor(player));
}

// Takes the secret as given instead of deriving it from the request, so a test can send a wrong
// one or none; the bearer token is always c_Token.
Engine::HttpResponse FetchWithSecret(const std::string& method, const std::string& url, const std::string& body,
                                     const std::string& secret) {
    return Send(method, url, body, c_Token, secret);
}

} // namespace TestSupport
