/*
 * Stores players, score posts, board totals and used checksums through one SQLite connection. A
 * post enters through AddScore, which in a single transaction logs it, updates the player's total
 * or best for "all" and for the month, and moves the player within the count tables. ReadBoard
 * lists the top from the totals but takes the player's own rank from the counts, so both sets of
 * tables must change together. Methods that touch the database hold one mutex, and Open must
 * succeed before the others are used. A failed SQL step throws, except in Open, which returns the
 * reason as text.
 */
#include "server/ScoreStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <ctime>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

namespace SkidlarkServer {
namespace {

// Version 1. Aggregates are kept per period ("all" and each "YYYY-MM") so that a board read
// is an index range scan, whatever the number of stored posts.
const char* c_SchemaV1 = R"SQL(
CREATE TABLE players(
  unique_id  TEXT PRIMARY KEY,
  name       TEXT NOT NULL,
  country    TEXT NOT NULL,
  car_id     TEXT NOT NULL DEFAULT 'car_rally',
  car_color  TEXT NOT NULL DEFAULT '0',
  sticker_id TEXT NOT NULL DEFAULT '',
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
) WITHOUT ROWID;
CREATE TABLE score_posts(
  id        INTEGER PRIMARY KEY,
  unique_id TEXT NOT NULL,
  kind      TEXT NOT NULL,
  arena     TEXT NOT NULL,
  country   TEXT NOT NULL,
  score     INTEGER NOT NULL,
  posted_at INTEGER NOT NULL
);
CREATE TABLE kill_totals(
  unique_id  TEXT NOT NULL,
  period     TEXT NOT NULL,
  country    TEXT NOT NULL,
  total      INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  PRIMARY KEY(unique_id, period)
) WITHOUT ROWID;
CREATE INDEX kill_totals_world ON kill_totals(period, total DESC, updated_at);
CREATE INDEX kill_totals_country ON kill_totals(period, country, total DESC, updated_at);
CREATE TABLE best_times(
  unique_id  TEXT NOT NULL,
  arena      TEXT NOT NULL,
  period     TEXT NOT NULL,
  country    TEXT NOT NULL,
  best       INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  PRIMARY KEY(unique_id, arena, period)
) WITHOUT ROWID;
CREATE INDEX best_times_world ON best_times(arena, period, best, updated_at);
CREATE INDEX best_times_country ON best_times(arena, period, country, best, updated_at);
-- How many players hold each total/best per board, in each country and in all ('*'):
-- a player's rank is one plus the players above, summed over the distinct values above,
-- so it costs the number of distinct scores, not the number of players.
CREATE TABLE kill_counts(
  period  TEXT NOT NULL,
  country TEXT NOT NULL,
  total   INTEGER NOT NULL,
  players INTEGER NOT NULL,
  PRIMARY KEY(period, country, total)
) WITHOUT ROWID;
CREATE TABLE time_counts(
  arena   TEXT NOT NULL,
  period  TEXT NOT NULL,
  country TEXT NOT NULL,
  best    INTEGER NOT NULL,
  players INTEGER NOT NULL,
  PRIMARY KEY(arena, period, country, best)
) WITHOUT ROWID;
CREATE TABLE used_checksums(
  key     TEXT PRIMARY KEY,
  seen_at INTEGER NOT NULL
) WITHOUT ROWID;
CREATE INDEX used_checksums_age ON used_checksums(seen_at);
)SQL";

// Owns one prepared statement from construction to destruction. If preparing fails, the
// constructor throws and the destructor does not run; SQLite leaves the pointer null in that case,
// so there is nothing to finalize.
class Stmt {
public:
    Stmt(sqlite3* db, const char* sql) {
        // The persistent flag tells SQLite that the statement will be kept for a long time, and -1
        // that the text runs to its terminating zero.
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("prepare failed: ") + sqlite3_errmsg(db));
    }
    ~Stmt() { sqlite3_finalize(m_stmt); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    sqlite3_stmt* get() { return m_stmt; }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

// Binds in order on construction, resets on destruction, so a statement is never left
// half-used after an early return.
class Use {
public:
    // No other live Use may hold the same statement, because the two would share one cursor and
    // one set of bindings.
    explicit Use(Stmt& s) : m_s(s.get()) {}
    ~Use() {
        // The reset ends a read that stopped before its last row, so it no longer holds a lock. It
        // does not clear the bound values, hence the second call.
        sqlite3_reset(m_s);
        sqlite3_clear_bindings(m_s);
    }
    Use& Bind(const std::string& v) {
        // Parameter numbers start at 1, so the counter is raised first. SQLITE_TRANSIENT makes
        // SQLite copy the bytes, so the string may go away after the call. An empty string is
        // bound as empty text, not as NULL, which matters for the NOT NULL columns.
        sqlite3_bind_text(m_s, ++m_i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Use& Bind(int64_t v) {
        sqlite3_bind_int64(m_s, ++m_i, v);
        return *this;
    }
    // True while a result row is ready, false at the end. Any other result, such as a broken
    // constraint or a lock that outlasts the busy timeout, throws.
    bool Row() {
        int rc = sqlite3_step(m_s);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw std::runtime_error(std::string("step failed: ") + sqlite3_errmsg(sqlite3_db_handle(m_s)));
    }
    void Run() {
        while (Row()) {}
    }
    int64_t Int(int col) { return sqlite3_column_int64(m_s, col); }
    std::string Text(int col) {
        // The text is fetched before its byte count, because fetching may convert the value and
        // change its length. NULL becomes an empty string.
        const unsigned char* t = sqlite3_column_text(m_s, col);
        return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(m_s, col)))
                 : std::string();
    }

private:
    sqlite3_stmt* m_s;
    int m_i = 0;
};

} // namespace

// Takes no lock itself: the ScoreStore methods hold the mutex before they use the connection or
// the statements.
struct ScoreStore::Impl {
    sqlite3* db = nullptr;
    std::mutex mutex;
    std::unordered_map<std::string, std::unique_ptr<Stmt>> stmts;
    // The time of the last checksum clean-up, on the clock of the caller's now.
    int64_t lastPrune = 0;

