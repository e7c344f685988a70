#include "engine/core/Prefs.h"

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <sqlite3.h>

#include "engine/core/Log.h"

namespace fs = std::filesystem;

namespace Engine {

namespace {
sqlite3* Db(void* p) { return static_cast<sqlite3*>(p); }

// Runs one or more statements separated by semicolons and stops at the first that fails. The
// message is allocated by SQLite, so it is copied into error and released with sqlite3_free.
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

// Created on first use and destroyed at program exit, where the destructor closes the store and
// saves pending changes.
Prefs& Prefs::Current() {
    static Prefs store;
    return store;
}

Prefs::~Prefs() { Close(); }

void Prefs::Close() {
    if (m_db) {
        // Save writes through m_db, so it has to run before the handle is closed and cleared.
        if (Dirty()) Save();
        sqlite3_close(Db(m_db));
        m_db = nullptr;
    }
}

// Returns an SQLite result code and leaves m_db set only on SQLITE_OK. With load false m_values is
// not touched, which lets Reopen merge the file with this run's changes itself.
int Prefs::OpenFile(const std::string& path, bool load, std::string& error) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Shared exit for failures. The message is read before the close because it belongs to the
    // handle, and a handle is closed even if opening failed, since SQLite usually returns one
    // anyway. A code of SQLITE_OK is turned into SQLITE_CANTOPEN so that a failure cannot look
    // like success.
    auto fail = [&](int code) {
        if (error.empty()) error = db ? sqlite3_errmsg(db) : "cannot open";
        if (db) sqlite3_close(db);
        m_db = nullptr;
        return code == SQLITE_OK ? SQLITE_CANTOPEN : code;
    };
    if (rc != SQLITE_OK) return fail(rc);
    sqlite3_extended_result_codes(db, 1);
    // SQLite falls back to read-only when the file cannot be opened for writing.
    if (sqlite3_db_readonly(db, "main") == 1) {
        error = "the file is read-only";
        return fail(SQLITE_READONLY);
    }
    // A lock held by another connection is waited for up to 2000 ms before a statement fails as
    // busy.
    sqlite3_busy_timeout(db, 2000);
    // WAL with full sync: a committed Save survives a crash or a kill of the process.
    if (!Exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", error)) return fail(sqlite3_errcode(db));
    const char* schema = "CREATE TABLE IF NOT EXISTS prefs ("
                         " key TEXT PRIMARY KEY NOT NULL,"
                         " kind INTEGER NOT NULL CHECK (kind IN (0,1,2)),"
                         " ivalue INTEGER, fvalue REAL, svalue TEXT)";
    if (!Exec(db, schema, error)) return fail(sqlite3_errcode(db));
    // LoadAll reads through m_db, so the member is set before the load.
    m_db = db;
    if (!load) return SQLITE_OK;
    int lrc = LoadAll(error);
    if (lrc != SQLITE_OK) {
        m_db = nullptr;
        return fail(lrc);
    }
    return SQLITE_OK;
}

namespace {
// "file:" URI of a path, for the immutable read-only open.
std::string FileUri(const std::string& path) {
    std::string uri = "file:";
    for (char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '%' || c == '?' || c == '#' || c < 0x20 || c >= 0x7f) {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            uri += buf;
        } else {
            uri.push_back(static_cast<char>(c));
        }
    }
    return uri + "?immutable=1";
}

bool ReadWhole(const std::string& path, std::string& out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    out.clear();
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

uint32_t Be32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// The running checksum of the write-ahead log over 8-byte steps; words are big-endian when
// the log's magic number says so, else little-endian.
void WalChecksum(bool bigEndian, const unsigned char* p, size_t n, uint32_t& s0, uint32_t& s1) {
    for (size_t i = 0; i + 8 <= n; i += 8) {
        uint32_t x0, x1;
        if (bigEndian) {
            x0 = Be32(p + i);
            x1 = Be32(p + i + 4);
        } else {
            x0 = uint32_t(p[i]) | (uint32_t(p[i + 1]) << 8) | (uint32_t(p[i + 2]) << 16) | (uint32_t(p[i + 3]) << 24);
            x1 = uint32_t(p[i + 4]) | (uint32_t(p[i + 5]) << 8) | (uint32_t(p[i + 6]) << 16) |
                 (uint32_t(p[i + 7]) << 24);
        }
        s0 += x0 + s1;
        s1 += x1 + s0;
    }
}

// Lays the committed transactions of a write-ahead log over the main file's bytes, as SQLite
// does when it reads the database, without writing anything: the log is read up to its last
// intact commit. False (with error) when the log's head cannot be trusted.
bool ApplyWal(std::string& image, const std::string& wal, std::string& error) {
    const auto* w = reinterpret_cast<const unsigned char*>(wal.data());
    if (wal.size() < 32) return true; // an empty log: nothing committed in it
    // A head SQLite would not take (not a log, a page size no file has) means no log at all,
    // as SQLite reads it: the file alone is the store.
    const uint32_t magic = Be32(w);
    if (magic != 0x377f0682u && magic != 0x377f0683u) return true;
    const bool bigEndian = magic & 1u;
    const uint32_t pageSize = Be32(w + 8);
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0) return true;
    uint32_t s0 = 0, s1 = 0;
    WalChecksum(bigEndian, w, 24, s0, s1);
    if (s0 != Be32(w + 24) || s1 != Be32(w + 28)) return true; // a log never started: ignored
    const uint32_t salt1 = Be32(w + 16), salt2 = Be32(w + 20);
    std::map<uint32_t, size_t> committed, open; // page number -> offset of its newest image
    uint32_t pages = 0;
    for (size_t at = 32; at + 24 + pageSize <= wal.size(); at += 24 + pageSize) {
        const unsigned char* fh = w + at;
        if (Be32(fh + 8) != salt1 || Be32(fh + 12) != salt2) break;
        WalChecksum(bigEndian, fh, 8, s0, s1);
        WalChecksum(bigEndian, fh + 24, pageSize, s0, s1);
        if (s0 != Be32(fh + 16) || s1 != Be32(fh + 20)) break;
        const uint32_t page = Be32(fh);
        if (page == 0) break;
        open[page] = at + 24;
        if (const uint32_t size = Be32(fh + 4); size != 0) { // a commit
            for (auto& [p, off] : open) committed[p] = off;
            open.clear();
            pages = size;
        }
    }
    if (committed.empty()) return true;
    if (image.size() >= 18) {
        uint32_t filePage = (uint32_t(static_cast<unsigned char>(image[16])) << 8) |
                            static_cast<unsigned char>(image[17]);
        if (filePage == 1) filePage = 65536;
        if (filePage != pageSize) {
            error = "the journal's page size differs from the file's";
            return false;
        }
    }
    image.resize(size_t(pages) * pageSize, '\0');
    for (auto& [p, off] : committed)
        if (p <= pages) image.replace(size_t(p - 1) * pageSize, pageSize, wal, off, pageSize);
    return true;
}
} // namespace

// Reads the file without writing anything next to it (no journal, no shared memory file): the
// folder may be read-only or the disk full. Changes committed to the write-ahead log but not
// yet copied into the file are read too: the file and its log are read into memory and the
// log's committed pages laid over the file's, so such a launch never sees older values than
// the disk holds. The values stay in memory.
int Prefs::OpenReadOnly(const std::string& path, std::string& error) {
    std::error_code ec;
    const auto walSize = fs::file_size(path + "-wal", ec);
    if (ec || walSize == 0) return OpenImmutable(path, error);
    std::string image, wal;
    if (!ReadWhole(path, image) || !ReadWhole(path + "-wal", wal)) {
        error = "the file or its journal cannot be read";
        return SQLITE_CANTOPEN;
    }
    if (!ApplyWal(image, wal, error)) return SQLITE_CORRUPT;
    if (image.size() >= 20) image[18] = image[19] = 1; // read as a plain file: the log is in it now
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        auto* buf = static_cast<unsigned char*>(sqlite3_malloc64(image.size() ? image.size() : 1));
        if (!buf) {
            sqlite3_close(db);
            error = "out of memory";
            return SQLITE_NOMEM;
        }
        std::copy(image.begin(), image.end(), buf); // bytes of a database image, not text
        rc = sqlite3_deserialize(db, "main", buf, static_cast<sqlite3_int64>(image.size()),
                                 static_cast<sqlite3_int64>(image.size()),
                                 SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY);
    }
    if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(db, 1);
        m_db = db;
        rc = LoadAll(error);
        m_db = nullptr;
    } else {
        error = db ? sqlite3_errmsg(db) : "cannot open";
    }
    if (db) sqlite3_close(db);
    return rc;
}

