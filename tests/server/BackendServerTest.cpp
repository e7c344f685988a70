// The reference backend over real HTTP on loopback: access checks, validation, checksums,
// ranking rules, storage and the configuration endpoint.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/Json.h"
#include "engine/core/Rng.h"
#include "server/ChecksumVerifier.h"
#include "server/SqliteStore.h"
#include "tests/support/BackendTestSupport.h"

using Engine::Json;
using TestSupport::Fetch;

namespace {

// The suite runs on each store: "sqlite" (a temporary file) and "redis" (a redis-server of
// the test's own).
class ServerTest : public ::testing::TestWithParam<std::string> {
protected:
    // Declared before the backend and so destroyed after it, since members go in reverse order:
    // the backend never outlives the store it talks to. Stays null in the sqlite runs.
    std::unique_ptr<TestSupport::TestRedis> redis;
    std::unique_ptr<TestSupport::TestBackend> backend;
    // Set up with the test key, so the checksums that Score makes are ones the backend accepts.
    SkidlarkServer::ChecksumVerifier checksum;

    void SetUp() override {
        ASSERT_TRUE(checksum.SetKey(TestSupport::c_Key));
        if (GetParam() == "redis") {
            // The skip returns from SetUp with the backend still null. That does no harm, as
            // GoogleTest doesn't run the body of a test skipped here.
            if (!TestSupport::TestRedis::Installed()) GTEST_SKIP() << TestSupport::TestRedis::c_Missing;
            redis = std::make_unique<TestSupport::TestRedis>();
            // The redis-server must be up first, because the backend is given its address.
            backend = std::make_unique<TestSupport::TestBackend>("", redis->StoreAddress());
        } else {
            backend = std::make_unique<TestSupport::TestBackend>();
        }
    }

    std::string Url(const std::string& path) { return backend->Url() + path; }
    // Fetch sends the right bearer token when none is passed, so these helpers test what comes
    // after the access check.
    long Post(const std::string& path, const std::string& body) { return Fetch("POST", Url(path), body).status; }
    long Put(const std::string& path, const std::string& body) { return Fetch("PUT", Url(path), body).status; }
    // A status other than 200 is recorded but doesn't stop the test, and an unreadable body comes
    // back as null. Callers that index into the answer therefore assert its size or type first.
    Json Get(const std::string& path) {
        auto r = Fetch("GET", Url(path));
        EXPECT_EQ(r.status, 200) << path << " " << r.body;
        return Json::ParseOrNull(r.body);
    }

