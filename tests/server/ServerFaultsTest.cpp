// The backend past one process and under faults: several server processes on one Redis, the
// move of a SQLite database into Redis, Redis going away and coming back, slow and oversized
// clients, a port already in use, and kill -9 under write load.
#include <gtest/gtest.h>
#include <sqlite3.h>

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
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <thread>

#include "engine/core/Json.h"
#include "server/ChecksumVerifier.h"
#include "server/SqliteStore.h"
#include "tests/support/BackendTestSupport.h"

using Engine::Json;
using TestSupport::Fetch;

namespace {

using Clock = std::chrono::steady_clock;

// Wall-clock seconds, for tests that run real server processes: those check checksums against
// their own clock, while the in-process TestBackend has a settable `now`.
int64_t UnixNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// skidlark-server as its own process, with the test token and key in its environment.
class ServerProcess {
public:
    // Blocks until the child has printed its first line or closed its output. A child that fails
    // to start leaves Url() empty instead of throwing, so tests assert on Url() before they use
    // it.
    explicit ServerProcess(const std::vector<std::string>& args) {
        const std::string bin = SKIDLARK_SERVER_BINARY;
        int out[2];
        if (pipe(out) != 0) throw std::runtime_error("pipe");
        m_pid = fork();
        if (m_pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL); // gone with the test, whatever happens to it
            // The child's standard output becomes the pipe, which is how the parent learns the
            // address: with port 0 the number is not known before the server has bound it.
            dup2(out[1], 1);
            close(out[0]);
            // Set after the fork, so the token and key reach the child's environment and the test
            // process keeps its own unchanged.
            setenv("SKIDLARK_BACKEND_TOKEN", TestSupport::c_Token, 1);
            setenv("SKIDLARK_BACKEND_KEY", TestSupport::c_Key, 1);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(bin.c_str()));
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(bin.c_str(), argv.data());
            // Reached when execv failed. _exit skips the exit handlers and buffered output copied
            // from the test process; the pipe then closes and the parent reads end of file.
            _exit(127);
        }
        // The parent has to give up its own write end, or fgets would wait forever on a child that
        // died without printing anything.
        close(out[1]);
        FILE* f = fdopen(out[0], "r");
        char line[256] = {0};
        if (std::fgets(line, sizeof line, f)) {
            std::string text = line;
            if (text.rfind("listening ", 0) == 0) m_url = text.substr(10, text.find_last_not_of("\r\n") - 9);
        }
        // Closes out[0] as well, since fdopen took the descriptor over.
        std::fclose(f);
    }
    // An ordinary end asks the server to stop and waits for it, so a test's later cleanup (its
    // temporary directory, its Redis) runs with no server left. After an explicit Stop this does
    // nothing.
    ~ServerProcess() { Stop(SIGTERM); }
    void Stop(int sig) {
        // Covers a failed fork and a second call. It also keeps kill from getting 0 or -1, which
        // would signal a whole process group or every process it may reach.
        if (m_pid <= 0) return;
        kill(m_pid, sig);
        int status = 0;
        // Waiting until the process is gone means its port and its store are released when Stop
        // returns; a restart on the same store depends on that.
        waitpid(m_pid, &status, 0);
        m_pid = -1;
    }
    const std::string& Url() const { return m_url; }

private:
    // Above zero while there is a child to signal and reap, -1 before and after.
    pid_t m_pid = -1;
    // Base URL without a trailing slash, so paths are appended to it directly. Empty when no
    // "listening" line came.
    std::string m_url;
};

std::string PlayerBody(const std::string& id, const std::string& name, const std::string& country = "FR") {
    return Json::MakeObject({{"uniqueId", id}, {"name", name}, {"country", country}}).Dump();
}

// The checksum is made here for the second `at`. A test that wants to send the very same post
// twice keeps the returned string; calling this again is how a retry gets a new checksum.
std::string ScoreBody(const SkidlarkServer::ChecksumVerifier& v, int64_t at, const std::string& id, int score,
                      const std::string& country = "FR", const std::string& arena = "arena_1") {
    return Json::MakeObject(
               {{"checksum", v.Make(at)}, {"uniqueId", id}, {"country", country}, {"arena", arena}, {"score", score}})
        .Dump();
}

// Holds the same key that ServerProcess puts into the child's environment, so a checksum made here
// matches what the server computes.
SkidlarkServer::ChecksumVerifier Verifier() {
    SkidlarkServer::ChecksumVerifier v;
    v.SetKey(TestSupport::c_Key);
    return v;
}

// Gives back a blocking socket that the caller closes, or -1 when nothing accepts on the port. The
// nginx test also uses that -1 to find out whether the proxy is up yet.
int Connect(int port) {
    // Close-on-exec keeps the socket out of programs started later; a copy held by one of them
    // would keep the connection open after the test closed its own.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// What the server sent within `ms` (until it closed, or the time ran out).
std::string ReadFor(int fd, int ms, bool* closed = nullptr) {
    std::string got;
    auto until = Clock::now() + std::chrono::milliseconds(ms);
    if (closed) *closed = false;
    while (Clock::now() < until) {
        pollfd p{fd, POLLIN, 0};
        // Waits in slices of 20 ms so the deadline is looked at again between them. It also means
        // a call with a very small `ms` can take about 20 ms when nothing arrives.
        if (::poll(&p, 1, 20) <= 0) continue;
        char buf[4096];
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        // Zero is an orderly close and a negative result is a reset, which a server causes when it
        // closes with input unread. Both count as closed, and what had arrived before is still
        // returned.
        if (n <= 0) {
            if (closed) *closed = true;
            break;
        }
        got.append(buf, static_cast<size_t>(n));
    }
    return got;
}

// One whole answer (head and Content-Length bytes of body), waiting at most `ms`; empty when
// none came whole.
std::string ReadAnswer(int fd, int ms, bool* closed = nullptr) {
    std::string got;
    auto until = Clock::now() + std::chrono::milliseconds(ms);
    if (closed) *closed = false;
    while (Clock::now() < until) {
        size_t head = got.find("\r\n\r\n");
        // The size is worked out afresh after each read, since the head may arrive in pieces. This
        // comes before the next poll, so a whole answer is returned at once and `closed` stays
        // false even if the server closes right after it.
        if (head != std::string::npos) {
            size_t cl = got.find("Content-Length: ");
            // 16 is the length of "Content-Length: ". A match past the end of the head is text of
            // the body and is ignored; without the header the body counts as empty.
            size_t length = cl != std::string::npos && cl < head ? std::strtoul(got.c_str() + cl + 16, nullptr, 10) : 0;
            // The 4 is the blank line: a head ending at 100 with a length of 20 is complete at 124
            // bytes. Bytes of a following answer that came in the same read are returned too.
            if (got.size() >= head + 4 + length) return got;
        }
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        char buf[4096];
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) {
            if (closed) *closed = true;
            break;
        }
        got.append(buf, static_cast<size_t>(n));
    }
    // Time ran out or the connection closed in the middle. A partial answer is dropped, so callers
    // need not tell it from a whole one.
    return "";
}

