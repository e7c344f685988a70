#include "server/BackendServer.h"

#include <nlohmann/json.hpp>
#include <openssl/crypto.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <limits>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "server/ChecksumVerifier.h"
#include "server/PlayerSecret.h"
#include "server/GuardedHttp.h"
#include "server/RemoteConfigFile.h"
#include "server/RequestRules.h"
#include "server/Store.h"
#include "server/TlsContext.h"
#include "server/WebFiles.h"

namespace SkidlarkServer {
namespace {

// Ordered, so that answers list members (the career's race boards) in the order asked.
using json = nlohmann::ordered_json;
// Bodies are read into plain objects: a lookup by key costs the logarithm of the key count.
using body_json = nlohmann::json;

// Bodies nest at most this deep (the game's nest two levels).
constexpr int c_MaxBodyDepth = 32;

// Leaderboards list at most this many players; the career summary its top three.
constexpr int c_BoardSize = 100;
constexpr int c_CareerBoardSize = 3;

// An answer with a status and a short reason; handlers throw it to stop at once.
struct Reject {
    int status;
    std::string reason;
};

void SendJson(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

// Splits a path at its slashes and keeps empty parts, so "/players//car" gives "players", "" and
// "car", and a trailing slash adds an empty last part. Route relies on this to refuse such paths.
// A path without a leading slash gives an empty list.
std::vector<std::string> Segments(const std::string& path) {
    std::vector<std::string> out;
    if (path.empty() || path[0] != '/') return out;
    size_t i = 1;
    while (true) {
        size_t j = path.find('/', i);
        out.push_back(path.substr(i, j == std::string::npos ? std::string::npos : j - i));
        if (j == std::string::npos) break;
        i = j + 1;
    }
    return out;
}

body_json ParseBody(const httplib::Request& req) {
    // The depth is measured on the raw text, so a deeply nested body is refused before the parser
    // builds anything from it.
    if (!RequestRules::JsonDepthWithin(req.body, c_MaxBodyDepth)) throw Reject{400, "body nests too deep"};
    // With false as the last argument the parser does not throw on bad input but returns a
    // discarded value, which the next line turns into a 400.
    body_json j = body_json::parse(req.body, nullptr, false);
    if (j.is_discarded()) throw Reject{400, "body is not valid JSON"};
    if (!j.is_object()) throw Reject{400, "body must be a JSON object"};
    return j;
}

std::string StringField(const body_json& body, const char* name) {
    auto it = body.find(name);
    if (it == body.end()) throw Reject{400, std::string("\"") + name + "\" is missing"};
    if (!it->is_string()) throw Reject{400, std::string("\"") + name + "\" must be a string"};
    return it->get<std::string>();
}

// Reads a whole number that fits a signed 64-bit integer. The JSON library keeps non-negative
// integers as unsigned, so they are tested first: 9223372036854775808 would turn negative in the
// cast and is refused. A value written as 5.0 is a floating-point number to the library and is
// refused too.
int64_t IntegerField(const body_json& body, const char* name) {
    auto it = body.find(name);
    if (it == body.end()) throw Reject{400, std::string("\"") + name + "\" is missing"};
    if (it->is_number_unsigned()) {
        auto v = it->get<uint64_t>();
        if (v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            throw Reject{400, std::string("\"") + name + "\" is out of range"};
        return static_cast<int64_t>(v);
    }
    if (it->is_number_integer()) return it->get<int64_t>();
    throw Reject{400, std::string("\"") + name + "\" must be a whole number"};
}

void Require(bool ok, const std::string& reason) {
    if (!ok) throw Reject{400, reason};
}

json PlayerJson(const PlayerRecord& p) {
    json car = json::object();
    car["idCar"] = p.carId;
    car["idSticker"] = p.stickerId;
    car["colorCar"] = p.carColor;
    json o = json::object();
    o["name"] = p.name;
    o["car"] = car;
    return o;
}

// Caps a value at 2147483647, so that a board holds no number above the signed 32-bit range:
// 3000000000 is sent as 2147483647. There is no lower bound, and negative values pass unchanged.
int64_t Clamp32(int64_t v) { return std::min<int64_t>(v, std::numeric_limits<int32_t>::max()); }

// Boards are the hottest answers: written straight into text, in the same compact form
// (members in the same order) as the JSON library would write them.
void AppendString(std::string& out, const std::string& v) {
    // The library's own escaping, as every other answer (and the game's writer) uses.
    out += json(v).dump(-1, ' ', false, json::error_handler_t::replace);
}

// Adds one board to the end of the text, so that Career can nest several in one answer. The member
// playerRank changes its type: an object with rank and score for a ranked player, otherwise the
// string "no ranking". A client has to handle both. An empty board still gets its "leaderboard"
// array.
void AppendBoard(std::string& out, const Board& b) {
    out += "{\"playerRank\":";
    if (b.playerRanked) {
        out += "{\"rank\":" + std::to_string(Clamp32(b.playerRank)) +
               ",\"score\":" + std::to_string(Clamp32(b.playerScore)) + "}";
    } else {
        out += "\"no ranking\"";
    }
    out += ",\"leaderboard\":[";
    bool first = true;
    for (const BoardEntry& e : b.top) {
        if (!first) out.push_back(',');
        first = false;
        out += "{\"name\":";
        AppendString(out, e.player.name);
        out += ",\"car\":{\"idCar\":";
        AppendString(out, e.player.carId);
        out += ",\"idSticker\":";
        AppendString(out, e.player.stickerId);
        out += ",\"colorCar\":";
        AppendString(out, e.player.carColor);
        out += "},\"rank\":" + std::to_string(Clamp32(e.rank)) + ",\"score\":" + std::to_string(Clamp32(e.score)) + "}";
    }
    out += "]}";
}

void SendText(httplib::Response& res, const std::string& body) {
    res.status = 200;
    res.set_content(body, "application/json");
}

} // namespace

struct BackendServer::Impl {
    ServerOptions options;
    std::unique_ptr<GuardedHttp> http;
    std::unique_ptr<Store> store;
    std::unique_ptr<WebFiles> web;
    std::atomic<bool> storeDown{false};
    ChecksumVerifier checksums;
    RemoteConfigFile config;
    std::thread thread;
    std::mutex waitMutex;
    std::condition_variable stopped;
    bool running = false;
    int port = 0;

    void Log(int level, const std::string& line) {
        // A log function from the options gets the level as it is. Only the fallback to stderr
        // maps levels outside 0 to 2 to "info", which keeps the index inside the array.
        if (options.log) {
            options.log(level, line);
        } else {
            static const char* names[] = {"info", "warning", "error"};
            std::fprintf(stderr, "[skidlark-server] %s: %s\n", names[level < 0 || level > 2 ? 0 : level], line.c_str());
        }
    }
    // Seconds since the epoch, or whatever the clock in the options returns. Score periods,
    // checksum times and player records all take their time from here, so a replaced clock moves
    // them together.
    int64_t Now() const {
        if (options.clock) return options.clock();
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    }

    // Compares the whole header with "Bearer " and the token. The sizes are compared first, which
    // also keeps CRYPTO_memcmp from reading past the end of a shorter header. It runs twice for a
    // normal request: before the body is read and again in Route.
    void Authorize(const httplib::Request& req) {
        const std::string expected = "Bearer " + options.token;
        const std::string& got = req.get_header_value("Authorization");
        // Constant time over the expected length; the length itself is not secret.
        bool ok = got.size() == expected.size() && CRYPTO_memcmp(got.data(), expected.data(), expected.size()) == 0;
        if (!ok) throw Reject{401, "missing or wrong bearer token"};
    }

    // Checks a checksum's key and time; the store remembers it with the post it carries.
    void CheckChecksum(const std::string& checksum, int64_t now) {
        std::string why;
        auto t = checksums.Decode(checksum, why);
        if (!t) throw Reject{401, why};
        int64_t window = options.checksumWindowSeconds;
        // The window reaches to both sides of the present, to allow for clocks that run ahead as
        // well as behind. With a window of 300 and a time of 10000, checksum times from 9700 to
        // 10300 pass, both ends included.
        if (*t < now - window || *t > now + window) throw Reject{401, "checksum time is outside the accepted window"};
    }

    // Turns the path's word into the period name the store reads by. A monthly board depends on
    // the time passed in, so the same address answers for a new month once the month changes.
    static std::string Period(const std::string& segment, int64_t now) {
        if (segment == "global") return "all";
        if (segment == "monthly") return Store::MonthOf(now);
        throw Reject{400, "period must be 'global' or 'monthly'"};
    }
    // "World" is mapped before the country check and so does not have to pass it; every other
    // segment must.
    static std::string BoardCountry(const std::string& segment) {
        if (segment == "World") return "";
        if (!RequestRules::IsCountry(segment)) throw Reject{400, "bad country"};
        return segment;
    }

    // --- handlers --------------------------------------------------------------------
    // The secret a request carries for its player ("" when none); a malformed one is refused.
    static std::string SecretOf(const httplib::Request& req) {
        std::string secret = req.get_header_value(PlayerSecret::c_Header);
        if (!secret.empty() && !PlayerSecret::IsWellFormed(secret))
            throw Reject{400, std::string("bad ") + PlayerSecret::c_Header};
        return secret;
    }
    // Every change to a player and every score posted for it carries the player's secret.
    void RequirePlayerSecret(const std::string& id, const httplib::Request& req) {
        std::optional<std::string> hash = store->SecretHash(id);
        if (!hash) throw Reject{404, "unknown player"};
        if (hash->empty()) throw Reject{403, "this player has no secret yet: claim it with POST /players"};
        const std::string secret = SecretOf(req);
        if (secret.empty() || !PlayerSecret::Matches(secret, *hash))
            throw Reject{403, "missing or wrong player secret"};
    }

    // Creates a player with the secret the request carries (or one made here, returned in the
    // answer); a player that exists is renamed only with its own secret. A player registered
    // before players had secrets is claimed by the first creation that carries one.
    void CreatePlayer(const httplib::Request& req, httplib::Response& res) {
        body_json b = ParseBody(req);
        std::string id = StringField(b, "uniqueId"), name = StringField(b, "name"), country = StringField(b, "country");
        Require(RequestRules::IsPlayerId(id), "bad uniqueId");
        Require(RequestRules::IsName(name), "bad name");
        Require(RequestRules::IsCountry(country), "bad country");
        std::string secret = SecretOf(req);
        std::optional<std::string> hash = store->SecretHash(id);
        const bool made = secret.empty() && !hash;
        if (made) secret = PlayerSecret::Make();
        if (secret.empty()) throw Reject{403, std::string("this player exists: send its ") + PlayerSecret::c_Header};
        if (hash && !hash->empty() && !PlayerSecret::Matches(secret, *hash))
            throw Reject{403, "missing or wrong player secret"};
        bool created = false;
        if (!hash) created = store->CreatePlayer(id, name, country, Now());
        if ((!hash || hash->empty()) && !store->ClaimPlayer(id, PlayerSecret::Hash(secret))) {
            // Another request gave it a secret meanwhile: only that one's holder goes on.
            std::optional<std::string> now = store->SecretHash(id);
            if (!now || !PlayerSecret::Matches(secret, *now)) throw Reject{403, "missing or wrong player secret"};
        }
        if (!created) store->CreatePlayer(id, name, country, Now());
        json answer{{"uniqueId", id}};
        if (made) answer["secret"] = secret;
        SendJson(res, created ? 201 : 200, answer);
    }
    void UpdatePlayer(const std::string& id, const httplib::Request& req, httplib::Response& res) {
        Require(RequestRules::IsPlayerId(id), "bad player id");
        body_json b = ParseBody(req);
        std::string name = StringField(b, "name"), country = StringField(b, "country");
        Require(RequestRules::IsName(name), "bad name");
        Require(RequestRules::IsCountry(country), "bad country");
        RequirePlayerSecret(id, req);
        if (!store->UpdatePlayer(id, name, country, Now())) throw Reject{404, "unknown player"};
        SendJson(res, 200, json{{"uniqueId", id}});
    }
    void UpdateCar(const std::string& id, const httplib::Request& req, httplib::Response& res) {
        Require(RequestRules::IsPlayerId(id), "bad player id");
        body_json b = ParseBody(req);
        std::string car = StringField(b, "idCar"), sticker = StringField(b, "idSticker");
        std::string color;
        auto c = b.find("colorCar");
        if (c != b.end() && c->is_number_integer() && c->get<int64_t>() >= 0)
            color = std::to_string(c->get<int64_t>());
        else
            color = StringField(b, "colorCar");
        Require(RequestRules::IsContentId(car), "bad idCar");
        Require(sticker.empty() || RequestRules::IsContentId(sticker), "bad idSticker");
        Require(RequestRules::IsColor(color), "bad colorCar");
        RequirePlayerSecret(id, req);
        if (!store->UpdateCar(id, car, color, sticker)) throw Reject{404, "unknown player"};
        SendJson(res, 200, json{{"uniqueId", id}});
    }
    void PostScore(BoardKind kind, const httplib::Request& req, httplib::Response& res) {
        body_json b = ParseBody(req);
        std::string checksum = StringField(b, "checksum"), id = StringField(b, "uniqueId");
        std::string country = StringField(b, "country"), arena = StringField(b, "arena");
        int64_t score = IntegerField(b, "score");
        Require(RequestRules::IsPlayerId(id), "bad uniqueId");
        Require(RequestRules::IsCountry(country), "bad country");
        Require(RequestRules::IsContentId(arena), "bad arena");
        if (kind == BoardKind::Kills)
            Require(RequestRules::IsKills(score),
                    "kills must be from 1 to " + std::to_string(RequestRules::c_MaxKillsPerPost));
        else
            Require(RequestRules::IsRaceTime(score), "race time must be from " +
                                                         std::to_string(RequestRules::c_MinRaceTime) + " to " +
                                                         std::to_string(RequestRules::c_MaxRaceTime) + " hundredths");
        // The post's identity (optional): the same identity is applied once, so a post resent
        // after an answer that never came cannot count twice.
        std::string postId;
        if (b.contains("postId")) {
            postId = StringField(b, "postId");
            Require(RequestRules::IsPostId(postId), "bad postId");
        }
        RequirePlayerSecret(id, req);
        const int64_t now = Now();
        CheckChecksum(checksum, now);
        // A used checksum is remembered until it could no longer pass the window anyway. With
        // an identity, a body sent again is caught by it; two posts of one second both count.
        const std::string key = std::string(kind == BoardKind::Kills ? "kills|" : "times|") + id + "|" + checksum +
                                (postId.empty() ? "" : "|" + postId);
        PostResult r = store->PostScore(kind, id, country, arena, score, now, key,
                                        2 * static_cast<int64_t>(options.checksumWindowSeconds) + 60, postId);
        if (r == PostResult::UnknownPlayer) throw Reject{404, "unknown player"};
        if (r == PostResult::Replayed) throw Reject{401, "checksum was already used"};
        if (r == PostResult::Duplicate) {
            SendJson(res, 200, json{{"uniqueId", id}, {"duplicate", true}});
            return;
        }
        SendJson(res, 201, json{{"uniqueId", id}});
    }
    void Leaderboard(const std::vector<std::string>& s, httplib::Response& res) {
        // scores/{country}/{period}/player/{id}/kills  or  .../times/{arena}
        std::string country = BoardCountry(s[1]);
        std::string period = Period(s[2], Now());
        Require(RequestRules::IsPlayerId(s[4]), "bad player id");
        Board board;
        if (s.size() == 6 && s[5] == "kills") {
            board = store->ReadBoard(BoardKind::Kills, "", period, country, s[4], c_BoardSize);
        } else if (s.size() == 7 && s[5] == "times") {
            Require(RequestRules::IsContentId(s[6]), "bad arena");
            board = store->ReadBoard(BoardKind::Times, s[6], period, country, s[4], c_BoardSize);
        } else {
            throw Reject{404, "no such board"};
        }
        std::string out;
        out.reserve(16 * 1024);
        AppendBoard(out, board);
        SendText(res, out);
    }
    void Career(const std::string& periodSegment, const httplib::Request& req, httplib::Response& res) {
        std::string period = Period(periodSegment, Now());
        body_json b = ParseBody(req);
        std::string id = StringField(b, "uniqueId"), countrySegment = StringField(b, "country");
        Require(RequestRules::IsPlayerId(id), "bad uniqueId");
        std::string country = BoardCountry(countrySegment);
        auto arenas = b.find("arenas");
        Require(arenas != b.end() && arenas->is_array(), "\"arenas\" must be an array");
        Require(arenas->size() <= RequestRules::c_MaxCareerArenas, "too many arenas");
        // Arena ids are plain words (checked), so they need no escaping as keys.
        std::string times;
        std::set<std::string> seen;
        for (auto& a : *arenas) {
            Require(a.is_string() && RequestRules::IsContentId(a.get<std::string>()), "bad arena in \"arenas\"");
            std::string arena = a.get<std::string>();
            if (!seen.insert(arena).second) continue;
            times += (times.empty() ? "\"" : ",\"") + arena + "\":";
            AppendBoard(times, store->ReadBoard(BoardKind::Times, arena, period, country, id, c_CareerBoardSize));
        }
        std::string out = "{\"kills\":";
        AppendBoard(out, store->ReadBoard(BoardKind::Kills, "", period, country, id, c_CareerBoardSize));
        out += ",\"times\":{" + times + "}}";
        SendText(res, out);
    }
    void Pilots(const std::string& sizeSegment, httplib::Response& res) {
        Require(!sizeSegment.empty() && sizeSegment.size() <= 3 &&
                    sizeSegment.find_first_not_of("0123456789") == std::string::npos,
                "size must be a whole number");
        int size = std::stoi(sizeSegment);
        Require(size >= 1 && size <= RequestRules::c_MaxPilots,
                "size must be from 1 to " + std::to_string(RequestRules::c_MaxPilots));
        json list = json::array();
        for (const PlayerRecord& p : store->RandomPlayers(size)) list.push_back(PlayerJson(p));
        SendJson(res, 200, list);
    }
    void Config(httplib::Response& res) {
        // The values are checked and normalised when the file changes, not per request.
        std::string values = config.ValuesJson([this](const std::string& w) { Log(1, w); });
        res.status = 200;
        res.set_content("{\"values\":" + values + "}", "application/json");
    }

    // Before any body is read: the framing, the game's own files, the token, then the
    // declared size. A request refused here is answered at once and its connection closed,
    // so its body is never read.
    httplib::Server::HandlerResponse Admit(const httplib::Request& req, httplib::Response& res) {
        // Framing first: a head whose body boundary is in doubt ends its connection.
        if (std::string framing = GuardedHttp::FramingError(req); !framing.empty()) {
            GuardedHttp::CloseAfterAnswer(res);
            SendJson(res, 400, json{{"error", framing}});
            return httplib::Server::HandlerResponse::Handled;
        }
        const bool chunked = req.has_header("Transfer-Encoding");
        if (!chunked && !req.has_header("Content-Length")) GuardedHttp::NoBody();
        // The game's own files need no token (WebFiles.h says which paths they are).
        if (web && web->Answer(req, res)) {
            if (options.logRequests) Log(0, req.method + " " + req.path + " " + std::to_string(res.status));
            return httplib::Server::HandlerResponse::Handled;
        }
        if (req.path == "/health") return httplib::Server::HandlerResponse::Unhandled;
        try {
            Authorize(req);
        } catch (const Reject& r) {
            GuardedHttp::CloseAfterAnswer(res);
            SendJson(res, r.status, json{{"error", r.reason}});
            return httplib::Server::HandlerResponse::Handled;
        }
        const size_t limit = options.maxBodyBytes;
        if (req.has_header("Content-Length")) {
            const std::string& text = req.get_header_value("Content-Length");
            bool digits = !text.empty() && text.size() <= 12 &&
                          text.find_first_not_of("0123456789") == std::string::npos;
            if (!digits || std::stoull(text) > limit) {
                GuardedHttp::CloseAfterAnswer(res);
                SendJson(res, digits ? 413 : 400, json{{"error", digits ? "body too large" : "bad Content-Length"}});
                return httplib::Server::HandlerResponse::Handled;
            }
            GuardedHttp::AllowBody(std::stoull(text));
        } else if (chunked) {
            // A chunked body: its size is known only while it is read, so at most the limit and
            // the chunk framing are read; past that the request is cut and answered 413.
            GuardedHttp::AllowBody(limit + limit / 4 + 512);
        }
        return httplib::Server::HandlerResponse::Unhandled;
    }
    // --- routing ---------------------------------------------------------------------
    void Dispatch(const std::string& method, const httplib::Request& req, httplib::Response& res) {
        Route(method, req, res);
        if (res.status < 500 && storeDown.load(std::memory_order_relaxed) && storeDown.exchange(false))
            Log(0, "store reachable again");
        if (options.logRequests) Log(0, method + " " + req.path + " " + std::to_string(res.status));
    }
    // The handler of a request's path and method.
    void Serve(const std::string& method, const httplib::Request& req, httplib::Response& res) {
        std::vector<std::string> s = Segments(req.path);
        if (s.size() == 1 && s[0] == "health") {
            if (method != "GET") throw Reject{405, "use GET"};
            SendJson(res, 200, json{{"ok", true}});
            return;
        }
        Authorize(req);
        for (const std::string& seg : s)
            if (seg.empty()) throw Reject{404, "no such resource"};
        auto only = [&](const char* allowed) {
            if (method != allowed) {
                res.set_header("Allow", allowed);
                throw Reject{405, std::string("use ") + allowed};
            }
        };
        const size_t n = s.size();
        if (n >= 1 && s[0] == "players") {
            if (n == 1) {
                only("POST");
                return CreatePlayer(req, res);
            }
            if (n == 3 && s[1] == "random" && method == "GET") return Pilots(s[2], res);
            if (n == 2) {
                only("PUT");
                return UpdatePlayer(s[1], req, res);
            }
            if (n == 3 && s[2] == "car") {
                only("PUT");
                return UpdateCar(s[1], req, res);
            }
        } else if (n >= 2 && s[0] == "scores") {
            if (n == 2 && s[1] == "kills") {
                only("POST");
                return PostScore(BoardKind::Kills, req, res);
            }
            if (n == 2 && s[1] == "times") {
                only("POST");
                return PostScore(BoardKind::Times, req, res);
            }
            if (n == 3 && s[1] == "career") {
                only("POST");
                return Career(s[2], req, res);
            }
            if ((n == 6 || n == 7) && s[3] == "player") {
                only("GET");
                return Leaderboard(s, res);
            }
        } else if (n == 1 && s[0] == "config") {
            only("GET");
            return Config(res);
        }
        throw Reject{404, "no such resource"};
    }
    // Serves the request; a refusal or a failure becomes its JSON answer.
    void Route(const std::string& method, const httplib::Request& req, httplib::Response& res) {
        try {
            Serve(method, req, res);
        } catch (const Reject& r) {
            SendJson(res, r.status, json{{"error", r.reason}});
        } catch (const StoreOutcomeUnknown& e) {
            // Not a refusal: the change may have been made, or be made still. A post carries
            // its identity, so resending it is safe. A read changed nothing: 503 as below.
            const bool read = method == "GET" || req.path.rfind("/scores/career/", 0) == 0;
            if (read) {
                if (!storeDown.exchange(true)) Log(1, std::string("store unavailable: ") + e.what());
                res.set_header("Retry-After", "1");
                SendJson(res, 503, json{{"error", "storage is unavailable, try again later"}});
                return;
            }
            if (!storeDown.exchange(true)) Log(1, std::string("store did not answer: ") + e.what());
            res.set_header("Retry-After", "1");
            SendJson(res, 504, json{{"error", "storage did not answer in time; the request may have been applied"}});
            return;
        } catch (const StoreUnavailable& e) {
            // Logged when the store goes away, not for every request while it is away.
            if (!storeDown.exchange(true)) Log(1, std::string("store unavailable: ") + e.what());
            res.set_header("Retry-After", "1");
            SendJson(res, 503, json{{"error", "storage is unavailable, try again later"}});
            return;
        } catch (const std::exception& e) {
            Log(2, std::string("request failed: ") + e.what());
            SendJson(res, 500, json{{"error", "internal error"}});
        }
    }
};

// An Impl exists from the start, so Running, Port, Host and Wait can be called before the first
// Start.
BackendServer::BackendServer() : m(std::make_unique<Impl>()) {}
// The thread has to be joined here, because destroying a std::thread that is still joinable ends
// the process.
BackendServer::~BackendServer() { Stop(); }

// Returns an empty string when both values are acceptable and otherwise a message for the
// operator. The token's characters are limited to ones that can stand in an Authorization header
// without quoting. The key needs both tests, the exact length and digits that parse; 32 digits
// make 16 bytes.
std::string BackendServer::CheckCredentials(const std::string& token, const std::string& keyHex) {
    if (token.size() < 16 || token.size() > 256) return "SKIDLARK_BACKEND_TOKEN must be 16 to 256 characters";
    for (char c : token)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' || c == '~'))
            return "SKIDLARK_BACKEND_TOKEN may hold only letters, digits and - _ . ~";
    auto key = ChecksumVerifier::ParseHex(keyHex);
    if (keyHex.size() != 32 || !key) return "SKIDLARK_BACKEND_KEY must be 32 hexadecimal digits";
    return "";
}

namespace {
// The connection limits of the options, with the defaults for those left at 0.
HttpLimits LimitsOf(const ServerOptions& options) {
    HttpLimits limits;
    limits.maxHeadBytes = options.maxHeadBytes;
    limits.maxBodyBytes = options.maxBodyBytes;
    limits.requestSeconds = options.requestSeconds > 0 ? options.requestSeconds : 10;
    limits.idleSeconds = options.idleSeconds > 0 ? options.idleSeconds : 2;
    limits.maxRequestsPerConnection = options.keepAlive ? std::max(1, options.maxRequestsPerConnection) : 1;
    limits.minThreads = options.threads > 0 ? options.threads : 8;
    limits.maxThreads = std::max(limits.minThreads, options.maxThreads);
    limits.maxConnectionsPerAddress = std::max(0, options.maxConnectionsPerAddress);
    return limits;
}

// Every request, whatever its method, goes to Dispatch.
template <class Impl>
void RouteEveryMethod(GuardedHttp& h, Impl* impl) {
    for (const char* method : {"GET", "POST", "PUT", "DELETE", "PATCH", "OPTIONS"}) {
        std::string verb = method;
        auto handler = [impl, verb](const httplib::Request& req, httplib::Response& res) {
            impl->Dispatch(verb, req, res);
        };
        if (verb == "GET")
            h.Get(".*", handler);
        else if (verb == "POST")
            h.Post(".*", handler);
        else if (verb == "PUT")
            h.Put(".*", handler);
        else if (verb == "DELETE")
            h.Delete(".*", handler);
        else if (verb == "PATCH")
            h.Patch(".*", handler);
        else
            h.Options(".*", handler);
    }
}
} // namespace

bool BackendServer::Start(const ServerOptions& options, std::string& error) {
    Stop();
    m = std::make_unique<Impl>();
    m->options = options;
    error = CheckCredentials(options.token, options.keyHex);
    if (!error.empty()) return false;
    m->checksums.SetKey(options.keyHex);
    if (options.port < 0 || options.port > 65535) {
        error = "port must be from 0 to 65535";
        return false;
    }
    if (!m->config.Load(options.configPath, error)) return false;
    std::shared_ptr<TlsContext> tls;
    if (!options.tlsCert.empty() || !options.tlsKey.empty()) {
        tls = TlsContext::Load(options.tlsCert, options.tlsKey, error);
        if (!tls) return false;
    }
    if (!options.webRoot.empty()) {
        m->web = std::make_unique<WebFiles>();
        if (!m->web->Open(options.webRoot, error)) return false;
        // The page's backend settings (web/pre.js): this origin, with the app's token and
        // checksum key, as an installed game has them in its settings.
        m->web->AddGenerated("backend.json", "application/json",
                             json{{"token", options.token}, {"key", options.keyHex}}.dump());
    }
    const std::string address = options.store.empty() ? "sqlite:" + options.dbPath : options.store;
    m->store = Store::Open(address, options.storePassword, error);
    if (!m->store) return false;

    const HttpLimits limits = LimitsOf(options);
    m->http = std::make_unique<GuardedHttp>(limits);
    GuardedHttp& h = *m->http;
    if (tls) h.UseTls(tls);
    h.set_tcp_nodelay(true);
    // Only for the Keep-Alive header of the answers, so that it tells the real limits.
    h.set_keep_alive_max_count(static_cast<size_t>(limits.maxRequestsPerConnection));
    h.set_keep_alive_timeout(limits.idleSeconds);
    Impl* impl = m.get();
    h.set_pre_routing_handler(
        [impl](const httplib::Request& req, httplib::Response& res) { return impl->Admit(req, res); });
    RouteEveryMethod(h, impl);
    // Statuses produced by the library itself (413, 400 on a broken request line) get a JSON body too.
    // Such a request was not read whole, so its connection is closed after the answer.
    h.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        const bool cut = GuardedHttp::OverLimit();
        if (cut) res.status = 413;
        if (res.body.empty() || cut) {
            std::string reason = res.status == 413 ? "body too large"
                                                   : "bad request (status " + std::to_string(res.status) + ")";
            GuardedHttp::CloseAfterAnswer(res);
            SendJson(res, res.status, json{{"error", reason}});
        }
    });
    h.set_exception_handler([impl](const httplib::Request&, httplib::Response& res, const std::exception_ptr&) {
        impl->Log(2, "request failed with an exception");
        SendJson(res, 500, json{{"error", "internal error"}});
    });

