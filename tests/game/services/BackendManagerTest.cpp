// The backend client against the real reference backend on loopback, and against a raw
// socket server for what it sends and for answers the reference backend never gives.
#include <gtest/gtest.h>

#include <regex>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "server/ChecksumVerifier.h"
#include "game/core/DateHelper.h"
#include "game/services/BackendManager.h"
#include "tests/support/BackendTestSupport.h"

using Engine::LogCapture;
using Game::Backend::RaceTopData;
using Game::Backend::RankedPlayerData;
using TestSupport::PumpUntil;

namespace {

// Sends BackendManager's reads and writes to a live test backend, to a raw socket server with
// canned answers, or to a port where nothing listens, and checks results, request text, errors and
// the stored outbox. Requests finish through callbacks, so ClientFixture runs frames of its World
// until one arrives; Write() and Board() wrap that wait and return plain values. Each test or
// fixture calls Configure() before its requests. The server fixtures also replace DateHelper's
// clock, because the checksum in score posts depends on the time, and TearDown() restores it.
struct BoardResult {
    bool done = false;
    std::string error;
    // The start rank of 0 is neither a real place nor the -1 reported for an unranked player or a
    // failed read, so a callback that never came can be told apart.
    int rank = 0, score = 0;
    std::string car;
    std::vector<RankedPlayerData> list;
};

class ClientFixture : public ::testing::Test {
protected:
    Engine::World world;
    // Belongs to the object created in world, so it is valid only as long as the world is.
    BackendManager* backend = nullptr;

    void SetUp() override {
        auto* go = world.CreateObject("BackendManager");
        backend = go->AddComponent<BackendManager>();
        world.Frame(1.0f / 60.0f);
    }
    // The clock is global and a derived fixture's replacement captures this. TearDown runs before
    // the fixture is destroyed, so the reset must happen here.
    void TearDown() override { DateHelper::ResetClock(); }

