#include "server/RedisStore.h"

#include <hiredis/hiredis.h>
#include <openssl/sha.h>

#include <cstdio>
#include <cstring>
#include <atomic>
#include <random>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace SkidlarkServer {
namespace {

// Keys, all under "sl:":
//   p:{id}                  hash of a player (name, country, car, color, sticker, created, updated,
//                           sh: the SHA-256 of its secret)
//   players                 set of every player id (random pilots, the count)
//   pver                    counter moved by every change to a player (boards show names and cars)
//   st:{board}              hash: player id -> "score country reachedAt" on that board
//   z:{board}:{country|*}   sorted set of one board: score, member = order key + player id
//   v:{board}               counter moved by every change to the board
//   posts                   number of score posts accepted
//   epoch                   the data set's name, set on first use (random) and changed by a
//                           restore: copies of top lists are kept per epoch
//   c:{scope|checksum}      a used checksum, expiring once it could no longer pass the window
//   m:{id}|{postId}         an applied post's identity, expiring after Store::c_PostIdSeconds
// where {board} is "k:{period}" (kills) or "t:{level}:{period}" (race times), {period} "all"
// or "YYYY-MM". Members start with an 11-digit order key so that equal scores list the player
// who reached the score first, first: sorted sets order equal scores by member. Kills are
// stored negated, so that every board reads in ascending order (best first, then the earliest,
// then by id, as the SQLite store does).

const char* c_AddScore = R"LUA(
local kind, id, country, arena = ARGV[1], ARGV[2], ARGV[3], ARGV[4]
local score, now = tonumber(ARGV[5]), tonumber(ARGV[6])
if redis.call('EXISTS', 'sl:p:' .. id) == 0 then return 0 end
local postKey = 'sl:m:' .. id .. '|' .. ARGV[10]
if ARGV[10] ~= '' and redis.call('EXISTS', postKey) == 1 then return 3 end
if ARGV[8] ~= '' and not redis.call('SET', 'sl:c:' .. ARGV[8], '1', 'NX', 'EX', ARGV[9]) then return 2 end
if ARGV[10] ~= '' then redis.call('SET', postKey, '1', 'EX', ARGV[11]) end
local function member(t) return string.format('%011d', t) .. id end
for _, period in ipairs({'all', ARGV[7]}) do
  local base = (kind == 'k') and ('k:' .. period) or ('t:' .. arena .. ':' .. period)
  local st = redis.call('HGET', 'sl:st:' .. base, id)
  local value, at = score, now
  if st then
    local s, c, t = string.match(st, '^(%d+) (%S+) (%d+)$')
    s = tonumber(s)
    t = tonumber(t)
    if kind == 'k' then
      value = s + score
    elseif s <= score then
      value = s
      at = t
    end
    local old = member(t)
    redis.call('ZREM', 'sl:z:' .. base .. ':*', old)
    redis.call('ZREM', 'sl:z:' .. base .. ':' .. c, old)
  end
  local m = member(at)
  local zs = value
  if kind == 'k' then zs = -value end
  redis.call('ZADD', 'sl:z:' .. base .. ':*', zs, m)
  redis.call('ZADD', 'sl:z:' .. base .. ':' .. country, zs, m)
  redis.call('HSET', 'sl:st:' .. base, id, string.format('%d %s %d', value, country, at))
  redis.call('INCR', 'sl:v:' .. base)
end
redis.call('INCR', 'sl:posts')
return 1
)LUA";

// The player's rank and score always; the top list only when the caller's copy is stale.
// Marked as writing nothing, so that reads go on while a full Redis refuses writes.
const char* c_ReadBoard = R"LUA(#!lua flags=no-writes
local kind, base, bucket, id, limit, known = ARGV[1], ARGV[2], ARGV[3], ARGV[4], tonumber(ARGV[5]), ARGV[6]
local z = 'sl:z:' .. base .. ':' .. bucket
local version = (redis.call('GET', 'sl:epoch') or '') .. '.' .. (redis.call('GET', 'sl:v:' .. base) or '0') .. '.' ..
  (redis.call('GET', 'sl:pver') or '0')
