#pragma once
// The platform preference store: int, float and string values per key, on SQLite in the
// profile folder. Reads are served from memory; writes go to memory and reach the file on
// Save (the game's ForceSave), every few seconds of real time, on focus loss and on quit.
// A value that Save returned for survives a kill of the process.
// Failures keep the save: only a file SQLite calls damaged (not a database, or corrupt) is
// moved aside for a fresh store. Any other failure to open for writing (a full disk, a
// read-only folder, something in the way) reads what it can read-only, keeps the changes in
// memory, raises OnSaveProblem once and retries on every Save until writing works again.
// Such a read includes the changes committed to the write-ahead log but not yet copied into
// the file (the log is laid over the file in memory; nothing is written), and once writing
// works again only this run's changes are written, key by key, over what the file holds.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/Event.h"

namespace Engine {

class Prefs {
public:
    enum class Kind { Int, Float, String };
    struct Entry {
        std::string key;
        Kind kind;
        int32_t i = 0;
        float f = 0.0f;
        std::string s;
    };

    // The store in use; an in-memory one until Open is called.
    static Prefs& Current();

    // Opens (or creates) the store file; a damaged file is moved aside. Returns false when
    // the store cannot be written (it then holds what could be read, see saveProblem()).
    bool Open(const std::string& path);
    void Close();
    const std::string& path() const { return m_path; }
    // Where the damaged file went, when Open had to move one aside.
    const std::string& movedAside() const { return m_movedAside; }
    // Why changes cannot reach the file now ("" while they can).
    const std::string& saveProblem() const { return m_problem; }
    // Raised when saving stops working (once until it works again) with the reason, and with
    // "" when it works again.
    Event<const std::string&> OnSaveProblem;
    // Runs after every flush that reached the file and says why the copy kept beyond it is
    // not safe ("" when it is): the browser build copies the file into the browser's storage.
    std::function<std::string()> afterFlush;
    // A problem of that copy found later, or "" once it is kept again.
    void ReportStorageProblem(const std::string& problem) { SetProblem(problem); }

    bool HasKey(const std::string& key) const;
    std::optional<Kind> KindOf(const std::string& key) const;
    // Typed reads: the fallback when the key is absent or holds another kind.
    int32_t GetInt(const std::string& key, int32_t fallback = 0) const;
    float GetFloat(const std::string& key, float fallback = 0.0f) const;
    std::string GetString(const std::string& key, const std::string& fallback = "") const;
    void SetInt(const std::string& key, int32_t value);
    void SetFloat(const std::string& key, float value);
    void SetString(const std::string& key, const std::string& value);
    void DeleteKey(const std::string& key);
    void DeleteAll();
    std::vector<Entry> All() const;
    // A key whose first word (up to a '.') ends in "_secret" holds a secret: tools that list
    // the store (the console) show that it is there, never its value.
    static bool IsSecretKey(const std::string& key);

    // Writes every pending change to the file now; false (with an error line) on failure.
    bool Save();
    bool Dirty() const { return !m_dirty.empty() || m_cleared; }
    // Periodic flush: call every frame with the real time that passed.
    void Tick(float realDt);
    static constexpr float c_AutoSaveSeconds = 5.0f;

    Prefs() = default;
    ~Prefs();
    Prefs(const Prefs&) = delete;
    Prefs& operator=(const Prefs&) = delete;

private:
    // SQLite's result code (SQLITE_OK on success); error gets the message.
    int OpenFile(const std::string& path, bool load, std::string& error);
    int OpenReadOnly(const std::string& path, std::string& error);
    int OpenImmutable(const std::string& path, std::string& error);
    int LoadAll(std::string& error);
    void SetProblem(const std::string& problem);
    bool Reopen();
    void MarkDirty(const std::string& key);

    void* m_db = nullptr; // sqlite3*
    std::string m_path;
    std::string m_movedAside;
    std::string m_problem;
    std::map<std::string, Entry> m_values;
    std::map<std::string, bool> m_dirty; // key -> deleted?
    bool m_cleared = false;
    float m_sinceSave = 0.0f;
};

} // namespace Engine