    // Runs one write and returns its error text ("" on success).
    std::string Write(const std::function<void(Game::Backend::ErrorCallback)>& op) {
        bool done = false;
        // Starts as non-empty text, so a callback that never arrives cannot pass for a successful
        // write.
        std::string error = "(no callback)";
        op([&](const std::string& e) {
            error = e;
            done = true;
        });
        // EXPECT and not ASSERT, because gtest's fatal assertions can only be used in functions
        // that return void.
        EXPECT_TRUE(PumpUntil(world, [&] { return done; }));
        return error;
    }
    // Asks for one leaderboard and waits for it. With race set, arena names the track; otherwise
    // the kills board is read and arena has no effect.
    BoardResult Board(const std::string& id, const std::string& country, bool monthly, bool race,
                      const std::string& arena) {
        BoardResult r;
        backend->GetLeaderboard(id, country, monthly, race, arena,
                                [&](const std::string& e, int rank, int score, const std::string& car,
                                    const std::vector<RankedPlayerData>& list) {
            r = BoardResult{true, e, rank, score, car, list};
        });
        EXPECT_TRUE(PumpUntil(world, [&] { return r.done; }));
        return r;
    }
};

class ClientAgainstServer : public ClientFixture {
protected:
    TestSupport::TestBackend server;
    void SetUp() override {
        ClientFixture::SetUp();
        backend->Configure(server.Url(), TestSupport::c_Token, TestSupport::c_Key);
        // Client and backend read the same counter, so their times agree on every checksum, and a
        // test moves both forward by changing server.now.
        DateHelper::SetClock([this] { return server.now.load(); });
    }
};

TEST_F(ClientAgainstServer, PlayersScoresBoardsCareerAndPilots) {
    ASSERT_EQ(Write([&](auto cb) { backend->CreatePlayer("u1", "Player#1234", "FR", cb); }), "");
    ASSERT_EQ(Write([&](auto cb) { backend->CreatePlayer("u2", "Bea", "DE", cb); }), "");
    // The player was created under another name; the board must show the later one.
    ASSERT_EQ(Write([&](auto cb) { backend->UpdatePlayer("u1", "Ann", "FR", cb); }), "");
    ASSERT_EQ(Write([&](auto cb) { backend->UpdateCar("u1", "car_monster", "4", "sticker_star", cb); }), "");
    ASSERT_EQ(Write([&](auto cb) { backend->SendScore("u1", "FR", "arena_1", 3, cb); }), "");
    server.now += 1; // a new second makes a new checksum
    ASSERT_EQ(Write([&](auto cb) { backend->SendScore("u1", "FR", "arena_2", 2, cb); }), "");
    // 9 kills beat the 3 + 2 of u1, which puts u1 second on the board over all arenas.
    ASSERT_EQ(Write([&](auto cb) { backend->SendScore("u2", "DE", "arena_1", 9, cb); }), "");
    ASSERT_EQ(Write([&](auto cb) { backend->SendRaceTime("u1", "FR", "race_1", 4520, cb); }), "");
    // For races the lower time wins: 4010 ranks ahead of 4520.
    ASSERT_EQ(Write([&](auto cb) { backend->SendRaceTime("u2", "DE", "race_1", 4010, cb); }), "");

    // The player's own car comes from this local hook, not from the backend. The server was told
    // car_monster, so the result says car_buggy while the list row still says car_monster.
    backend->m_equippedCar = [] { return std::string("car_buggy"); };
    BoardResult all = Board("u1", "World", false, false, "");
    EXPECT_EQ(all.error, "");
    EXPECT_EQ(all.rank, 2);
    EXPECT_EQ(all.score, 5) << "kills are summed per player";
    EXPECT_EQ(all.car, "car_buggy");
    ASSERT_EQ(all.list.size(), 2u);
    EXPECT_EQ(all.list[0].Nickname, "Bea");
    EXPECT_EQ(all.list[1].Nickname, "Ann");
    EXPECT_EQ(all.list[1].CarId, "car_monster");
    EXPECT_EQ(all.list[1].StickerId, "sticker_star");
    // The colour was sent as the text "4" and comes back as a number.
    EXPECT_EQ(all.list[1].Color, 4);

    // The country filter removes u2, who is registered in DE, so u1 moves up to first place.
    BoardResult france = Board("u1", "FR", true, false, "");
    EXPECT_EQ(france.rank, 1);
    EXPECT_EQ(france.list.size(), 1u);
    // The spaces around the arena name must be trimmed, or the lookup would miss the race.
    BoardResult race = Board("u1", "World", false, true, " race_1 ");
    EXPECT_EQ(race.error, "");
    EXPECT_EQ(race.rank, 2);
    EXPECT_EQ(race.score, 4520);
    BoardResult unranked = Board("u1", "World", false, true, "race_9");
    // Having no time on a track is a normal answer: rank -1, score 0 and an empty list.
    EXPECT_EQ(unranked.rank, -1);
    EXPECT_EQ(unranked.score, 0);
    EXPECT_TRUE(unranked.list.empty());

    bool done = false;
    std::vector<RaceTopData> career;
    backend->GetCareer("u2", "World", false, {"race_1", "race_2"},
                       [&](const std::string& e, const std::vector<RaceTopData>& b) {
        EXPECT_EQ(e, "");
        career = b;
        done = true;
    });
    ASSERT_TRUE(PumpUntil(world, [&] { return done; }));
    // The kills board comes first, then the requested races in the order asked. race_2 has no
    // times but keeps its place, so a caller can match boards by position.
    ASSERT_EQ(career.size(), 3u);
    EXPECT_EQ(career[0].LevelId, "kills");
    EXPECT_EQ(career[0].PlayerRank, 1);
    EXPECT_EQ(career[1].LevelId, "race_1");
    EXPECT_EQ(career[1].PlayerRank, 1);
    EXPECT_EQ(career[1].Ranking.size(), 2u);
    EXPECT_EQ(career[2].LevelId, "race_2");
    EXPECT_EQ(career[2].PlayerRank, -1);

    // The flag is reused; left at true, the next wait would end before the answer came.
    done = false;
    std::vector<RankedPlayerData> pilots;
    backend->GetPilots(20, [&](const std::string& e, const std::vector<RankedPlayerData>& p) {
        EXPECT_EQ(e, "");
        pilots = p;
        done = true;
    });
    ASSERT_TRUE(PumpUntil(world, [&] { return done; }));
    // 20 is an upper limit, so two registered players give two entries and no error.
    EXPECT_EQ(pilots.size(), 2u);
}

TEST_F(ClientAgainstServer, AFailedWriteReportsTheServersRefusal) {
    LogCapture log;
    // This player was never created, so the backend answers 404. The status must reach both the
    // callback and the log line.
    std::string error = Write([&](auto cb) { backend->UpdatePlayer("nobody", "Ann", "FR", cb); });
    EXPECT_NE(error.find("404"), std::string::npos) << error;
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "update player error : 404 "));
}