local mine = {}
local st = redis.call('HGET', 'sl:st:' .. base, id)
if st then
  local s, c = string.match(st, '^(%d+) (%S+)')
  if bucket == '*' or bucket == c then
    local zs = tonumber(s)
    if kind == 'k' then zs = -zs end
    mine = {s, redis.call('ZCOUNT', z, '-inf', '(' .. zs) + 1}
  end
end
if known == version then return {version, mine} end
local top = redis.call('ZRANGE', z, 0, limit - 1, 'WITHSCORES')
local rows = {}
for i = 1, #top, 2 do
  local pid = string.sub(top[i], 12)
  local p = redis.call('HMGET', 'sl:p:' .. pid, 'name', 'country', 'car', 'color', 'sticker')
  rows[#rows + 1] = {pid, p[1] or '', p[2] or '', p[3] or '', p[4] or '', p[5] or '', top[i + 1]}
end
return {version, mine, rows}
)LUA";

// ARGV: id, name, country, time. An id that exists already keeps its car, color, sticker and
// creation time and only gets the new name and country; the answer is 1 for a new player and 0 for
// a known one. The counter moves in both cases, because boards show the name.
const char* c_CreatePlayer = R"LUA(
local k = 'sl:p:' .. ARGV[1]
local new = redis.call('EXISTS', k) == 0
if new then
  redis.call('HSET', k, 'car', 'car_rally', 'color', '0', 'sticker', '', 'created', ARGV[4])
  redis.call('SADD', 'sl:players', ARGV[1])
end
redis.call('HSET', k, 'name', ARGV[2], 'country', ARGV[3], 'updated', ARGV[4])
redis.call('INCR', 'sl:pver')
if new then return 1 end
return 0
)LUA";

// ARGV: id, secret hash. 1: claimed now; 0: unknown player; 2: it has a secret already.
const char* c_ClaimPlayer = R"LUA(
local k = 'sl:p:' .. ARGV[1]
if redis.call('EXISTS', k) == 0 then return 0 end
if redis.call('HSETNX', k, 'sh', ARGV[2]) == 1 then return 1 end
local had = redis.call('HGET', k, 'sh')
if had == '' then
  redis.call('HSET', k, 'sh', ARGV[2])
  return 1
end
return 2
)LUA";

// ARGV: id, then field/value pairs; nothing happens to an unknown player.
const char* c_UpdatePlayer = R"LUA(
local k = 'sl:p:' .. ARGV[1]
if redis.call('EXISTS', k) == 0 then return 0 end
for i = 2, #ARGV, 2 do redis.call('HSET', k, ARGV[i], ARGV[i + 1]) end
redis.call('INCR', 'sl:pver')
return 1
)LUA";

// With a positive count SRANDMEMBER returns distinct ids, and fewer when the set is smaller. The
// six columns stand in the same order as the first six of a board row, so PlayerFromRow reads
// both; change them together.
const char* c_RandomPlayers = R"LUA(#!lua flags=no-writes
local ids = redis.call('SRANDMEMBER', 'sl:players', tonumber(ARGV[1]))
local rows = {}
for i, pid in ipairs(ids) do
  local p = redis.call('HMGET', 'sl:p:' .. pid, 'name', 'country', 'car', 'color', 'sticker')
  rows[i] = {pid, p[1] or '', p[2] or '', p[3] or '', p[4] or '', p[5] or ''}
end
return rows
)LUA";

// ARGV: kind, base, id, country, score, reachedAt (the board must not hold the player yet).
const char* c_ImportStanding = R"LUA(
local kind, base, id, country, score, at = ARGV[1], ARGV[2], ARGV[3], ARGV[4], tonumber(ARGV[5]), tonumber(ARGV[6])
if redis.call('HEXISTS', 'sl:st:' .. base, id) == 1 then return redis.error_reply('standing imported twice') end
local m = string.format('%011d', at) .. id
local zs = score
if kind == 'k' then zs = -score end
redis.call('ZADD', 'sl:z:' .. base .. ':*', zs, m)
redis.call('ZADD', 'sl:z:' .. base .. ':' .. country, zs, m)
redis.call('HSET', 'sl:st:' .. base, id, string.format('%d %s %d', score, country, at))
redis.call('INCR', 'sl:v:' .. base)
return 1
)LUA";