    // Expects 201, so the id must be new to this test's store: registering a known player again
    // answers 200 and would fail here.
    void AddPlayer(const std::string& id, const std::string& name, const std::string& country = "FR") {
        Json b = Json::MakeObject({{"uniqueId", id}, {"name", name}, {"country", country}});
        ASSERT_EQ(Post("/players", b.Dump()), 201);
    }
    // With at left at 0, the checksum is made for the backend's current second. A second post by
    // the same player to the same kind of board in that second is refused as a replay, so tests
    // that post repeatedly pass different times or move the clock.
    long Score(const std::string& kind, const std::string& id, int score, const std::string& country = "FR",
               const std::string& arena = "arena_1", int64_t at = 0) {
        Json b = Json::MakeObject({{"checksum", checksum.Make(at ? at : backend->now.load())},
                                   {"uniqueId", id},
                                   {"country", country},
                                   {"arena", arena},
                                   {"score", score}});
        return Post("/scores/" + kind, b.Dump());
    }
};

TEST_P(ServerTest, RequestsWithoutTheRightBearerTokenAreRefused) {
    const std::string url = Url("/players/random/5");
    EXPECT_EQ(Fetch("GET", url, "", "").status, 401);
    EXPECT_EQ(Fetch("GET", url, "", "wrong").status, 401);
    // One token has the right length but the wrong content, the next is the right one plus a
    // character. A comparison of lengths only, or of the beginning only, would let one of them
    // through.
    std::string sameLength(std::string(TestSupport::c_Token).size(), 'x');
    EXPECT_EQ(Fetch("GET", url, "", sameLength).status, 401);
    EXPECT_EQ(Fetch("GET", url, "", std::string(TestSupport::c_Token) + "x").status, 401);
    EXPECT_EQ(Fetch("GET", url).status, 200);
    // The health check is open, for load balancers and start-up scripts.
    EXPECT_EQ(Fetch("GET", Url("/health"), "", "").status, 200);
}

// Every change to a player and every score posted for it needs that player's own secret.
TEST_P(ServerTest, EveryPlayerWriteNeedsThatPlayersSecret) {
    AddPlayer("victim", "Vic");
    AddPlayer("thief", "Tom");
    // The write with this secret has to succeed below, so it must be the one the player was
    // registered with.
    const std::string mine = TestSupport::PlayerSecretFor("victim");
    const std::string theirs = TestSupport::PlayerSecretFor("thief");
    // Refused posts must not use up the checksum. While the backend's clock stands still, the
    // owner's post carries the same one as the three refused before it, and must still be
    // accepted.
    auto score = [&] {
        return Json::MakeObject({{"checksum", checksum.Make(backend->now.load())},
                                 {"uniqueId", "victim"},
                                 {"country", "FR"},
                                 {"arena", "arena_1"},
                                 {"score", 5}})
            .Dump();
    };
    // The body is a function, called for each request, so that score bodies get a checksum made at
    // the time of sending.
    struct Write {
        const char* what;
        const char* method;
        std::string path;
        std::function<std::string()> body;
    };
    const std::vector<Write> writes =
        {
            {"rename", "PUT", "/players/victim", [] { return std::string(R"({"name":"Pwned","country":"FR"})"); }},
            {"car", "PUT", "/players/victim/car",
             [] { return std::string(R"({"idCar":"car_x","colorCar":"1","idSticker":""})"); }},
            {"re-register", "POST", "/players",
             [] { return std::string(R"({"uniqueId":"victim","name":"Pwned","country":"FR"})"); }},
            {"kills", "POST", "/scores/kills", score},
            {"times", "POST", "/scores/times",
             [&] {
        // The kills body is reused with a plausible time, since 5 is far too small for one. The
        // checksum stays good because it is made from the time of posting, not from the score.
        Json b = Json::ParseOrNull(score());
        b["score"] = 6000;
        return b.Dump();
             }},
    };
    for (const Write& w : writes) {
        SCOPED_TRACE(w.what);
        EXPECT_EQ(TestSupport::FetchWithSecret(w.method, Url(w.path), w.body(), "").status, 403) << "no secret";
        EXPECT_EQ(TestSupport::FetchWithSecret(w.method, Url(w.path), w.body(), theirs).status, 403)
            << "another player's secret";
        EXPECT_EQ(TestSupport::FetchWithSecret(w.method, Url(w.path), w.body(), std::string(40, 'x')).status, 403)
            << "a made-up secret";
        // A secret of the wrong form is a bad request, not a refusal: the 40 letters above pass
        // the check of form and get 403, while this one gets 400.
        EXPECT_EQ(TestSupport::FetchWithSecret(w.method, Url(w.path), w.body(), "short").status, 400);
        const long ok = TestSupport::FetchWithSecret(w.method, Url(w.path), w.body(), mine).status;
        // Score posts answer 201, changes to an existing player 200.
        EXPECT_TRUE(ok == 200 || ok == 201) << ok;
    }
    Json pilots = Get("/scores/World/global/player/victim/kills");
    // A refused kills post that counted all the same would add another 5 and show here as 10 or
    // more.
    EXPECT_EQ(pilots.At("playerRank").GetInt("score"), 5) << "only the owner's post counted";
    EXPECT_EQ(pilots.At("leaderboard")[0].GetString("name"), "Pwned") << "renamed by its owner only";

    // Created without a secret of its own: the backend makes one and answers it, once.
    auto made = TestSupport::FetchWithSecret("POST", Url("/players"),
                                             R"({"uniqueId":"fresh","name":"Fay","country":"FR"})", "");
    EXPECT_EQ(made.status, 201);
    const std::string secret = Json::ParseOrNull(made.body).GetString("secret");
    EXPECT_EQ(secret.size(), 64u) << made.body;
    // The secret from the answer must work for later writes, as it is the only copy the client
    // gets.
    EXPECT_EQ(
        TestSupport::FetchWithSecret("PUT", Url("/players/fresh"), R"({"name":"Fae","country":"FR"})", secret).status,
        200);
    EXPECT_EQ(
        TestSupport::FetchWithSecret("POST", Url("/players"), R"({"uniqueId":"fresh","name":"Fay","country":"FR"})", "")
            .status,
        403)
        << "the secret is given once, at creation";
}

// A player registered before players had secrets is claimed by the first creation that
// carries one; nobody else can claim it after that.
TEST_P(ServerTest, APlayerFromBeforeSecretsIsClaimedOnce) {
    {
        // Opens the backend's own storage directly, because a player created over HTTP always ends
        // up with a secret. The block closes this second store before the requests begin.
        std::string error;
        auto store = SkidlarkServer::Store::Open(
            GetParam() == "redis" ? redis->StoreAddress() : "sqlite:" + backend->dbPath(), "", error);
        ASSERT_TRUE(store) << error;
        store->CreatePlayer("old", "Olga", "FR", backend->now.load());
        ASSERT_TRUE(store->AddScore(SkidlarkServer::BoardKind::Kills, "old", "FR", "arena_1", 4, backend->now.load()));
    }
    const std::string body = R"({"uniqueId":"old","name":"Olga","country":"FR"})";
    // Even the secret that claims the player further down is refused here: an update never claims,
    // only a creation does.
    EXPECT_EQ(TestSupport::FetchWithSecret("PUT", Url("/players/old"), R"({"name":"X","country":"FR"})",
                                           TestSupport::PlayerSecretFor("old"))
                  .status,
              403)
        << "not claimed yet";
    EXPECT_EQ(TestSupport::FetchWithSecret("POST", Url("/players"), body, "").status, 403) << "a claim needs a secret";
    EXPECT_EQ(TestSupport::FetchWithSecret("POST", Url("/players"), body, TestSupport::PlayerSecretFor("old")).status,
              200);
    EXPECT_EQ(TestSupport::FetchWithSecret("POST", Url("/players"), body, TestSupport::PlayerSecretFor("other")).status,
              403)
        << "claimed once";
    EXPECT_EQ(Score("kills", "old", 2), 201);
    // The 4 kills stored before the claim and the 2 posted after it make 6.
    EXPECT_EQ(Get("/scores/World/global/player/old/kills").At("playerRank").GetInt("score"), 6) << "its past kept";
}

// A post resent (its answer never came) carries the same identity and counts once, whatever
// its checksum; two posts of one second are two posts.
TEST_P(ServerTest, APostsIdentityIsAppliedOnce) {
    AddPlayer("p1", "Ann");
    // The identity and the checksum's second vary independently, so each call below can repeat one
    // of them and change the other.
    auto post = [&](const std::string& id, int64_t at) {
        Json b = Json::MakeObject({{"checksum", checksum.Make(at)},
                                   {"uniqueId", "p1"},
                                   {"country", "FR"},
                                   {"arena", "arena_1"},
                                   {"score", 3},
                                   {"postId", id}});
        return Fetch("POST", Url("/scores/kills"), b.Dump());
    };
    const int64_t now = backend->now.load();
    EXPECT_EQ(post("match-0001", now).status, 201);
    // The checksum is made for another second and is therefore unused, so only the repeated
    // identity can mark this post as a duplicate. The answer is 200 rather than 201, which lets a
    // client treat its resend as done.
    auto again = post("match-0001", now + 1);
    EXPECT_EQ(again.status, 200);
    EXPECT_TRUE(Json::ParseOrNull(again.body).GetBool("duplicate")) << again.body;
    // Without an identity, this reused checksum would get 401 as a replay. The known identity has
    // to win, or a client resending the same bytes would take its counted post for a refused one.
    EXPECT_EQ(post("match-0001", now).status, 200) << "the very same body again: still once";
    // Same player, board and second as the first post, hence the same checksum, but a new identity
    // makes it a post of its own.
    EXPECT_EQ(post("match-0002", now).status, 201) << "another match in the same second";
    EXPECT_EQ(post("bad id", now).status, 400);
    // Of the five posts two count, 3 + 3 = 6.
    EXPECT_EQ(Get("/scores/World/global/player/p1/kills").At("playerRank").GetInt("score"), 6);
}

TEST_P(ServerTest, UnknownPathsAndWrongMethodsGet404And405) {
    // A path the server doesn't know gets 404, and a known path with the wrong method 405. No
    // player is registered here, so the answer must come from path and method alone. The empty
    // segment in "/players//car" makes the path unknown, not the player.
    struct Case {
        const char* method;
        const char* path;
        long status;
    } cases[] = {
        {"GET", "/nothing", 404},
        {"GET", "/players//car", 404},
        {"GET", "/scores/x", 404},
        {"DELETE", "/players", 405},
        {"GET", "/players", 405},
        {"GET", "/scores/kills", 405},
        {"POST", "/config", 405},
        {"PUT", "/scores/career/global", 405},
        {"POST", "/scores/World/global/player/p1/kills", 405},
        {"GET", "/scores/World/global/player/p1/laps", 404},
    };
    // Methods without a body are sent without one (a body on them is refused as bad framing).
    for (const Case& c : cases) {
        const bool bodiless = std::string(c.method) == "GET" || std::string(c.method) == "DELETE";
        EXPECT_EQ(Fetch(c.method, Url(c.path), bodiless ? "" : "{}").status, c.status) << c.method << " " << c.path;
    }
}

TEST_P(ServerTest, MalformedAndImplausibleBodiesGet400) {
    AddPlayer("p1", "Ann");
    // A name of 33 characters is already too long.
    const std::string longName(33, 'a');
    // The score rows carry a worthless checksum, which by itself would get 401. The expected 400
    // shows that the fields are checked before the checksum. The kills rows go just outside the
    // range with 0 and 201, then try a fraction and a number given as a string.
    struct Case {
        const char* path;
        std::string body;
    } cases[] = {
        {"/players", "{\"uniqueId\":"},
        {"/players", "[1,2]"},
        {"/players", "{\"uniqueId\":\"p2\",\"name\":\"Bo\"}"},
        {"/players", "{\"uniqueId\":7,\"name\":\"Bo\",\"country\":\"FR\"}"},
        {"/players", "{\"uniqueId\":\"p2\",\"name\":\"" + longName + "\",\"country\":\"FR\"}"},
        {"/players", "{\"uniqueId\":\"p2\",\"name\":\"a\\u0007b\",\"country\":\"FR\"}"},
        {"/players", "{\"uniqueId\":\"p2\",\"name\":\"\",\"country\":\"FR\"}"},
        {"/players", "{\"uniqueId\":\"p 2\",\"name\":\"Bo\",\"country\":\"FR\"}"},
        {"/players", "{\"uniqueId\":\"p2\",\"name\":\"Bo\",\"country\":\"FRAN\"}"},
        {"/scores/kills", "{\"checksum\":\"x\",\"uniqueId\":\"p1\",\"country\":\"FR\",\"arena\":\"a\",\"score\":0}"},
        {"/scores/kills", "{\"checksum\":\"x\",\"uniqueId\":\"p1\",\"country\":\"FR\",\"arena\":\"a\",\"score\":201}"},
        {"/scores/kills", "{\"checksum\":\"x\",\"uniqueId\":\"p1\",\"country\":\"FR\",\"arena\":\"a\",\"score\":2.5}"},
        {"/scores/kills",
         "{\"checksum\":\"x\",\"uniqueId\":\"p1\",\"country\":\"FR\",\"arena\":\"a\",\"score\":\"3\"}"},
        {"/scores/times", "{\"checksum\":\"x\",\"uniqueId\":\"p1\",\"country\":\"FR\",\"arena\":\"a\",\"score\":10}"},
        {"/scores/times",
         "{\"checksum\":\"x\",\"uniqueId\":\"p1\",\"country\":\"FR\",\"arena\":\"a b\",\"score\":4000}"},
        {"/scores/career/global", "{\"uniqueId\":\"p1\",\"country\":\"FR\",\"arenas\":\"race_1\"}"},
        {"/scores/career/global", "{\"uniqueId\":\"p1\",\"country\":\"FR\",\"arenas\":[1]}"},
        {"/scores/career/weekly", "{\"uniqueId\":\"p1\",\"country\":\"FR\",\"arenas\":[]}"},
    };
    for (const Case& c : cases) {
        auto r = Fetch("POST", Url(c.path), c.body);
        EXPECT_EQ(r.status, 400) << c.path << " " << c.body << " -> " << r.body;
        // Each refusal must also be JSON with a text under "error", not just a status.
        EXPECT_TRUE(Json::ParseOrNull(r.body).At("error").IsString()) << r.body;
    }
    // Invalid UTF-8 in a name.
    EXPECT_EQ(Post("/players", std::string("{\"uniqueId\":\"p3\",\"name\":\"a\xC3(\",\"country\":\"FR\"}")), 400);
    // The player exists and an empty sticker is allowed, so the five-character colour is what gets
    // this refused.
    EXPECT_EQ(Put("/players/p1/car", "{\"idCar\":\"car_x\",\"colorCar\":\"12345\",\"idSticker\":\"\"}"), 400);
}

TEST_P(ServerTest, OversizedBodiesGet413) {
    // The 20000-letter name also breaks the rule on name length, which would give 400. The size of
    // the body has to be judged first for 413 to come back.
    std::string big = "{\"uniqueId\":\"p1\",\"name\":\"" + std::string(20000, 'a') + "\",\"country\":\"FR\"}";
    EXPECT_EQ(Post("/players", big), 413);
    // Deep nesting within the size limit is just a bad body.
    EXPECT_EQ(Post("/players", std::string(8000, '[') + std::string(8000, ']')), 400);
    // The server must still be answering after both bodies.
    EXPECT_EQ(Fetch("GET", Url("/health"), "", "").status, 200);
}

TEST_P(ServerTest, BadPathSegmentsGet400) {
    AddPlayer("p1", "Ann");
    // The player exists, so the paths fail for their bad segment and not for an unknown id.
    // Segments are judged after decoding: %20 is a space, %2e%2e is "..", %3B a semicolon. For the
    // random pilots, 0 and 101 are out of range, while 100 is served in a later test.
    const char* paths[] = {
        "/scores/World/global/player/p%20x/kills",
        "/scores/World/global/player/%2e%2e/kills",
        "/scores/F/global/player/p1/kills",
        "/scores/World/weekly/player/p1/kills",
        "/scores/World/global/player/p1/times/a%3Bb",
        "/players/random/0",
        "/players/random/101",
        "/players/random/abc",
        "/players/random/-1",
    };
    for (const char* p : paths) EXPECT_EQ(Fetch("GET", Url(p)).status, 400) << p;
    // An unknown id of normal length gets 404, so the 400 for these 65 characters shows that the
    // id's form is checked before the player is looked up.
    std::string longId(65, 'a');
    EXPECT_EQ(Put("/players/" + longId, "{\"name\":\"A\",\"country\":\"FR\"}"), 400);
}

TEST_P(ServerTest, NamesWithSqlMetacharactersAreStoredVerbatim) {
    // Quotes, LIKE wildcards, a backslash and multi-byte characters: each must come back byte for
    // byte, neither rejected nor altered.
    const std::vector<std::string> names = {"Robert'); DROP TABLE players;--", "%_\"\\ *", "名前 🚗", "a' OR '1'='1"};
    for (size_t i = 0; i < names.size(); ++i) AddPlayer("p" + std::to_string(i), names[i]);
    // Asking for 10 when only four players exist returns all four. Their order is random, so both
    // lists are sorted before they are compared.
    Json pilots = Get("/players/random/10");
    ASSERT_TRUE(pilots.IsArray());
    std::vector<std::string> got;
    for (const Json& p : pilots.items()) got.push_back(p.GetString("name"));
    std::sort(got.begin(), got.end());
    std::vector<std::string> want = names;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    // And the same names through a board answer.
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(Score("kills", "p" + std::to_string(i), 1), 201);
    Json board = Get("/scores/World/global/player/p0/kills");
    got.clear();
    for (const Json& p : board.At("leaderboard").items()) got.push_back(p.GetString("name"));
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want);
}