    if (options.port == 0) {
        m->port = h.bind_to_any_port(options.host);
        if (m->port <= 0) {
            error = "cannot listen on " + options.host;
            m->store.reset();
            return false;
        }
    } else {
        errno = 0;
        if (!h.bind_to_port(options.host, options.port)) {
            int e = errno;
            error = "cannot listen on " + options.host + ":" + std::to_string(options.port) +
                    (e == EADDRINUSE ? ": the port is already in use (is another server running?)"
                     : e             ? std::string(": ") + std::strerror(e)
                                     : std::string());
            m->store.reset();
            return false;
        }
        m->port = options.port;
    }
    h.WidenBacklog();
    // The parser's warm-up requests are not clients' requests: they are not logged.
    const bool logRequests = m->options.logRequests;
    m->options.logRequests = false;
    h.Prime();
    m->options.logRequests = logRequests;
    m->running = true;
    m->thread = std::thread([impl] {
        impl->http->listen_after_bind();
        std::lock_guard<std::mutex> lock(impl->waitMutex);
        impl->running = false;
        impl->stopped.notify_all();
    });
    // Return only once the listener runs: a Stop that came earlier would find nothing to stop.
    while (!h.is_running() && Running()) std::this_thread::yield();
    return true;
}

// Can be called repeatedly and without a Start, since only a joinable thread is stopped. The order
// matters: requests in progress use the store until the thread is joined, so the store is closed
// after that. The options and the port stay, so Host and Port still answer.
void BackendServer::Stop() {
    if (!m) return;
    if (m->thread.joinable()) {
        m->http->BeginStop();
        m->http->stop();
        m->thread.join();
    }
    m->store.reset();
    m->running = false;
}

// Takes the lock because the listener thread clears the flag from its side when it ends.
bool BackendServer::Running() const {
    std::lock_guard<std::mutex> lock(m->waitMutex);
    return m->running;
}

// 0 until a port has been bound.
int BackendServer::Port() const { return m->port; }
const std::string& BackendServer::Host() const { return m->options.host; }

std::string BackendServer::BaseUrl() const {
    const std::string& h = m->options.host;
    bool v6 = h.find(':') != std::string::npos;
    const bool secure = m->http && m->http->Secure();
    return (secure ? "https://" : "http://") + (v6 ? "[" + h + "]" : h) + ":" + std::to_string(m->port);
}

// Blocks until the listener ends, and returns at once if none is running. The condition is tested
// again after each wake-up, so a spurious one does no harm. The mutex belongs to the Impl that
// Start replaces, so Start must not be called while a thread waits here.
void BackendServer::Wait() {
    std::unique_lock<std::mutex> lock(m->waitMutex);
    m->stopped.wait(lock, [this] { return !m->running; });
}

} // namespace SkidlarkServer