// Frees a reply with all its nested elements, so pointers obtained through At are good only while
// the outermost Reply lives.
struct ReplyDeleter {
    void operator()(redisReply* r) const { freeReplyObject(r); }
};
using Reply = std::unique_ptr<redisReply, ReplyDeleter>;

// Must give exactly the digest Redis computes for the same text, 40 lowercase hexadecimal digits,
// or EVALSHA would never find the script. Each snprintf writes two digits and a NUL that the next
// pair overwrites; the last NUL takes the extra byte of the buffer.
std::string Sha1Hex(const char* text) {
    unsigned char d[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(text), std::strlen(text), d);
    char hex[2 * SHA_DIGEST_LENGTH + 1];
    for (int i = 0; i < SHA_DIGEST_LENGTH; ++i) std::snprintf(hex + 2 * i, 3, "%02x", d[i]);
    return std::string(hex, 2 * SHA_DIGEST_LENGTH);
}

// A missing reply, a nil and an array all become an empty string, so callers that must tell a
// missing value from an empty one have to look at the type themselves, as GetPlayer does.
std::string Str(const redisReply* r) {
    if (!r) return "";
    if (r->type == REDIS_REPLY_STRING || r->type == REDIS_REPLY_STATUS || r->type == REDIS_REPLY_ERROR)
        return std::string(r->str, r->len);
    if (r->type == REDIS_REPLY_INTEGER) return std::to_string(r->integer);
    return "";
}

// Scripts answer with integers, but GET and sorted set scores arrive as text, so both forms are
// read: "-12" becomes -12. Nil counts as 0, which is what ScoreCount reports before the first
// post.
int64_t Int(const redisReply* r) {
    if (!r) return 0;
    if (r->type == REDIS_REPLY_INTEGER) return r->integer;
    if (r->type == REDIS_REPLY_STRING) return std::strtoll(r->str, nullptr, 10);
    return 0;
}

// Null for a missing reply, a reply that is no array or an index past its end. Str and Int accept
// null, so nested lookups can be chained without checks in between.
const redisReply* At(const redisReply* r, size_t i) {
    if (!r || r->type != REDIS_REPLY_ARRAY || i >= r->elements) return nullptr;
    return r->element[i];
}

// Must build the same names as the script that adds scores, or reads would look at other keys than
// posts write: "k:all" for kills, "t:canyon:all" for the times of an arena called canyon. The
// arena is ignored for kills.
std::string BoardBase(BoardKind kind, const std::string& arena, const std::string& period) {
    return kind == BoardKind::Kills ? "k:" + period : "t:" + arena + ":" + period;
}

PlayerRecord PlayerFromRow(const redisReply* row) {
    PlayerRecord p;
    p.uniqueId = Str(At(row, 0));
    p.name = Str(At(row, 1));
    p.country = Str(At(row, 2));
    p.carId = Str(At(row, 3));
    p.carColor = Str(At(row, 4));
    p.stickerId = Str(At(row, 5));
    return p;
}

// A script's text with its digest, which stays empty until Open fills it in.
struct Script {
    const char* text;
    std::string sha;
};

// A board's top list as last read, with the version it was read at.
struct CachedTop {
    // Two counters joined by a dot, the board's and the one shared by all players, such as "7.3".
    // It is only compared for equality. A change to any player therefore makes the copies of all
    // boards stale.
    std::string version;
    std::vector<BoardEntry> top;
};

} // namespace