TEST_P(ServerTest, PlayersAreCreatedUpdatedAndMustExistForScores) {
    // The checksum is good here, so the 404 comes from the missing player alone: a score never
    // creates one.
    EXPECT_EQ(Score("kills", "ghost", 3), 404);
    EXPECT_EQ(Put("/players/ghost", "{\"name\":\"A\",\"country\":\"FR\"}"), 404);
    AddPlayer("p1", "Ann");
    // Registering again is harmless: the client does it after any failed write.
    EXPECT_EQ(Post("/players", "{\"uniqueId\":\"p1\",\"name\":\"Ann2\",\"country\":\"DE\"}"), 200);
    // The name set here is the one the board must show below, not "Ann2" from the second
    // registration.
    EXPECT_EQ(Put("/players/p1", "{\"name\":\"Annie\",\"country\":\"DE\"}"), 200);
    EXPECT_EQ(Put("/players/p1/car", "{\"idCar\":\"car_monster\",\"colorCar\":\"3\",\"idSticker\":\"sticker_skull\"}"),
              200);
    EXPECT_EQ(Score("kills", "p1", 4, "DE"), 201);
    // The score was posted for DE, so it is found on that country's board, and its row carries the
    // name and car from the two updates above.
    Json board = Get("/scores/DE/global/player/p1/kills");
    ASSERT_EQ(board.At("leaderboard").size(), 1u);
    const Json& row = board.At("leaderboard")[size_t{0}];
    EXPECT_EQ(row.GetString("name"), "Annie");
    EXPECT_EQ(row.At("car").GetString("idCar"), "car_monster");
    EXPECT_EQ(row.At("car").GetString("idSticker"), "sticker_skull");
    EXPECT_EQ(row.At("car").GetString("colorCar"), "3");
}