// A score post that gets no answer stays in the profile's outbox and is sent again once the
// player is registered; one whose answer was lost after the backend applied it counts once.
TEST_F(ClientAgainstServer, UnansweredPostsWaitInTheOutboxAndCountOnce) {
    // The outbox is kept in the current preferences, so posts left by earlier runs would spoil the
    // size check below.
    Engine::Prefs::Current().DeleteKey(BackendManager::c_OutboxKey);
    const std::string url = server.Url();
    backend->Configure("http://127.0.0.1:1", TestSupport::c_Token, TestSupport::c_Key); // nobody listens
    // The caller is told of the failure even though the post is kept and will be tried again.
    EXPECT_NE(Write([&](auto cb) { backend->SendScore("ob1", "FR", "arena_1", 4, cb); }), "");
    EXPECT_EQ(BackendManager::OutboxSize(), 1u) << "kept for later";

    backend->Configure(url, TestSupport::c_Token, TestSupport::c_Key);
    ASSERT_EQ(Write([&](auto cb) { backend->CreatePlayer("ob1", "Olly", "FR", cb); }), "");
    // Nothing asks for a resend here: the successful registration alone has to empty the outbox.
    ASSERT_TRUE(PumpUntil(world, [] { return BackendManager::OutboxSize() == 0; })) << "sent once registered";
    EXPECT_EQ(Board("ob1", "World", false, false, "").score, 4);

    // Applied, but the answer never reached the game: the same identity is sent again.
    const std::string secret = Engine::Prefs::Current().GetString(std::string(BackendManager::c_SecretKey) + "ob1");
    ASSERT_EQ(secret.size(), 64u);
    SkidlarkServer::ChecksumVerifier v;
    v.SetKey(TestSupport::c_Key);
    const std::string body = Engine::Json::MakeObject({{"checksum", v.Make(server.now.load())},
                                                       {"uniqueId", "ob1"},
                                                       {"country", "FR"},
                                                       {"arena", "arena_1"},
                                                       {"score", 5},
                                                       {"postId", "lostanswer01"}})
                                 .Dump();
    // Goes straight to the server past the client, so the backend has counted the post while the
    // client's outbox knows nothing of it.
    ASSERT_EQ(TestSupport::FetchWithSecret("POST", url + "/scores/kills", body, secret).status, 201);
    Engine::Json box = Engine::Json::MakeArray();
    // This entry carries the same id as the post just made, which is how the backend can recognise
    // the repeat.
    box.push_back(Engine::Json::MakeObject({{"id", "lostanswer01"},
                                            {"kind", "kills"},
                                            {"player", "ob1"},
                                            {"country", "FR"},
                                            {"arena", "arena_1"},
                                            {"score", 5},
                                            {"made", static_cast<int64_t>(server.now.load())}}));
    Engine::Prefs::Current().SetString(BackendManager::c_OutboxKey, box.Dump());
    // A new second gives the resend a different checksum, so only the post's id can mark it as a
    // repeat.
    server.now += 1;
    backend->ResendPending();
    // The entry must leave the outbox even though the backend had already applied it; otherwise it
    // would be sent again at each retry.
    ASSERT_TRUE(PumpUntil(world, [] { return BackendManager::OutboxSize() == 0; }));
    EXPECT_EQ(Board("ob1", "World", false, false, "").score, 9) << "4 + 5, the resent post once";
}