struct RedisStore::Impl {
    std::string host;
    int port = 6379;
    int db = 0;
    std::string password;
    std::mutex poolMutex;
    std::vector<redisContext*> idle;
    Script addScore{c_AddScore, ""}, readBoard{c_ReadBoard, ""}, createPlayer{c_CreatePlayer, ""},
        updatePlayer{c_UpdatePlayer, ""}, randomPlayers{c_RandomPlayers, ""}, importStanding{c_ImportStanding, ""},
        claimPlayer{c_ClaimPlayer, ""};
    // Top lists by board, checked against the board's version on every read, so an answer is
    // always what Redis holds at that moment, whichever process wrote it.
    std::shared_mutex cacheMutex;
    // Keyed by board, country bucket and limit, because the same board cut at 10 or at 50 rows
    // gives different lists.
    std::unordered_map<std::string, CachedTop> cache;

    ~Impl() {
        for (redisContext* c : idle) redisFree(c);
    }

    redisContext* Connect(std::string& error) {
        timeval connectTimeout{1, 0};
        redisContext* c = redisConnectWithTimeout(host.c_str(), port, connectTimeout);
        if (!c || c->err) {
            error = "cannot connect to Redis at " + host + ":" + std::to_string(port) + ": " +
                    (c ? c->errstr : "out of memory");
            if (c) redisFree(c);
            return nullptr;
        }
        timeval commandTimeout{2, 0};
        redisSetTimeout(c, commandTimeout);
        auto fail = [&](const std::string& why) -> redisContext* {
            error = why;
            redisFree(c);
            return nullptr;
        };
        if (!password.empty()) {
            const char* argv[] = {"AUTH", password.c_str()};
            size_t lens[] = {4, password.size()};
            Reply r(static_cast<redisReply*>(redisCommandArgv(c, 2, argv, lens)));
            // The reason Redis gives names no secret; the password is never part of a message.
            if (!r || r->type == REDIS_REPLY_ERROR) return fail("Redis refused the password: " + Str(r.get()));
        }
        std::string dbText = std::to_string(db);
        const char* argv[] = {"SELECT", dbText.c_str()};
        size_t lens[] = {6, dbText.size()};
        Reply r(static_cast<redisReply*>(redisCommandArgv(c, 2, argv, lens)));
        if (!r || r->type == REDIS_REPLY_ERROR)
            return fail("Redis refused database " + dbText + ": " + (r ? Str(r.get()) : std::string(c->errstr)));
        CheckEpoch(c);
        return c;
    }

    // The copies of top lists belong to the data set they were read from: on a connection
    // made after one broke (Redis restarted, perhaps from a backup) they are dropped, and so
    // they are when the data set's epoch changed. A data set without one gets one.
    std::atomic<bool> lostConnection{false};
    std::mutex epochMutex;
    std::string epoch;
    void CheckEpoch(redisContext* c) {
        std::random_device rd;
        char fresh[33];
        std::snprintf(fresh, sizeof fresh, "%08x%08x%08x%08x", rd(), rd(), rd(), rd());
        Reply set(static_cast<redisReply*>(redisCommand(c, "SET sl:epoch %s NX", fresh)));
        Reply got(static_cast<redisReply*>(redisCommand(c, "GET sl:epoch")));
        const std::string now = got ? Str(got.get()) : "";
        std::lock_guard<std::mutex> lock(epochMutex);
        if (lostConnection.exchange(false) || now != epoch) {
            std::unique_lock<std::shared_mutex> cacheLock(cacheMutex);
            cache.clear();
        }
        epoch = now;
    }

    // A connection for one call; a broken one is dropped, so the next call reconnects.
    class Lease {
    public:
        explicit Lease(Impl& impl) : m_impl(impl) {
            {
                std::lock_guard<std::mutex> lock(impl.poolMutex);
                if (!impl.idle.empty()) {
                    m_c = impl.idle.back();
                    impl.idle.pop_back();
                }
            }
            if (!m_c) {
                std::string error;
                m_c = impl.Connect(error);
                if (!m_c) throw StoreUnavailable(error);
            }
        }
        ~Lease() {
            if (!m_c) return;
            if (m_c->err) {
                redisFree(m_c);
                m_impl.lostConnection = true;
                return;
            }
            std::lock_guard<std::mutex> lock(m_impl.poolMutex);
            m_impl.idle.push_back(m_c);
        }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