TEST_P(ServerTest, ChecksumsMustBeFreshUnusedAndMadeWithTheKey) {
    AddPlayer("p1", "Ann");
    AddPlayer("p2", "Ben");
    const int64_t now = backend->now.load();
    EXPECT_EQ(Score("kills", "p1", 1, "FR", "arena_1", now), 201);
    // Player, board and second all match the post before, and together they make it a replay.
    // Changing any one of them, as the following posts do, makes the checksum usable again.
    EXPECT_EQ(Score("kills", "p1", 1, "FR", "arena_1", now), 401) << "replayed";
    // The same second for another player or the other board is not a replay.
    EXPECT_EQ(Score("kills", "p2", 1, "FR", "arena_1", now), 201);
    EXPECT_EQ(Score("times", "p1", 3000, "FR", "race_1", now), 201);
    // The window reaches about ten minutes either way: 601 seconds off is refused on both sides,
    // 599 is accepted. Exactly 600 isn't tested.
    EXPECT_EQ(Score("kills", "p1", 1, "FR", "arena_1", now - 601), 401) << "expired";
    EXPECT_EQ(Score("kills", "p1", 1, "FR", "arena_1", now + 601), 401) << "from the future";
    EXPECT_EQ(Score("kills", "p1", 1, "FR", "arena_1", now - 599), 201) << "inside the window";

    // Makes well-formed checksums with a different key. The one used below is for now + 1, a
    // second inside the window and not yet used, so only the key can be the reason for its
    // refusal.
    SkidlarkServer::ChecksumVerifier other;
    ASSERT_TRUE(other.SetKey("ffeeddccbbaa99887766554433221100"));
    // Malformed and empty checksums get 401 like one made with the wrong key, not the 400 of other
    // bad fields.
    for (const std::string& bad :
         {other.Make(now + 1), std::string("not base64!"), std::string("QUFB"), std::string("")}) {
        Json b = Json::MakeObject(
            {{"checksum", bad}, {"uniqueId", "p1"}, {"country", "FR"}, {"arena", "arena_1"}, {"score", 1}});
        EXPECT_EQ(Post("/scores/kills", b.Dump()), 401) << bad;
    }
}

