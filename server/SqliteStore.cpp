/*
 * Keeps players, standings and a post log in one SQLite file and answers board reads from
 * per-period aggregates that each stored post updates. Open upgrades the schema, gives the store
 * its id and starts the checkpoint thread; after that each method gets its thread's connection
 * from C() and cached statements from that connection. Writers hold writeMutex, while reads go
 * ahead without it. PostScore hands the score to PlaceStanding, which must keep the standings and
 * the count tables in step, because ReadBoard lists from the former and ranks from the latter.
 */
#include "server/SqliteStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <random>
#include <thread>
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

// Version 2: players numbered 1, 2, 3... in order of registration (players are never
// removed), so that random pilots are drawn by number without sorting every player.
const char* c_SchemaV2 = R"SQL(
CREATE TABLE player_numbers(
  n         INTEGER PRIMARY KEY,
  unique_id TEXT NOT NULL UNIQUE
);
INSERT INTO player_numbers(unique_id) SELECT unique_id FROM players ORDER BY created_at, unique_id;
)SQL";

// Version 3: per-player secrets (their hash; empty for players registered before) and the
// identities of applied posts, so that a post resent after an unseen answer counts once.
const char* c_SchemaV3 = R"SQL(
ALTER TABLE players ADD COLUMN secret_hash TEXT NOT NULL DEFAULT '';
CREATE TABLE post_ids(
  unique_id TEXT NOT NULL,
  post_id   TEXT NOT NULL,
  posted_at INTEGER NOT NULL,
  PRIMARY KEY(unique_id, post_id)
) WITHOUT ROWID;
CREATE INDEX post_ids_age ON post_ids(posted_at);
)SQL";

class Stmt {
public:
    Stmt(sqlite3* db, const char* sql) {
        // The persistent flag tells SQLite that the statement will be kept for a long time, which
        // fits the cache in Conn.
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
    // Take one Use at a time for a given statement: a second one would share its cursor and
    // bindings, and its destructor would reset the first in mid-read.
    explicit Use(Stmt& s) : m_s(s.get()) {}
    ~Use() {
        sqlite3_reset(m_s);
        // A reset alone keeps the old bindings, so they are cleared too; otherwise a parameter
        // left unbound by the next user would silently carry this one's value.
        sqlite3_clear_bindings(m_s);
    }
    Use& Bind(const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite copy the text at once, so a temporary string may be
        // passed. Parameters count from 1, hence the increment before use.
        sqlite3_bind_text(m_s, ++m_i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Use& Bind(int64_t v) {
        sqlite3_bind_int64(m_s, ++m_i, v);
        return *this;
    }
    // True when a row is ready to read, false at the end. Errors, including a busy database after
    // the timeout, become exceptions, so an open Transaction rolls back while the stack unwinds.
    bool Row() {
        int rc = sqlite3_step(m_s);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw std::runtime_error(std::string("step failed: ") + sqlite3_errmsg(sqlite3_db_handle(m_s)));
    }
    // Steps to the end and discards any rows, which is what makes an INSERT, UPDATE or DELETE run
    // to completion.
    void Run() {
        while (Row()) {}
    }
    // Columns count from 0, unlike parameters, and may be read only after Row() has returned true
    // and before the next step.
    int64_t Int(int col) { return sqlite3_column_int64(m_s, col); }
    std::string Text(int col) {
        // The text is fetched before its byte count because fetching may convert the value, and
        // the count must describe the converted form. A NULL column reads as an empty string.
        const unsigned char* t = sqlite3_column_text(m_s, col);
        return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(m_s, col)))
                 : std::string();
    }

private:
    sqlite3_stmt* m_s;
    int m_i = 0;
};

// One connection with its prepared statements; used by one thread at a time.
struct Conn {
    sqlite3* db = nullptr;
    // Keyed by the address of the SQL text, not its content. Pass string literals or other text
    // that outlives the connection: a temporary buffer's address could be reused for different SQL
    // and find the wrong statement.
    std::unordered_map<const char*, std::unique_ptr<Stmt>> stmts;
    ~Conn() {
        // Statements must be finalized first, since sqlite3_close refuses to close a connection
        // that still has some.
        stmts.clear();
        if (db) sqlite3_close(db);
    }
    // Prepares the SQL on first use by this connection and returns the same statement afterwards.
    // The reference stays valid while the map grows, because the map holds pointers.
    Stmt& S(const char* sql) {
        auto it = stmts.find(sql);
        if (it != stmts.end()) return *it->second;
        auto s = std::make_unique<Stmt>(db, sql);
        Stmt& ref = *s;
        stmts.emplace(sql, std::move(s));
        return ref;
    }
    // Runs text that may hold several statements, as the schema scripts do; a Stmt would compile
    // just the first. SQLite allocates the error text, so it is copied before being freed and
    // thrown.
    void Exec(const char* sql) {
        char* err = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            std::string e = err ? err : "unknown error";
            sqlite3_free(err);
            throw std::runtime_error(e);
        }
    }
};

// Shared by all stores in the process and starting at 1, which leaves 0 to mean a store that is
// not open.
std::atomic<uint64_t> g_nextStoreId{1};