// The sockets block, so one send call takes all the data or fails. True means the kernel took the
// bytes, not that the server read them. MSG_NOSIGNAL turns a closed peer into a false result,
// where SIGPIPE would end the whole test program.
bool SendAll(int fd, const std::string& data) {
    return ::send(fd, data.data(), data.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(data.size());
}

// With no line end in it the text comes back whole, so an empty answer gives an empty status line
// that matches no expected one.
std::string StatusLine(const std::string& answer) { return answer.substr(0, answer.find("\r\n")); }

int PortOf(const std::string& url) { return std::atoi(url.c_str() + url.rfind(':') + 1); }

// One POST on a connection of its own, from any thread (the engine's client is for the main
// thread). The answer's status, or 0 when none came.
int RawPost(int port, const std::string& path, const std::string& body) {
    int fd = Connect(port);
    if (fd < 0) return 0;
    // The secret header has to belong to the player the request is about, so that player is first
    // worked out from the path and the body.
    const std::string player = TestSupport::PlayerOfRequest(path, body);
    // "Connection: close" asks the server to hang up after its answer. That lets ReadFor below
    // return at once instead of waiting out its 5 seconds.
    std::string request = "POST " + path + " HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + TestSupport::c_Token +
                          "\r\nX-Player-Secret: " + TestSupport::PlayerSecretFor(player) +
                          "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                          std::to_string(body.size()) + "\r\n\r\n" + body;
    int status = 0;
    if (SendAll(fd, request)) {
        std::string answer = ReadFor(fd, 5000);
        // Skips the 9 characters of "HTTP/1.1 " and reads the number up to the next space. Without
        // such a start the status stays 0, which the crash test counts as not acknowledged.
        if (answer.rfind("HTTP/1.1 ", 0) == 0) status = std::atoi(answer.c_str() + 9);
    }
    ::close(fd);
    return status;
}

// A macro because GTEST_SKIP returns from the function it stands in: inside a helper it would
// leave the helper and the test would run on.
#define REQUIRE_REDIS()                                                                                                \
    if (!TestSupport::TestRedis::Installed()) GTEST_SKIP() << TestSupport::TestRedis::c_Missing

TEST(ServerScale, TwoServerProcessesOnOneRedisAnswerAlike) {
    REQUIRE_REDIS();
    TestSupport::TestRedis redis;
    ServerProcess a({"--store", redis.StoreAddress(1), "--listen", "127.0.0.1:0"});
    // Both servers get the same store address and a port of their own, so what one of them shows
    // of the other's writes can have come through Redis alone.
    ServerProcess b({"--store", redis.StoreAddress(1), "--listen", "127.0.0.1:0"});
    ASSERT_FALSE(a.Url().empty());
    ASSERT_FALSE(b.Url().empty());
    auto v = Verifier();
    const int64_t now = UnixNow();
    ASSERT_EQ(Fetch("POST", a.Url() + "/players", PlayerBody("p1", "Ann")).status, 201);
    // 201 stands for a player newly created and 200 for one already there, so the status alone
    // shows that b found the player a had made.
    EXPECT_EQ(Fetch("POST", b.Url() + "/players", PlayerBody("p1", "Ann")).status, 200) << "b sees a's player";
    ASSERT_EQ(Fetch("POST", b.Url() + "/players", PlayerBody("p2", "Ben", "DE")).status, 201);
    // Kept as one string so that both servers receive the same checksum. a accepts it and b must
    // then refuse it, which needs the list of used checksums to be in Redis and not in a's memory.
    const std::string post = ScoreBody(v, now, "p1", 5);
    ASSERT_EQ(Fetch("POST", a.Url() + "/scores/kills", post).status, 201);
    EXPECT_EQ(Fetch("POST", b.Url() + "/scores/kills", post).status, 401) << "the replay guard is shared";
    ASSERT_EQ(Fetch("POST", b.Url() + "/scores/kills", ScoreBody(v, now, "p2", 9, "DE")).status, 201);
    ASSERT_EQ(Fetch("PUT", a.Url() + "/players/p2", "{\"name\":\"Benny\",\"country\":\"DE\"}").status, 200);
    for (const char* path : {"/scores/World/global/player/p1/kills", "/scores/FR/monthly/player/p1/kills",
                             "/scores/DE/global/player/p2/kills"}) {
        // The same question to both, compared as whole bodies, so a difference in order, rank or
        // names shows as well as one in the score.
        auto ra = Fetch("GET", a.Url() + path), rb = Fetch("GET", b.Url() + path);
        EXPECT_EQ(ra.status, 200) << path;
        EXPECT_EQ(ra.body, rb.body) << path;
    }
    Json world = Json::ParseOrNull(Fetch("GET", b.Url() + "/scores/World/global/player/p1/kills").body);
    // p2 has 9 kills and p1 has 5, so Benny heads the list and p1, whose board this is, has rank
    // 2.
    ASSERT_EQ(world.At("leaderboard").size(), 2u);
    EXPECT_EQ(world.At("leaderboard")[size_t{0}].GetString("name"), "Benny") << "a's rename shows through b";
    EXPECT_EQ(world.At("playerRank").GetInt("rank"), 2);
}

// A SQLite database moved into Redis answers every board exactly as before.
TEST(ServerScale, MigrationMovesASqliteDatabaseIntoRedis) {
    REQUIRE_REDIS();
    TestSupport::TestRedis redis;
    auto v = Verifier();
    std::string dbPath;
    // Covers both kinds of board, the world and single countries, all-time and monthly. The same
    // list is read before the move, after it and after the way back, and index i pairs a path with
    // its expected body in `before`.
    std::vector<std::string> paths = {
        "/scores/World/global/player/a/kills",      "/scores/FR/global/player/b/kills",
        "/scores/DE/monthly/player/c/kills",        "/scores/World/global/player/a/times/race_1",
        "/scores/FR/monthly/player/d/times/race_1", "/scores/World/monthly/player/e/kills"};
    std::vector<std::string> before;
    // Lives outside the block below, so the copied file is still there for the migration when the
    // backend that wrote it is gone.
    TestSupport::TempDir keep;
    {
        TestSupport::TestBackend sqlite;
        int64_t t = sqlite.now.load();
        const char* ids[] = {"a", "b", "c", "d", "e"};
        const char* countries[] = {"FR", "FR", "DE", "FR", "DE"};
        for (int i = 0; i < 5; ++i)
            ASSERT_EQ(
                Fetch("POST", sqlite.Url() + "/players", PlayerBody(ids[i], std::string("N") + ids[i], countries[i]))
                    .status,
                201);
        ASSERT_EQ(Fetch("PUT", sqlite.Url() + "/players/b/car",
                        "{\"idCar\":\"car_monster\",\"colorCar\":\"4\",\"idSticker\":\"s_1\"}")
                      .status,
                  200);
        // Ties (a and b at 7 kills, b first), a country move (c), a slower time kept out (d).
        struct Post {
            const char* kind;
            const char* id;
            int score;
            const char* country;
            const char* arena;
        } posts[] = {{"kills", "b", 7, "FR", "arena_1"},   {"kills", "a", 3, "FR", "arena_1"},
                     {"kills", "a", 4, "FR", "arena_2"},   {"kills", "c", 2, "FR", "arena_1"},
                     {"kills", "c", 2, "DE", "arena_1"},   {"times", "d", 4000, "FR", "race_1"},
                     {"times", "d", 5000, "FR", "race_1"}, {"times", "a", 4000, "FR", "race_1"},
                     {"kills", "e", 1, "DE", "arena_1"}};
        for (const Post& p : posts) {
            // The server's clock and the checksum's second move on together, one second a post. b
            // thus has its 7 kills at the first second, while a reaches 3 + 4 = 7 at the third.
            sqlite.now = ++t;
            ASSERT_EQ(
                Fetch("POST", sqlite.Url() + "/scores/" + p.kind, ScoreBody(v, t, p.id, p.score, p.country, p.arena))
                    .status,
                201);
        }
        // Read once all posts are in and before the server stops. These bodies are the reference
        // for both later comparisons.
        for (const std::string& path : paths) before.push_back(Fetch("GET", sqlite.Url() + path).body);
        // Stopped before the copy, so that nothing writes meanwhile and the database is complete
        // in the one file that copy_file takes.
        sqlite.server().Stop();
        dbPath = keep.File("moved.db");
        std::filesystem::copy_file(sqlite.dbPath(), dbPath);
    }
    const std::string bin = SKIDLARK_SERVER_BINARY;
    const std::string migrate = bin + " --migrate sqlite:" + dbPath + " " + redis.StoreAddress() + " > /dev/null";
    ASSERT_EQ(WEXITSTATUS(std::system(migrate.c_str())), 0);
    // The same command again, now with Redis holding the players of the first run. It must exit
    // with 1 instead of mixing two data sets; the refusal's text is thrown away too.
    EXPECT_EQ(WEXITSTATUS(std::system((migrate + " 2>&1").c_str())), 1) << "a store that holds players is refused";
    // Port 1 on loopback stands for a Redis that cannot be reached. The exit code must tell, so
    // that a script does not take the data for moved.
    EXPECT_NE(
        WEXITSTATUS(std::system((bin + " --migrate sqlite:" + dbPath + " redis://127.0.0.1:1/0 2>/dev/null").c_str())),
        0);

    TestSupport::TestBackend moved("", redis.StoreAddress());
    // The reference answers were read nine posts, and so nine seconds, after the start. The clock
    // matters because the monthly boards depend on the current month.
    moved.now = 1700000000 + 9;
    for (size_t i = 0; i < paths.size(); ++i)
        EXPECT_EQ(Fetch("GET", moved.Url() + paths[i]).body, before[i]) << paths[i];
    // And back into a new SQLite file: the same answers again.
    TestSupport::TempDir back;
    // The same command with source and target swapped. The target file does not exist yet, so it
    // counts as empty.
    ASSERT_EQ(
        WEXITSTATUS(std::system(
            (bin + " --migrate " + redis.StoreAddress() + " sqlite:" + back.File("back.db") + " > /dev/null").c_str())),
        0);
    {
        TestSupport::TestBackend returned("", "sqlite:" + back.File("back.db"));
        // Takes the clock of the moved server, so the monthly boards speak of the same month as
        // the reference.
        returned.now = moved.now.load();
        for (size_t i = 0; i < paths.size(); ++i)
            EXPECT_EQ(Fetch("GET", returned.Url() + paths[i]).body, before[i]) << "back: " << paths[i];
    }
    // Written after the move, the boards go on from where they were.
    ASSERT_EQ(Fetch("POST", moved.Url() + "/scores/kills", ScoreBody(v, moved.now.load(), "e", 9, "DE")).status, 201);
    // e came with 1 kill from the old database and has just got 9 more, so 10 shows that the post
    // added to the moved total and did not start a new one.
    EXPECT_EQ(Json::ParseOrNull(Fetch("GET", moved.Url() + "/scores/World/global/player/e/kills").body)
                  .At("playerRank")
                  .GetInt("score"),
              10);
}

// Redis stopped under a running server: 503 answers, then the same data once it is back.
TEST(ServerScale, RedisStoppedAndStartedUnderARunningServer) {
    REQUIRE_REDIS();
    TestSupport::TestRedis redis;
    TestSupport::TestBackend backend("", redis.StoreAddress());
    auto v = Verifier();
    const std::string board = backend.Url() + "/scores/World/global/player/p2/kills";
    ASSERT_EQ(Fetch("POST", backend.Url() + "/players", PlayerBody("p1", "Ann")).status, 201);
    ASSERT_EQ(Fetch("POST", backend.Url() + "/players", PlayerBody("p2", "Ben")).status, 201);
    ASSERT_EQ(Fetch("POST", backend.Url() + "/scores/kills", ScoreBody(v, backend.now.load(), "p1", 8)).status, 201);
    ASSERT_EQ(Fetch("POST", backend.Url() + "/scores/kills", ScoreBody(v, backend.now.load(), "p2", 3)).status, 201);
    // The whole body is kept, to be compared byte for byte after the restart.
    const std::string answer = Fetch("GET", board).body;

    redis.Stop();
    // Built once and sent each time below. If a refused attempt had left its checksum marked as
    // used, the last send would get 401 and not 201.
    const std::string post = ScoreBody(v, backend.now.load() + 1, "p2", 4);
    // Several reads in a row, so that the first one, which may meet the broken connection, and the
    // later ones, which find none, must all answer 503 with a JSON error.
    for (int i = 0; i < 3; ++i) {
        auto r = Fetch("GET", board);
        EXPECT_EQ(r.status, 503) << r.body;
        EXPECT_TRUE(Json::ParseOrNull(r.body).At("error").IsString());
    }
    // Refused (no connection) or, on a connection Redis closed, not known to be applied: a
    // write cannot tell a Redis that stopped before it from one that stopped after it.
    const long refused = Fetch("POST", backend.Url() + "/scores/kills", post).status;
    EXPECT_TRUE(refused == 503 || refused == 504) << refused;
    EXPECT_EQ(Fetch("POST", backend.Url() + "/scores/kills", post).status, 503) << "no connection: refused";
    // The health path has to answer without Redis, or whatever watches the server would take it
    // for dead along with its store.
    EXPECT_EQ(Fetch("GET", backend.Url() + "/health", "", "").status, 200) << "the server itself lives on";

    redis.Start();
    // A Redis that has just come back may still be loading its data: the server answers 503
    // (try again shortly) until it is ready, and a client tries again.
    auto back = Fetch("GET", board);
    // Up to 100 tries 50 ms apart, about 5 seconds. Another status than 503 ends the loop early
    // and then fails the comparison below.
    for (int i = 0; i < 100 && back.status == 503; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        back = Fetch("GET", board);
    }
    EXPECT_EQ(back.body, answer) << "the same ranks after the restart";
    EXPECT_EQ(Fetch("POST", backend.Url() + "/scores/kills", post).status, 201)
        << "the refused post's checksum is unused";
    Json after = Json::ParseOrNull(Fetch("GET", board).body);
    // The 3 kills from before the stop plus the 4 of the repeated post, counted once. p1 still
    // leads with 8, so the rank stays 2.
    EXPECT_EQ(after.At("playerRank").GetInt("score"), 7);
    EXPECT_EQ(after.At("playerRank").GetInt("rank"), 2);
}

// Redis frozen under a post: the server cannot know whether it was applied, and says so
// (504, not a refusal); once Redis goes on, the post has been applied, and the client's
// retry with the same identity (and a fresh checksum) changes nothing.
TEST(ServerScale, APostRedisDidNotAnswerIsUnknownAndItsRetryCountsOnce) {
    REQUIRE_REDIS();
    TestSupport::TestRedis redis;
    TestSupport::TestBackend backend("", redis.StoreAddress());
    auto v = Verifier();
    const std::string board = backend.Url() + "/scores/World/global/player/p1/kills";
    ASSERT_EQ(Fetch("POST", backend.Url() + "/players", PlayerBody("p1", "Ann")).status, 201);
    // Every call makes a new checksum but keeps the same postId. The checksum check thus lets a
    // retry through, and the postId is what marks it as the same post.
    auto post = [&](int64_t at) {
        Json b = Json::ParseOrNull(ScoreBody(v, at, "p1", 7));
        b["postId"] = "match-after-pause";
        return b.Dump();
    };
    // Frozen, not stopped: the connection stays open and takes the command, but no reply comes.
    // This is the case where the server cannot know the outcome.
    redis.Pause();
    const auto start = Clock::now();
    auto r = Fetch("POST", backend.Url() + "/scores/kills", post(backend.now.load()));
    // Let go before the checks, so the command that was waiting can run while the test goes on.
    redis.Resume();
    EXPECT_EQ(r.status, 504) << r.body;
    EXPECT_NE(r.body.find("may have been applied"), std::string::npos) << r.body;
    // The server has to give up on its own within a bounded time; a request that hung as long as
    // Redis did would hold its client and a thread.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    auto retry = Fetch("POST", backend.Url() + "/scores/kills", post(backend.now.load() + 1));
    // Repeats while the server still answers with a 5xx, for up to about 2.5 seconds. Sending
    // again is harmless here because the postId stays the same.
    for (int i = 0; i < 50 && retry.status >= 500; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        retry = Fetch("POST", backend.Url() + "/scores/kills", post(backend.now.load() + 1));
    }
    // Which of the two Redis runs first, the frozen one or the retry, is not fixed: the other
    // is a duplicate either way.
    EXPECT_TRUE(retry.status == 200 || retry.status == 201) << retry.body;
    // If the retry ran first, the frozen post may still be on its way. The wait lets it arrive, so
    // that a double count would show as 14 instead of 7.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(Json::ParseOrNull(Fetch("GET", board).body).At("playerRank").GetInt("score"), 7) << "once, not twice";
}

// The server's copies of top lists belong to the data set they came from: a restore can bring
// back change counters equal to the ones copied, with other players behind them. A new epoch
// (the restore's last step) or a lost connection (Redis restarted) drops the copies.
TEST(ServerScale, CopiedBoardsFollowARestoredDataSet) {
    REQUIRE_REDIS();
    if (std::system("command -v redis-cli > /dev/null 2>&1") != 0) GTEST_SKIP() << "redis-cli is not installed";
    TestSupport::TestRedis redis;
    TestSupport::TestBackend backend("", redis.StoreAddress());
    auto v = Verifier();
    // The data is changed through redis-cli, past the server, because a write through the server
    // would move its change counters and hide what is tested.
    const std::string cli = "redis-cli -p " + std::to_string(redis.Port()) + " ";
    const std::string board = backend.Url() + "/scores/World/global/player/p1/kills";
    ASSERT_EQ(Fetch("POST", backend.Url() + "/players", PlayerBody("p1", "Ann")).status, 201);
    ASSERT_EQ(Fetch("POST", backend.Url() + "/scores/kills", ScoreBody(v, backend.now.load(), "p1", 151)).status, 201);
    // Gives an empty name when the answer holds no board, such as an error while the connection is
    // down; the retry loop below relies on that.
    auto topName = [&] { return Json::ParseOrNull(Fetch("GET", board).body).At("leaderboard")[0].GetString("name"); };
    ASSERT_EQ(topName(), "Ann"); // now copied
    struct Case {
        const char* what;
        std::string name;
        std::string step;
    };
    // The order counts: the second case starts from the name the first one left, so before its own
    // step it still expects "Restored".
    const Case cases[] = {
        {"a new epoch", "Restored", cli + "SET sl:epoch restored-1 > /dev/null"},
        {"every connection lost", "Reloaded", cli + "CLIENT KILL TYPE normal > /dev/null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // What a restore does: other data, the same counters.
        ASSERT_EQ(std::system((cli + "HSET sl:p:p1 name " + c.name + " > /dev/null").c_str()), 0);
        // The name in Redis has just changed but its counters have not. Seeing the earlier name
        // proves that a copy is in use; without this check the test would pass on a server that
        // keeps no copies.
        EXPECT_EQ(topName(), c.name == "Restored" ? "Ann" : "Restored")
            << "the copy is used while nothing says otherwise";
        ASSERT_EQ(std::system(c.step.c_str()), 0);
        std::string seen = topName();
        // Repeats just for an empty name. An outdated name is not waited out, it fails the check
        // below at once.
        for (int i = 0; i < 20 && seen.empty(); ++i) seen = topName(); // the connection may take a retry
        EXPECT_EQ(seen, c.name);
    }
}

// A Redis out of memory (noeviction) refuses writes: 503, boards still read, nothing lost.
TEST(ServerScale, AFullRedisRefusesWritesButKeepsServingBoards) {
    REQUIRE_REDIS();
    if (std::system("command -v redis-cli > /dev/null 2>&1") != 0) GTEST_SKIP() << "redis-cli is not installed";
    TestSupport::TestRedis redis;
    TestSupport::TestBackend backend("", redis.StoreAddress());
    auto v = Verifier();
    const std::string board = backend.Url() + "/scores/World/global/player/p1/kills";
    ASSERT_EQ(Fetch("POST", backend.Url() + "/players", PlayerBody("p1", "Ann")).status, 201);
    ASSERT_EQ(Fetch("POST", backend.Url() + "/scores/kills", ScoreBody(v, backend.now.load(), "p1", 4)).status, 201);
    // The command ends in "maxmemory ", and a value is appended twice below: 1 to fill Redis, 0 to
    // lift the limit.
    const std::string cli = "redis-cli -p " + std::to_string(redis.Port()) + " config set maxmemory ";
    // A limit of one byte lies below what Redis already uses, so with no eviction it refuses each
    // command that would need more memory.
    ASSERT_EQ(std::system((cli + "1 > /dev/null").c_str()), 0);
    // Kept as a string, so the same checksum is sent while Redis is full and again afterwards; it
    // must not be used up by the refusal.
    const std::string post = ScoreBody(v, backend.now.load() + 1, "p1", 2);
    EXPECT_EQ(Fetch("POST", backend.Url() + "/scores/kills", post).status, 503);
    EXPECT_EQ(Fetch("POST", backend.Url() + "/players", PlayerBody("p2", "Ben")).status, 503);
    auto r = Fetch("GET", board);
    EXPECT_EQ(r.status, 200) << r.body;
    // Still the 4 from before: the refused post must not have been counted in part.
    EXPECT_EQ(Json::ParseOrNull(r.body).At("playerRank").GetInt("score"), 4);
    EXPECT_EQ(Fetch("GET", backend.Url() + "/players/random/5").status, 200);
    // For Redis a maxmemory of 0 means no limit.
    ASSERT_EQ(std::system((cli + "0 > /dev/null").c_str()), 0);
    EXPECT_EQ(Fetch("POST", backend.Url() + "/scores/kills", post).status, 201) << "the refused post can be sent again";
    // 4 plus the 2 of the post that was refused first and accepted on its second sending.
    EXPECT_EQ(Json::ParseOrNull(Fetch("GET", board).body).At("playerRank").GetInt("score"), 6);
}

// The Redis password comes from the settings, never from the address, and is never logged.
TEST(ServerScale, TheRedisPasswordIsUsedAndNeverShown) {
    REQUIRE_REDIS();
    const std::string password = "Secret-Redis-Pass-0123456789";
    TestSupport::TestRedis redis(password);
    // Collects what all the servers of this test log. It is declared before them, as their log
    // functions hold a reference to it.
    std::vector<std::string> lines;
    // Builds the options change for one password. The returned function outlives this call, so it
    // keeps `pass` as a copy and `lines` by reference.
    auto tweak = [&lines](const std::string& pass) {
        return [&lines, pass](SkidlarkServer::ServerOptions& o) {
            o.storePassword = pass;
            o.log = [&lines](int, const std::string& line) { lines.push_back(line); };
        };
    };
    {
        TestSupport::TestBackend backend("", redis.StoreAddress(), tweak(password));
        EXPECT_EQ(Fetch("POST", backend.Url() + "/players", PlayerBody("p1", "Ann")).status, 201);
    }
    // One run without any password and one with a wrong one, since Redis refuses the two in
    // different ways and both messages have to be usable.
    for (const std::string& wrong : {std::string(""), std::string("not-the-password")}) {
        try {
            // The TestBackend constructor throws when its server does not start, so the line after
            // it is reached just when a server came up that should not have.
            TestSupport::TestBackend backend("", redis.StoreAddress(), tweak(wrong));
            ADD_FAILURE() << "started with a wrong password";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("Redis"), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).find(password), std::string::npos) << e.what();
        }
    }
    // A password in the address is refused: command lines are visible to every user.
    const std::string bin = SKIDLARK_SERVER_BINARY;
    // The correct password, put into the address. The server must refuse the form of the address
    // itself, so this would fail even though Redis would accept the login.
    const std::string url = "redis://:" + password + "@127.0.0.1:" + std::to_string(redis.Port()) + "/0";
    TestSupport::TempDir dir;
    const std::string out = dir.File("out.txt");
    // Token and key are given, so the password in the address is what is left to refuse. Both
    // output streams go into the file, to be searched for the password.
    EXPECT_EQ(WEXITSTATUS(std::system(("SKIDLARK_BACKEND_TOKEN=" + std::string(TestSupport::c_Token) +
                                       " SKIDLARK_BACKEND_KEY=" + TestSupport::c_Key + " " + bin + " --store '" + url +
                                       "' --listen 127.0.0.1:0 > " + out + " 2>&1")
                                          .c_str())),
              1);
    std::ifstream in(out);
    std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The message has to name the setting to use instead, without repeating the password it was
    // given.
    EXPECT_NE(said.find("SKIDLARK_REDIS_PASSWORD"), std::string::npos) << said;
    EXPECT_EQ(said.find(password), std::string::npos) << said;
    for (const std::string& l : lines) EXPECT_EQ(l.find(password), std::string::npos) << l;
}