TEST_P(ServerTest, RankingKeepsBestTimesSumsKillsAndSharesTies) {
    AddPlayer("a", "Ann", "FR");
    AddPlayer("b", "Ben", "FR");
    AddPlayer("c", "Cid", "DE");
    AddPlayer("d", "Dee", "FR");
    int64_t t = backend->now.load();
    // Gives each post the next second. This keeps the posts of one player from being refused as
    // replays and fixes the order in which totals are reached, which decides ties. Nine posts stay
    // well inside the checksum window.
    auto at = [&] { return ++t; };
    EXPECT_EQ(Score("kills", "a", 3, "FR", "arena_1", at()), 201);
    EXPECT_EQ(Score("kills", "a", 4, "FR", "arena_2", at()), 201); // a: 7 in all arenas
    EXPECT_EQ(Score("kills", "b", 7, "FR", "arena_1", at()), 201); // b ties a
    EXPECT_EQ(Score("kills", "c", 9, "DE", "arena_1", at()), 201);
    EXPECT_EQ(Score("times", "a", 5000, "FR", "race_1", at()), 201);
    EXPECT_EQ(Score("times", "a", 6000, "FR", "race_1", at()), 201); // slower: a keeps 5000
    EXPECT_EQ(Score("times", "b", 4500, "FR", "race_1", at()), 201);
    EXPECT_EQ(Score("times", "c", 4000, "DE", "race_1", at()), 201);
    EXPECT_EQ(Score("times", "c", 9000, "DE", "race_2", at()), 201);

    Json world = Get("/scores/World/global/player/a/kills");
    ASSERT_EQ(world.At("leaderboard").size(), 3u);
    EXPECT_EQ(world.At("leaderboard")[size_t{0}].GetString("name"), "Cid");
    EXPECT_EQ(world.At("leaderboard")[size_t{0}].GetInt("rank"), 1);
    // The totals are 9 for c and 7 each for a and b, so the ranks run 1, 2, 2. The 7 of a is the
    // sum of 3 and 4 from two arenas.
    EXPECT_EQ(world.At("leaderboard")[size_t{1}].GetInt("rank"), 2);
    EXPECT_EQ(world.At("leaderboard")[size_t{2}].GetInt("rank"), 2);
    EXPECT_EQ(world.At("leaderboard")[size_t{1}].GetString("name"), "Ann") << "equal totals: first to reach it first";
    EXPECT_EQ(world.At("playerRank").GetInt("rank"), 2);
    EXPECT_EQ(world.At("playerRank").GetInt("score"), 7);

    Json france = Get("/scores/FR/global/player/b/kills");
    EXPECT_EQ(france.At("leaderboard").size(), 2u);
    // With c on the German board, a and b lead the French one with 7 each. b is listed second but
    // shares rank 1.
    EXPECT_EQ(france.At("playerRank").GetInt("rank"), 1);

    Json times = Get("/scores/World/global/player/a/times/race_1");
    ASSERT_EQ(times.At("leaderboard").size(), 3u);
    // Lower is better for times: 4000, 4500, 5000. The 9000 that c drove belongs to race_2 and
    // must not appear here.
    EXPECT_EQ(times.At("leaderboard")[size_t{0}].GetInt("score"), 4000);
    EXPECT_EQ(times.At("leaderboard")[size_t{2}].GetInt("score"), 5000);
    EXPECT_EQ(times.At("playerRank").GetInt("rank"), 3);
    EXPECT_EQ(times.At("playerRank").GetInt("score"), 5000);

    // For an unranked player, playerRank is this text instead of an object. d is unranked for want
    // of kills, and a on the German board because its kills were posted for FR.
    EXPECT_EQ(Get("/scores/World/global/player/d/kills").At("playerRank").AsString(""), "no ranking");
    EXPECT_EQ(Get("/scores/DE/global/player/a/kills").At("playerRank").AsString(""), "no ranking");

    // One request answers the kills board together with a times board for each arena named. The
    // arenas are asked for out of alphabetical order, so a sorted answer would fail the check on
    // order below.
    Json career = Json::ParseOrNull(
        Fetch("POST", Url("/scores/career/global"),
              "{\"uniqueId\":\"a\",\"country\":\"World\",\"arenas\":[\"race_2\",\"race_1\"]}")
            .body);
    ASSERT_TRUE(career.IsObject());
    EXPECT_EQ(career.At("kills").At("playerRank").GetInt("rank"), 2);
    ASSERT_EQ(career.At("times").members().size(), 2u);
    EXPECT_EQ(career.At("times").members()[0].first, "race_2") << "boards in the order asked";
    // A board is returned even for an arena where the player has no time.
    EXPECT_EQ(career.At("times").At("race_2").At("playerRank").AsString(""), "no ranking");
    EXPECT_EQ(career.At("times").At("race_1").At("leaderboard").size(), 3u);
}

