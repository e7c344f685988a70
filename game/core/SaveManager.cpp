/*
 * Gives typed access to the preference store and caches no saved value: getters and setters go to
 * Prefs::Current(). The named accessors, from the level to the haptics switch, are thin calls over
 * the typed ones, so they share the rule that a read may also write. Start checks the saved
 * version, and OnStoreProblem turns the store's problem reports into the warning text that views
 * read.
 */
#include "game/core/SaveManager.h"

#include <algorithm>

#include "engine/core/FieldTable.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"

namespace Veko::Core {

REGISTER_COMPONENT(SaveManager)

using Engine::Prefs;

const Engine::FieldTable& SaveManager::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("saveVersion", &SaveManager::m_saveVersion),
    };
    return table;
}

void SaveManager::Awake() {
    if (!RegisterSingleton()) return;
    m_storeProblem = Prefs::Current().OnSaveProblem.Subscribe(
        [this](const std::string& problem) { OnStoreProblem(problem); });
}

void SaveManager::Start() {
    CheckSaveVersion();
    // A problem found when the store was opened, before this manager existed.
    OnStoreProblem(Prefs::Current().saveProblem());
}

void SaveManager::OnStoreProblem(const std::string& problem) {
    const std::string warning = problem.empty() ? "" : c_SaveWarningText;
    // Compares the player's text, not the cause: a second problem reported while the warning
    // stands is not logged, and an empty one clears the text so that the next is logged again.
    if (warning == m_saveWarning) return;
    m_saveWarning = warning;
    if (!warning.empty()) Engine::Log::Warning("[SaveManager] " + warning + " (" + problem + ")");
}

void SaveManager::CheckSaveVersion() {
    Prefs& p = Prefs::Current();
    // With "1.0" stored and "1.1" in m_saveVersion, the store is wiped and "1.1" written, so the
    // next check finds them equal.
    if (p.HasKey(c_VersionKey) && p.GetString(c_VersionKey, "") != m_saveVersion) {
        Engine::Log::Warning("[SaveManager] Save version changed to " + m_saveVersion + ": the saved data is cleared");
        ClearSave();
        ForceSave();
    }
}

namespace {
// Reads a key, or stores the default when the key is absent.
template <class T, class Get, class Set>
T ReadOrStore(const std::string& id, const T& def, Get get, Set set) {
    Prefs& p = Prefs::Current();
    // After a first read the key exists and later defaults are ignored: GetInt("Level", 1) on an
    // empty store writes 1, and GetInt("Level", 5) then returns 1.
    if (!p.HasKey(id)) {
        (p.*set)(id, def);
        return def;
    }
    return (p.*get)(id, def);
}
} // namespace

std::string SaveManager::GetString(const std::string& id, const std::string& def) {
    return ReadOrStore<std::string>(id, def, &Prefs::GetString, &Prefs::SetString);
}
int SaveManager::GetInt(const std::string& id, int def) {
    return ReadOrStore<int32_t>(id, def, &Prefs::GetInt, &Prefs::SetInt);
}
float SaveManager::GetFloat(const std::string& id, float def) {
    return ReadOrStore<float>(id, def, &Prefs::GetFloat, &Prefs::SetFloat);
}

// Only 1 reads as true; any other stored integer, 2 for instance, is false.
bool SaveManager::GetBool(const std::string& id, bool def) { return GetInt(id, def ? 1 : 0) == 1; }

void SaveManager::SetString(const std::string& id, const std::string& v) { Prefs::Current().SetString(id, v); }
void SaveManager::SetInt(const std::string& id, int v) { Prefs::Current().SetInt(id, v); }
void SaveManager::SetFloat(const std::string& id, float v) { Prefs::Current().SetFloat(id, v); }
void SaveManager::SetBool(const std::string& id, bool v) { Prefs::Current().SetInt(id, v ? 1 : 0); }
bool SaveManager::HasKey(const std::string& id) const { return Prefs::Current().HasKey(id); }

void SaveManager::ForceSave() { Prefs::Current().Save(); }

void SaveManager::ClearSave() {
    Prefs::Current().DeleteAll();
    // Written after DeleteAll, which removes this key too. Nothing is flushed here;
    // CheckSaveVersion calls ForceSave itself.
    Prefs::Current().SetString(c_VersionKey, m_saveVersion);
}

int SaveManager::GetLevel() { return GetInt(c_LevelSave, 1); }
void SaveManager::SetLevel(int level) { SetInt(c_LevelSave, level); }
void SaveManager::GoToNextLevel() { SetLevel(GetLevel() + 1); }
// The floor is applied here only: from level 1, max(0, 1) stays 1, while SetLevel stores the
// number it is given.
void SaveManager::GoToPrevLevel() { SetLevel(std::max(GetLevel() - 1, 1)); }
void SaveManager::ForceLevel(int level) { SetLevel(level); }
int SaveManager::GetLevelTries() { return GetInt(c_LevelTries, 0); }
// Tries are counted apart from the level: changing level does not reset them.
void SaveManager::AddLevelTry() { SetInt(c_LevelTries, GetLevelTries() + 1); }
void SaveManager::ResetLevelTries() { SetInt(c_LevelTries, 0); }
int SaveManager::GetGameCount() { return GetInt(c_GameCount, 0); }
void SaveManager::SetGameCount(int n) { SetInt(c_GameCount, n); }
void SaveManager::CountNewGame() { SetGameCount(GetGameCount() + 1); }
int SaveManager::GetLastScore() { return GetInt(c_LastScore, 0); }
void SaveManager::SetLastScore(int n) { SetInt(c_LastScore, n); }
int SaveManager::GetHighScore() { return GetInt(c_HighScore, 0); }
// Replaces the stored score without comparing, so the caller decides whether it is a record.
void SaveManager::SetHighScore(int n) { SetInt(c_HighScore, n); }
std::string SaveManager::GetPlayerName() { return GetString(c_PlayerName, "Player"); }
void SaveManager::SetPlayerName(const std::string& name) { SetString(c_PlayerName, name); }
bool SaveManager::GetSoundEnabled() { return GetBool(c_SoundEnabled, true); }
void SaveManager::SetSoundEnabled(bool e) { SetBool(c_SoundEnabled, e); }
bool SaveManager::GetHapticsEnabled() { return GetBool(c_HapticsEnabled, true); }
void SaveManager::SetHapticsEnabled(bool e) { SetBool(c_HapticsEnabled, e); }

} // namespace Veko::Core