// The file alone, for a store whose log is empty or absent.
int Prefs::OpenImmutable(const std::string& path, std::string& error) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(FileUri(path).c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(db, 1);
        m_db = db;
        rc = LoadAll(error);
        m_db = nullptr;
    } else {
        error = db ? sqlite3_errmsg(db) : "cannot open";
    }
    if (db) sqlite3_close(db);
    return rc;
}

int Prefs::LoadAll(std::string& error) {
    sqlite3_stmt* st = nullptr;
    int prc = sqlite3_prepare_v2(Db(m_db), "SELECT key, kind, ivalue, fvalue, svalue FROM prefs", -1, &st, nullptr);
    if (prc != SQLITE_OK) {
        error = sqlite3_errmsg(Db(m_db));
        return prc;
    }
    // Rows are collected aside and replace m_values only after the last one was read, so a read
    // that breaks off halfway leaves the map as it was.
    std::map<std::string, Entry> loaded;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        Entry e;
        const unsigned char* k = sqlite3_column_text(st, 0);
        e.key = k ? reinterpret_cast<const char*>(k) : "";
        int kind = sqlite3_column_int(st, 1);
        if (kind < 0 || kind > 2) continue; // the schema refuses it; a hand-edited file may not
        e.kind = static_cast<Kind>(kind);
        sqlite3_int64 iv = sqlite3_column_int64(st, 2);
        // Column values are 64-bit but entries hold 32: a stored 3000000000 is read as 2147483647
        // instead of wrapping to a negative number.
        e.i = static_cast<int32_t>(std::clamp<sqlite3_int64>(iv, INT32_MIN, INT32_MAX));
        e.f = static_cast<float>(sqlite3_column_double(st, 3));
        const unsigned char* s = sqlite3_column_text(st, 4);
        e.s = s ? reinterpret_cast<const char*>(s) : "";
        loaded[e.key] = e;
    }
    sqlite3_finalize(st);
    // The loop ends on any code other than a row; only SQLITE_DONE means that the whole table was
    // read.
    if (rc != SQLITE_DONE) {
        error = sqlite3_errmsg(Db(m_db));
        return rc;
    }
    m_values = std::move(loaded);
    return SQLITE_OK;
}

