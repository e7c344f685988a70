#pragma once
// Builds the arena of the current level (or the menu's showroom) and removes it.
#include <string>

#include "game/core/SingletonMB.h"

class LevelManager : public Engine::ComponentT<LevelManager, SingletonMB<LevelManager>> {
public:
    static constexpr const char* c_TypeName = "LevelManager";
    void Awake() override { RegisterSingleton(); }

    void Init(bool menu);
    void Clean();
    const std::string& CurrentLevelId() const { return m_levelId; }
    void SetLevel(const std::string& levelId) { m_levelId = levelId; }
    bool IsMenu() const { return m_menu; }
    bool IsBuilt() const { return m_built; }

private:
    std::string m_levelId;
    bool m_menu = false;
    bool m_built = false;
};
