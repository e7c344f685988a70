// The backend under load, on both stores.
//   bench_ServerLoad                      rank cost (a board read for the last-placed player)
//                                         with 1,000, 100,000 and 1,000,000 stored scores, on
//                                         SQLite and on Redis
//   bench_ServerLoad --wrk [secs] [--scores N[,N...]]
//                                         also: HTTP throughput and latency measured by wrk
//                                         (4 threads, 8 connections per server process): board
//                                         reads and score posts on SQLite (one process) and on
//                                         Redis (two processes sharing it), with 100,000 and
//                                         1,000,000 stored scores by default; --stores sqlite,redis
//                                         picks the stores. Every answer is counted by status
//                                         and socket errors by kind; any failure is printed
//                                         with the first answer of its kind and the servers'
//                                         logs, and the program then exits with status 1
// Redis is a redis-server of the bench's own on a free loopback port, in a temporary folder.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "server/ChecksumVerifier.h"
#include "server/PlayerSecret.h"
#include "server/RedisStore.h"
#include "server/SqliteStore.h"

namespace {

constexpr int64_t c_Now = 1700000000;
const char* c_Token = "BenchToken0123456789abcdefABCDEF";
const char* c_Key = "000102030405060708090a0b0c0d0e0f";

std::string g_dir;

std::string MakeTempDir() {
    std::string t = (std::filesystem::temp_directory_path() / "skidlark-bench-XXXXXX").string();
    std::vector<char> buf(t.begin(), t.end());
    buf.push_back('\0');
    return mkdtemp(buf.data());
}

int FreePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// The process id of the Redis answering on `port` (INFO server), or -1.
long RedisPid(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    std::string got;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::send(fd, "INFO server\r\n", 13, MSG_NOSIGNAL) == 13) {
        char buf[4096];
        for (int i = 0; i < 50 && got.find("\r\ntcp_port:") == std::string::npos; ++i) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            got.append(buf, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    size_t at = got.find("\r\nprocess_id:");
    return at == std::string::npos ? -1 : std::atol(got.c_str() + at + 13);
}

// The bench's own redis-server (append-only file every second, as in production). It is ours
// only when the Redis answering on the port has our child's process id: with other programs
// picking free ports at the same time, another Redis may have taken the port first.
struct Redis {
    pid_t pid = -1;
    int port = 0;
    std::string dir;
    bool Start() {
        if (std::system("command -v redis-server > /dev/null 2>&1") != 0) return false;
        dir = g_dir + "/redis";
        std::filesystem::create_directories(dir);
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (Launch()) {
                std::fprintf(stderr, "the bench's redis-server: pid %d, port %d, log %s/redis.log\n",
                             static_cast<int>(pid), port, dir.c_str());
                return true;
            }
        }
        std::fprintf(stderr, "the bench's redis-server did not start\n");
        return false;
    }
    bool Launch() {
        port = FreePort();
        std::string p = std::to_string(port);
        pid = fork();
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            freopen((dir + "/redis.log").c_str(), "w", stdout);
            execlp("redis-server", "redis-server", "--port", p.c_str(), "--bind", "127.0.0.1", "--dir", dir.c_str(),
                   "--save", "", "--appendonly", "yes", "--appendfsync", "everysec", "--protected-mode", "no",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 500; ++i) {
            if (RedisPid(port) == pid) return true;
            if (waitpid(pid, nullptr, WNOHANG) == pid) { // it could not take the port
                pid = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        Stop();
        return false;
    }
    void Stop() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        pid = -1;
    }
    ~Redis() { Stop(); }
    std::string StoreAddress(int db) const {
        return "redis://127.0.0.1:" + std::to_string(port) + "/" + std::to_string(db);
    }
};

Redis g_redis;
bool g_haveRedis = false;

const char* c_Countries[] = {"FR", "DE", "US", "GB", "ES", "IT", "BR", "JP", "KR", "CN",
                             "IN", "RU", "CA", "AU", "MX", "NL", "SE", "PL", "TR", "AR"};

// Every bench player has this secret (one header for every post body).
const char* c_PlayerSecret = "benchPlayerSecret0123456789abcdef0123456789";

// `scores` players with one kills post each, spread over 20 countries and 150 distinct totals.
void Populate(SkidlarkServer::Store& store, int scores, int threads, int first = 0) {
    std::atomic<int> next{first};
    scores += first;
    auto work = [&] {
        for (int i = next++; i < scores; i = next++) {
            std::string id = "p" + std::to_string(i);
            const char* c = c_Countries[i % 20];
            store.CreatePlayer(id, "Pilot " + std::to_string(i), c, c_Now);
            store.ClaimPlayer(id, SkidlarkServer::PlayerSecret::Hash(c_PlayerSecret));
            store.AddScore(SkidlarkServer::BoardKind::Kills, id, c, "arena_1", 1 + (i * 7919) % 150, c_Now + i % 1000);
        }
    };
    // One thread: this one (a SQLite batch holds its transaction on this thread).
    if (threads <= 1) return work();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) workers.emplace_back(work);
    for (auto& w : workers) w.join();
}

// The store address holding `scores` scores; made once per run. Redis uses one database per size.
std::string StoreWith(const std::string& kind, int scores) {
    static std::map<std::string, std::string> made;
    const std::string key = kind + std::to_string(scores);
    auto it = made.find(key);
    if (it != made.end()) return it->second;
    std::string address;
    auto start = std::chrono::steady_clock::now();
    std::string error;
    if (kind == "sqlite") {
        address = "sqlite:" + g_dir + "/scores_" + std::to_string(scores) + ".db";
        SkidlarkServer::SqliteStore s;
        s.Open(address.substr(7), error);
        for (int done = 0; done < scores; done += 50000)
            s.Batch([&] { Populate(s, std::min(50000, scores - done), 1, done); });
    } else {
        static int db = 0;
        address = g_redis.StoreAddress(++db);
        auto s = SkidlarkServer::Store::Open(address, "", error);
        Populate(*s, scores, 8);
    }
    std::fprintf(stderr, "stored %d scores in %s in %.1f s\n", scores, kind.c_str(),
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (kind == "redis" && std::system("command -v redis-cli > /dev/null 2>&1") == 0) {
        std::fprintf(stderr, "Redis memory in use now (every board made so far): ");
        std::system(
            ("redis-cli -p " + std::to_string(g_redis.port) + " info memory | grep '^used_memory_human' 1>&2").c_str());
    }
    made[key] = address;
    return address;
}

std::map<std::string, std::unique_ptr<SkidlarkServer::Store>> g_open;

SkidlarkServer::Store& Opened(const std::string& kind, int scores) {
    std::string address = StoreWith(kind, scores);
    auto& s = g_open[address];
    if (!s) {
        std::string error;
        s = SkidlarkServer::Store::Open(address, "", error);
    }
    return *s;
}

// A world board read (top 100 and the rank) for the last-placed player, on a board that a
// writer keeps changing so that nothing is answered from a cache.
void RankRead(benchmark::State& state, const std::string& kind) {
    if (kind == "redis" && !g_haveRedis) {
        state.SkipWithError("redis-server is not installed");
        return;
    }
    const int scores = static_cast<int>(state.range(0));
    auto& store = Opened(kind, scores);
    // p{k} with total 1 + (k * 7919) % 150 == 1: a player with the lowest total.
    const std::string last = "p0";
    int64_t rank = 0;
    int64_t t = c_Now + 5000;
    for (auto _ : state) {
        state.PauseTiming();
        store.AddScore(SkidlarkServer::BoardKind::Kills, "p1", "DE", "arena_1", 1, ++t);
        state.ResumeTiming();
        auto b = store.ReadBoard(SkidlarkServer::BoardKind::Kills, "", "all", "", last, 100);
        rank = b.playerRank;
        benchmark::DoNotOptimize(b);
    }
    state.counters["playerRank"] = static_cast<double>(rank);
}
BENCHMARK_CAPTURE(RankRead, sqlite, std::string("sqlite"))
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RankRead, redis, std::string("redis"))
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond);