TEST(ServerLimits, SlowClientsDoNotStopOthersBeingServed) {
    // Twelve slow clients will face two threads, so the request in between is answered in time
    // just if waiting connections do not use up what serves the others.
    TestSupport::TestBackend backend("", "", [](SkidlarkServer::ServerOptions& o) {
        o.threads = 2;
        o.keepAlive = true;
        o.requestSeconds = 3;
    });
    const int port = backend.server().Port();
    std::vector<int> slow;
    for (int i = 0; i < 12; ++i) {
        int fd = Connect(port);
        ASSERT_GE(fd, 0);
        // Half connect and say nothing; half send a request head that never ends.
        if (i % 2) ASSERT_TRUE(SendAll(fd, "GET /players/random/1 HTTP/1.1\r\nHost: x\r\nX-Slow: "));
        slow.push_back(fd);
    }
    // Gives the server time to take up the slow connections before the fast request comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto start = Clock::now();
    EXPECT_EQ(Fetch("GET", backend.Url() + "/players/random/1").status, 200);
    // Less than the 3 seconds after which slow clients are cut off, so the answer cannot be owed
    // to their having been dropped first.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2000)) << "served while the slow ones still wait";
    // A request that does not arrive whole within the time-out loses its connection, also
    // when the client goes on sending.
    auto cut = Clock::now();
    for (size_t i = 0; i < slow.size(); ++i) {
        // One more byte towards a head that stays unfinished. The result is ignored, as the server
        // may have closed this connection already.
        if (i % 2) SendAll(slow[i], "a");
        bool closed = false;
        ReadFor(slow[i], 6000, &closed);
        EXPECT_TRUE(closed) << "slow client " << i;
        ::close(slow[i]);
    }
    // The time-outs run side by side from when the clients connected, so the first read waits out
    // the rest and the others find theirs over. One after another, twelve of 3 seconds would take
    // 36.
    EXPECT_LT(Clock::now() - cut, std::chrono::milliseconds(4500)) << "one time-out, not one per byte sent";
}