        Reply Call(const std::vector<std::string>& args) {
            std::vector<const char*> argv;
            std::vector<size_t> lens;
            for (const std::string& a : args) {
                argv.push_back(a.data());
                lens.push_back(a.size());
            }
            Reply r(static_cast<redisReply*>(
                redisCommandArgv(m_c, static_cast<int>(argv.size()), argv.data(), lens.data())));
            if (!r || m_c->err) {
                // The command may have reached Redis (and may still run there, as when Redis
                // was paused): its outcome is not known.
                std::string why = m_c->err ? m_c->errstr : "no answer";
                throw StoreOutcomeUnknown("no answer from Redis: " + why);
            }
            if (r->type == REDIS_REPLY_ERROR) {
                std::string e = Str(r.get());
                // Still loading its data after a restart, refusing writes, or out of memory
                // (noeviction): try again shortly.
                if (e.rfind("LOADING", 0) == 0 || e.rfind("MISCONF", 0) == 0 || e.rfind("READONLY", 0) == 0 ||
                    e.rfind("BUSY", 0) == 0 || e.rfind("OOM", 0) == 0)
                    throw StoreUnavailable("Redis is not ready: " + e.substr(0, e.find(' ')));
            }
            return r;
        }

        // Runs a script by its digest, sending the text once when Redis does not hold it
        // (the first call, or after Redis restarted).
        Reply Eval(const Script& s, const std::vector<std::string>& argv) {
            // The "0" says that no key names are passed: the scripts build them from ARGV, so the
            // arguments start right after it.
            std::vector<std::string> args = {"EVALSHA", s.sha, "0"};
            args.insert(args.end(), argv.begin(), argv.end());
            Reply r = Call(args);
            if (r->type == REDIS_REPLY_ERROR && Str(r.get()).rfind("NOSCRIPT", 0) == 0) {
                // EVAL runs the script and also makes Redis remember it, so later calls find it by
                // digest. Repeating the call does no work twice, because NOSCRIPT means that
                // nothing ran.
                args[0] = "EVAL";
                args[1] = s.text;
                r = Call(args);
            }
            if (r->type == REDIS_REPLY_ERROR) throw std::runtime_error("Redis script failed: " + Str(r.get()));
            return r;
        }

    private:
        Impl& m_impl;
        redisContext* m_c = nullptr;
    };
};

RedisStore::RedisStore() : m(std::make_unique<Impl>()) {}
RedisStore::~RedisStore() { Close(); }

// Replacing the Impl frees the idle connections and the cache and leaves `m` non-null, so closing
// again just swaps one empty Impl for another. No other call may be running, since a Lease keeps a
// reference to the Impl it came from.
void RedisStore::Close() { m = std::make_unique<Impl>(); }

bool RedisStore::Open(const std::string& host, int port, int db, const std::string& password, std::string& error) {
    m = std::make_unique<Impl>();
    m->host = host;
    m->port = port;
    m->db = db;
    m->password = password;
    for (Script* s : {&m->addScore, &m->readBoard, &m->createPlayer, &m->updatePlayer, &m->randomPlayers,
                      &m->importStanding, &m->claimPlayer})
        s->sha = Sha1Hex(s->text);
    redisContext* c = m->Connect(error);
    if (!c) return false;
    m->idle.push_back(c);
    return true;
}

// True only when the id is new. For a known id the name and country are still replaced, and the
// result is false.
bool RedisStore::CreatePlayer(const std::string& id, const std::string& name, const std::string& country, int64_t now) {
    Impl::Lease l(*m);
    return Int(l.Eval(m->createPlayer, {id, name, country, std::to_string(now)}).get()) == 1;
}

