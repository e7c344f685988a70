#pragma once
// The level catalogue, the selected level, and the arena of the current level in the scene
// (also the menu's showroom). The catalogue is the level files named by m_levels (every file
// under content/levels when the list is empty), sorted once at start by unlock rank.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Handle.h"
#include "game/core/SingletonMB.h"
#include "game/match/LevelData.h"
#include "engine/core/Event.h"
#include "game/flow/FlowScene.h"
#include "game/match/MatchHost.h"

class Arena;
class GameManager;

// It hosts the matches played on its levels (MatchHost).
class LevelManager : public Engine::ComponentT<LevelManager, SingletonMB<LevelManager>>, public MatchHost {
public:
    static constexpr const char* c_TypeName = "LevelManager";
    static constexpr const char* c_LevelsFolder = "levels";
    static constexpr int c_UnlistedRank = 999;

    // Editor values: level resource names ("levels/arena_crater"), and a level built instead
    // of any selection (empty: none).
    std::vector<std::string> m_levelFiles;
    std::string m_debugLevel;
    // False leaves the scene without a level arena (the driving test ground brings its own).
    bool m_buildsEnabled = true;

    static const Engine::FieldTable& FieldList();
    void Awake() override;
    void Start() override;

    // Builds the selected level's arena; photoboothActive for the menu's showroom.
    void Init(bool photoboothActive);
    void Clean();

    void SelectLevelIndex(int index, bool doubleXP);
    int GetSelectedIndex() const { return m_selectedIndex; }
    // Selects a level by id (the command line's --level); false for an unknown id.
    bool SelectLevelId(const std::string& id);
    // Debug level by id: built instead of any selection; false for an unknown id.
    bool SetDebugLevel(const std::string& id);
    LevelData* GetLevel() const { return m_currentLevel.get(); }
    Arena* GetArena() const;
    const std::vector<std::shared_ptr<LevelData>>& Levels() const { return m_levels; }
    bool IsDoubleXP() const { return m_doubleXP; }
    int GetLastUnlockedIndex();
    LevelData* GetLastUnlockedLevel();
    std::string GetArenaNameFromIndex(int index) const;
    LevelData* GetLevelFromId(const std::string& id) const;
    void StartGame();

    // MatchHost.
    const LevelData* HostedLevel() const override { return m_currentLevel.get(); }
    Arena* HostedArena() const override { return GetArena(); }
    Engine::Transform* HostNode() const override;
    void ShakeCamera(float duration, float amplitude) override;
    Engine::VirtualCamera* HostCamera(const std::string& name) const override;
    void SwitchCamera(const std::string& name) override;
    float HostFieldOfView() const override { return CurrentFOV; }
    void StartPlay(CarsManager& cars) override;
    void BossFightDue() override;
    void MatchOver() override;
    // The flow the start of play and the outcome of its matches go to.
    void SetFlow(GameManager* flow);
    // The scene's parts the level drives: the cameras, the match director, the music, the
    // pool and the unlock rules' progression (the game manager hands them on).
    void SetScene(const FlowScene& scene) { m_scene = scene; }
    bool PlayIntro(const std::string& cameraName, std::function<void()> finished) override;

    // Field of view of the game camera in this level.
    float CurrentFOV = 40.0f;

    // The current level's id (empty before the first build).
    std::string CurrentLevelId() const { return m_currentLevel ? m_currentLevel->LevelId : ""; }
    bool IsMenu() const { return m_menu; }
    bool IsBuilt() const { return m_currentArena.Get() != nullptr; }

    // Unlock rules (the progression manager's by default; tests set their own).
    std::function<int(const std::string&)> m_unlockRankOf;
    std::function<bool(const std::string&)> m_isUnlocked;

    // Loads the catalogue now (done at creation) and sorts it by the unlock rules.
    void LoadCatalogue();
    void SortCatalogue();
    // Checks every level file of the catalogue folder; throws ContentError on the first bad one.
    // Returns the ids of the levels checked.
    static std::vector<std::string> ValidateLevels();

private:
    LevelData* PickLevel();
    void ApplyDefaultRules();
    void HostMatches();

    Engine::Handle<GameManager> m_flow;
    FlowScene m_scene;
    std::vector<std::shared_ptr<LevelData>> m_levels;
    std::shared_ptr<LevelData> m_debug;
    int m_selectedIndex = -1;
    std::shared_ptr<LevelData> m_currentLevel;
    Engine::Handle<Arena> m_currentArena;
    Engine::Subscription m_introSub;
    bool m_doubleXP = false;
    bool m_menu = false;
    bool m_loaded = false;
};