// A write transaction that rolls back unless committed. Inside a batch (a transaction
// already open on this connection) it joins that one.
class Transaction {
public:
    // SQLite switches autocommit off inside a transaction, which is how an enclosing one is
    // recognised. IMMEDIATE takes the write lock at the start, so a method that reads first and
    // writes later cannot fail halfway when it tries to upgrade its lock.
    explicit Transaction(Conn& c) : m_c(c), m_outer(sqlite3_get_autocommit(c.db) == 0) {
        if (!m_outer) m_c.Exec("BEGIN IMMEDIATE");
    }
    ~Transaction() {
        // Runs on early returns and exceptions alike. A joined transaction does nothing here,
        // because the outer one decides the fate of all the work.
        if (!m_done && !m_outer) sqlite3_exec(m_c.db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void Commit() {
        // If COMMIT throws, m_done is still false and the destructor rolls back.
        if (!m_outer) m_c.Exec("COMMIT");
        m_done = true;
    }

private:
    Conn& m_c;
    bool m_outer;
    bool m_done = false;
};

// Reads six consecutive columns starting at first, so each SELECT that feeds it must list id,
// name, country, car, colour and sticker in that order. The closing {} leaves the last member
// empty; ExportAll sets secretHash itself.
PlayerRecord ReadPlayer(Use& u, int first) {
    return PlayerRecord{u.Text(first),
                        u.Text(first + 1),
                        u.Text(first + 2),
                        u.Text(first + 3),
                        u.Text(first + 4),
                        u.Text(first + 5),
                        {}};
}

// The connections of one open store, shared with the threads that hold one: a thread that
// ends closes its connection, a store that closes closes them all.
struct ConnRegistry {
    std::mutex mutex;
    std::unordered_map<Conn*, std::unique_ptr<Conn>> conns;
};

// This thread's connection to each open store, by store id.
struct ThreadConns {
    // The weak pointer lets a thread outlive a store: once the store has dropped its registry,
    // lock() fails and the raw Conn pointer beside it is not used.
    std::unordered_map<uint64_t, std::pair<std::weak_ptr<ConnRegistry>, Conn*>> byStore;
    ~ThreadConns() {
        for (auto& entry : byStore) {
            if (auto registry = entry.second.first.lock()) {
                // The registry is shared with other threads, so removing this thread's connection
                // needs its mutex. Erasing the entry destroys the Conn, which finalizes its
                // statements and closes it.
                std::lock_guard<std::mutex> lock(registry->mutex);
                registry->conns.erase(entry.second.second);
            }
        }
    }
};

// Being thread-local, the map needs no lock of its own, and its destructor runs when the thread
// ends.
thread_local ThreadConns t_conns;

} // namespace

struct SqliteStore::Impl {
    std::string path;
    uint64_t id = 0; // never reused, so a thread's connection to a closed store is never found
    std::shared_ptr<ConnRegistry> registry = std::make_shared<ConnRegistry>();
    // Writers take turns here instead of in SQLite's busy handler, which sleeps. Recursive:
    // a batch holds it around the writes it runs.
    std::recursive_mutex writeMutex;
    std::thread checkpointer;
    std::mutex stopMutex;
    std::condition_variable stopSignal;
    bool stopping = false;