// Records the current save state and reports changes only, so a retry that fails with the same
// text logs nothing more. An empty problem means that saving works again.
void Prefs::SetProblem(const std::string& problem) {
    if (problem == m_problem) return;
    const bool was = !m_problem.empty();
    m_problem = problem;
    if (!problem.empty()) {
        Log::Error("[Prefs] Progress cannot be saved to " + m_path + ": " + problem +
                   "; changes are kept for this run and saved once writing works again");
        // Listeners hear of the first problem and of the recovery; a change from one problem to
        // another is only logged.
        if (!was) OnSaveProblem.Invoke(m_problem);
    } else {
        Log::Info("[Prefs] Progress is saved to " + m_path + " again");
        OnSaveProblem.Invoke(m_problem);
    }
}

bool Prefs::Open(const std::string& path) {
    // Saves pending changes to the previous store, so it must come before the map, the marks and
    // the path are reset.
    Close();
    m_values.clear();
    m_dirty.clear();
    m_cleared = false;
    m_movedAside.clear();
    m_problem.clear();
    m_path = path;
    std::error_code ec;
    // The error code is not checked here: if the folder is still missing, OpenFile fails and
    // supplies the message.
    fs::create_directories(fs::path(path).parent_path(), ec);
    std::string error;
    const int rc = OpenFile(path, true, error);
    if (rc == SQLITE_OK) return true;
    // Extended codes carry the basic code in the low byte: 267 & 0xFF is 11, SQLITE_CORRUPT, so
    // the variants of corruption are caught as well.
    const int primary = rc & 0xFF;
    if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT) {
        // Damaged: keep the old file for inspection and start over.
        std::string aside = path + ".damaged-" + std::to_string(static_cast<long long>(std::time(nullptr)));
        std::string renameError;
        // The side files move together with the database, because a write-ahead log left behind
        // would sit next to a new database it does not belong to. The first rename error is kept
        // for the message.
        for (const char* suffix : {"", "-wal", "-shm"}) {
            std::string from = path + suffix;
            if (!fs::exists(from, ec)) continue;
            fs::rename(from, aside + suffix, ec);
            if (ec && renameError.empty()) renameError = from + ": " + ec.message();
        }
        if (!renameError.empty()) {
            Log::Error("[Prefs] The preference store " + path + " is damaged (" + error +
                       ") and could not be moved aside (" + renameError + "); it is left as it is");
            m_values.clear();
            SetProblem("the store file is damaged and cannot be moved aside");
            return false;
        }
        m_movedAside = aside;
        Log::Error("[Prefs] The preference store " + path + " could not be read (" + error + "); it was moved to " +
                   aside + " and a new store was created");
        m_values.clear();
        std::string error2;
        if (OpenFile(path, true, error2) == SQLITE_OK) return true;
        SetProblem("no store can be created (" + error2 + ")");
        return false;
    }
    // Not damaged, only not writable now: read what is there and keep it.
    m_values.clear();
    // The open still counts as failed after a successful read, but the getters then return the
    // stored values.
    if (fs::is_regular_file(path, ec)) {
        std::string readError;
        int rrc = OpenReadOnly(path, readError);
        if (rrc == SQLITE_OK)
            Log::Warning("[Prefs] The preference store " + path + " was read without writing (" +
                         std::to_string(m_values.size()) + " keys)");
        else
            Log::Error("[Prefs] The preference store " + path + " could not be read either (" + readError +
                       "); it is left as it is");
    }
    // Besides reporting, this sets m_problem, the condition on which Save attempts Reopen.
    SetProblem(error);
    return false;
}

