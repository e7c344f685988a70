#include "engine/core/Prefs.h"

#include <ctime>
#include <filesystem>
#include <sqlite3.h>

#include "engine/core/Log.h"

namespace fs = std::filesystem;

namespace Engine {

namespace {
sqlite3* Db(void* p) { return static_cast<sqlite3*>(p); }

bool Exec(sqlite3* db, const char* sql, std::string& error) {
    char* msg = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
        error = msg ? msg : sqlite3_errmsg(db);
        sqlite3_free(msg);
        return false;
    }
    return true;
}
} // namespace

Prefs& Prefs::Current() {
    static Prefs store;
    return store;
}

Prefs::~Prefs() { Close(); }

void Prefs::Close() {
    if (m_db) {
        if (Dirty()) Save();
        sqlite3_close(Db(m_db));
        m_db = nullptr;
    }
}

bool Prefs::OpenFile(const std::string& path, std::string& error) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        error = db ? sqlite3_errmsg(db) : "cannot open";
        if (db) sqlite3_close(db);
        return false;
    }
    m_db = db;
    sqlite3_busy_timeout(db, 2000);
    // WAL with full sync: a committed Save survives a crash or a kill of the process.
    if (!Exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", error)) return false;
    const char* schema = "CREATE TABLE IF NOT EXISTS prefs ("
                         " key TEXT PRIMARY KEY NOT NULL,"
                         " kind INTEGER NOT NULL CHECK (kind IN (0,1,2)),"
                         " ivalue INTEGER, fvalue REAL, svalue TEXT)";
    if (!Exec(db, schema, error)) return false;
    return LoadAll(error);
}

bool Prefs::LoadAll(std::string& error) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(Db(m_db), "SELECT key, kind, ivalue, fvalue, svalue FROM prefs", -1, &st, nullptr) !=
        SQLITE_OK) {
        error = sqlite3_errmsg(Db(m_db));
        return false;
    }
    std::map<std::string, Entry> loaded;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        Entry e;
        const unsigned char* k = sqlite3_column_text(st, 0);
        e.key = k ? reinterpret_cast<const char*>(k) : "";
        int kind = sqlite3_column_int(st, 1);
        e.kind = static_cast<Kind>(kind);
        e.i = static_cast<int32_t>(sqlite3_column_int64(st, 2));
        e.f = static_cast<float>(sqlite3_column_double(st, 3));
        const unsigned char* s = sqlite3_column_text(st, 4);
        e.s = s ? reinterpret_cast<const char*>(s) : "";
        loaded[e.key] = e;
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) {
        error = sqlite3_errmsg(Db(m_db));
        return false;
    }
    m_values = std::move(loaded);
    return true;
}

bool Prefs::Open(const std::string& path) {
    Close();
    m_values.clear();
    m_dirty.clear();
    m_cleared = false;
    m_movedAside.clear();
    m_path = path;
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    std::string error;
    if (OpenFile(path, error)) return true;
    if (m_db) {
        sqlite3_close(Db(m_db));
        m_db = nullptr;
    }
    // Damaged: keep the old file for inspection and start over.
    std::string aside = path + ".damaged-" + std::to_string(static_cast<long long>(std::time(nullptr)));
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::string from = path + suffix;
        if (fs::exists(from, ec)) fs::rename(from, aside + suffix, ec);
    }
    m_movedAside = aside;
    Log::Error("[Prefs] The preference store " + path + " could not be read (" + error + "); it was moved to " + aside +
               " and a new store was created");
    m_values.clear();
    std::string error2;
    if (OpenFile(path, error2)) return true;
    if (m_db) {
        sqlite3_close(Db(m_db));
        m_db = nullptr;
    }
    Log::Error("[Prefs] No preference store could be created at " + path + " (" + error2 +
               "); preferences stay in memory for this run");
    return false;
}

bool Prefs::HasKey(const std::string& key) const { return m_values.count(key) > 0; }

std::optional<Prefs::Kind> Prefs::KindOf(const std::string& key) const {
    auto it = m_values.find(key);
    if (it == m_values.end()) return std::nullopt;
    return it->second.kind;
}

int32_t Prefs::GetInt(const std::string& key, int32_t fallback) const {
    auto it = m_values.find(key);
    return it != m_values.end() && it->second.kind == Kind::Int ? it->second.i : fallback;
}
float Prefs::GetFloat(const std::string& key, float fallback) const {
    auto it = m_values.find(key);
    return it != m_values.end() && it->second.kind == Kind::Float ? it->second.f : fallback;
}
std::string Prefs::GetString(const std::string& key, const std::string& fallback) const {
    auto it = m_values.find(key);
    return it != m_values.end() && it->second.kind == Kind::String ? it->second.s : fallback;
}

