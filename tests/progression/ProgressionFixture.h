#pragma once
// A bare world with the save store front, the wallet and the progression manager over the
// shipped economy, an in-memory preference store and a controllable clock.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Prefs.h"
#include "engine/core/Resources.h"
#include "engine/core/World.h"
#include "game/core/DateHelper.h"
#include "game/core/SaveManager.h"
#include "game/progression/InventoryManager.h"
#include "game/progression/ProgressionManager.h"
#include "game/services/BackendManager.h"
#include "game/services/RemoteConfigManager.h"

class ProgressionFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Resources::SetRoots({SKIDLARK_CONTENT_DIR});
        Engine::Prefs::Current().DeleteAll();
        DateHelper::SetClock([this] { return m_now; });
        m_world = std::make_unique<Engine::World>();
        Build();
    }
    void TearDown() override {
        m_world.reset();
        DateHelper::ResetClock();
        Engine::Prefs::Current().DeleteAll();
    }
    // Builds the managers (again): a relaunch over the same store.
    void Build() {
        if (m_root) m_world->DestroyImmediate(m_root);
        m_root = m_world->CreateObject("Managers");
        m_world->BeginBuild(m_root);
        save = m_root->AddComponent<SaveManager>();
        rc = m_root->AddComponent<RemoteConfigManager>();
        backend = m_root->AddComponent<BackendManager>();
        inv = m_root->AddComponent<InventoryManager>();
        prog = m_root->AddComponent<ProgressionManager>();
        m_world->EndBuild(m_root);
        rc->SetDefaultValue(RemoteConfigManager::DefaultTable());
    }
    // Launch: the game manager's profile check and the remote configuration's arrival.
    void Launch() {
        prog->CheckPlayerProfile();
        prog->RemoteConfigSet();
    }
    void Relaunch() {
        Build();
        Launch();
    }

    int64_t m_now = 1700000000; // a fixed instant; tests move it
    std::unique_ptr<Engine::World> m_world;
    Engine::GameObject* m_root = nullptr;
    SaveManager* save = nullptr;
    RemoteConfigManager* rc = nullptr;
    BackendManager* backend = nullptr;
    InventoryManager* inv = nullptr;
    ProgressionManager* prog = nullptr;
};