// The post is on disk before it leaves: a crash right after the results screen counted the
// match (no answer yet) finds it in the outbox at the next launch.
TEST_F(ClientFixture, APostIsOnDiskBeforeItIsSent) {
    TestSupport::TempDir dir;
    const std::string path = dir.File("prefs.db");
    // The child gets its own copy of the world and the client, and opens the store only there, so
    // the parent's preferences stay as they were.
    pid_t pid = fork();
    if (pid == 0) {
        Engine::Prefs::Current().Open(path);
        backend->Configure("http://127.0.0.1:1", TestSupport::c_Token, TestSupport::c_Key);
        // The callback may be null: a post can be sent without waiting for its result.
        backend->SendScore("crash1", "FR", "arena_1", 3, nullptr);
        // _exit runs no destructors or exit handlers, so the file holds only what SendScore had
        // already written itself.
        _exit(0); // as a kill: no flush, no answer
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Separates a child that died early from one that got through the send; without this, an empty
    // outbox would be hard to explain.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    Engine::Prefs p;
    p.Open(path);
    Engine::Json box = Engine::Json::ParseOrNull(p.GetString(BackendManager::c_OutboxKey));
    // Fatal on purpose, since the checks below index the first entry.
    ASSERT_EQ(box.size(), 1u);
    EXPECT_EQ(box[0].GetString("player"), "crash1");
    EXPECT_EQ(box[0].GetInt("score"), 3);
    EXPECT_EQ(p.GetString(std::string(BackendManager::c_SecretKey) + "crash1").size(), 64u) << "and its secret";
}

// What goes over the wire: methods, paths, headers and the indented bodies in order.
class ClientWire : public ClientFixture {
protected:
    // Picks an answer by how the request begins. The reads get the smallest body their parser
    // accepts and the writes fall through to 201, so these tests can fail only on what was sent.
    TestSupport::RawServer raw{[](const std::string& rq) {
        if (rq.find("GET /players/random") == 0) return TestSupport::RawServer::Answer(200, "[]");
        if (rq.find("GET /scores") == 0)
            return TestSupport::RawServer::Answer(200, R"({"playerRank":"no ranking","leaderboard":[]})");
        if (rq.find("POST /scores/career") == 0)
            return TestSupport::RawServer::Answer(200, R"({"kills":{"playerRank":{},"leaderboard":[]},"times":{}})");
        return TestSupport::RawServer::Answer(201, "{}");
    }};
    void SetUp() override {
        ClientFixture::SetUp();
        // The slash at the end of the address is deliberate: the request lines below must not
        // contain a doubled one.
        backend->Configure(raw.Url() + "/", "Tok3n", TestSupport::c_Key);
        // A fixed time makes the checksum the same on each run, so it can be written out in the
        // expected bodies.
        DateHelper::SetClock([] { return int64_t{1700000000}; });
    }
    // Gives the newest recorded request, so call it after the answer has arrived and before
    // another request is made.
    std::string Last() {
        auto r = raw.Requests();
        return r.empty() ? "" : r.back();
    }
    // The body starts after the blank line that ends the headers; the 4 skips the two line breaks.
    static std::string BodyOf(const std::string& rq) { return rq.substr(rq.find("\r\n\r\n") + 4); }
    static std::string LineOf(const std::string& rq) { return rq.substr(0, rq.find("\r\n")); }
};

TEST_F(ClientWire, RequestsHaveTheFixedFormAndBodyOrder) {
    // Bodies are compared character by character, including indentation and member order. The
    // quotes in one name check JSON escaping, and the id "a b/c" checks that a space and a slash
    // are encoded, so that an id cannot add a path segment.
    struct Case {
        std::function<void(Game::Backend::ErrorCallback)> op;
        std::string line;
        std::string body;
    } cases[] = {
        {[&](auto cb) { backend->CreatePlayer("u1", "Ann \"A\"", "FR", cb); }, "POST /players HTTP/1.1",
         "{\n  \"uniqueId\": \"u1\",\n  \"name\": \"Ann \\\"A\\\"\",\n  \"country\": \"FR\"\n}"},
        {[&](auto cb) { backend->UpdatePlayer("a b/c", "Ann", "FR", cb); }, "PUT /players/a%20b%2Fc HTTP/1.1",
         "{\n  \"name\": \"Ann\",\n  \"country\": \"FR\"\n}"},
        {[&](auto cb) { backend->UpdateCar("u1", "car_x", "7", "", cb); }, "PUT /players/u1/car HTTP/1.1",
         "{\n  \"idCar\": \"car_x\",\n  \"colorCar\": \"7\",\n  \"idSticker\": \"\"\n}"},
        {[&](auto cb) { backend->SendScore("u1", "FR", "arena_1", 4, cb); }, "POST /scores/kills HTTP/1.1",
         "{\n  \"checksum\": \"Qtq/JzMX+s8ktBACklBnkw==\",\n  \"uniqueId\": \"u1\",\n  \"country\": \"FR\",\n  "
         "\"arena\": \"arena_1\",\n  \"score\": 4,\n  \"postId\": \"*\"\n}"},
        {[&](auto cb) { backend->SendRaceTime("u1", "FR", "race_1", 4321, cb); }, "POST /scores/times HTTP/1.1",
         "{\n  \"checksum\": \"Qtq/JzMX+s8ktBACklBnkw==\",\n  \"uniqueId\": \"u1\",\n  \"country\": \"FR\",\n  "
         "\"arena\": \"race_1\",\n  \"score\": 4321,\n  \"postId\": \"*\"\n}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Write(c.op), "");
        std::string rq = Last();
        EXPECT_EQ(LineOf(rq), c.line);
        EXPECT_NE(rq.find("\r\nAuthorization: Bearer Tok3n\r\n"), std::string::npos) << rq;
        EXPECT_NE(rq.find("\r\nContent-Type: application/json\r\n"), std::string::npos) << rq;
        // Writes about a player carry its secret (64 hexadecimal digits).
        EXPECT_TRUE(std::regex_search(rq, std::regex("\r\nX-Player-Secret: [0-9a-f]{64}\r\n"))) << rq;
        // A post's identity is its own each time (32 hexadecimal digits), after the fixed members.
        std::string body = BodyOf(rq);
        // Only a well-formed id is replaced by the star. One of another length or with other
        // characters stays as it is and fails the comparison.
        body = std::regex_replace(body, std::regex("\"postId\": \"[0-9a-f]{32}\""), "\"postId\": \"*\"");
        EXPECT_EQ(body, c.body);
    }

    // Covers the monthly race path, with a space encoded in the player id and the arena name
    // trimmed.
    EXPECT_EQ(Board("u 1", "World", true, true, "  race_2 ").error, "");
    EXPECT_EQ(LineOf(Last()), "GET /scores/World/monthly/player/u%201/times/race_2 HTTP/1.1");
    EXPECT_NE(Last().find("\r\nContent-Type: application/json\r\n"), std::string::npos) << "also on GET";
    // For kills the arena argument must not appear in the path, and a board that is not monthly is
    // addressed as global.
    EXPECT_EQ(Board("u1", "FR", false, false, "ignored").error, "");
    EXPECT_EQ(LineOf(Last()), "GET /scores/FR/global/player/u1/kills HTTP/1.1");

    LogCapture log;
    bool done = false;
    backend->GetCareer("u1", "World", true, {"race_1", "race_2"},
                       [&](const std::string&, const std::vector<RaceTopData>&) { done = true; });
    ASSERT_TRUE(PumpUntil(world, [&] { return done; }));
    EXPECT_EQ(LineOf(Last()), "POST /scores/career/monthly HTTP/1.1");
    EXPECT_EQ(BodyOf(Last()), "{\n  \"uniqueId\": \"u1\",\n  \"country\": \"World\",\n  \"arenas\": [\n    "
                              "\"race_1\",\n    \"race_2\"\n  ]\n}");
    EXPECT_TRUE(log.Contains(raw.Url() + "/scores/career/monthly")) << "the address is logged";
    EXPECT_FALSE(log.Contains("Tok3n")) << "the token is never logged";

    done = false;
    backend->GetPilots(20, [&](const std::string&, const std::vector<RankedPlayerData>&) { done = true; });
    ASSERT_TRUE(PumpUntil(world, [&] { return done; }));
    EXPECT_EQ(LineOf(Last()), "GET /players/random/20 HTTP/1.1");
}

TEST_F(ClientWire, ANonPositiveScoreSendsNothingAndNeverCallsBack) {
    bool called = false;
    backend->SendScore("u1", "FR", "arena_1", 0, [&](const std::string&) { called = true; });
    backend->SendScore("u1", "FR", "arena_1", -3, [&](const std::string&) { called = true; });
    // A callback that should not come cannot be waited for, so the world runs 30 frames to give a
    // wrong one time to show up.
    TestSupport::RunFrames(world, 30);
    EXPECT_FALSE(called);
    EXPECT_TRUE(raw.Requests().empty());
    // Together with the empty request list, this shows that nothing is still queued to leave
    // later.
    EXPECT_EQ(Engine::Http::Pending(), 0);
}

// Answers the reference backend never gives.
struct BadAnswer {
    // Used as the ending of the test's name, so it must hold only characters gtest accepts there.
    const char* name;
    std::string answer; // "" = silence
    const char* errorPart;
};

class ClientBadAnswers : public ClientFixture, public ::testing::WithParamInterface<BadAnswer> {};

TEST_P(ClientBadAnswers, EveryReadReportsAnErrorWithEmptyData) {
    const BadAnswer& c = GetParam();
    // The same answer is given to every request, so both reads and the write below meet the same
    // fault.
    TestSupport::RawServer raw([&](const std::string&) { return c.answer; });
    backend->Configure(raw.Url(), "tok", TestSupport::c_Key);
    // Shortened so that the silent server costs a fraction of a second per request.
    backend->m_timeout = 0.3f;
    LogCapture log;
    BoardResult b = Board("u1", "World", false, false, "");
    EXPECT_FALSE(b.error.empty());
    EXPECT_NE(b.error.find(c.errorPart), std::string::npos) << b.error;
    EXPECT_EQ(b.rank, -1);
    EXPECT_TRUE(b.list.empty());
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "get leaderboard error : "));

    bool done = false;
    std::string error;
    // Starts with one element, so finding it empty proves that the callback handed over an empty
    // list.
    std::vector<RankedPlayerData> pilots{RankedPlayerData{}};
    backend->GetPilots(5, [&](const std::string& e, const std::vector<RankedPlayerData>& p) {
        error = e;
        pilots = p;
        done = true;
    });
    ASSERT_TRUE(PumpUntil(world, [&] { return done; }));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(pilots.empty());

    std::string werr = Write([&](auto cb) { backend->CreatePlayer("u1", "A", "FR", cb); });
    // Looks for a 200 in the canned status line. The garbage page has one, so the write succeeds
    // although both reads fail on the same bytes.
    if (c.answer.find(" 200 ") != std::string::npos)
        EXPECT_EQ(werr, "") << "a write's answer is not read";
    else
        EXPECT_FALSE(werr.empty());
    raw.Release();
}

