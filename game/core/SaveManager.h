#pragma once
// Typed front of the preference store and the only writer of its own fixed keys. A read of
// an absent key stores the caller's default and returns it; booleans are the integers 1/0.
#include <string>

#include "engine/core/Event.h"
#include "game/core/SingletonMB.h"

namespace Veko::Core {

class SaveManager : public Engine::ComponentT<SaveManager, SingletonMB<SaveManager>> {
public:
    static constexpr const char* c_TypeName = "SaveManager";
    static constexpr const char* c_LevelSave = "Level";
    static constexpr const char* c_LevelTries = "LevelTries";
    static constexpr const char* c_GameCount = "GameCount";
    static constexpr const char* c_LastScore = "LastScore";
    static constexpr const char* c_HighScore = "HighScore";
    static constexpr const char* c_PlayerName = "PlayerName";
    static constexpr const char* c_SoundEnabled = "SoundEnabled";
    static constexpr const char* c_HapticsEnabled = "HapticsEnabled";
    static constexpr const char* c_VersionKey = "v";

    std::string m_saveVersion = "1.0";

    static const Engine::FieldTable& FieldList();
    void Awake() override;
    void Start() override;

    std::string GetString(const std::string& id, const std::string& defaultValue);
    int GetInt(const std::string& id, int defaultValue);
    float GetFloat(const std::string& id, float defaultValue);
    bool GetBool(const std::string& id, bool defaultValue);
    void SetString(const std::string& id, const std::string& value);
    void SetInt(const std::string& id, int value);
    void SetFloat(const std::string& id, float value);
    void SetBool(const std::string& id, bool value);
    bool HasKey(const std::string& id) const;

    // Flushes the store to disk now.
    void ForceSave();
    // Erases every key, then writes "v" with the current version.
    void ClearSave();

    int GetLevel();
    void SetLevel(int level);
    void GoToNextLevel();
    void GoToPrevLevel();
    void ForceLevel(int level);
    int GetLevelTries();
    void AddLevelTry();
    void ResetLevelTries();
    int GetGameCount();
    void SetGameCount(int n);
    void CountNewGame();
    int GetLastScore();
    void SetLastScore(int n);
    int GetHighScore();
    void SetHighScore(int n);
    std::string GetPlayerName();
    void SetPlayerName(const std::string& name);
    bool GetSoundEnabled();
    void SetSoundEnabled(bool enabled);
    bool GetHapticsEnabled();
    void SetHapticsEnabled(bool enabled);

    // The version check of start-up: wipes the store when "v" exists and differs.
    void CheckSaveVersion();

    // The message for the player while progress cannot be saved ("" when it can): set once
    // per problem from the store's OnSaveProblem (and at start for a problem of the launch),
    // with one warning line; a view shows it by reading this.
    const std::string& SaveWarning() const { return m_saveWarning; }
    static constexpr const char* c_SaveWarningText =
        "Your progress cannot be saved right now. Free some space on the device; the game keeps trying.";

private:
    void OnStoreProblem(const std::string& problem);
    std::string m_saveWarning;
    Engine::Subscription m_storeProblem;
};

} // namespace Veko::Core

using Veko::Core::SaveManager;