// Slow clients of one address hold at most their cap of connections (and so of threads):
// past it they are answered 503 at once, and clients of other addresses are served.
TEST(ServerLimits, OneAddressHoldsAtMostItsCapOfConnections) {
    // Four held connections against six threads leave two for everyone else; the cap has to stay
    // below maxThreads for that to hold.
    TestSupport::TestBackend backend("", "", [](SkidlarkServer::ServerOptions& o) {
        o.threads = 2;
        o.maxThreads = 6;
        o.maxConnectionsPerAddress = 4;
        o.requestSeconds = 3;
    });
    const int port = backend.server().Port();
    // 127.0.0.2 is loopback too, another client address.
    auto connectFrom = [port](const char* source) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in from{};
        // The port stays 0, so the system picks one and just the source address is fixed. The ten
        // connections differ in their port but count as one client address.
        from.sin_family = AF_INET;
        inet_pton(AF_INET, source, &from.sin_addr);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(static_cast<uint16_t>(port));
        if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
            ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    };
    std::vector<int> slow;
    int refused = 0;
    for (int i = 0; i < 10; ++i) {
        int fd = connectFrom("127.0.0.2");
        ASSERT_GE(fd, 0);
        // The result is not checked, because a connection over the cap may already be refused and
        // closed at this point.
        SendAll(fd, "GET /players/random/1 HTTP/1.1\r\nHost: x\r\nX-Slow: ");
        slow.push_back(fd);
    }
    for (int fd : slow) {
        bool closed = false;
        // A refused client returns as soon as its 503 and the close arrive; a held one gives an
        // empty text after 300 ms. The four held ones make about 1.2 seconds in all.
        const std::string answer = ReadFor(fd, 300, &closed);
        if (StatusLine(answer) == "HTTP/1.1 503 Service Unavailable") ++refused;
    }
    // Ten connections against a cap of four.
    EXPECT_EQ(refused, 6) << "four held, the rest refused at once";
    auto start = Clock::now();
    EXPECT_EQ(Fetch("GET", backend.Url() + "/players/random/1").status, 200);
    // About 1.2 of the 3 seconds have gone by, so an answer within 1.5 more comes while the four
    // connections are still being held.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1500)) << "another address is served meanwhile";
    for (int fd : slow) ::close(fd);
}