    // Prepares each SQL text once and finds it again by content, not by pointer, so equal texts in
    // different methods share one statement. The returned reference stays valid when the map
    // grows, because the map holds pointers to the statements.
    Stmt& S(const char* sql) {
        auto it = stmts.find(sql);
        if (it != stmts.end()) return *it->second;
        auto s = std::make_unique<Stmt>(db, sql);
        Stmt& ref = *s;
        stmts.emplace(sql, std::move(s));
        return ref;
    }
    // For scripts of several statements and for transaction control; nothing is cached or
    // returned.
    void Exec(const char* sql) {
        char* err = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            // Copied first, since the message belongs to SQLite and is freed before the throw.
            std::string e = err ? err : "unknown error";
            sqlite3_free(err);
            throw std::runtime_error(e);
        }
    }
    void Close() {
        // Statements go first, because sqlite3_close refuses to close a connection that still has
        // some. No Use may be alive here: its destructor would reset a finalized statement.
        // Calling Close twice does no harm, as db is null the second time.
        stmts.clear();
        if (db) sqlite3_close(db);
        db = nullptr;
    }
};

ScoreStore::ScoreStore() : m(std::make_unique<Impl>()) {}
ScoreStore::~ScoreStore() { Close(); }

void ScoreStore::Close() {
    std::lock_guard<std::mutex> lock(m->mutex);
    m->Close();
}

