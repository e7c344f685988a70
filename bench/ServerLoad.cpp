// The backend under load, on both stores.
//   bench_ServerLoad                      rank cost (a board read for the last-placed player)
//                                         with 1,000, 100,000 and 1,000,000 stored scores, on
//                                         SQLite and on Redis
//   bench_ServerLoad --wrk [secs] [--scores N[,N...]]
//                                         also: HTTP throughput and latency measured by wrk
//                                         (4 threads, 8 connections per server process): board
//                                         reads and score posts on SQLite (one process) and on
//                                         Redis (two processes sharing it), with 100,000 and
//                                         1,000,000 stored scores by default
// Redis is a redis-server of the bench's own on a free loopback port, in a temporary folder.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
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

// The bench's own redis-server (append-only file every second, as in production).
struct Redis {
    pid_t pid = -1;
    int port = 0;
    std::string dir;
    bool Start() {
        if (std::system("command -v redis-server > /dev/null 2>&1") != 0) return false;
        dir = g_dir + "/redis";
        std::filesystem::create_directories(dir);
        port = FreePort();
        std::string p = std::to_string(port);
        pid = fork();
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            freopen("/dev/null", "w", stdout);
            execlp("redis-server", "redis-server", "--port", p.c_str(), "--bind", "127.0.0.1", "--dir", dir.c_str(),
                   "--save", "", "--appendonly", "yes", "--appendfsync", "everysec", "--protected-mode", "no",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 500; ++i) {
            SkidlarkServer::RedisStore probe;
            std::string error;
            if (probe.Open("127.0.0.1", port, 0, "", error)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    ~Redis() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    std::string StoreAddress(int db) const {
        return "redis://127.0.0.1:" + std::to_string(port) + "/" + std::to_string(db);
    }
};

Redis g_redis;
bool g_haveRedis = false;

const char* c_Countries[] = {"FR", "DE", "US", "GB", "ES", "IT", "BR", "JP", "KR", "CN",
                             "IN", "RU", "CA", "AU", "MX", "NL", "SE", "PL", "TR", "AR"};

// `scores` players with one kills post each, spread over 20 countries and 150 distinct totals.
void Populate(SkidlarkServer::Store& store, int scores, int threads, int first = 0) {
    std::atomic<int> next{first};
    scores += first;
    auto work = [&] {
        for (int i = next++; i < scores; i = next++) {
            std::string id = "p" + std::to_string(i);
            const char* c = c_Countries[i % 20];
            store.CreatePlayer(id, "Pilot " + std::to_string(i), c, c_Now);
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
    ServerProcess(const std::string& store, int threads) {
        int out[2];
        if (pipe(out) != 0) return;
        pid = fork();
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            dup2(out[1], 1);
            close(out[0]);
            freopen("/dev/null", "w", stderr);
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

struct WrkResult {
    double requestsPerSecond = 0;
    double p99Ms = 0;
    long errors = 0;
};

double ToMs(const std::string& v) {
    double x = std::atof(v.c_str());
    if (v.find("us") != std::string::npos) return x / 1000.0;
    if (v.find("ms") != std::string::npos) return x;
    if (v.find('s') != std::string::npos) return x * 1000.0;
    return x;
}

WrkResult ParseWrk(const std::string& path) {
    WrkResult r;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ss(line);
        std::string a, b;
        ss >> a >> b;
        if (a == "Requests/sec:") r.requestsPerSecond = std::atof(b.c_str());
        if (a == "99%") r.p99Ms = ToMs(b);
        if (a == "Non-2xx") {
            std::string c;
            ss >> c >> c;
            r.errors += std::atol(c.c_str());
        }
        if (a == "non-2xx-or-errors:") r.errors += std::atol(b.c_str());
    }
    return r;
}

// Runs one wrk per server at once and adds their rates (p99: the worse of the two).
WrkResult RunWrkOn(const std::vector<std::string>& urls, const std::vector<std::string>& scripts, int seconds) {
    std::string cmd;
    for (size_t i = 0; i < urls.size(); ++i) {
        std::string out = g_dir + "/wrk" + std::to_string(i) + ".txt";
        cmd += "wrk -t4 -c8 -d" + std::to_string(seconds) + "s --latency -s " + scripts[i] + " " + urls[i] + " > " +
               out + " 2>&1 & ";
    }
    cmd += "wait";
    std::system(cmd.c_str());
    WrkResult total;
    for (size_t i = 0; i < urls.size(); ++i) {
        WrkResult r = ParseWrk(g_dir + "/wrk" + std::to_string(i) + ".txt");
        total.requestsPerSecond += r.requestsPerSecond;
        total.p99Ms = std::max(total.p99Ms, r.p99Ms);
        total.errors += r.errors;
    }
    return total;
}

std::string ReadScript(int players) {
    std::string path = g_dir + "/reads.lua";
    std::ofstream(path) << "wrk.headers['Authorization'] = 'Bearer " << c_Token << "'\n"
                        << "local n = 0\nrequest = function()\n  n = n + 1\n"
                        << "  return wrk.format('GET', '/scores/World/global/player/p' .. (n * 7 % " << players
                        << ") .. '/kills')\nend\n"
                        << "done = function(summary, latency, requests)\n"
                        << "  io.write(string.format('non-2xx-or-errors: %d\\n', summary.errors.status + "
                           "summary.errors.connect + summary.errors.read + summary.errors.timeout))\nend\n";
    return path;
}

// Post bodies, each with a checksum no other body uses for its player (a second of its own).
std::string PostScript(int players, int part, int parts, int64_t now) {
    SkidlarkServer::ChecksumVerifier v;
    v.SetKey(c_Key);
    const int bodies = 200000;
    std::string data = g_dir + "/posts" + std::to_string(part) + ".txt";
    {
        std::ofstream out(data);
        for (int k = part; k < bodies * parts; k += parts) {
            int player = k % players;
            int64_t at = now - 3600 - k / players;
            out << "{\"checksum\":\"" << v.Make(at) << "\",\"uniqueId\":\"p" << player
                << "\",\"country\":\"FR\",\"arena\":\"arena_1\",\"score\":3}\n";
        }
    }
    std::string path = g_dir + "/posts" + std::to_string(part) + ".lua";
    std::ofstream(path) << "wrk.headers['Authorization'] = 'Bearer " << c_Token << "'\n"
                        << "wrk.headers['Content-Type'] = 'application/json'\n"
                        << "local threads = 0\n"
                        << "setup = function(thread)\n  thread:set('index', threads)\n  threads = threads + 1\nend\n"
                        << "local bodies = nil\nlocal n = 0\n"
                        << "request = function()\n"
                        << "  if bodies == nil then\n    bodies = {}\n    local i = 0\n"
                        << "    for line in io.lines('" << data << "') do\n"
                        << "      if i % 4 == index then bodies[#bodies + 1] = line end\n      i = i + 1\n    end\n"
                        << "  end\n"
                        << "  n = n + 1\n"
                        << "  return wrk.format('POST', '/scores/kills', nil, bodies[(n - 1) % #bodies + 1])\nend\n"
                        << "done = function(summary, latency, requests)\n"
                        << "  io.write(string.format('non-2xx-or-errors: %d\\n', summary.errors.status + "
                           "summary.errors.connect + summary.errors.read + summary.errors.timeout))\nend\n";
    return path;
}

int RunWrk(int seconds, const std::vector<int>& sizes) {
    if (std::system("command -v wrk > /dev/null 2>&1") != 0) {
        std::printf("wrk is not installed (apt-get install wrk); skipping the HTTP load test\n");
        return 0;
    }
    const int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    std::printf("\n| store | server processes | stored scores | board reads/s | read p99 | score posts/s | post p99 |"
                " errors |\n|---|---|---|---|---|---|---|---|\n");
    std::fflush(stdout);
    for (const std::string kind : {"sqlite", "redis"}) {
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
                servers.push_back(std::make_unique<ServerProcess>(address, 8));
                if (servers.back()->url.empty()) {
                    std::fprintf(stderr, "the server did not start (%s)\n", ServerBinary().c_str());
                    return 1;
                }
                urls.push_back(servers.back()->url);
                reads.push_back(ReadScript(scores));
                posts.push_back(PostScript(scores, i, processes, now));
            }
            WrkResult r = RunWrkOn(urls, reads, seconds);
            WrkResult p = RunWrkOn(urls, posts, seconds);
            std::printf("| %s | %d | %d | %.0f | %.2f ms | %.0f | %.2f ms | %ld |\n", kind.c_str(), processes, scores,
                        r.requestsPerSecond, r.p99Ms, p.requestsPerSecond, p.p99Ms, r.errors + p.errors);
            std::fflush(stdout);
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    g_dir = MakeTempDir();
    signal(SIGPIPE, SIG_IGN);
    int wrkSeconds = -1;
    std::vector<int> sizes = {100000, 1000000};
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
        } else {
            rest.push_back(argv[i]);
        }
    }
    g_haveRedis = g_redis.Start();
    int n = static_cast<int>(rest.size());
    benchmark::Initialize(&n, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    int rc = wrkSeconds > 0 ? RunWrk(wrkSeconds, sizes) : 0;
    g_open.clear();
    std::error_code ec;
    std::filesystem::remove_all(g_dir, ec);
    return rc;
}