// After a failed open: try to open for writing again. The file's values are read again and
// this run's changes laid over them, so that a save the failed open could not read is never
// written over; then every value is written.
bool Prefs::Reopen() {
    if (m_path.empty()) return false;
    std::error_code ec;
    fs::create_directories(fs::path(m_path).parent_path(), ec);
    std::string error;
    if (OpenFile(m_path, false, error) != SQLITE_OK) return false;
    if (!m_cleared) {
        std::map<std::string, Entry> changed = m_values;
        if (LoadAll(error) != SQLITE_OK) {
            sqlite3_close(Db(m_db));
            m_db = nullptr;
            return false;
        }
        for (auto& [key, deleted] : m_dirty) {
            if (deleted)
                m_values.erase(key);
            else
                m_values[key] = changed[key];
        }
    }
    // Only this run's changes are written: every other key keeps what the file holds.
    Log::Info("[Prefs] The preference store " + m_path + " is open for writing again");
    return true;
}

bool Prefs::HasKey(const std::string& key) const { return m_values.count(key) > 0; }

std::optional<Prefs::Kind> Prefs::KindOf(const std::string& key) const {
    auto it = m_values.find(key);
    if (it == m_values.end()) return std::nullopt;
    return it->second.kind;
}

// The kind must match exactly: a key stored as a float yields the fallback here, with no
// conversion. GetFloat and GetString follow the same rule.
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

// The flag is true when the key is gone from m_values, so callers must change the map first and
// mark afterwards.
void Prefs::MarkDirty(const std::string& key) { m_dirty[key] = m_values.count(key) == 0; }

void Prefs::SetInt(const std::string& key, int32_t v) {
    Entry& e = m_values[key];
    // Replaces the whole entry, so a key that held another kind changes to Int and keeps no old
    // value.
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
    // The per-key marks are covered by m_cleared; keys set after this are marked anew.
    m_dirty.clear();
    m_cleared = true;
}

bool Prefs::IsSecretKey(const std::string& key) {
    const std::string word = key.substr(0, key.find('.'));
    const std::string tail = "_secret";
    return word.size() >= tail.size() && word.compare(word.size() - tail.size(), tail.size(), tail) == 0;
}

std::vector<Prefs::Entry> Prefs::All() const {
    // The map is sorted by key, so the copies come out in key order.
    std::vector<Entry> out;
    for (auto& [k, e] : m_values) out.push_back(e);
    return out;
}

bool Prefs::Save() {
    m_sinceSave = 0.0f;
    if (!m_db && !m_problem.empty() && !Reopen()) return false;
    if (!m_db || !Dirty()) return m_db != nullptr || !Dirty();
    sqlite3* db = Db(m_db);
    std::string error;
    if (!Exec(db, "BEGIN IMMEDIATE", error)) {
        SetProblem("save failed: " + error);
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
        SetProblem("save failed: " + error);
        return false;
    }
    m_dirty.clear();
    m_cleared = false;
    SetProblem(afterFlush ? afterFlush() : "");
    return true;
}

void Prefs::Tick(float realDt) {
    m_sinceSave += realDt;
    // With changes waiting, Save restarts the timer itself; otherwise it is restarted here, so a
    // change is picked up within about one interval.
    if (m_sinceSave >= c_AutoSaveSeconds) {
        if (Dirty())
            Save();
        else
            m_sinceSave = 0.0f;
    }
}

} // namespace Engine