// False when the player does not exist. Only the player's own record changes: standings keep the
// country of the last post until another post moves them.
bool RedisStore::UpdatePlayer(const std::string& id, const std::string& name, const std::string& country, int64_t now) {
    Impl::Lease l(*m);
    return Int(l.Eval(m->updatePlayer, {id, "name", name, "country", country, "updated", std::to_string(now)}).get()) ==
           1;
}

bool RedisStore::UpdateCar(const std::string& id, const std::string& carId, const std::string& color,
                           const std::string& sticker) {
    Impl::Lease l(*m);
    // Shares the script with UpdatePlayer, which writes just the fields it is given, so the name,
    // the country and the "updated" time stay as they are.
    return Int(l.Eval(m->updatePlayer, {id, "car", carId, "color", color, "sticker", sticker}).get()) == 1;
}

std::optional<PlayerRecord> RedisStore::GetPlayer(const std::string& id) {
    Impl::Lease l(*m);
    Reply r = l.Call({"HMGET", "sl:p:" + id, "name", "country", "car", "color", "sticker"});
    // HMGET answers an unknown key with five nils rather than an error, so a nil name is what
    // marks a missing player.
    if (r->type != REDIS_REPLY_ARRAY || r->elements != 5 || At(r.get(), 0)->type == REDIS_REPLY_NIL)
        return std::nullopt;
    PlayerRecord p;
    p.uniqueId = id;
    p.name = Str(At(r.get(), 0));
    p.country = Str(At(r.get(), 1));
    p.carId = Str(At(r.get(), 2));
    p.carColor = Str(At(r.get(), 3));
    p.stickerId = Str(At(r.get(), 4));
    return p;
}

std::optional<std::string> RedisStore::SecretHash(const std::string& id) {
    Impl::Lease l(*m);
    Reply r = l.Call({"HMGET", "sl:p:" + id, "name", "sh"});
    if (r->type != REDIS_REPLY_ARRAY || r->elements != 2 || At(r.get(), 0)->type == REDIS_REPLY_NIL)
        return std::nullopt;
    return Str(At(r.get(), 1));
}

bool RedisStore::ClaimPlayer(const std::string& id, const std::string& secretHash) {
    Impl::Lease l(*m);
    return Int(l.Eval(m->claimPlayer, {id, secretHash}).get()) == 1;
}

PostResult RedisStore::PostScore(BoardKind kind, const std::string& id, const std::string& country,
                                 const std::string& arena, int64_t score, int64_t now, const std::string& checksumKey,
                                 int64_t keepSeconds, const std::string& postId) {
    Impl::Lease l(*m);
    int64_t r = Int(l.Eval(m->addScore,
                           {kind == BoardKind::Kills ? "k" : "t", id, country, arena, std::to_string(score),
                            std::to_string(now), MonthOf(now), checksumKey,
                            std::to_string(keepSeconds > 0 ? keepSeconds : 1), postId, std::to_string(c_PostIdSeconds)})
                        .get());
    return r == 1   ? PostResult::Stored
           : r == 2 ? PostResult::Replayed
           : r == 3 ? PostResult::Duplicate
                    : PostResult::UnknownPlayer;
}