TEST_P(ServerTest, MonthlyBoardsHoldOnlyTheCurrentUtcMonth) {
    AddPlayer("a", "Ann");
    backend->now = 1706745599; // 2024-01-31 23:59:59 UTC
    EXPECT_EQ(Score("kills", "a", 5), 201);
    EXPECT_EQ(Get("/scores/World/monthly/player/a/kills").At("playerRank").GetInt("score"), 5);
    backend->now = 1706745600; // 2024-02-01 00:00:00 UTC
    // Only one second has passed since the 5 kills, but it crossed into February by the backend's
    // clock, which decides the month. A window of the last 30 days would still count them.
    EXPECT_EQ(Get("/scores/World/monthly/player/a/kills").At("playerRank").AsString(""), "no ranking");
    EXPECT_EQ(Score("kills", "a", 2), 201);
    EXPECT_EQ(Get("/scores/World/monthly/player/a/kills").At("playerRank").GetInt("score"), 2);
    // The global board spans both months, 5 + 2 = 7.
    EXPECT_EQ(Get("/scores/World/global/player/a/kills").At("playerRank").GetInt("score"), 7);
}

TEST_P(ServerTest, RandomPilotsAreASampleOfRegisteredPlayers) {
    for (int i = 0; i < 30; ++i) AddPlayer("p" + std::to_string(i), "Name" + std::to_string(i));
    Json a = Get("/players/random/20");
    ASSERT_EQ(a.size(), 20u);
    // Each player has a name of its own, so fewer than 20 distinct names would mean that one was
    // drawn twice.
    std::set<std::string> seen;
    for (const Json& p : a.items()) {
        seen.insert(p.GetString("name"));
        // None of these players ever set a car, yet the field must still be an object.
        EXPECT_TRUE(p.At("car").IsObject());
    }
    EXPECT_EQ(seen.size(), 20u) << "no player twice";
    // A request for more than there are gets each player once, without repeats to fill it up.
    EXPECT_EQ(Get("/players/random/100").size(), 30u);
}

