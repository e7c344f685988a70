// The reference backend under load.
//   bench_ServerLoad                 leaderboard read cost as the number of scores grows 10x
//   bench_ServerLoad --wrk [secs]    also: HTTP throughput and latency with 100,000 stored
//                                    scores, score posts and board reads, measured by wrk
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "server/BackendServer.h"
#include "server/ChecksumVerifier.h"
#include "server/SqliteStore.h"

namespace {

constexpr int64_t c_Now = 1700000000;
const char* c_Token = "BenchToken0123456789abcdefABCDEF";
const char* c_Key = "000102030405060708090a0b0c0d0e0f";

std::string TempDir() {
    std::string t = (std::filesystem::temp_directory_path() / "skidlark-bench-XXXXXX").string();
    std::vector<char> buf(t.begin(), t.end());
    buf.push_back('\0');
    return mkdtemp(buf.data());
}

// A store with `scores` score posts by as many players, spread over 20 countries.
std::string Populate(const std::string& dir, int scores) {
    std::string path = dir + "/scores_" + std::to_string(scores) + ".db";
    if (std::filesystem::exists(path)) return path;
    SkidlarkServer::SqliteStore store;
    std::string error;
    if (!store.Open(path, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(1);
    }
    static const char* countries[] = {"FR", "DE", "US", "GB", "ES", "IT", "BR", "JP", "KR", "CN",
                                      "IN", "RU", "CA", "AU", "MX", "NL", "SE", "PL", "TR", "AR"};
    for (int i = 0; i < scores; ++i) {
        std::string id = "p" + std::to_string(i);
        const char* c = countries[i % 20];
        store.CreatePlayer(id, "Pilot " + std::to_string(i), c, c_Now);
        store.AddScore(SkidlarkServer::BoardKind::Kills, id, c, "arena_1", 1 + (i * 7919) % 150, c_Now + i % 1000);
    }
    return path;
}

std::string g_dir;
std::map<int, std::unique_ptr<SkidlarkServer::SqliteStore>> g_stores;

SkidlarkServer::SqliteStore& StoreWith(int scores) {
    auto& s = g_stores[scores];
    if (!s) {
        std::string path = Populate(g_dir, scores);
        s = std::make_unique<SkidlarkServer::SqliteStore>();
        std::string error;
        s->Open(path, error);
    }
    return *s;
}

// A read of the world board (top 100) for a player near the bottom, the costliest place to count.
void BM_LeaderboardRead(benchmark::State& state) {
    auto& store = StoreWith(static_cast<int>(state.range(0)));
    int64_t rank = 0;
    for (auto _ : state) {
        auto b = store.ReadBoard(SkidlarkServer::BoardKind::Kills, "", "all", "", "p0", 100);
        rank = b.playerRank;
        benchmark::DoNotOptimize(b);
    }
    state.counters["playerRank"] = static_cast<double>(rank);
}
BENCHMARK(BM_LeaderboardRead)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The same for a country board (one twentieth of the players).
void BM_CountryLeaderboardRead(benchmark::State& state) {
    auto& store = StoreWith(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(store.ReadBoard(SkidlarkServer::BoardKind::Kills, "", "all", "FR", "p0", 100));
}
BENCHMARK(BM_CountryLeaderboardRead)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

int RunWrk(int seconds) {
    if (std::system("command -v wrk > /dev/null 2>&1") != 0) {
        std::printf("wrk is not installed (apt-get install wrk); skipping the HTTP load test\n");
        return 0;
    }
    std::string db = Populate(g_dir, 100000);
    std::string copy = g_dir + "/load.db";
    std::filesystem::copy_file(db, copy, std::filesystem::copy_options::overwrite_existing);
    SkidlarkServer::ServerOptions o;
    o.dbPath = copy;
    o.port = 0;
    o.token = c_Token;
    o.keyHex = c_Key;
    o.threads = 8;
    // The posts all carry one checksum (of the start second) for different players.
    o.checksumWindowSeconds = 86400;
    o.log = [](int, const std::string&) {};
    SkidlarkServer::BackendServer server;
    std::string error;
    if (!server.Start(o, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    SkidlarkServer::ChecksumVerifier v;
    v.SetKey(c_Key);
    int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    std::string checksum = v.Make(now);
    std::string reads = g_dir + "/reads.lua", posts = g_dir + "/posts.lua";
    std::ofstream(reads)
        << "wrk.headers['Authorization'] = 'Bearer " << c_Token << "'\n"
        << "local n = 0\nrequest = function()\n  n = n + 1\n"
        << "  return wrk.format('GET', '/scores/World/global/player/p' .. (n % 100000) .. '/kills')\nend\n";
    std::ofstream(posts) << "wrk.headers['Authorization'] = 'Bearer " << c_Token << "'\n"
                         << "wrk.headers['Content-Type'] = 'application/json'\n"
                         << "local counter = 0\nsetup = function(thread)\n  thread:set('base', counter)\n  counter = "
                            "counter + 25000\nend\n"
                         << "local n = nil\nrequest = function()\n  if n == nil then n = base end\n  n = n + 1\n"
                         << "  local id = 'p' .. (n % 100000)\n"
                         << "  local body = '{\"checksum\":\"" << checksum
                         << "\",\"uniqueId\":\"' .. id .. '\",\"country\":\"FR\",\"arena\":\"arena_1\",\"score\":3}'\n"
                         << "  return wrk.format('POST', '/scores/kills', nil, body)\nend\n"
                         << "done = function(summary, latency, requests)\n"
                         << "  io.write(string.format('non-2xx or errors: %d\\n', summary.errors.status))\nend\n";
    std::string base = "wrk -t4 -c8 -d" + std::to_string(seconds) + "s --latency ";
    std::printf("== board reads (GET, 100,000 stored scores) ==\n");
    std::fflush(stdout);
    std::system((base + "-s " + reads + " " + server.BaseUrl()).c_str());
    std::printf("== score posts (POST, each a new player's checksum) ==\n");
    std::fflush(stdout);
    std::system((base + "-s " + posts + " " + server.BaseUrl()).c_str());
    server.Stop();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    g_dir = TempDir();
    int wrkSeconds = -1;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--wrk") {
            wrkSeconds = 10;
            if (i + 1 < argc && std::atoi(argv[i + 1]) > 0) wrkSeconds = std::atoi(argv[++i]);
        } else {
            rest.push_back(argv[i]);
        }
    }
    int n = static_cast<int>(rest.size());
    benchmark::Initialize(&n, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    int rc = wrkSeconds > 0 ? RunWrk(wrkSeconds) : 0;
    g_stores.clear();
    std::error_code ec;
    std::filesystem::remove_all(g_dir, ec);
    return rc;
}