// Sends the version of the cached list along with the request. Redis answers with the player's own
// standing and, only if that version is out of date, with the rows as well. The player's rank is
// never cached, since it differs from player to player while the list is shared.
Board RedisStore::ReadBoard(BoardKind kind, const std::string& arena, const std::string& period,
                            const std::string& country, const std::string& playerId, int limit) {
    const std::string base = BoardBase(kind, arena, period);
    const std::string bucket = country.empty() ? "*" : country;
    const std::string cacheKey = base + "|" + bucket + "|" + std::to_string(limit);
    // Real versions contain digits and a dot, so "-" matches none of them and makes the script
    // send the rows.
    std::string known = "-";
    // A second try (the copy went away meanwhile) always asks for the whole board.
    thread_local bool retrying = false;
    if (!retrying) {
        std::shared_lock<std::shared_mutex> lock(m->cacheMutex);
        auto it = m->cache.find(cacheKey);
        if (it != m->cache.end()) known = it->second.version;
    }
    Reply r;
    {
        Impl::Lease l(*m);
        r = l.Eval(m->readBoard,
                   {kind == BoardKind::Kills ? "k" : "t", base, bucket, playerId, std::to_string(limit), known});
    }
    // The rows are a third element that is absent when the cached version still holds, so two
    // elements are a complete answer.
    if (r->type != REDIS_REPLY_ARRAY || r->elements < 2) throw std::runtime_error("unexpected board answer");
    Board board;
    const std::string version = Str(At(r.get(), 0));
    const redisReply* mine = At(r.get(), 1);
    // The script leaves this array empty when the player has no standing on the board or is listed
    // under another country, and `playerRanked` then keeps its default.
    if (mine && mine->type == REDIS_REPLY_ARRAY && mine->elements == 2) {
        board.playerRanked = true;
        board.playerScore = Int(At(mine, 0));
        board.playerRank = Int(At(mine, 1));
    }
    if (r->elements >= 3) {
        const redisReply* rows = At(r.get(), 2);
        int64_t position = 0, rank = 0, previous = 0;
        for (size_t i = 0; rows && rows->type == REDIS_REPLY_ARRAY && i < rows->elements; ++i) {
            const redisReply* row = rows->element[i];
            BoardEntry e;
            e.player = PlayerFromRow(row);
            e.score = Int(At(row, 6));
            if (kind == BoardKind::Kills) e.score = -e.score; // kept negated: one ascending order for both kinds
            ++position;
            // Equal scores share a rank and the next one skips ahead: kills of 50, 40, 40 and 30
            // get ranks 1, 2, 2 and 4. This agrees with the script, which ranks a player as one
            // more than the number of strictly better scores.
            if (position == 1 || e.score != previous) rank = position;
            previous = e.score;
            e.rank = rank;
            board.top.push_back(std::move(e));
        }
        std::unique_lock<std::shared_mutex> lock(m->cacheMutex);
        // Bounds the memory by dropping everything at once. Lists still in use are read again on
        // their next request.
        if (m->cache.size() > 4096) m->cache.clear();
        // A slower thread may put an older list over a newer one. That costs one more full read at
        // most, because the stored version is checked with Redis before the list is used.
        m->cache[cacheKey] = CachedTop{version, board.top};
    } else {
        std::shared_lock<std::shared_mutex> lock(m->cacheMutex);
        auto it = m->cache.find(cacheKey);
        if (it == m->cache.end() || it->second.version != version) {
            // The repeated call takes this mutex exclusively to store its rows, so keeping the
            // shared lock would block the thread on itself.
            lock.unlock();
            // Dropped or replaced meanwhile by another thread: read it whole.
            retrying = true;
            // Clears the flag even when the repeated call throws; otherwise this thread would
            // bypass the cache from then on. The repeat goes one level deep, because asking with
            // "-" brings the rows and never leads back here.
            struct Reset {
                ~Reset() { retrying = false; }
            } reset;
            return ReadBoard(kind, arena, period, country, playerId, limit);
        }
        board.top = it->second.top;
    }
    return board;
}

std::vector<PlayerRecord> RedisStore::RandomPlayers(int count) {
    std::vector<PlayerRecord> out;
    // A negative count would make SRANDMEMBER return that many ids with repeats, so it must not
    // reach Redis.
    if (count <= 0) return out;
    Impl::Lease l(*m);
    Reply r = l.Eval(m->randomPlayers, {std::to_string(count)});
    for (size_t i = 0; r->type == REDIS_REPLY_ARRAY && i < r->elements; ++i)
        out.push_back(PlayerFromRow(r->element[i]));
    return out;
}

int64_t RedisStore::PlayerCount() {
    Impl::Lease l(*m);
    return Int(l.Call({"SCARD", "sl:players"}).get());
}

int64_t RedisStore::ScoreCount() {
    Impl::Lease l(*m);
    return Int(l.Call({"GET", "sl:posts"}).get());
}