// The deployment of docs/server.md on loopback: nginx in front of two servers on one Redis.
// Slow clients wait at the proxy; board reads and posts go through meanwhile.
TEST(ServerDeployment, NginxInFrontOfTwoServersServesWhileSlowClientsWait) {
    REQUIRE_REDIS();
    if (std::system("command -v nginx > /dev/null 2>&1") != 0) GTEST_SKIP() << "nginx is not installed";
    TestSupport::TempDir dir("nginx");
    TestSupport::TestRedis redis;
    // Behind the proxy all requests reach the servers from one address, and a cap per address
    // would count the whole world as a single client. So it is set to 0 here.
    ServerProcess a({"--store", redis.StoreAddress(), "--listen", "127.0.0.1:0", "--max-connections-per-address", "0"});
    ServerProcess b({"--store", redis.StoreAddress(), "--listen", "127.0.0.1:0", "--max-connections-per-address", "0"});
    ASSERT_FALSE(a.Url().empty());
    ASSERT_FALSE(b.Url().empty());
    // nginx needs a port number in its configuration and, unlike the test servers, does not print
    // one it chose itself.
    const int port = TestSupport::FreeLoopbackPort();
    // The configuration points the temporary paths of nginx here, so it writes inside the test's
    // directory and not in the system's places.
    for (const char* d : {"body", "proxy", "fastcgi", "uwsgi", "scgi"}) std::filesystem::create_directory(dir.File(d));
    {
        // The block ends before the fork, which closes the file: nginx must find the whole
        // configuration on disk.
        std::ofstream conf(dir.File("nginx.conf"));
        // "daemon off" keeps nginx in the forked process, so the pid below is the one to signal.
        // HTTP/1.1 with an empty Connection header is what nginx needs to keep upstream
        // connections open for the "keepalive" pool.
        conf << "user root;\nworker_processes 1;\ndaemon off;\npid " << dir.File("nginx.pid") << ";\nerror_log "
             << dir.File("error.log") << " warn;\nevents { worker_connections 1024; }\nhttp {\n  access_log off;\n"
             << "  client_body_temp_path " << dir.File("body") << ";\n  proxy_temp_path " << dir.File("proxy")
             << ";\n  fastcgi_temp_path " << dir.File("fastcgi") << ";\n  uwsgi_temp_path " << dir.File("uwsgi")
             << ";\n  scgi_temp_path " << dir.File("scgi") << ";\n"
             << "  upstream skidlark {\n    server 127.0.0.1:" << PortOf(a.Url())
             << ";\n    server 127.0.0.1:" << PortOf(b.Url()) << ";\n    keepalive 32;\n  }\n"
             << "  server {\n    listen 127.0.0.1:" << port << ";\n    client_max_body_size 16k;\n"
             << "    client_body_timeout 10s;\n    client_header_timeout 10s;\n    location / {\n"
             << "      proxy_pass http://skidlark;\n      proxy_http_version 1.1;\n"
             << "      proxy_set_header Connection \"\";\n    }\n  }\n}\n";
    }
    const pid_t nginx = fork();
    if (nginx == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        execlp("nginx", "nginx", "-p", dir.path().c_str(), "-c", dir.File("nginx.conf").c_str(), nullptr);
        _exit(127);
    }
    // Stops nginx however the test ends, also when an ASSERT returns early. Declared after the
    // directory, Redis and both servers, it is destroyed before them, so nginx goes first.
    struct Reap {
        pid_t pid;
        ~Reap() {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    } reap{nginx};
    int fd = -1;
    // nginx gives no sign of being ready, so the test tries to connect until it succeeds, for up
    // to about 5 seconds.
    for (int i = 0; i < 100 && (fd = Connect(port)) < 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_GE(fd, 0) << "nginx did not start";
    ::close(fd);
    // More slow clients than the servers have threads (--max-threads 256 by default).
    std::vector<int> slow;
    for (int i = 0; i < 300; ++i) {
        int s = Connect(port);
        ASSERT_GE(s, 0);
        // nginx passes a request on once its head is complete. These never are, so they stay with
        // the proxy and take no thread of the servers.
        SendAll(s, "GET /players/random/1 HTTP/1.1\r\nHost: x\r\nX-Slow: ");
        slow.push_back(s);
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(port);
    auto start = Clock::now();
    ASSERT_EQ(Fetch("POST", url + "/players", PlayerBody("p1", "Ann")).status, 201);
    ASSERT_EQ(Fetch("POST", url + "/scores/kills", ScoreBody(Verifier(), UnixNow(), "p1", 5)).status, 201);
    // nginx hands requests to the two servers in turn, so twenty reads reach both, and each must
    // know the one score that went through either of them.
    for (int i = 0; i < 20; ++i) {
        Json board = Json::ParseOrNull(Fetch("GET", url + "/scores/World/global/player/p1/kills").body);
        ASSERT_EQ(board.At("playerRank").GetInt("score"), 5) << "both servers answer from the same Redis";
    }
    // Well under the 10 seconds of client_header_timeout, so the slow clients are still connected
    // while these requests are served.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3)) << "served while 300 slow clients wait";
    for (int s : slow) ::close(s);
}

TEST(ServerLimits, IdleKeepAliveConnectionsAreClosedAndCapped) {
    TestSupport::TestBackend backend("", "", [](SkidlarkServer::ServerOptions& o) {
        o.keepAlive = true;
        o.idleSeconds = 1;
        o.maxRequestsPerConnection = 3;
    });
    // A complete request that does not ask for a close, so whether the connection stays open is
    // left to the server's limits.
    const std::string get = std::string("GET /players/random/1 HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer ") +
                            TestSupport::c_Token + "\r\n\r\n";
    int fd = Connect(backend.server().Port());
    ASSERT_GE(fd, 0);
    int answers = 0;
    bool closed = false;
    std::vector<std::string> seen;
    // Tries more requests than the limit of three. The fourth fails either when sent or when read,
    // depending on how fast the close arrives, and both end the loop.
    for (int i = 0; i < 5 && !closed; ++i) {
        if (!SendAll(fd, get)) break;
        std::string a = ReadAnswer(fd, 3000, &closed);
        if (a.rfind("HTTP/1.1 200", 0) != 0) break;
        ++answers;
        seen.push_back(a);
    }
    ::close(fd);
    EXPECT_EQ(answers, 3) << "three requests on one connection, then it is closed";
    // The answers tell the client the limits, and the last one that it is the last.
    ASSERT_EQ(seen.size(), 3u);
    // The header repeats the options set above: an idle time of 1 second and 3 requests.
    EXPECT_NE(seen[0].find("\r\nKeep-Alive: timeout=1, max=3\r\n"), std::string::npos) << seen[0];
    EXPECT_NE(seen[2].find("\r\nConnection: close\r\n"), std::string::npos) << seen[2];
    // A second connection makes one request of its three and then stays silent, so a close can
    // come from the idle time and not from the request count.
    fd = Connect(backend.server().Port());
    ASSERT_TRUE(SendAll(fd, get));
    EXPECT_EQ(StatusLine(ReadAnswer(fd, 3000)), "HTTP/1.1 200 OK");
    // Waits up to 4 seconds for a close due after 1. ReadFor resets `closed` on entry, so its
    // earlier value does not matter.
    ReadFor(fd, 4000, &closed);
    EXPECT_TRUE(closed) << "idle past the time-out";
    ::close(fd);
}

// Refused from the head alone: the body is never read, whatever its size or framing.
TEST(ServerLimits, BodiesOverTheLimitOrWithoutTokenAreRefusedBeforeTheyAreRead) {
    TestSupport::TestBackend backend("", "", [](SkidlarkServer::ServerOptions& o) { o.keepAlive = true; });
    const std::string auth = std::string("Authorization: Bearer ") + TestSupport::c_Token + "\r\n";
    // A well-formed chunk: 1000 is hexadecimal for the 4096 bytes that follow. For the cases with
    // a Content-Length the same bytes simply serve as body.
    const std::string chunk = "1000\r\n" + std::string(4096, 'x') + "\r\n";
    // The cases also fix the order of the checks: without a token the answer is 401 even for a
    // gigabyte, and 413 is told just to a client that has shown one.
    struct Case {
        const char* what;
        std::string head;
        std::string status;
    } cases[] = {
        {"chunked without token", "POST /players HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n",
         "HTTP/1.1 401"},
        {"a gigabyte without token", "POST /players HTTP/1.1\r\nHost: x\r\nContent-Length: 1000000000\r\n\r\n",
         "HTTP/1.1 401"},
        {"a gigabyte with token", "POST /players HTTP/1.1\r\nHost: x\r\n" + auth + "Content-Length: 1000000000\r\n\r\n",
         "HTTP/1.1 413"},
        {"chunked with token", "POST /players HTTP/1.1\r\nHost: x\r\n" + auth + "Transfer-Encoding: chunked\r\n\r\n",
         "HTTP/1.1 413"},
        {"a head over its limit", "GET /health HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(40000, 'h') + "\r\n\r\n",
         "HTTP/1.1 400"},
    };
    for (const Case& c : cases) {
        int fd = Connect(backend.server().Port());
        ASSERT_GE(fd, 0);
        SendAll(fd, c.head);
        // Keep sending body for up to 4 MB; the server must answer and close long before.
        size_t sent = 0;
        std::string answer;
        bool closed = false;
        while (sent < 4u * 1024 * 1024 && !closed) {
            // Sending fails once the server has closed; the answer may still be waiting and is
            // read after the loop.
            if (!SendAll(fd, chunk)) break;
            sent += chunk.size();
            answer += ReadFor(fd, 1, &closed);
        }
        answer += ReadFor(fd, 3000, &closed);
        // The first 12 characters are the version and the code, as in "HTTP/1.1 413", so the
        // wording after the code is left open.
        EXPECT_EQ(StatusLine(answer).substr(0, 12), c.status) << c.what << ": " << StatusLine(answer);
        // Said in the answer: a keep-alive client must not send its next request here.
        EXPECT_NE(answer.find("\r\nConnection: close\r\n"), std::string::npos) << c.what << ": " << answer;
        // A server that swallowed the body would take all 4 MB the loop offers. Stopping below 3
        // MB leaves room for what the socket buffers accept on their own.
        EXPECT_LT(sent, 3u * 1024 * 1024) << c.what << ": the body was read";
        ::close(fd);
    }
    EXPECT_EQ(Fetch("GET", backend.Url() + "/players/random/1").status, 200);
}

// Heads whose body boundary is in doubt are refused and their connection closed, so that no
// byte after them runs as a request of its own (each case carries a request to smuggle).
TEST(ServerLimits, RequestFramingIsStrictAndNothingIsSmuggled) {
    TestSupport::TestBackend backend("", "", [](SkidlarkServer::ServerOptions& o) { o.keepAlive = true; });
    const std::string auth = std::string("Authorization: Bearer ") + TestSupport::c_Token + "\r\n";
    // Needs no token, so if the server took these bytes for a request it would answer it and a
    // second status line would show.
    const std::string smuggled = "GET /health HTTP/1.1\r\nHost: x\r\n\r\n";
    // Has no closing blank line: each case adds its own headers and ends the head itself.
    const std::string post = "POST /players HTTP/1.1\r\nHost: x\r\n" + auth;
    struct Case {
        const char* what;
        std::string request;
        const char* status;
    };
    // Each head can be read in two ways. With the two lengths, 2 makes the body "{}" and leaves
    // the 33 bytes behind it as a new request, while 36 takes them into the body. A proxy and a
    // server that chose differently would disagree on where the next request begins.
    const Case cases[] = {
        {"both lengths and chunks",
         post + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n" + smuggled, "HTTP/1.1 400"},
        {"two different lengths", post + "Content-Length: 2\r\nContent-Length: 36\r\n\r\n{}" + smuggled,
         "HTTP/1.1 400"},
        {"a space before the colon", post + "Transfer-Encoding : chunked\r\n\r\n0\r\n\r\n" + smuggled, "HTTP/1.1 400"},
        {"chunked then identity", post + "Transfer-Encoding: chunked, identity\r\n\r\n0\r\n\r\n" + smuggled,
         "HTTP/1.1 400"},
        {"an unknown coding", post + "Transfer-Encoding: gzip\r\n\r\n" + smuggled, "HTTP/1.1 400"},
        {"two codings headers",
         post + "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n" + smuggled, "HTTP/1.1 400"},
        {"HTTP/1.1 without Host", "GET /players/random/1 HTTP/1.1\r\n" + auth + "\r\n" + smuggled, "HTTP/1.1 400"},
        {"two Host headers", "GET /players/random/1 HTTP/1.1\r\nHost: a\r\nHost: b\r\n" + auth + "\r\n" + smuggled,
         "HTTP/1.1 400"},
        {"a body on a GET",
         "GET /players/random/1 HTTP/1.1\r\nHost: x\r\n" + auth + "Content-Length: " + std::to_string(smuggled.size()) +
             "\r\n\r\n" + smuggled,
         "HTTP/1.1 400"},
        {"a request line of 20 KB", "GET /" + std::string(20000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 414"},
        {"a request line of 9 KB", "GET /" + std::string(9000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 414"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int fd = Connect(backend.server().Port());
        ASSERT_GE(fd, 0);
        const auto start = Clock::now();
        SendAll(fd, c.request);
        bool closed = false;
        const std::string answer = ReadFor(fd, 3000, &closed);
        ::close(fd);
        EXPECT_EQ(StatusLine(answer).substr(0, 12), c.status) << StatusLine(answer);
        EXPECT_TRUE(closed);
        // ReadFor would sit out its 3 seconds on a connection left open or a server waiting for
        // more body.
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1500)) << "answered from the head, at once";
        // Counts the status lines in all that was received; a second one means a second request
        // was run.
        const std::regex statusLine("HTTP/1\\.[01] [0-9]{3} ");
        const auto answers = std::distance(std::sregex_iterator(answer.begin(), answer.end(), statusLine),
                                           std::sregex_iterator());
        EXPECT_EQ(answers, 1) << "the bytes after it ran as a request: " << answer;
        const size_t first = answer.find("Connection: close\r\n");
        EXPECT_NE(first, std::string::npos) << answer;
        // Searches on behind the first match, as the refusal and the general handling of the
        // connection could each add the header.
        EXPECT_EQ(answer.find("Connection: close\r\n", first + 1), std::string::npos) << "said once: " << answer;
    }
    // A POST with neither a length nor chunks has an empty body, answered at once; the
    // connection goes on with the next request.
    int fd = Connect(backend.server().Port());
    ASSERT_GE(fd, 0);
    const auto start = Clock::now();
    // The counterpart to the refused cases: no length and no chunks is a clear boundary, so the
    // next bytes are rightly a request of their own. Both are sent in one go.
    ASSERT_TRUE(SendAll(fd, post + "\r\n" + smuggled));
    const std::string first = ReadAnswer(fd, 3000);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000));
    // The first read may already have brought both answers; what is missing is added here, and the
    // checks look at the two together.
    const std::string both = first + ReadFor(fd, 1000);
    // The empty body gets past the framing and is refused for its content, which is an error that
    // need not end the connection.
    EXPECT_EQ(StatusLine(both), "HTTP/1.1 400 Bad Request") << both;
    EXPECT_NE(both.find("not valid JSON"), std::string::npos) << both;
    EXPECT_NE(both.find("HTTP/1.1 200 OK", 10), std::string::npos) << both;
    ::close(fd);
}

TEST(ServerLimits, ASecondServerOnAPortInUseDoesNotStart) {
    TestSupport::TestBackend first;
    TestSupport::TempDir dir;
    // Filled in by hand because a failed Start is the expected result here and its error text is
    // to be examined.
    SkidlarkServer::ServerOptions o;
    o.dbPath = dir.File("second.db");
    o.port = first.server().Port();
    o.token = TestSupport::c_Token;
    o.keyHex = TestSupport::c_Key;
    o.log = [](int, const std::string&) {};
    SkidlarkServer::BackendServer second;
    std::string error;
    EXPECT_FALSE(second.Start(o, error));
    EXPECT_NE(error.find("already in use"), std::string::npos) << error;
    // The failed attempt must leave the running server as it was.
    EXPECT_EQ(Fetch("GET", first.Url() + "/health", "", "").status, 200);
}

// kill -9 of a server process while clients write: every write it acknowledged is there after
// the restart, on either store.
class ServerCrash : public ::testing::TestWithParam<std::string> {};

TEST_P(ServerCrash, KillUnderWriteLoadLosesNoAcknowledgedWrite) {
    // Set just for the "redis" run. Declared first, so that Redis outlives the server processes
    // that use it.
    std::unique_ptr<TestSupport::TestRedis> redis;
    TestSupport::TempDir dir;
    std::string store = "sqlite:" + dir.File("crash.db");
    if (GetParam() == "redis") {
        REQUIRE_REDIS();
        redis = std::make_unique<TestSupport::TestRedis>();
        store = redis->StoreAddress();
    }
    auto v = Verifier();
    const int64_t now = UnixNow();
    constexpr int c_Writers = 4;
    // Per writer, the posts answered with 201 and the posts tried. They bound the stored score
    // from below and from above.
    std::atomic<int> acknowledged[c_Writers] = {};
    std::atomic<int> sent[c_Writers] = {};
    {
        ServerProcess server({"--store", store, "--listen", "127.0.0.1:0"});
        ASSERT_FALSE(server.Url().empty());
        for (int w = 0; w < c_Writers; ++w)
            ASSERT_EQ(Fetch("POST", server.Url() + "/players", PlayerBody("w" + std::to_string(w), "W")).status, 201);
        std::atomic<bool> stop{false};
        const int port = PortOf(server.Url());
        std::vector<std::thread> writers;
        writers.reserve(c_Writers);
        for (int w = 0; w < c_Writers; ++w) {
            // Takes `w` by value, as the loop variable has moved on when the thread runs. The rest
            // is used by reference, so the threads must be joined before this block ends.
            writers.emplace_back([&, w] {
                const std::string id = "w" + std::to_string(w);
                // Each post its own checksum second, so none is a replay.
                for (int k = 0; k < 500 && !stop; ++k) {
                    // Counted before sending, while the acknowledgement is counted after the
                    // answer. A post cut off in between may or may not be stored, and both limits
                    // then still hold.
                    ++sent[w];
                    if (RawPost(port, "/scores/kills", ScoreBody(v, now - k, id, 1)) == 201) ++acknowledged[w];
                }
            });
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        // Killed while the writers are still posting, so some requests are caught halfway. SIGKILL
        // leaves the server no chance to write anything out on its way down.
        server.Stop(SIGKILL);
        stop = true;
        for (auto& t : writers) t.join();
    }
    // A new process on the same store, which first has to cope with whatever the killed one left
    // there.
    ServerProcess again({"--store", store, "--listen", "127.0.0.1:0"});
    ASSERT_FALSE(again.Url().empty());
    int total = 0;
    for (int w = 0; w < c_Writers; ++w) {
        Json b = Json::ParseOrNull(
            Fetch("GET", again.Url() + "/scores/World/global/player/w" + std::to_string(w) + "/kills").body);
        // Each post is worth 1, so the score is the number of posts stored. A writer without an
        // acknowledged post may have no rank to read and counts as 0.
        int stored = acknowledged[w] ? static_cast<int>(b.At("playerRank").GetInt("score")) : 0;
        EXPECT_GE(stored, acknowledged[w].load()) << "writer " << w;
        EXPECT_LE(stored, sent[w].load()) << "writer " << w;
        total += acknowledged[w];
    }
    // Without this a server that accepted nothing would pass, as zero acknowledged posts cannot be
    // lost.
    EXPECT_GT(total, 0) << "the load wrote something before the kill";
}

// Uses the store's name as the end of the test name, so a failure shows which store it was.
INSTANTIATE_TEST_SUITE_P(Stores, ServerCrash, ::testing::Values("sqlite", "redis"),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

TEST(ServerStore, BoardReadsSearchIndexesAndNeverScanATable) {
    TestSupport::TempDir dir;
    SkidlarkServer::SqliteStore s;
    std::string error;
    ASSERT_TRUE(s.Open(dir.File("plan.db"), error)) << error;
    for (auto kind : {SkidlarkServer::BoardKind::Kills, SkidlarkServer::BoardKind::Times}) {
        for (bool world : {true, false}) {
            auto plans = s.BoardQueryPlans(kind, world);
            ASSERT_FALSE(plans.empty());
            for (const std::string& p : plans) {
                // In SQLite's query plans SCAN means walking through a whole table or index, and
                // SEARCH means going straight to the matching rows. A scan would make board reads
                // slower as players are added.
                EXPECT_EQ(p.find("SCAN"), std::string::npos) << p;
                // SQLite names a temporary B-tree when it has to sort rows itself because no index
                // delivers them in order.
                EXPECT_EQ(p.find("TEMP B-TREE"), std::string::npos) << "sorted without an index: " << p;
            }
        }
    }
}

// Random pilots are drawn by number: every player can come up, none twice in one answer.
TEST(ServerStore, RandomPilotsReachEveryPlayerOfALargeTable) {
    TestSupport::TempDir dir;
    SkidlarkServer::SqliteStore s;
    std::string error;
    ASSERT_TRUE(s.Open(dir.File("pilots.db"), error)) << error;
    for (int i = 0; i < 300; ++i) s.CreatePlayer("p" + std::to_string(i), "P", "FR", 1700000000 + i);
    std::set<std::string> seen;
    // If the draws are even, one player is missed by all 200 rounds with a chance of
    // (280/300)^200, about one in a million, so 300 names seen is a firm expectation.
    for (int round = 0; round < 200; ++round) {
        auto pick = s.RandomPlayers(20);
        ASSERT_EQ(pick.size(), 20u);
        std::set<std::string> once;
        for (auto& p : pick) {
            EXPECT_TRUE(once.insert(p.uniqueId).second) << p.uniqueId << " twice";
            seen.insert(p.uniqueId);
        }
    }
    EXPECT_EQ(seen.size(), 300u);
}

// A version 1 file (before players were numbered) is brought up to date and keeps its data.
TEST(ServerStore, AVersionOneDatabaseIsMigratedInPlace) {
    TestSupport::TempDir dir;
    const std::string path = dir.File("v1.db");
    {
        // Starts from a current database, closed at the end of the block, so that the plain SQLite
        // connection below has the file to itself.
        SkidlarkServer::SqliteStore s;
        std::string error;
        ASSERT_TRUE(s.Open(path, error)) << error;
        s.CreatePlayer("p1", "Ann", "FR", 1700000000);
        s.CreatePlayer("p2", "Ben", "FR", 1700000001);
    }
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    // Takes the file back to its older form: what later versions added is removed, and
    // user_version is set to 1 so that the next Open sees work to do.
    sqlite3_exec(db,
                 "DROP TABLE player_numbers; DROP TABLE post_ids; ALTER TABLE players DROP COLUMN secret_hash; "
                 "PRAGMA user_version=1;",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    SkidlarkServer::SqliteStore s;
    std::string error;
    ASSERT_TRUE(s.Open(path, error)) << error;
    // Random picks go by player number, so both old players come back just if the migration gave
    // them numbers. Asking for 10 with 2 present gives 2.
    EXPECT_EQ(s.RandomPlayers(10).size(), 2u);
    // A player added after the migration must get a number that does not clash with the ones just
    // handed out.
    s.CreatePlayer("p3", "Cid", "FR", 1700000002);
    EXPECT_EQ(s.RandomPlayers(10).size(), 3u);
}

// A rank read sums the count rows above the player: a value nobody holds any more must not
// keep its row, or every read slows down as a player's past totals and times pile up.
TEST(ServerStore, CountRowsKeepOnlyValuesSomebodyHolds) {
    using SkidlarkServer::BoardKind;
    TestSupport::TempDir dir;
    const std::string path = dir.File("counts.db");
    // Looks at the file through a connection of its own, past the store, and gives the first
    // column of the first row, or -1 when there is none.
    auto scalar = [&path](const char* sql) {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        int64_t v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
        sqlite3_finalize(st);
        sqlite3_close(db);
        return v;
    };
    {
        SkidlarkServer::SqliteStore s;
        std::string error;
        ASSERT_TRUE(s.Open(path, error)) << error;
        s.CreatePlayer("a", "Ann", "FR", 1700000000);
        s.CreatePlayer("b", "Ben", "DE", 1700000000);
        // The total of a climbs from 1 to 50 and the country changes halfway, at i = 25. Each step
        // leaves a past total behind, and the move also leaves the count under FR, so all those
        // rows have to go.
        for (int i = 0; i < 50; ++i)
            s.AddScore(BoardKind::Kills, "a", i < 25 ? "FR" : "GB", "arena_1", 1, 1700000000 + i);
        s.AddScore(BoardKind::Kills, "b", "DE", "arena_1", 7, 1700000100);
        int64_t t = 1700000200;
        // Ends with 6000 as the best time; 6500 is slower and must neither replace it nor leave a
        // row. 8000 is given up by a here and then held by b.
        for (int64_t time : {9000, 8000, 7000, 6000, 6500}) s.AddScore(BoardKind::Times, "a", "FR", "lvl_1", time, ++t);
        s.AddScore(BoardKind::Times, "b", "DE", "lvl_1", 8000, ++t);
        // 50 kills stand above b's 7, and in the next line a's time of 6000 beats b's 8000, so b
        // is second on both.
        EXPECT_EQ(s.ReadBoard(BoardKind::Kills, "", "all", "", "b", 100).playerRank, 2);
        EXPECT_EQ(s.ReadBoard(BoardKind::Times, "lvl_1", "all", "", "b", 100).playerRank, 2);
        // After the move a is alone on the GB board and leads it.
        EXPECT_EQ(s.ReadBoard(BoardKind::Kills, "", "all", "GB", "a", 100).playerRank, 1);
    }
    // Two players, each on "all" and on the month, in their country and in '*': 8 rows a table.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM kill_counts"), 8);
    // The two players hold different values on each board, 50 and 7 kills, 6000 and 8000 in times,
    // so they share no row and the full eight are there.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM time_counts"), 8);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM kill_counts WHERE players <= 0"), 0);
    // Rows left at zero by an older server are dropped when the file is opened.
    EXPECT_EQ(scalar("INSERT INTO kill_counts VALUES('all', '*', 999, 0) RETURNING players"), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM kill_counts"), 9);
    {
        SkidlarkServer::SqliteStore s;
        std::string error;
        ASSERT_TRUE(s.Open(path, error)) << error;
        // Cleaning up while opening must leave the counts that somebody holds alone, so b's rank
        // is the same as before.
        EXPECT_EQ(s.ReadBoard(BoardKind::Kills, "", "all", "", "b", 100).playerRank, 2);
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM kill_counts"), 8);
}

} // namespace
