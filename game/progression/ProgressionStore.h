/*
 * Reads and writes saved values through free functions that choose between two stores. The
 * SaveManager is looked up on each call, so the choice follows whether one exists at that moment.
 * Booleans travel through the int functions as 0 or 1. Flushing is a separate call, so a caller
 * can make several related writes and then run ForceSave once.
 */
#pragma once
// Save-store access for the progression classes: through the scene's SaveManager (reads of
// absent keys store the default), or straight on the preference store with the same rule
// when a bare world has no SaveManager.
#include <string>

#include "engine/core/Prefs.h"
#include "game/core/SaveManager.h"

namespace ProgressionStore {

inline int GetInt(const std::string& key, int def) {
    if (SaveManager* s = SaveManager::Instance()) return s->GetInt(key, def);
    auto& p = Engine::Prefs::Current();
    // After the first read the key exists, so a later call with a different default still gets the
    // first one.
    if (!p.HasKey(key)) p.SetInt(key, def);
    return p.GetInt(key, def);
}
inline float GetFloat(const std::string& key, float def) {
    if (SaveManager* s = SaveManager::Instance()) return s->GetFloat(key, def);
    auto& p = Engine::Prefs::Current();
    if (!p.HasKey(key)) p.SetFloat(key, def);
    return p.GetFloat(key, def);
}
inline std::string GetString(const std::string& key, const std::string& def) {
    if (SaveManager* s = SaveManager::Instance()) return s->GetString(key, def);
    auto& p = Engine::Prefs::Current();
    if (!p.HasKey(key)) p.SetString(key, def);
    return p.GetString(key, def);
}
// Only a stored 1 reads as true; any other number, such as 2, is false.
inline bool GetBool(const std::string& key, bool def) { return GetInt(key, def ? 1 : 0) == 1; }
inline void SetInt(const std::string& key, int v) {
    if (SaveManager* s = SaveManager::Instance())
        s->SetInt(key, v);
    else
        Engine::Prefs::Current().SetInt(key, v);
}
inline void SetFloat(const std::string& key, float v) {
    if (SaveManager* s = SaveManager::Instance())
        s->SetFloat(key, v);
    else
        Engine::Prefs::Current().SetFloat(key, v);
}
inline void SetString(const std::string& key, const std::string& v) {
    if (SaveManager* s = SaveManager::Instance())
        s->SetString(key, v);
    else
        Engine::Prefs::Current().SetString(key, v);
}
inline void SetBool(const std::string& key, bool v) { SetInt(key, v ? 1 : 0); }
// Call it after the last of a group of writes, so that they reach the disk together.
inline void ForceSave() {
    if (SaveManager* s = SaveManager::Instance())
        s->ForceSave();
    else
        Engine::Prefs::Current().Save();
}

} // namespace ProgressionStore