// Closes any earlier database first, and on failure leaves the store closed with the reason in
// error.
bool ScoreStore::Open(const std::string& path, std::string& error) {
    std::lock_guard<std::mutex> lock(m->mutex);
    m->Close();
    if (sqlite3_open_v2(path.c_str(), &m->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails. It carries the message, so
        // the text is built before Close releases it.
        error = "cannot open the database " + path + ": " + (m->db ? sqlite3_errmsg(m->db) : "out of memory");
        m->Close();
        return false;
    }
    // Waits up to 5000 ms for another connection's lock before a step fails as busy.
    sqlite3_busy_timeout(m->db, 5000);
    try {
        // A file that is not a database fails here, before anything is written to it.
        int version = 0;
        {
            Use u(m->S("PRAGMA user_version"));
            if (u.Row()) version = static_cast<int>(u.Int(0));
        }
        if (version > c_SchemaVersion) {
            error = "the database " + path + " has schema version " + std::to_string(version) +
                    ", newer than this server's " + std::to_string(c_SchemaVersion);
            m->Close();
            return false;
        }
        // These settings are made outside a transaction, because SQLite does not change them
        // inside one.
        m->Exec("PRAGMA journal_mode=WAL");
        m->Exec("PRAGMA synchronous=NORMAL");
        m->Exec("PRAGMA foreign_keys=ON");
        if (version < 1) {
            // The tables and the version number commit together. If a step fails, the file stays
            // at version 0 without half a schema, and the next Open starts again.
            m->Exec("BEGIN IMMEDIATE");
            try {
                m->Exec(c_SchemaV1);
                m->Exec("PRAGMA user_version=1");
                m->Exec("COMMIT");
            } catch (...) {
                // Calls SQLite directly because Exec would throw if the rollback failed too, and
                // hide the first error.
                sqlite3_exec(m->db, "ROLLBACK", nullptr, nullptr, nullptr);
                throw;
            }
        }
        // Later versions migrate here, one step at a time.
    } catch (const std::exception& e) {
        error = "cannot use the database " + path + ": " + e.what();
        m->Close();
        return false;
    }
    return true;
}

// Creates the player, or renames an existing one. Returns true only when the id was new; an
// existing player keeps created_at, car, colour and sticker.
bool ScoreStore::CreatePlayer(const std::string& id, const std::string& name, const std::string& country, int64_t now) {
    std::lock_guard<std::mutex> lock(m->mutex);
    bool existed = false;
    {
        // Looked up first because the upsert below changes one row in both cases, so the change
        // count could not tell them apart.
        Use u(m->S("SELECT 1 FROM players WHERE unique_id = ?1"));
        existed = u.Bind(id).Row();
    }
    Use u(m->S("INSERT INTO players(unique_id, name, country, created_at, updated_at) VALUES(?1, ?2, ?3, ?4, ?4) "
               "ON CONFLICT(unique_id) DO UPDATE SET name = excluded.name, country = excluded.country, "
               "updated_at = excluded.updated_at"));
    u.Bind(id).Bind(name).Bind(country).Bind(now).Run();
    return !existed;
}

// Returns false when the id is unknown. A matched row counts as changed even if the new values
// equal the old ones. The board tables keep the country of the last post, so the player moves to
// another country board with the next post, not here.
bool ScoreStore::UpdatePlayer(const std::string& id, const std::string& name, const std::string& country, int64_t now) {
    std::lock_guard<std::mutex> lock(m->mutex);
    Use u(m->S("UPDATE players SET name = ?2, country = ?3, updated_at = ?4 WHERE unique_id = ?1"));
    u.Bind(id).Bind(name).Bind(country).Bind(now).Run();
    return sqlite3_changes(m->db) > 0;
}

// Leaves updated_at as it is; false means the id is unknown.
bool ScoreStore::UpdateCar(const std::string& id, const std::string& carId, const std::string& color,
                           const std::string& sticker) {
    std::lock_guard<std::mutex> lock(m->mutex);
    Use u(m->S("UPDATE players SET car_id = ?2, car_color = ?3, sticker_id = ?4 WHERE unique_id = ?1"));
    u.Bind(id).Bind(carId).Bind(color).Bind(sticker).Run();
    return sqlite3_changes(m->db) > 0;
}

bool ScoreStore::HasPlayer(const std::string& id) {
    std::lock_guard<std::mutex> lock(m->mutex);
    Use u(m->S("SELECT 1 FROM players WHERE unique_id = ?1"));
    return u.Bind(id).Row();
}

std::optional<PlayerRecord> ScoreStore::GetPlayer(const std::string& id) {
    std::lock_guard<std::mutex> lock(m->mutex);
    Use u(m->S("SELECT unique_id, name, country, car_id, car_color, sticker_id FROM players WHERE unique_id = ?1"));
    if (!u.Bind(id).Row()) return std::nullopt;
    // The order of the selected columns must follow the order of the fields in PlayerRecord;
    // ReadBoard and RandomPlayers depend on the same order.
    return PlayerRecord{u.Text(0), u.Text(1), u.Text(2), u.Text(3), u.Text(4), u.Text(5)};
}

// Returns false for an unknown player and throws when the database fails; in both cases nothing of
// the post remains.
bool ScoreStore::AddScore(BoardKind kind, const std::string& id, const std::string& country, const std::string& arena,
                          int64_t score, int64_t now) {
    std::lock_guard<std::mutex> lock(m->mutex);
    {
        Use u(m->S("SELECT 1 FROM players WHERE unique_id = ?1"));
        if (!u.Bind(id).Row()) return false;
    }
    const std::string month = MonthOf(now);
    // Takes the write lock at once, so the old values read below cannot be changed by another
    // connection before they are used.
    m->Exec("BEGIN IMMEDIATE");
    try {
        {
            // The post itself is logged even when it improves nothing; ScoreCount counts these
            // rows.
            Use u(m->S("INSERT INTO score_posts(unique_id, kind, arena, country, score, posted_at) "
                       "VALUES(?1, ?2, ?3, ?4, ?5, ?6)"));
            u.Bind(id)
                .Bind(std::string(kind == BoardKind::Kills ? "kills" : "times"))
                .Bind(arena)
                .Bind(country)
                .Bind(score)
                .Bind(now)
                .Run();
        }
        // Each post touches two boards: with now = 1700000000 these are "all" and "2023-11".
        for (const std::string& period : {std::string("all"), month}) {
            // The player's place on this board before the post, to move it in the counts.
            bool had = false;
            std::string oldCountry;
            int64_t oldValue = 0;
            {
                Use u(m->S(
                    kind == BoardKind::Kills
                        ? "SELECT country, total FROM kill_totals WHERE unique_id = ?1 AND period = ?2"
                        : "SELECT country, best FROM best_times WHERE unique_id = ?1 AND period = ?2 AND arena = ?3"));
                // The arena is bound for times only. Kill totals have no arena, so kills from all
                // arenas add up on one board.
                u.Bind(id).Bind(period);
                if (kind != BoardKind::Kills) u.Bind(arena);
                if (u.Row()) {
                    had = true;
                    oldCountry = u.Text(0);
                    oldValue = u.Int(1);
                }
            }
            if (kind == BoardKind::Kills) {
                // The new total takes the time of this post, so of two equal totals the one
                // reached earlier is listed first.
                Use u(m->S(
                    "INSERT INTO kill_totals(unique_id, period, country, total, updated_at) "
                    "VALUES(?1, ?2, ?3, ?4, ?5) ON CONFLICT(unique_id, period) DO UPDATE SET "
                    "total = total + excluded.total, country = excluded.country, updated_at = excluded.updated_at"));
                u.Bind(id).Bind(period).Bind(country).Bind(score).Bind(now).Run();
            } else {
                // The time of reaching the best is kept so that equal times rank first come, first served.
                Use u(m->S("INSERT INTO best_times(unique_id, arena, period, country, best, updated_at) "
                           "VALUES(?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT(unique_id, arena, period) DO UPDATE SET "
                           "country = excluded.country, "
                           "updated_at = CASE WHEN excluded.best < best THEN excluded.updated_at ELSE updated_at END, "
                           "best = MIN(best, excluded.best)"));
                // SQLite works out the SET expressions from the row as it was, so the CASE
                // compares with the old best although the same statement also changes it.
                u.Bind(id).Bind(arena).Bind(period).Bind(country).Bind(score).Bind(now).Run();
            }
            // Must give the same value the upsert has just stored, or the counts drift away from
            // the totals. Kills add up, 40 and a post of 5 give 45; times keep the smaller, 6200
            // and a post of 6500 stay 6200.
            int64_t newValue = kind == BoardKind::Kills ? (had ? oldValue + score : score)
                                                        : (had ? std::min(oldValue, score) : score);
            // Adds delta to the number of players at one value. A row that falls to 0 stays in the
            // table and adds nothing to the sum in ReadBoard.
            auto count = [&](const std::string& c, int64_t value, int64_t delta) {
                if (kind == BoardKind::Kills) {
                    Use u(
                        m->S("INSERT INTO kill_counts(period, country, total, players) VALUES(?1, ?2, ?3, ?4) "
                             "ON CONFLICT(period, country, total) DO UPDATE SET players = players + excluded.players"));
                    u.Bind(period).Bind(c).Bind(value).Bind(delta).Run();
                } else {
                    Use u(m->S(
                        "INSERT INTO time_counts(arena, period, country, best, players) VALUES(?1, ?2, ?3, ?4, ?5) "
                        "ON CONFLICT(arena, period, country, best) DO UPDATE SET players = players + "
                        "excluded.players"));
                    u.Bind(arena).Bind(period).Bind(c).Bind(value).Bind(delta).Run();
                }
            };
            // Takes the player out of the old place. For kills going from 40 to 45, 40 loses one
            // and 45 gains one, both in the country and in '*'. A slower time from the same
            // country moves nothing.
            if (had && (oldValue != newValue || oldCountry != country)) {
                count(oldCountry, oldValue, -1);
                count("*", oldValue, -1);
            }
            // When only the country changes, '*' loses and gains one at the same value, so its
            // count stays right while the player moves between the two countries.
            if (!had || oldValue != newValue || oldCountry != country) {
                count(country, newValue, 1);
                count("*", newValue, 1);
            }
        }
        m->Exec("COMMIT");
    } catch (...) {
        // As in Open, a failing rollback must not replace the error being rethrown.
        sqlite3_exec(m->db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    return true;
}

// Up to three reads: the top list, the player's own score, and the number of players ahead. The
// mutex keeps posts through this object out between them, so list and rank agree.
Board ScoreStore::ReadBoard(BoardKind kind, const std::string& arena, const std::string& period,
                            const std::string& country, const std::string& playerId, int limit) {
    std::lock_guard<std::mutex> lock(m->mutex);
    Board board;
    // An empty country selects the board of all countries.
    const bool world = country.empty();
    const bool kills = kind == BoardKind::Kills;
    // Each variant is its own statement so that every one uses its index.
    const char* topSql =
        kills
            ? (world ? "SELECT k.total, p.unique_id, p.name, p.country, p.car_id, p.car_color, p.sticker_id "
                       "FROM kill_totals k JOIN players p ON p.unique_id = k.unique_id "
                       "WHERE k.period = ?1 ORDER BY k.total DESC, k.updated_at LIMIT ?2"
                     : "SELECT k.total, p.unique_id, p.name, p.country, p.car_id, p.car_color, p.sticker_id "
                       "FROM kill_totals k JOIN players p ON p.unique_id = k.unique_id "
                       "WHERE k.period = ?1 AND k.country = ?3 ORDER BY k.total DESC, k.updated_at LIMIT ?2")
            : (world
                   ? "SELECT b.best, p.unique_id, p.name, p.country, p.car_id, p.car_color, p.sticker_id "
                     "FROM best_times b JOIN players p ON p.unique_id = b.unique_id "
                     "WHERE b.arena = ?4 AND b.period = ?1 ORDER BY b.best, b.updated_at LIMIT ?2"
                   : "SELECT b.best, p.unique_id, p.name, p.country, p.car_id, p.car_color, p.sticker_id "
                     "FROM best_times b JOIN players p ON p.unique_id = b.unique_id "
                     "WHERE b.arena = ?4 AND b.period = ?1 AND b.country = ?3 ORDER BY b.best, b.updated_at LIMIT ?2");
    {
        Stmt& s = m->S(topSql);
        Use u(s);
        sqlite3_stmt* raw = s.get();
        // Bound by number and not through Use::Bind, which counts upwards and cannot skip: ?3
        // exists only on country boards and ?4 only for times. Use is still needed for the reset.
        sqlite3_bind_text(raw, 1, period.data(), static_cast<int>(period.size()), SQLITE_TRANSIENT);
        // SQLite takes a negative limit as no limit; 0 gives no rows.
        sqlite3_bind_int64(raw, 2, limit);
        if (!world) sqlite3_bind_text(raw, 3, country.data(), static_cast<int>(country.size()), SQLITE_TRANSIENT);
        if (!kills) sqlite3_bind_text(raw, 4, arena.data(), static_cast<int>(arena.size()), SQLITE_TRANSIENT);
        int64_t position = 0, rank = 0, previous = 0;
        while (u.Row()) {
            ++position;
            BoardEntry e;
            e.score = u.Int(0);
            // Equal scores share a rank and the next one skips ahead: 100, 100, 90 get ranks 1, 1,
            // 3.
            if (position == 1 || e.score != previous) rank = position;
            previous = e.score;
            e.rank = rank;
            e.player = PlayerRecord{u.Text(1), u.Text(2), u.Text(3), u.Text(4), u.Text(5), u.Text(6)};
            board.top.push_back(std::move(e));
        }
    }
    // The player's own place: one more than the number of strictly better entries.
    const char* mineSql =
        kills ? (world ? "SELECT total FROM kill_totals WHERE unique_id = ?1 AND period = ?2"
                       : "SELECT total FROM kill_totals WHERE unique_id = ?1 AND period = ?2 AND country = ?3")
              : (world ? "SELECT best FROM best_times WHERE unique_id = ?1 AND period = ?2 AND arena = ?4"
                       : "SELECT best FROM best_times WHERE unique_id = ?1 AND period = ?2 AND arena = ?4 AND country "
                         "= ?3");
    {
        Stmt& s = m->S(mineSql);
        Use u(s);
        sqlite3_stmt* raw = s.get();
        sqlite3_bind_text(raw, 1, playerId.data(), static_cast<int>(playerId.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(raw, 2, period.data(), static_cast<int>(period.size()), SQLITE_TRANSIENT);
        if (!world) sqlite3_bind_text(raw, 3, country.data(), static_cast<int>(country.size()), SQLITE_TRANSIENT);
        if (!kills) sqlite3_bind_text(raw, 4, arena.data(), static_cast<int>(arena.size()), SQLITE_TRANSIENT);
        // Without a row the player is not on this board, and the rank query is skipped. On a
        // country board this includes a player whose last post came from another country.
        if (u.Row()) {
            board.playerRanked = true;
            board.playerScore = u.Int(0);
        }
    }
    if (board.playerRanked) {
        const char* betterSql =
            kills
                ? "SELECT COALESCE(SUM(players), 0) FROM kill_counts WHERE period = ?1 AND country = ?3 AND total > ?2"
                : "SELECT COALESCE(SUM(players), 0) FROM time_counts WHERE arena = ?4 AND period = ?1 AND country = ?3 "
                  "AND best < ?2";
        Stmt& s = m->S(betterSql);
        Use u(s);
        sqlite3_stmt* raw = s.get();
        // '*' is the key that AddScore uses for all countries, so it must not occur as a real
        // country code.
        const std::string bucket = world ? std::string("*") : country;
        sqlite3_bind_text(raw, 1, period.data(), static_cast<int>(period.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(raw, 2, board.playerScore);
        sqlite3_bind_text(raw, 3, bucket.data(), static_cast<int>(bucket.size()), SQLITE_TRANSIENT);
        if (!kills) sqlite3_bind_text(raw, 4, arena.data(), static_cast<int>(arena.size()), SQLITE_TRANSIENT);
        // Only strictly better entries are summed, which matches the shared ranks in the list:
        // with 100, 100, 90 the player at 90 has two ahead and gets 2 + 1 = 3.
        board.playerRank = u.Row() ? u.Int(0) + 1 : 1;
    }
    return board;
}

// Returns different players, and fewer than count when the table is smaller. Sorting by RANDOM()
// visits the whole table, so the cost grows with the number of players.
std::vector<PlayerRecord> ScoreStore::RandomPlayers(int count) {
    std::lock_guard<std::mutex> lock(m->mutex);
    std::vector<PlayerRecord> out;
    Use u(
        m->S("SELECT unique_id, name, country, car_id, car_color, sticker_id FROM players ORDER BY RANDOM() LIMIT ?1"));
    u.Bind(static_cast<int64_t>(count));
    while (u.Row()) out.push_back(PlayerRecord{u.Text(0), u.Text(1), u.Text(2), u.Text(3), u.Text(4), u.Text(5)});
    return out;
}

// Records a key and returns true the first time, false while the key is still stored. A key seen
// before forgetBefore can be accepted again once it has been pruned, so forgetBefore must not be
// later than the time up to which repeats have to be refused.
bool ScoreStore::UseChecksum(const std::string& key, int64_t now, int64_t forgetBefore) {
    std::lock_guard<std::mutex> lock(m->mutex);
    // Old keys are deleted only when now has advanced by 60 or more, so most calls in a busy
    // period cost one insert.
    if (now - m->lastPrune >= 60) {
        m->lastPrune = now;
        Use u(m->S("DELETE FROM used_checksums WHERE seen_at < ?1"));
        u.Bind(forgetBefore).Run();
    }
    Use u(m->S("INSERT INTO used_checksums(key, seen_at) VALUES(?1, ?2) ON CONFLICT(key) DO NOTHING"));
    u.Bind(key).Bind(now).Run();
    // Reports on the insert, not on the delete above: a key already present inserts nothing and
    // gives 0. The mutex matters here, because the count belongs to the connection and another
    // statement would overwrite it.
    return sqlite3_changes(m->db) > 0;
}

int64_t ScoreStore::PlayerCount() {
    std::lock_guard<std::mutex> lock(m->mutex);
    Use u(m->S("SELECT COUNT(*) FROM players"));
    return u.Row() ? u.Int(0) : 0;
}

// Counts logged posts, so a player with three posts counts three times.
int64_t ScoreStore::ScoreCount() {
    std::lock_guard<std::mutex> lock(m->mutex);
    Use u(m->S("SELECT COUNT(*) FROM score_posts"));
    return u.Row() ? u.Int(0) : 0;
}

// Uses UTC, so the month changes at the same moment whatever the server's time zone.
std::string ScoreStore::MonthOf(int64_t unixTime) {
    std::time_t t = static_cast<std::time_t>(unixTime);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    // tm_year counts from 1900 and tm_mon from 0: 123 and 10 give "2023-11". The zero padding
    // keeps the text order the same as the time order.
    std::snprintf(buf, sizeof buf, "%04d-%02d", tm.tm_year + 1900, tm.tm_mon + 1);
    return buf;
}

} // namespace SkidlarkServer