void Prefs::MarkDirty(const std::string& key) { m_dirty[key] = m_values.count(key) == 0; }

void Prefs::SetInt(const std::string& key, int32_t v) {
    Entry& e = m_values[key];
    e = {key, Kind::Int, v, 0.0f, {}};
    MarkDirty(key);
}
void Prefs::SetFloat(const std::string& key, float v) {
    Entry& e = m_values[key];
    e = {key, Kind::Float, 0, v, {}};
    MarkDirty(key);
}
void Prefs::SetString(const std::string& key, const std::string& v) {
    Entry& e = m_values[key];
    e = {key, Kind::String, 0, 0.0f, v};
    MarkDirty(key);
}
void Prefs::DeleteKey(const std::string& key) {
    m_values.erase(key);
    MarkDirty(key);
}
void Prefs::DeleteAll() {
    m_values.clear();
    m_dirty.clear();
    m_cleared = true;
}

std::vector<Prefs::Entry> Prefs::All() const {
    std::vector<Entry> out;
    for (auto& [k, e] : m_values) out.push_back(e);
    return out;
}

bool Prefs::Save() {
    m_sinceSave = 0.0f;
    if (!m_db || !Dirty()) return m_db != nullptr || !Dirty();
    sqlite3* db = Db(m_db);
    std::string error;
    if (!Exec(db, "BEGIN IMMEDIATE", error)) {
        Log::Error("[Prefs] Save failed: " + error);
        return false;
    }
    bool ok = true;
    if (m_cleared) ok = Exec(db, "DELETE FROM prefs", error);
    sqlite3_stmt* up = nullptr;
    sqlite3_stmt* del = nullptr;
    ok = ok &&
         sqlite3_prepare_v2(db,
                            "INSERT INTO prefs(key, kind, ivalue, fvalue, svalue) VALUES(?1, ?2, ?3, ?4, ?5) "
                            "ON CONFLICT(key) DO UPDATE SET kind=?2, ivalue=?3, fvalue=?4, svalue=?5",
                            -1, &up, nullptr) == SQLITE_OK &&
         sqlite3_prepare_v2(db, "DELETE FROM prefs WHERE key = ?1", -1, &del, nullptr) == SQLITE_OK;
    // After a DeleteAll every remaining value is rewritten.
    std::map<std::string, bool> todo = m_dirty;
    if (m_cleared)
        for (auto& [k, e] : m_values) todo[k] = false;
    for (auto it = todo.begin(); ok && it != todo.end(); ++it) {
        auto v = m_values.find(it->first);
        if (v == m_values.end()) {
            sqlite3_reset(del);
            sqlite3_bind_text(del, 1, it->first.c_str(), -1, SQLITE_TRANSIENT);
            ok = sqlite3_step(del) == SQLITE_DONE;
            continue;
        }
        const Entry& e = v->second;
        sqlite3_reset(up);
        sqlite3_clear_bindings(up);
        sqlite3_bind_text(up, 1, e.key.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(up, 2, static_cast<int>(e.kind));
        if (e.kind == Kind::Int) sqlite3_bind_int64(up, 3, e.i);
        if (e.kind == Kind::Float) sqlite3_bind_double(up, 4, e.f);
        if (e.kind == Kind::String) sqlite3_bind_text(up, 5, e.s.c_str(), -1, SQLITE_TRANSIENT);
        ok = sqlite3_step(up) == SQLITE_DONE;
    }
    if (!ok) error = sqlite3_errmsg(db);
    if (up) sqlite3_finalize(up);
    if (del) sqlite3_finalize(del);
    if (ok && !Exec(db, "COMMIT", error)) ok = false;
    if (!ok) {
        std::string ignored;
        Exec(db, "ROLLBACK", ignored);
        Log::Error("[Prefs] Save failed: " + error);
        return false;
    }
    m_dirty.clear();
    m_cleared = false;
    return true;
}

void Prefs::Tick(float realDt) {
    m_sinceSave += realDt;
    if (m_sinceSave >= c_AutoSaveSeconds) {
        if (Dirty())
            Save();
        else
            m_sinceSave = 0.0f;
    }
}

} // namespace Engine
