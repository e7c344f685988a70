#pragma once
// The platform preference store: int, float and string values per key, on SQLite in the
// profile folder. Reads are served from memory; writes go to memory and reach the file on
// Save (the game's ForceSave), every few seconds of real time, on focus loss and on quit.
// A value that Save returned for survives a kill of the process. A store file that cannot be
// read is moved aside with an error line and a fresh store is used.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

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

    // Opens (or creates) the store file; a damaged file is moved aside. Returns false only
    // when no store file could be made at all (the store then stays in memory).
    bool Open(const std::string& path);
    void Close();
    const std::string& path() const { return m_path; }
    // Where the damaged file went, when Open had to move one aside.
    const std::string& movedAside() const { return m_movedAside; }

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
    bool OpenFile(const std::string& path, std::string& error);
    bool LoadAll(std::string& error);
    void MarkDirty(const std::string& key);

    void* m_db = nullptr; // sqlite3*
    std::string m_path;
    std::string m_movedAside;
    std::map<std::string, Entry> m_values;
    std::map<std::string, bool> m_dirty; // key -> deleted?
    bool m_cleared = false;
    float m_sinceSave = 0.0f;
};

} // namespace Engine