TEST_P(ServerTest, GarbageNeverCrashesTheServer) {
    AddPlayer("p1", "Ann");
    // A fixed seed makes a failing round come back with the same bytes.
    Engine::Rng::Seed(7);
    const char* targets[] = {"/players",      "/players/p1",   "/players/p1/car",
                             "/scores/kills", "/scores/times", "/scores/career/global"};
    // Paired by position with the targets above. Both arrays must keep the same length, and the 6
    // in the loop must match it.
    const char* methods[] = {"POST", "PUT", "POST", "POST", "POST", "POST"};
    for (int round = 0; round < 40; ++round) {
        std::string body;
        int len = Engine::Rng::Range(0, 200);
        for (int i = 0; i < len; ++i) body.push_back(static_cast<char>(Engine::Rng::Range(0, 256)));
        // Odd rounds put the random bytes inside the start of a valid object, so that the parser
        // gets past the first character before it meets them.
        if (round % 2) body = std::string("{\"uniqueId\":\"p1\",\"name\":").append(body).append("}");
        size_t k = static_cast<size_t>(round) % 6;
        long status = Fetch(methods[k], Url(targets[k]), body).status;
        // Only a 4xx passes: below 400 the garbage was accepted, from 500 on the server itself
        // failed.
        EXPECT_GE(status, 400) << targets[k];
        EXPECT_LT(status, 500) << targets[k];
    }
    EXPECT_EQ(Fetch("GET", Url("/health"), "", "").status, 200);
}

TEST_P(ServerTest, ConfigurationEndpointServesNoValuesWithoutAFile) {
    Json c = Get("/config");
    // Without a configuration file, "values" must still be there as an object, only empty.
    ASSERT_TRUE(c.At("values").IsObject());
    EXPECT_TRUE(c.At("values").members().empty());
}

// Each value reaches SetUp through GetParam and also becomes the suffix of the test's name, so it
// may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Stores, ServerTest, ::testing::Values("sqlite", "redis"),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

TEST(ServerConfig, ValuesAreServedAndFollowEditsThatLoad) {
    TestSupport::TestBackend backend("{\"energy_earn_time\": 600, \"survey_url\": \"https://example.org/s\"}");
    // Fetches anew on each call, so every check sees what the server serves at that moment.
    auto get = [&] { return Json::ParseOrNull(Fetch("GET", backend.Url() + "/config").body).At("values"); };
    EXPECT_EQ(get().GetInt("energy_earn_time"), 600);
    EXPECT_EQ(get().GetString("survey_url"), "https://example.org/s");
    // The test backend keeps its config next to its database.
    std::string path = backend.dbPath().substr(0, backend.dbPath().rfind('/')) + "/config.json";
    { std::ofstream(path) << "{\"energy_earn_time\": 300, \"ads_caping\": 30.5}"; }
    // The stream above is a temporary, so the file is written and closed before this request. The
    // running server must pick up the edit without a restart.
    EXPECT_EQ(get().GetInt("energy_earn_time"), 300);
    EXPECT_DOUBLE_EQ(get().GetDouble("ads_caping"), 30.5);
    { std::ofstream(path) << "{\"energy_earn_time\": [1, 2, 3], \"x\": 1}"; }
    // A list is not an accepted value, so the edit doesn't load and the 300 from the edit before
    // stays.
    EXPECT_EQ(get().GetInt("energy_earn_time"), 300) << "a broken edit keeps the last good values";
}

TEST(ServerConfig, ABrokenConfigurationFileStopsTheStart) {
    TestSupport::TempDir dir;
    std::string manyKeys = "{";
    // Counts up to and including 10000, which makes 10001 keys, with a comma before each but the
    // first.
    for (int i = 0; i <= 10000; ++i) manyKeys += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":1";
    manyKeys += "}";
    // 100000 nested lists must lead to an error, not exhaust the stack of a recursive parser.
    const std::string deep = "{\"k\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
    const std::string huge = "{\"k\":\"" + std::string(2 * 1024 * 1024, 'a') + "\"}";
    for (const std::string& text : {std::string("not json"), std::string("[1]"), std::string("{\"Bad Key\": 1}"),
                                    std::string("{\"k\": {\"nested\": 1}}"), manyKeys, deep, huge}) {
        { std::ofstream(dir.File("c.json")) << text; }
        SkidlarkServer::ServerOptions o;
        o.dbPath = dir.File("s.db");
        // Port 0 lets the system pick a free one, so no port in use can make the start fail.
        o.port = 0;
        o.token = TestSupport::c_Token;
        o.keyHex = TestSupport::c_Key;
        o.configPath = dir.File("c.json");
        SkidlarkServer::BackendServer s;
        std::string error;
        // Token and key are the valid test ones, which leaves the configuration as the cause. Only
        // the start of the text is printed, since some of these run to megabytes.
        EXPECT_FALSE(s.Start(o, error)) << text.substr(0, 40);
        // The message must name the file, which also shows that the start didn't fail for some
        // other reason.
        EXPECT_NE(error.find("c.json"), std::string::npos) << error;
    }
}