    // Opens without the create flag, so the file must already exist; Open makes it beforehand.
    // NOMUTEX drops SQLite's own locking on the connection, which holds as long as no two threads
    // use one Conn at the same time.
    std::unique_ptr<Conn> Connect() {
        auto c = std::make_unique<Conn>();
        // SQLite may hand back a handle even when opening fails. It carries the error message, and
        // the Conn destructor closes it.
        if (sqlite3_open_v2(path.c_str(), &c->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open the database " + path + ": " +
                                     (c->db ? sqlite3_errmsg(c->db) : "out of memory"));
        // writeMutex orders the writers of this store object; the five-second wait covers locks
        // held elsewhere, such as by another process.
        sqlite3_busy_timeout(c->db, 5000);
        // Checkpoints belong to the background thread, not to whichever request commits.
        sqlite3_wal_autocheckpoint(c->db, 0);
        // With a write-ahead log, NORMAL skips the sync at each commit: a power cut may lose the
        // latest commits but does not corrupt the database.
        c->Exec("PRAGMA synchronous=NORMAL");
        c->Exec("PRAGMA foreign_keys=ON");
        return c;
    }

    // This thread's connection to the store.
    Conn& C() {
        // The usual path is one lookup in a thread-local map, with no lock. The reference stays
        // valid until this thread ends or the store closes.
        auto it = t_conns.byStore.find(id);
        if (it != t_conns.byStore.end()) return *it->second.second;
        auto c = Connect();
        Conn* raw = c.get();
        {
            // The registry owns the connection and the thread keeps a raw pointer, so Close can
            // destroy connections that belong to threads still running.
            std::lock_guard<std::mutex> lock(registry->mutex);
            registry->conns.emplace(raw, std::move(c));
        }
        // Entries of stores closed since are dropped on the way.
        for (auto e = t_conns.byStore.begin(); e != t_conns.byStore.end();)
            e = e->second.first.expired() ? t_conns.byStore.erase(e) : std::next(e);
        t_conns.byStore[id] = {registry, raw};
        return *raw;
    }

    void StartCheckpointer() {
        checkpointer = std::thread([this] {
            std::unique_ptr<Conn> c;
            try {
                c = Connect();
            } catch (const std::exception&) {
                return;
            }
            std::unique_lock<std::mutex> lock(stopMutex);
            // stopping is read under stopMutex, both here and after the wait, so a stop requested
            // during a checkpoint is noticed on the next turn. An early wake-up merely brings the
            // next checkpoint forward.
            while (!stopping) {
                stopSignal.wait_for(lock, std::chrono::milliseconds(500));
                if (stopping) break;
                // The mutex is released during the checkpoint so that Close can set stopping
                // without waiting for the disk.
                lock.unlock();
                // Passive: copies what no reader still needs, never blocks a request.
                sqlite3_wal_checkpoint_v2(c->db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
                lock.lock();
            }
            // The last pass also asks SQLite to cut the log file to zero length, so a closed store
            // need not leave a large one behind.
            sqlite3_wal_checkpoint_v2(c->db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        });
    }

    // Stops and joins the checkpoint thread before destroying the connections. No other thread may
    // be inside a store method at this point, because its connection is destroyed too. Calling it
    // again is harmless: there is no thread left to join and the registry is empty.
    void Close() {
        {
            std::lock_guard<std::mutex> lock(stopMutex);
            stopping = true;
        }
        stopSignal.notify_all();
        if (checkpointer.joinable()) checkpointer.join();
        {
            std::lock_guard<std::mutex> lock(registry->mutex);
            registry->conns.clear();
        }
        // Dropping the old registry makes the weak pointers held by threads expire; C() clears
        // such entries the next time it adds a connection.
        registry = std::make_shared<ConnRegistry>();
        id = 0;
    }
};

SqliteStore::SqliteStore() : m(std::make_unique<Impl>()) {}
SqliteStore::~SqliteStore() { Close(); }

void SqliteStore::Close() { m->Close(); }

bool SqliteStore::Open(const std::string& path, std::string& error) {
    Close();
    // A fresh Impl is needed because Close leaves stopping set, and a new checkpoint thread would
    // quit at once.
    m = std::make_unique<Impl>();
    m->path = path;
    sqlite3* probe = nullptr;
    // This short-lived connection creates the file when it is missing. SQLite may return a handle
    // on failure as well, so it is closed before rc is examined; closing a null handle does
    // nothing.
    int rc = sqlite3_open_v2(path.c_str(), &probe, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_close(probe);
    if (rc != SQLITE_OK) {
        error = "cannot open the database " + path;
        return false;
    }
    try {
        auto c = m->Connect();
        // A file that is not a database fails here, before anything is written to it.
        int version = 0;
        {
            Use u(c->S("PRAGMA user_version"));
            if (u.Row()) version = static_cast<int>(u.Int(0));
        }
        // Checked before WAL mode or any schema step, so a database from a newer server is left as
        // it was.
        if (version > c_SchemaVersion) {
            error = "the database " + path + " has schema version " + std::to_string(version) +
                    ", newer than this server's " + std::to_string(c_SchemaVersion);
            return false;
        }
        // SQLite cannot switch to WAL inside a transaction, so this comes before the steps.
        c->Exec("PRAGMA journal_mode=WAL");
        // Each step brings the schema one version up, in one transaction.
        const char* steps[] = {c_SchemaV1, c_SchemaV2, c_SchemaV3};
        // steps[v] leads from version v to v + 1. A new file reads as version 0 and starts with
        // c_SchemaV1; a file at version 2 starts with c_SchemaV3. Append new steps at the end and
        // raise c_SchemaVersion with them, as it must not exceed the number of entries.
        for (int v = version; v < c_SchemaVersion; ++v) {
            Transaction t(*c);
            c->Exec(steps[v]);
            // The version number is part of the same transaction, so after a crash the file has
            // both the step and its number, or neither.
            c->Exec(("PRAGMA user_version=" + std::to_string(v + 1)).c_str());
            t.Commit();
        }
        // Files written before empty count rows were dropped may still hold some.
        c->Exec("DELETE FROM kill_counts WHERE players <= 0; DELETE FROM time_counts WHERE players <= 0");
    } catch (const std::exception& e) {
        error = "cannot use the database " + path + ": " + e.what();
        return false;
    }
    // The id is set last, once the schema is ready. After a failed Open it is still 0.
    m->id = g_nextStoreId++;
    m->StartCheckpointer();
    return true;
}

bool SqliteStore::CreatePlayer(const std::string& id, const std::string& name, const std::string& country,
                               int64_t now) {
    Conn& c = m->C();
    std::lock_guard<std::recursive_mutex> lock(m->writeMutex);
    Transaction t(c);
    bool existed = false;
    {
        // Asked before the upsert, because afterwards a new player and an updated one look the
        // same.
        Use u(c.S("SELECT 1 FROM players WHERE unique_id = ?1"));
        existed = u.Bind(id).Row();
    }
    {
        // On conflict, name, country and updated_at change; created_at, the car and the secret
        // hash keep their values. ?4 appears twice, so a new player's two times are equal from one
        // bound value.
        Use u(c.S("INSERT INTO players(unique_id, name, country, created_at, updated_at) VALUES(?1, ?2, ?3, ?4, ?4) "
                  "ON CONFLICT(unique_id) DO UPDATE SET name = excluded.name, country = excluded.country, "
                  "updated_at = excluded.updated_at"));
        u.Bind(id).Bind(name).Bind(country).Bind(now).Run();
    }
    if (!existed) {
        // SQLite gives n the highest number plus one. In the same transaction as the player row,
        // this keeps the numbers free of gaps, which RandomPlayers relies on when it draws from 1
        // to the highest.
        Use u(c.S("INSERT INTO player_numbers(unique_id) VALUES(?1) ON CONFLICT(unique_id) DO NOTHING"));
        u.Bind(id).Run();
    }
    t.Commit();
    return !existed;
}

bool SqliteStore::UpdatePlayer(const std::string& id, const std::string& name, const std::string& country,
                               int64_t now) {
    Conn& c = m->C();
    std::lock_guard<std::recursive_mutex> lock(m->writeMutex);
    // A single statement is atomic by itself, so no Transaction is needed. Standings keep their
    // own country until the player's next score, so moving a player here does not move them
    // between country boards.
    Use u(c.S("UPDATE players SET name = ?2, country = ?3, updated_at = ?4 WHERE unique_id = ?1"));
    u.Bind(id).Bind(name).Bind(country).Bind(now).Run();
    // Counts matched rows, even when the new values equal the old ones, so 0 means the id is
    // unknown.
    return sqlite3_changes(c.db) > 0;
}

bool SqliteStore::UpdateCar(const std::string& id, const std::string& carId, const std::string& color,
                            const std::string& sticker) {
    Conn& c = m->C();
    std::lock_guard<std::recursive_mutex> lock(m->writeMutex);
    Use u(c.S("UPDATE players SET car_id = ?2, car_color = ?3, sticker_id = ?4 WHERE unique_id = ?1"));
    u.Bind(id).Bind(carId).Bind(color).Bind(sticker).Run();
    return sqlite3_changes(c.db) > 0;
}

std::optional<PlayerRecord> SqliteStore::GetPlayer(const std::string& id) {
    Conn& c = m->C();
    Use u(c.S("SELECT unique_id, name, country, car_id, car_color, sticker_id FROM players WHERE unique_id = ?1"));
    // Reads take no writeMutex: in WAL mode a reader on its own connection sees the last committed
    // state while a writer works.
    if (!u.Bind(id).Row()) return std::nullopt;
    return ReadPlayer(u, 0);
}

std::optional<std::string> SqliteStore::SecretHash(const std::string& id) {
    Conn& c = m->C();
    Use u(c.S("SELECT secret_hash FROM players WHERE unique_id = ?1"));
    // No value means an unknown player; an empty string means a known player whose secret has not
    // been claimed.
    if (!u.Bind(id).Row()) return std::nullopt;
    return u.Text(0);
}

bool SqliteStore::ClaimPlayer(const std::string& id, const std::string& secretHash) {
    Conn& c = m->C();
    std::lock_guard<std::recursive_mutex> lock(m->writeMutex);
    // Test and update are one statement, so of two claims for the same player the first wins and
    // the second changes no row. False therefore covers both an unknown player and one already
    // claimed.
    Use u(c.S("UPDATE players SET secret_hash = ?2 WHERE unique_id = ?1 AND secret_hash = ''"));
    u.Bind(id).Bind(secretHash).Run();
    return sqlite3_changes(c.db) > 0;
}

namespace {

// Moves one player's standing on one board (period) and the per-score counts the ranks are read from.
void PlaceStanding(Conn& c, BoardKind kind, const std::string& id, const std::string& country, const std::string& arena,
                   const std::string& period, int64_t score, int64_t now, bool replace) {
    // The old country and value must be read before the upsert overwrites them, since they name
    // the count rows this player has to leave.
    bool had = false;
    std::string oldCountry;
    int64_t oldValue = 0;
    {
        Use u(c.S(kind == BoardKind::Kills
                      ? "SELECT country, total FROM kill_totals WHERE unique_id = ?1 AND period = ?2"
                      : "SELECT country, best FROM best_times WHERE unique_id = ?1 AND period = ?2 AND arena = ?3"));
        u.Bind(id).Bind(period);
        if (kind != BoardKind::Kills) u.Bind(arena);
        if (u.Row()) {
            had = true;
            oldCountry = u.Text(0);
            oldValue = u.Int(1);
        }
    }
    // An import carries a final value, and running it through the kills upsert a second time would
    // add it twice. The exception undoes the enclosing transaction.
    if (replace && had) throw std::runtime_error("standing imported twice");
    if (kind == BoardKind::Kills) {
        // The total grows by the score, and the standing moves to the country of this post.
        // updated_at is the moment the total was reached, which breaks ties in the board's order.
        Use u(c.S("INSERT INTO kill_totals(unique_id, period, country, total, updated_at) "
                  "VALUES(?1, ?2, ?3, ?4, ?5) ON CONFLICT(unique_id, period) DO UPDATE SET "
                  "total = total + excluded.total, country = excluded.country, updated_at = excluded.updated_at"));
        u.Bind(id).Bind(period).Bind(country).Bind(score).Bind(now).Run();
    } else {
        // The time of reaching the best is kept so that equal times rank first come, first served.
        Use u(c.S("INSERT INTO best_times(unique_id, arena, period, country, best, updated_at) "
                  "VALUES(?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT(unique_id, arena, period) DO UPDATE SET "
                  "country = excluded.country, "
                  "updated_at = CASE WHEN excluded.best < best THEN excluded.updated_at ELSE updated_at END, "
                  "best = MIN(best, excluded.best)"));
        u.Bind(id).Bind(arena).Bind(period).Bind(country).Bind(score).Bind(now).Run();
    }
    // Repeats in C++ what the upsert did in SQL; change one and the other must follow, or the
    // counts no longer match the standings. Old kills 10 plus 5 give 15, while an old time of 4200
    // against a new 4500 stays 4200.
    int64_t newValue = kind == BoardKind::Kills ? (had ? oldValue + score : score)
                                                : (had ? std::min(oldValue, score) : score);
    // A value no player holds any more loses its row: a rank sums over the rows above it, so
    // rows left at zero would make every read slower as the totals of the past pile up.
    auto count = [&](const std::string& bucket, int64_t value, int64_t delta) {
        if (kind == BoardKind::Kills) {
            Use u(c.S("INSERT INTO kill_counts(period, country, total, players) VALUES(?1, ?2, ?3, ?4) "
                      "ON CONFLICT(period, country, total) DO UPDATE SET players = players + excluded.players"));
            u.Bind(period).Bind(bucket).Bind(value).Bind(delta).Run();
            if (delta < 0) {
                Use d(
                    c.S("DELETE FROM kill_counts WHERE period = ?1 AND country = ?2 AND total = ?3 AND players <= 0"));
                d.Bind(period).Bind(bucket).Bind(value).Run();
            }
        } else {
            Use u(c.S("INSERT INTO time_counts(arena, period, country, best, players) VALUES(?1, ?2, ?3, ?4, ?5) "
                      "ON CONFLICT(arena, period, country, best) DO UPDATE SET players = players + "
                      "excluded.players"));
            u.Bind(arena).Bind(period).Bind(bucket).Bind(value).Bind(delta).Run();
            if (delta < 0) {
                Use d(c.S("DELETE FROM time_counts WHERE arena = ?1 AND period = ?2 AND country = ?3 AND best = ?4 "
                          "AND players <= 0"));
                d.Bind(arena).Bind(period).Bind(bucket).Bind(value).Run();
            }
        }
    };
    if (had && (oldValue != newValue || oldCountry != country)) {
        count(oldCountry, oldValue, -1);
        count("*", oldValue, -1);
    }
    if (!had || oldValue != newValue || oldCountry != country) {
        count(country, newValue, 1);
        count("*", newValue, 1);
    }
}

} // namespace

PostResult SqliteStore::PostScore(BoardKind kind, const std::string& id, const std::string& country,
                                  const std::string& arena, int64_t score, int64_t now, const std::string& checksumKey,
                                  int64_t keepSeconds, const std::string& postId) {
    Conn& c = m->C();
    std::lock_guard<std::recursive_mutex> lock(m->writeMutex);
    // Declared after the lock, so it is destroyed first: a rollback finishes before another writer
    // gets its turn.
    Transaction t(c);
    {
        Use u(c.S("SELECT 1 FROM players WHERE unique_id = ?1"));
        // This and the later early returns leave without Commit. Outside a batch that undoes
        // everything written so far, so a post refused as Replayed does not leave its post id
        // behind.
        if (!u.Bind(id).Row()) return PostResult::UnknownPlayer;
    }
    if (!postId.empty()) {
        thread_local int64_t lastPrune = 0;
        // Each thread keeps its own clock starting at 0, so its first post with an id prunes and
        // later ones do so at most once an hour of `now`.
        if (now - lastPrune >= 3600) {
            lastPrune = now;
            Use u(c.S("DELETE FROM post_ids WHERE posted_at < ?1"));
            u.Bind(now - c_PostIdSeconds).Run();
        }
        Use u(c.S("INSERT INTO post_ids(unique_id, post_id, posted_at) VALUES(?1, ?2, ?3) "
                  "ON CONFLICT(unique_id, post_id) DO NOTHING"));
        u.Bind(id).Bind(postId).Bind(now).Run();
        // The primary key does the check: a known id inserts nothing and reports zero changes. It
        // comes before the checksum, so a resent post with its id is answered Duplicate rather
        // than Replayed.
        if (sqlite3_changes(c.db) == 0) return PostResult::Duplicate;
    }
    if (!checksumKey.empty()) {
        // Forget used checksums once they could no longer pass the window anyway.
        thread_local int64_t lastPrune = 0;
        if (now - lastPrune >= 60) {
            lastPrune = now;
            Use u(c.S("DELETE FROM used_checksums WHERE seen_at < ?1"));
            // With now = 10000 and keepSeconds = 300, checksums seen before 9700 are deleted and
            // one seen at 9700 stays.
            u.Bind(now - keepSeconds).Run();
        }
        Use u(c.S("INSERT INTO used_checksums(key, seen_at) VALUES(?1, ?2) ON CONFLICT(key) DO NOTHING"));
        u.Bind(checksumKey).Bind(now).Run();
        if (sqlite3_changes(c.db) == 0) return PostResult::Replayed;
    }
    {
        Use u(c.S("INSERT INTO score_posts(unique_id, kind, arena, country, score, posted_at) "
                  "VALUES(?1, ?2, ?3, ?4, ?5, ?6)"));
        u.Bind(id)
            .Bind(std::string(kind == BoardKind::Kills ? "kills" : "times"))
            .Bind(arena)
            .Bind(country)
            .Bind(score)
            .Bind(now)
            .Run();
    }
    // One post feeds two boards. Five kills add 5 to the "all" total and 5 to the current month's,
    // and both changes commit together with the logged post.
    for (const std::string& period : {std::string("all"), MonthOf(now)})
        PlaceStanding(c, kind, id, country, arena, period, score, now, false);
    t.Commit();
    return PostResult::Stored;
}

namespace {

// The parameter numbers have fixed meanings across the four texts: 1 period, 2 limit, 3 country, 4
// arena. Column 0 is the score and the player starts at column 1. Country boards filter on the
// standing's country, while the country shown comes from the player row.
const char* TopSql(bool kills, bool world) {
    return kills ? (world ? "SELECT k.total, p.unique_id, p.name, p.country, p.car_id, p.car_color, p.sticker_id "
                            "FROM kill_totals k JOIN players p ON p.unique_id = k.unique_id "
                            "WHERE k.period = ?1 ORDER BY k.total DESC, k.updated_at LIMIT ?2"
                          : "SELECT k.total, p.unique_id, p.name, p.country, p.car_id, p.car_color, p.sticker_id "
                            "FROM kill_totals k JOIN players p ON p.unique_id = k.unique_id "
                            "WHERE k.period = ?1 AND k.country = ?3 ORDER BY k.total DESC, k.updated_at LIMIT ?2")
                 : (world ? "SELECT b.best, p.unique_id, p.name, p.country, p.car_id, p.car_color, p.sticker_id "
                            "FROM best_times b JOIN players p ON p.unique_id = b.unique_id "
                            "WHERE b.arena = ?4 AND b.period = ?1 ORDER BY b.best, b.updated_at LIMIT ?2"
                          : "SELECT b.best, p.unique_id, p.name, p.country, p.car_id, p.car_color, p.sticker_id "
                            "FROM best_times b JOIN players p ON p.unique_id = b.unique_id "
                            "WHERE b.arena = ?4 AND b.period = ?1 AND b.country = ?3 "
                            "ORDER BY b.best, b.updated_at LIMIT ?2");
}

// Here 1 is the player and 2 the period, unlike in TopSql. The country forms find nothing when the
// player's standing belongs to another country, so that board shows them as unranked.
const char* MineSql(bool kills, bool world) {
    return kills ? (world ? "SELECT total FROM kill_totals WHERE unique_id = ?1 AND period = ?2"
                          : "SELECT total FROM kill_totals WHERE unique_id = ?1 AND period = ?2 AND country = ?3")
                 : (world ? "SELECT best FROM best_times WHERE unique_id = ?1 AND period = ?2 AND arena = ?4"
                          : "SELECT best FROM best_times WHERE unique_id = ?1 AND period = ?2 AND arena = ?4 AND "
                            "country = ?3");
}

// A rank is one plus the players above, summed over the distinct scores above.
const char* BetterSql(bool kills) {
    // The comparisons are strict, so players with equal scores do not count against each other.
    // One text serves both kinds of board because the world counts are stored under country "*".
    return kills ? "SELECT COALESCE(SUM(players), 0) FROM kill_counts WHERE period = ?1 AND country = ?3 AND total > ?2"
                 : "SELECT COALESCE(SUM(players), 0) FROM time_counts WHERE arena = ?4 AND period = ?1 AND "
                   "country = ?3 AND best < ?2";
}

// Use::Bind numbers parameters one after another, but the board queries skip those they do not
// need, so ReadBoard binds by explicit number.
void BindText(sqlite3_stmt* s, int i, const std::string& v) {
    sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
}

} // namespace

Board SqliteStore::ReadBoard(BoardKind kind, const std::string& arena, const std::string& period,
                             const std::string& country, const std::string& playerId, int limit) {
    Conn& c = m->C();
    Board board;
    const bool world = country.empty();
    // The snapshot is taken by the first SELECT after BEGIN. SQLite does not nest BEGIN, so
    // calling this inside Batch on the same thread throws.
    const bool kills = kind == BoardKind::Kills;
    // One read transaction, so that the list and the rank come from the same moment.
    c.Exec("BEGIN");
    struct End {
        Conn& c;
        // Ends the read on exceptions too. It is declared before the blocks below, so their
        // statements are already reset when COMMIT runs.
        ~End() { sqlite3_exec(c.db, "COMMIT", nullptr, nullptr, nullptr); }
    } end{c};
    {
        Stmt& s = c.S(TopSql(kills, world));
        Use u(s);
        sqlite3_stmt* raw = s.get();
        BindText(raw, 1, period);
        // A limit of 0 gives an empty list but still the player's own rank. SQLite treats a
        // negative limit as no limit at all.
        sqlite3_bind_int64(raw, 2, limit);
        if (!world) BindText(raw, 3, country);
        if (!kills) BindText(raw, 4, arena);
        int64_t position = 0, rank = 0, previous = 0;
        while (u.Row()) {
            ++position;
            BoardEntry e;
            e.score = u.Int(0);
            // Scores 50, 40, 40, 30 get ranks 1, 2, 2, 4. The test for the first position is
            // needed because previous starts at 0, and a leading score of 0 would otherwise keep
            // rank 0.
            if (position == 1 || e.score != previous) rank = position;
            previous = e.score;
            e.rank = rank;
            e.player = ReadPlayer(u, 1);
            board.top.push_back(std::move(e));
        }
    }
    {
        Stmt& s = c.S(MineSql(kills, world));
        Use u(s);
        sqlite3_stmt* raw = s.get();
        BindText(raw, 1, playerId);
        BindText(raw, 2, period);
        if (!world) BindText(raw, 3, country);
        if (!kills) BindText(raw, 4, arena);
        if (u.Row()) {
            board.playerRanked = true;
            board.playerScore = u.Int(0);
        }
    }
    if (board.playerRanked) {
        Stmt& s = c.S(BetterSql(kills));
        Use u(s);
        sqlite3_stmt* raw = s.get();
        BindText(raw, 1, period);
        sqlite3_bind_int64(raw, 2, board.playerScore);
        BindText(raw, 3, world ? std::string("*") : country);
        if (!kills) BindText(raw, 4, arena);
        // With one player at 50, two at 40 and this one at 30, the sum is 3 and the rank 4, the
        // same as the list gives. It works for players far below the limit as well.
        board.playerRank = u.Row() ? u.Int(0) + 1 : 1;
    }
    return board;
}

std::vector<std::string> SqliteStore::BoardQueryPlans(BoardKind kind, bool world) {
    Conn& c = m->C();
    const bool kills = kind == BoardKind::Kills;
    std::vector<std::string> out;
    for (const char* sql : {TopSql(kills, world), MineSql(kills, world), BetterSql(kills)}) {
        // The text is built anew on each call, so it is prepared directly instead of through the
        // cache, which goes by address. No values need binding, because the query is explained and
        // not run.
        std::string explain = std::string("EXPLAIN QUERY PLAN ") + sql;
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(c.db, explain.c_str(), -1, &s, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(c.db));
        while (sqlite3_step(s) == SQLITE_ROW) {
            // Column 3 of the plan output is its readable description.
            const unsigned char* d = sqlite3_column_text(s, 3);
            out.push_back(d ? reinterpret_cast<const char*>(d) : "");
        }
        sqlite3_finalize(s);
    }
    return out;
}

std::vector<PlayerRecord> SqliteStore::RandomPlayers(int count) {
    Conn& c = m->C();
    std::vector<PlayerRecord> out;
    if (count <= 0) return out;
    int64_t highest = 0;
    {
        // A separate read from the lookups below is enough: players are not removed, so a number
        // up to highest still exists when it is looked up.
        Use u(c.S("SELECT COALESCE(MAX(n), 0) FROM player_numbers"));
        if (u.Row()) highest = u.Int(0);
    }
    auto byNumber = [&](int64_t n) {
        // A number without a player adds nothing, so the result may be shorter than the numbers
        // drawn.
        Use u(c.S("SELECT p.unique_id, p.name, p.country, p.car_id, p.car_color, p.sticker_id "
                  "FROM player_numbers i JOIN players p ON p.unique_id = i.unique_id WHERE i.n = ?1"));
        if (u.Bind(n).Row()) out.push_back(ReadPlayer(u, 0));
    };
    // One generator per thread, seeded once, so concurrent requests need no lock around it.
    thread_local std::mt19937_64 rng{std::random_device{}()};
    // Splitting at twice the count bounds both ways. For count 5, up to 10 players are listed and
    // shuffled. From 11 on, at most 4 numbers are already taken when one is drawn, so each draw
    // succeeds with a chance of at least 7 in 11 and the loop ends quickly.
    if (highest <= 2 * static_cast<int64_t>(count)) {
        // Few players: all of them, shuffled, cut to size.
        std::vector<int64_t> all;
        for (int64_t n = 1; n <= highest; ++n) all.push_back(n);
        std::shuffle(all.begin(), all.end(), rng);
        if (all.size() > static_cast<size_t>(count)) all.resize(static_cast<size_t>(count));
        for (int64_t n : all) byNumber(n);
        return out;
    }
    // Distinct numbers drawn uniformly: at most `count` lookups by key, whatever the number of players.
    std::uniform_int_distribution<int64_t> pick(1, highest);
    std::vector<int64_t> chosen;
    while (chosen.size() < static_cast<size_t>(count)) {
        int64_t n = pick(rng);
        if (std::find(chosen.begin(), chosen.end(), n) == chosen.end()) chosen.push_back(n);
    }
    for (int64_t n : chosen) byNumber(n);
    return out;
}

int64_t SqliteStore::PlayerCount() {
    Use u(m->C().S("SELECT COUNT(*) FROM players"));
    return u.Row() ? u.Int(0) : 0;
}

int64_t SqliteStore::ScoreCount() {
    // Counts rows of the post log, so standings brought in by an import do not add to it.
    Use u(m->C().S("SELECT COUNT(*) FROM score_posts"));
    return u.Row() ? u.Int(0) : 0;
}

void SqliteStore::ExportAll(const std::function<void(const PlayerRecord&, int64_t createdAt)>& player,
                            const std::function<void(const Standing&)>& standing) {
    Conn& c = m->C();
    // Players and standings come from one snapshot even while others write. The callbacks run
    // inside this transaction, so one that calls ReadBoard or ExportAll on this store from the
    // same thread throws at the nested BEGIN.
    c.Exec("BEGIN");
    struct End {
        Conn& c;
        ~End() { sqlite3_exec(c.db, "COMMIT", nullptr, nullptr, nullptr); }
    } end{c};
    {
        // Ordered by registration number, so importing in the order received gives the players the
        // same relative numbering.
        Use u(c.S("SELECT p.unique_id, p.name, p.country, p.car_id, p.car_color, p.sticker_id, p.created_at, "
                  "p.secret_hash FROM player_numbers i JOIN players p ON p.unique_id = i.unique_id ORDER BY i.n"));
        while (u.Row()) {
            PlayerRecord rec = ReadPlayer(u, 0);
            rec.secretHash = u.Text(7);
            player(rec, u.Int(6));
        }
    }
    {
        Use u(c.S("SELECT unique_id, period, country, total, updated_at FROM kill_totals"));
        while (u.Row()) standing(Standing{BoardKind::Kills, "", u.Text(1), u.Text(0), u.Text(2), u.Int(3), u.Int(4)});
    }
    {
        Use u(c.S("SELECT unique_id, arena, period, country, best, updated_at FROM best_times"));
        while (u.Row())
            standing(Standing{BoardKind::Times, u.Text(1), u.Text(2), u.Text(0), u.Text(3), u.Int(4), u.Int(5)});
    }
}

void SqliteStore::ImportPlayer(const PlayerRecord& p, int64_t createdAt) {
    Conn& c = m->C();
    std::lock_guard<std::recursive_mutex> lock(m->writeMutex);
    Transaction t(c);
    {
        // A plain INSERT, so an id that already exists throws instead of being overwritten. ?7
        // fills both times, which means an imported player's updated_at equals the creation time.
        Use u(c.S("INSERT INTO players(unique_id, name, country, car_id, car_color, sticker_id, created_at, "
                  "updated_at, secret_hash) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7, ?8)"));
        u.Bind(p.uniqueId).Bind(p.name).Bind(p.country).Bind(p.carId).Bind(p.carColor).Bind(p.stickerId);
        // The same Use goes on counting here: the first chain bound parameters 1 to 6, this one
        // binds 7 and 8.
        u.Bind(createdAt).Bind(p.secretHash).Run();
    }
    {
        Use u(c.S("INSERT INTO player_numbers(unique_id) VALUES(?1) ON CONFLICT(unique_id) DO NOTHING"));
        u.Bind(p.uniqueId).Run();
    }
    t.Commit();
}

void SqliteStore::ImportStanding(const Standing& s) {
    Conn& c = m->C();
    std::lock_guard<std::recursive_mutex> lock(m->writeMutex);
    Transaction t(c);
    // Takes the path of a first post, so the count rows are built along with the standing, and
    // passing reachedAt as the time preserves the order among equal scores.
    PlaceStanding(c, s.kind, s.playerId, s.country, s.arena, s.period, s.score, s.reachedAt, true);
    t.Commit();
}

// Makes many writes one commit, which is far quicker than one each, and an exception from writes()
// undoes them all. The writes must run on this thread: another thread would use its own connection
// and wait for the mutex held here.
void SqliteStore::Batch(const std::function<void()>& writes) {
    Conn& c = m->C();
    std::lock_guard<std::recursive_mutex> lock(m->writeMutex);
    Transaction t(c);
    writes();
    t.Commit();
}

// The post log stays with the source; the boards hold everything a read needs.
void SqliteStore::ImportPostCount(int64_t) {}

std::string Store::MonthOf(int64_t unixTime) {
    std::time_t t = static_cast<std::time_t>(unixTime);
    std::tm tm{};
    // gmtime_r fills the caller's struct, so threads do not share a buffer, and it works in UTC
    // whatever the server's time zone.
    gmtime_r(&t, &tm);
    char buf[32];
    // tm_year counts from 1900 and tm_mon from 0. Time 0 gives "1970-01", and 2678400, which is 31
    // days later, gives "1970-02".
    std::snprintf(buf, sizeof buf, "%04d-%02d", tm.tm_year + 1900, tm.tm_mon + 1);
    return buf;
}

} // namespace SkidlarkServer