// --- HTTP load ----------------------------------------------------------------------------

std::string ServerBinary() {
    char self[4096] = {0};
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string dir = n > 0 ? std::filesystem::path(std::string(self, static_cast<size_t>(n))).parent_path().string()
                            : std::string(".");
    return dir + "/skidlark-server";
}

struct ServerProcess {
    pid_t pid = -1;
    std::string url;
    std::string log;
    ServerProcess(const std::string& store, int threads, const std::string& logFile) : log(logFile) {
        int out[2];
        if (pipe(out) != 0) return;
        pid = fork();
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            dup2(out[1], 1);
            close(out[0]);
            freopen(logFile.c_str(), "w", stderr);
            setenv("SKIDLARK_BACKEND_TOKEN", c_Token, 1);
            setenv("SKIDLARK_BACKEND_KEY", c_Key, 1);
            std::string bin = ServerBinary(), t = std::to_string(threads);
            execl(bin.c_str(), bin.c_str(), "--store", store.c_str(), "--listen", "127.0.0.1:0", "--threads", t.c_str(),
                  "--checksum-window", "86400", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        FILE* f = fdopen(out[0], "r");
        char line[256] = {0};
        if (std::fgets(line, sizeof line, f)) {
            std::string text = line;
            if (text.rfind("listening ", 0) == 0) url = text.substr(10, text.find_last_not_of("\r\n") - 9);
        }
        std::fclose(f);
    }
    ~ServerProcess() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

// What one wrk run (or several at once) saw: answers by status and socket errors by kind.
struct WrkResult {
    double seconds = 0; // the longest run
    double requestsPerSecond = 0;
    double okPerSecond = 0; // 2xx answers a second
    double p99Ms = 0;
    long requests = 0;
    std::map<int, long> statuses;
    std::map<std::string, long> socketErrors; // connect, read, write, timeout; reused: bodies sent twice
    std::map<int, std::string> samples;       // the first body of each status that is not 2xx
    bool parsed = false;

    long Failures() const {
        long n = 0;
        for (const auto& [status, count] : statuses)
            if (status < 200 || status > 299) n += count;
        for (const auto& [kind, count] : socketErrors) n += count;
        return n;
    }
    // "0", or each kind of failure with its count: "401 x 73567, read 12".
    std::string FailureText() const {
        if (!parsed) return "wrk gave no result";
        std::string out;
        auto add = [&](const std::string& what, long count) {
            if (count == 0) return;
            if (!out.empty()) out += ", ";
            out += what + " x " + std::to_string(count);
        };
        for (const auto& [status, count] : statuses)
            if (status < 200 || status > 299) add(std::to_string(status), count);
        for (const auto& [kind, count] : socketErrors) add(kind, count);
        return out.empty() ? "0" : out;
    }
    void Add(const WrkResult& r) {
        seconds = std::max(seconds, r.seconds);
        requestsPerSecond += r.requestsPerSecond;
        okPerSecond += r.okPerSecond;
        p99Ms = std::max(p99Ms, r.p99Ms);
        requests += r.requests;
        for (const auto& [k, v] : r.statuses) statuses[k] += v;
        for (const auto& [k, v] : r.socketErrors) socketErrors[k] += v;
        for (const auto& [k, v] : r.samples) samples.emplace(k, v);
        parsed = parsed && r.parsed;
    }
};

double ToMs(const std::string& v) {
    double x = std::atof(v.c_str());
    if (v.find("us") != std::string::npos) return x / 1000.0;
    if (v.find("ms") != std::string::npos) return x;
    if (v.find('s') != std::string::npos) return x * 1000.0;
    return x;
}

// wrk's own report plus the lines the scripts' done() writes (see c_CountAnswers).
WrkResult ParseWrk(const std::string& path) {
    WrkResult r;
    std::ifstream in(path);
    std::string line;
    long ok = 0;
    while (std::getline(in, line)) {
        std::istringstream ss(line);
        std::string a, b;
        ss >> a >> b;
        if (a == "Requests/sec:") r.requestsPerSecond = std::atof(b.c_str());
        if (a == "99%") r.p99Ms = ToMs(b);
        if (a == "answers:") {
            double us = 0;
            r.requests = std::atol(b.c_str());
            ss >> us;
            r.seconds = us / 1e6;
            r.parsed = true;
        }
        if (a == "status:") {
            long count = 0;
            ss >> count;
            r.statuses[std::atoi(b.c_str())] += count;
            if (b.size() == 3 && b[0] == '2') ok += count;
        }
        if (a == "socket:") {
            long count = 0;
            ss >> count;
            if (count > 0) r.socketErrors[b] += count;
        }
        if (a == "sample:") {
            std::string rest;
            std::getline(ss, rest);
            r.samples.emplace(std::atoi(b.c_str()), rest.substr(rest.find_first_not_of(' ')));
        }
    }
    if (r.seconds > 0) r.okPerSecond = static_cast<double>(ok) / r.seconds;
    return r;
}

// Runs one wrk per server at once and adds their rates (p99: the worse of the two).
// wrk runs as a child that ends with the bench, so a bench stopped half-way leaves no wrk
// behind to load the machine (or the ports) of the next run.
WrkResult RunWrkOn(const std::vector<std::string>& urls, const std::vector<std::string>& scripts, int seconds) {
    std::vector<pid_t> children;
    const std::string duration = "-d" + std::to_string(seconds) + "s";
    for (size_t i = 0; i < urls.size(); ++i) {
        const std::string out = g_dir + "/wrk" + std::to_string(i) + ".txt";
        pid_t pid = fork();
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            freopen(out.c_str(), "w", stdout);
            dup2(fileno(stdout), 2);
            execlp("wrk", "wrk", "-t4", "-c8", duration.c_str(), "--latency", "-s", scripts[i].c_str(), urls[i].c_str(),
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        if (pid > 0) children.push_back(pid);
    }
    for (pid_t pid : children) waitpid(pid, nullptr, 0);
    WrkResult total;
    total.parsed = children.size() == urls.size();
    for (size_t i = 0; i < urls.size(); ++i) total.Add(ParseWrk(g_dir + "/wrk" + std::to_string(i) + ".txt"));
    return total;
}

// Counts every answer by status in each wrk thread and reports them all when wrk is done,
// with wrk's socket errors by kind and the first body of each status that is not 2xx.
const char* c_CountAnswers = R"LUA(
local threads = {}
setup = function(thread)
  thread:set('index', #threads)
  threads[#threads + 1] = thread
end
statuses = {}
samples = {}
reused = 0
response = function(status, headers, body)
  statuses[status] = (statuses[status] or 0) + 1
  if (status < 200 or status > 299) and samples[status] == nil then
    samples[status] = string.gsub(body or '', '%s+', ' ')
  end
end
done = function(summary, latency, requests)
  local total, seen, again = {}, {}, 0
  for _, t in ipairs(threads) do
    again = again + t:get('reused')
    for status, count in pairs(t:get('statuses')) do total[status] = (total[status] or 0) + count end
    for status, body in pairs(t:get('samples')) do seen[status] = body end
  end
  io.write(string.format('answers: %d %d\n', summary.requests, summary.duration))
  for status, count in pairs(total) do io.write(string.format('status: %d %d\n', status, count)) end
  for _, kind in ipairs({'connect', 'read', 'write', 'timeout'}) do
    io.write(string.format('socket: %s %d\n', kind, summary.errors[kind]))
  end
  io.write(string.format('socket: reused %d\n', again))
  for status, body in pairs(seen) do io.write(string.format('sample: %d %s\n', status, body)) end
end
)LUA";

std::string ReadScript(int players) {
    std::string path = g_dir + "/reads.lua";
    std::ofstream(path) << "wrk.headers['Authorization'] = 'Bearer " << c_Token << "'\n"
                        << "local n = 0\nrequest = function()\n  n = n + 1\n"
                        << "  return wrk.format('GET', '/scores/World/global/player/p' .. (n * 7 % " << players
                        << ") .. '/kills')\nend\n"
                        << c_CountAnswers;
    return path;
}

// Post bodies, each unique and valid as a real client's: body k posts for player k % players
// with the checksum of second now - 3600 - k / players, so no two bodies share a player and a
// second (the replay guard is per player and board kind). There are enough for `seconds` at
// 40,000 posts a second per server; should wrk run through them all, every body sent again is
// counted ("reused") and reported as a failure, not passed off as a post.
std::string PostScript(int players, int part, int parts, int64_t now, int seconds) {
    SkidlarkServer::ChecksumVerifier v;
    v.SetKey(c_Key);
    const int bodies = std::max(200000, 40000 * seconds);
    std::string data = g_dir + "/posts" + std::to_string(part) + ".txt";
    {
        std::ofstream out(data);
        for (int64_t k = part; k < static_cast<int64_t>(bodies) * parts; k += parts) {
            int64_t player = k % players;
            int64_t at = now - 3600 - k / players;
            out << "{\"checksum\":\"" << v.Make(at) << "\",\"uniqueId\":\"p" << player
                << "\",\"country\":\"FR\",\"arena\":\"arena_1\",\"score\":3}\n";
        }
    }
    std::string path = g_dir + "/posts" + std::to_string(part) + ".lua";
    std::ofstream(path) << "wrk.headers['Authorization'] = 'Bearer " << c_Token << "'\n"
                        << "wrk.headers['X-Player-Secret'] = '" << c_PlayerSecret << "'\n"
                        << "wrk.headers['Content-Type'] = 'application/json'\n"
                        << "local bodies = nil\nlocal n = 0\n"
                        << "request = function()\n"
                        << "  if bodies == nil then\n    bodies = {}\n    local i = 0\n"
                        << "    for line in io.lines('" << data << "') do\n"
                        << "      if i % 4 == index then bodies[#bodies + 1] = line end\n      i = i + 1\n    end\n"
                        << "  end\n"
                        << "  n = n + 1\n"
                        << "  if n > #bodies then reused = reused + 1 end\n"
                        << "  return wrk.format('POST', '/scores/kills', nil, bodies[(n - 1) % #bodies + 1])\nend\n"
                        << c_CountAnswers;
    return path;
}

// The lines of a server's log that are not the start and stop notes, at most `most` of them.
std::vector<std::string> LogTrouble(const std::string& path, size_t most, long& count) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    std::string line;
    count = 0;
    while (std::getline(in, line)) {
        if (line.find("] info: listening on") != std::string::npos ||
            line.find("] info: stopping") != std::string::npos)
            continue;
        ++count;
        if (lines.size() < most) lines.push_back(line);
    }
    return lines;
}

// Redis' warnings (its lines marked '#') written after `offset` bytes of its log.
std::vector<std::string> RedisWarnings(std::streamoff offset) {
    std::vector<std::string> lines;
    std::ifstream in(g_redis.dir + "/redis.log");
    in.seekg(offset);
    std::string line;
    while (std::getline(in, line))
        if (line.find(" # ") != std::string::npos) lines.push_back(line);
    return lines;
}

std::streamoff RedisLogSize() {
    std::error_code ec;
    auto n = std::filesystem::file_size(g_redis.dir + "/redis.log", ec);
    return ec ? 0 : static_cast<std::streamoff>(n);
}

// Prints what went wrong in one run, so that a run with failures cannot pass as a good one.
bool Report(const std::string& what, const WrkResult& r) {
    if (r.parsed && r.Failures() == 0) return true;
    std::printf("  %s FAILED: %s (of %ld answers)\n", what.c_str(), r.FailureText().c_str(), r.requests);
    for (const auto& [status, body] : r.samples) std::printf("    first %d answer: %s\n", status, body.c_str());
    return false;
}

int RunWrk(int seconds, const std::vector<int>& sizes, const std::vector<std::string>& kinds) {
    if (std::system("command -v wrk > /dev/null 2>&1") != 0) {
        std::printf("wrk is not installed (apt-get install wrk); skipping the HTTP load test\n");
        return 0;
    }
    const int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    std::printf("\nboard reads/s and score posts/s count 2xx answers only; errors: answers by status and socket"
                " errors by kind\n\n| store | server processes | stored scores | board reads/s | read p99 |"
                " score posts/s | post p99 | errors |\n|---|---|---|---|---|---|---|---|\n");
    std::fflush(stdout);
    bool good = true;
    for (const std::string& kind : kinds) {
        if (kind == "redis" && !g_haveRedis) {
            std::printf("| redis | - | - | redis-server is not installed | | | | |\n");
            continue;
        }
        const int processes = kind == "redis" ? 2 : 1;
        for (int scores : sizes) {
            std::string address = StoreWith(kind, scores);
            g_open.clear();
            std::vector<std::unique_ptr<ServerProcess>> servers;
            std::vector<std::string> urls, reads, posts;
            for (int i = 0; i < processes; ++i) {
                std::string log = g_dir + "/server_" + kind + std::to_string(scores) + "_" + std::to_string(i) + ".log";
                servers.push_back(std::make_unique<ServerProcess>(address, 8, log));
                if (servers.back()->url.empty()) {
                    std::fprintf(stderr, "the server did not start (%s)\n", ServerBinary().c_str());
                    return 1;
                }
                urls.push_back(servers.back()->url);
                reads.push_back(ReadScript(scores));
                posts.push_back(PostScript(scores, i, processes, now, seconds));
            }
            const std::streamoff redisLog = kind == "redis" ? RedisLogSize() : 0;
            WrkResult r = RunWrkOn(urls, reads, seconds);
            WrkResult p = RunWrkOn(urls, posts, seconds);
            std::string errors = r.Failures() == 0 && p.Failures() == 0 && r.parsed && p.parsed
                                     ? "0"
                                     : "reads: " + r.FailureText() + "; posts: " + p.FailureText();
            std::printf("| %s | %d | %d | %.0f | %.2f ms | %.0f | %.2f ms | %s |\n", kind.c_str(), processes, scores,
                        r.okPerSecond, r.p99Ms, p.okPerSecond, p.p99Ms, errors.c_str());
            {
                std::ifstream loadavg("/proc/loadavg");
                std::string one, five, fifteen;
                loadavg >> one >> five >> fifteen;
                std::printf("  load average after the run: %s %s %s\n", one.c_str(), five.c_str(), fifteen.c_str());
            }
            bool ok = Report("board reads", r);
            ok = Report("score posts", p) && ok;
            servers.clear(); // stopped, so that their logs are complete
            for (int i = 0; i < processes; ++i) {
                long count = 0;
                std::string log = g_dir + "/server_" + kind + std::to_string(scores) + "_" + std::to_string(i) + ".log";
                auto lines = LogTrouble(log, 5, count);
                if (count == 0) continue;
                ok = false;
                std::printf("  server %d logged %ld line(s), first:\n", i + 1, count);
                for (const auto& l : lines) std::printf("    %s\n", l.c_str());
            }
            if (kind == "redis")
                for (const auto& l : RedisWarnings(redisLog)) std::printf("  Redis: %s\n", l.c_str());
            good = good && ok;
            std::fflush(stdout);
        }
    }
    if (!good) std::printf("\nFAILED: some requests were not answered with success (see above)\n");
    return good ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    g_dir = MakeTempDir();
    signal(SIGPIPE, SIG_IGN);
    int wrkSeconds = -1;
    std::vector<int> sizes = {100000, 1000000};
    std::vector<std::string> kinds = {"sqlite", "redis"};
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--wrk") {
            wrkSeconds = 10;
            if (i + 1 < argc && std::atoi(argv[i + 1]) > 0) wrkSeconds = std::atoi(argv[++i]);
        } else if (a == "--scores" && i + 1 < argc) {
            sizes.clear();
            std::stringstream ss(argv[++i]);
            std::string item;
            while (std::getline(ss, item, ','))
                if (std::atoi(item.c_str()) > 0) sizes.push_back(std::atoi(item.c_str()));
        } else if (a == "--stores" && i + 1 < argc) {
            kinds.clear();
            std::stringstream ss(argv[++i]);
            std::string item;
            while (std::getline(ss, item, ','))
                if (item == "sqlite" || item == "redis") kinds.push_back(item);
        } else {
            rest.push_back(argv[i]);
        }
    }
    g_haveRedis = g_redis.Start();
    int n = static_cast<int>(rest.size());
    benchmark::Initialize(&n, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    int rc = wrkSeconds > 0 ? RunWrk(wrkSeconds, sizes, kinds) : 0;
    g_open.clear();
    if (rc != 0) {
        std::printf("the servers' and Redis' logs are kept in %s\n", g_dir.c_str());
        return rc;
    }
    std::error_code ec;
    std::filesystem::remove_all(g_dir, ec);
    return rc;
}