void RedisStore::ExportAll(const std::function<void(const PlayerRecord&, int64_t createdAt)>& player,
                           const std::function<void(const Standing&)>& standing) {
    Impl::Lease l(*m);
    std::string cursor = "0";
    do {
        Reply r = l.Call({"SSCAN", "sl:players", cursor, "COUNT", "500"});
        cursor = Str(At(r.get(), 0));
        const redisReply* ids = At(r.get(), 1);
        for (size_t i = 0; ids && i < ids->elements; ++i) {
            std::string id = Str(ids->element[i]);
            Reply p = l.Call({"HMGET", "sl:p:" + id, "name", "country", "car", "color", "sticker", "created", "sh"});
            PlayerRecord rec{id,
                             Str(At(p.get(), 0)),
                             Str(At(p.get(), 1)),
                             Str(At(p.get(), 2)),
                             Str(At(p.get(), 3)),
                             Str(At(p.get(), 4)),
                             Str(At(p.get(), 6))};
            player(rec, Int(At(p.get(), 5)));
        }
    } while (cursor != "0");
    cursor = "0";
    do {
        Reply r = l.Call({"SCAN", cursor, "MATCH", "sl:st:*", "COUNT", "500"});
        cursor = Str(At(r.get(), 0));
        const redisReply* keys = At(r.get(), 1);
        for (size_t i = 0; keys && i < keys->elements; ++i) {
            std::string key = Str(keys->element[i]);
            std::string base = key.substr(6);
            Standing s;
            if (base.rfind("k:", 0) == 0) {
                s.kind = BoardKind::Kills;
                s.period = base.substr(2);
            } else {
                s.kind = BoardKind::Times;
                size_t colon = base.rfind(':');
                s.arena = base.substr(2, colon - 2);
                s.period = base.substr(colon + 1);
            }
            std::string hcursor = "0";
            do {
                Reply h = l.Call({"HSCAN", key, hcursor, "COUNT", "500"});
                hcursor = Str(At(h.get(), 0));
                const redisReply* fields = At(h.get(), 1);
                for (size_t j = 0; fields && j + 1 < fields->elements; j += 2) {
                    s.playerId = Str(fields->element[j]);
                    std::string v = Str(fields->element[j + 1]);
                    char country[8] = {0};
                    long long score = 0, at = 0;
                    if (std::sscanf(v.c_str(), "%lld %7s %lld", &score, country, &at) != 3)
                        throw std::runtime_error("bad standing in " + key);
                    s.country = country;
                    s.score = score;
                    s.reachedAt = at;
                    standing(s);
                }
            } while (hcursor != "0");
        }
    } while (cursor != "0");
}

void RedisStore::ImportPlayer(const PlayerRecord& p, int64_t createdAt) {
    Impl::Lease l(*m);
    std::string created = std::to_string(createdAt);
    l.Call({"HSET", "sl:p:" + p.uniqueId, "name", p.name, "country", p.country, "car", p.carId, "color", p.carColor,
            "sticker", p.stickerId, "created", created, "updated", created, "sh", p.secretHash});
    l.Call({"SADD", "sl:players", p.uniqueId});
    l.Call({"INCR", "sl:pver"});
}

// Throws when the board already holds the player, since a second entry with another time would
// leave the first behind in the sorted sets.
void RedisStore::ImportStanding(const Standing& s) {
    Impl::Lease l(*m);
    l.Eval(m->importStanding, {s.kind == BoardKind::Kills ? "k" : "t", BoardBase(s.kind, s.arena, s.period), s.playerId,
                               s.country, std::to_string(s.score), std::to_string(s.reachedAt)});
}

void RedisStore::ImportPostCount(int64_t posts) {
    Impl::Lease l(*m);
    // Adds to the present count instead of replacing it, so posts already counted here are kept
    // and a repeated import counts twice.
    l.Call({"INCRBY", "sl:posts", std::to_string(posts)});
}

} // namespace SkidlarkServer