// The answers fail at different stages: a status that reports an error, a body that is not JSON,
// bytes that are not HTTP, and no reply before the timeout.
INSTANTIATE_TEST_SUITE_P(
    Answers, ClientBadAnswers,
    ::testing::Values(BadAnswer{"ServerError", TestSupport::RawServer::Answer(500, "{}", "Internal Server Error"),
                                "500 Internal Server Error"},
                      BadAnswer{"Garbage", TestSupport::RawServer::Answer(200, "<html>oops"), "not valid JSON"},
                      BadAnswer{"NotHttp", "SSH-2.0-OpenSSH\r\n\r\n", ""}, BadAnswer{"Silence", "", "timed out"}),
    [](const auto& info) { return std::string(info.param.name); });

// JSON of the wrong shape fails the read that asked, naming what was expected (or the bad
// board), with an error line under the request's prefix and no partial data.
TEST_F(ClientFixture, AnswersOfTheWrongShapeFailTheirRead) {
    // Each body is valid JSON sent with status 200, so only the check of its shape can reject it.
    // In the second career case the kills board is fine and race_1 is a number; the whole read
    // must still fail and name that board.
    const struct {
        const char* name;
        const char* body;
        const char* errorPart;
    } cases[] = {
        {"leaderboard", "[1, 2]", "not a leaderboard"},
        {"leaderboard", "{\"playerRank\": 3}", "\"playerRank\" is neither"},
        {"career", "[]", "not a career summary"},
        {"career", "{\"kills\": {\"playerRank\": \"no ranking\"}, \"times\": {\"race_1\": 7}}", "board 'race_1'"},
        {"pilots", "{\"name\": \"Ann\"}", "not a list of players"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.body);
        TestSupport::RawServer raw([&](const std::string&) { return TestSupport::RawServer::Answer(200, c.body); });
        backend->Configure(raw.Url(), "tok", TestSupport::c_Key);
        // A new capture for each case, so an error line from an earlier one cannot satisfy the
        // checks.
        LogCapture log;
        std::string error;
        bool done = false, data = false;
        const std::string which = c.name;
        if (which == "leaderboard") {
            BoardResult b = Board("u1", "World", false, false, "");
            error = b.error;
            // True if anything got through in spite of the error: a row in the list or a rank
            // other than -1.
            data = !b.list.empty() || b.rank != -1;
            // Board() has already waited, so the shared wait below ends at once for this branch.
            done = true;
        } else if (which == "career") {
            backend->GetCareer("u1", "World", false, {"race_1"},
                               [&](const std::string& e, const std::vector<RaceTopData>& b) {
                error = e;
                data = !b.empty();
                done = true;
            });
        } else {
            backend->GetPilots(5, [&](const std::string& e, const std::vector<RankedPlayerData>& p) {
                error = e;
                data = !p.empty();
                done = true;
            });
        }
        ASSERT_TRUE(PumpUntil(world, [&] { return done; }));
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
        EXPECT_FALSE(data);
        // The line carries the HTTP status, which is 200 here because the request itself went well
        // and only its content was refused.
        EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, " error : 200 "));
        EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, c.errorPart));
        raw.Release();
    }
}

TEST_F(ClientFixture, AnUnusableConfigurationFailsEveryRequestWithItsReason) {
    struct Case {
        // Each row spoils one setting, and part is the piece of the message that tells the user
        // which: plain http outside loopback, an unsupported scheme, the token, or the key.
        std::string url, token, key, part;
    } cases[] = {
        {"http://example.com", "tok", TestSupport::c_Key, "loopback"},
        {"ftp://127.0.0.1", "tok", TestSupport::c_Key, "scheme"},
        {"https://example.com", "", TestSupport::c_Key, "SKIDLARK_BACKEND_TOKEN"},
        {"https://example.com", "tok", "1234", "SKIDLARK_BACKEND_KEY"},
    };
    for (const Case& c : cases) {
        backend->Configure(c.url, c.token, c.key);
        EXPECT_FALSE(backend->EnsureBackend());
        // A refused configuration still calls back with its reason, so a caller waiting for the
        // result is not left hanging. A score of zero or less differs: it is dropped without a
        // callback.
        std::string error = Write([&](auto cb) { backend->CreatePlayer("u1", "A", "FR", cb); });
        EXPECT_NE(error.find(c.part), std::string::npos) << c.url << ": " << error;
    }
}

} // namespace