TEST(ServerStore, DataSurvivesARestartAndForeignFilesAreRefused) {
    TestSupport::TempDir dir;
    {
        // The block's end closes the store, so the next one has to read the data back from the
        // file.
        SkidlarkServer::SqliteStore s;
        std::string error;
        ASSERT_TRUE(s.Open(dir.File("a.db"), error)) << error;
        s.CreatePlayer("p1", "Ann", "FR", 1700000000);
        ASSERT_TRUE(s.AddScore(SkidlarkServer::BoardKind::Kills, "p1", "FR", "arena_1", 5, 1700000000));
    }
    {
        SkidlarkServer::SqliteStore s;
        std::string error;
        ASSERT_TRUE(s.Open(dir.File("a.db"), error)) << error;
        auto b = s.ReadBoard(SkidlarkServer::BoardKind::Kills, "", "all", "", "p1", 10);
        EXPECT_TRUE(b.playerRanked);
        EXPECT_EQ(b.playerScore, 5);
    }
    {
        // Plain SQLite calls make a file whose schema version is far above the store's own. Open
        // must refuse it, and say that it is newer, instead of working on a layout it doesn't
        // know.
        sqlite3* db = nullptr;
        sqlite3_open(dir.File("new.db").c_str(), &db);
        sqlite3_exec(db, "PRAGMA user_version=99", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        SkidlarkServer::SqliteStore s;
        std::string error;
        EXPECT_FALSE(s.Open(dir.File("new.db"), error));
        EXPECT_NE(error.find("newer"), std::string::npos) << error;
    }
    {
        // SQLite doesn't read a file's header when opening it, only at the first real access, so
        // Open has to touch the content to notice that this is no database.
        std::ofstream(dir.File("junk.db")) << std::string(5000, 'j');
        SkidlarkServer::SqliteStore s;
        std::string error;
        EXPECT_FALSE(s.Open(dir.File("junk.db"), error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(ServerCredentials, WeakTokensAndMalformedKeysAreRefused) {
    using SkidlarkServer::BackendServer;
    // CheckCredentials returns the reason for a refusal, so an empty string means accepted.
    EXPECT_TRUE(BackendServer::CheckCredentials(TestSupport::c_Token, TestSupport::c_Key).empty());
    EXPECT_FALSE(BackendServer::CheckCredentials("short", TestSupport::c_Key).empty());
    EXPECT_FALSE(BackendServer::CheckCredentials("has space in the token 1234", TestSupport::c_Key).empty());
    EXPECT_FALSE(BackendServer::CheckCredentials(TestSupport::c_Token, "0011").empty());
    // This key has the full 32 characters but starts with two that aren't hexadecimal, while the
    // one above is hexadecimal but too short.
    EXPECT_FALSE(BackendServer::CheckCredentials(TestSupport::c_Token, "zz7047dc9b9ecc4012437b1e6f4067d8").empty());
}

// The program itself: help, refusing to start without secrets, serving, stopping on SIGTERM.
TEST(ServerProgram, StartsServesAndStopsCleanly) {
    const std::string bin = SKIDLARK_SERVER_BINARY;
    ASSERT_FALSE(bin.empty());
    EXPECT_EQ(WEXITSTATUS(std::system((bin + " --help > /dev/null").c_str())), 0);
    // Both variables are removed from the environment, so secrets set on the developer's machine
    // can't let the program start. Exit code 2 stands for a refused start, as for the bad address
    // below.
    EXPECT_EQ(WEXITSTATUS(std::system(
                  ("env -u SKIDLARK_BACKEND_TOKEN -u SKIDLARK_BACKEND_KEY " + bin + " 2> /dev/null").c_str())),
              2);
    EXPECT_EQ(WEXITSTATUS(std::system((bin + " --listen nowhere 2> /dev/null").c_str())), 2);

    TestSupport::TempDir dir;
    {
        // Covers a comment line and both ways of writing a setting, with and without spaces around
        // the equals sign.
        std::ofstream(dir.File("server.conf")) << "# test\nSKIDLARK_BACKEND_TOKEN = " << TestSupport::c_Token
                                               << "\nSKIDLARK_BACKEND_KEY=" << TestSupport::c_Key << "\n";
    }
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t pid = fork();
    if (pid == 0) {
        // The program's standard output goes into the pipe, through which the test learns the
        // address it listens on.
        dup2(out[1], 1);
        close(out[0]);
        // Secrets inherited from the test's environment are dropped, so the program can only get
        // them from the settings file.
        unsetenv("SKIDLARK_BACKEND_TOKEN");
        unsetenv("SKIDLARK_BACKEND_KEY");
        // With port 0 the system picks the port, known only from the line the program prints. The
        // cast makes the closing null a real pointer, as a variable argument list requires.
        execl(bin.c_str(), bin.c_str(), "--db", dir.File("s.db").c_str(), "--listen", "127.0.0.1:0", "--settings",
              dir.File("server.conf").c_str(), static_cast<char*>(nullptr));
        // Reached only if the program couldn't be run. _exit ends the child without running the
        // exit handlers or flushing the buffers it copied from the test process.
        _exit(127);
    }
    // The parent must give up its write end. Otherwise the read below would wait forever if the
    // child died without printing, because the pipe would never reach its end.
    close(out[1]);
    FILE* f = fdopen(out[0], "r");
    char line[256] = {0};
    // Blocks until the program has printed its line, so no sleep or retry is needed before the
    // first request.
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    std::string text = line;
    ASSERT_EQ(text.rfind("listening http://127.0.0.1:", 0), 0u) << text;
    std::string url = text.substr(10, text.find_last_not_of("\r\n") - 9);
    EXPECT_EQ(Fetch("GET", url + "/players/random/3").status, 200);
    EXPECT_EQ(Fetch("POST", url + "/players", "{\"uniqueId\":\"p1\",\"name\":\"A\",\"country\":\"FR\"}").status, 201);
    kill(pid, SIGTERM);
    int status = 0;
    // Waits for the child to end, so that it is gone before its temporary directory is removed.
    waitpid(pid, &status, 0);
    std::fclose(f);
    // False if the signal itself killed the program. It has to catch SIGTERM and exit on its own
    // with code 0.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
