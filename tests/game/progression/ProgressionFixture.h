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
#include "tests/support/BackendTestSupport.h"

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
        // A recording backend: it does not know any player (updates answer 404).
        backend->Configure(m_backendServer.Url(), TestSupport::c_Token, TestSupport::c_Key);
    }
    // Backend requests received whose request line starts with `start` ("POST /players "),
    // once they have arrived (waits up to a few seconds for at least `atLeast`).
    size_t BackendRequests(const std::string& start, size_t atLeast = 0) {
        auto count = [&] {
            size_t n = 0;
            for (const auto& r : m_backendServer.Requests()) n += r.rfind(start, 0) == 0 ? 1 : 0;
            return n;
        };
        TestSupport::PumpUntil(
            *m_world, [&] { return count() >= atLeast; }, 5.0);
        TestSupport::RunFrames(*m_world, 3);
        return count();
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
    TestSupport::RawServer m_backendServer{[](const std::string& rq) {
        if (rq.rfind("PUT ", 0) == 0)
            return TestSupport::RawServer::Answer(404, "{\"error\":\"unknown player\"}", "Not Found");
        return TestSupport::RawServer::Answer(201, "{}", "Created");
    }};
    std::unique_ptr<Engine::World> m_world;
    Engine::GameObject* m_root = nullptr;
    SaveManager* save = nullptr;
    RemoteConfigManager* rc = nullptr;
    BackendManager* backend = nullptr;
    InventoryManager* inv = nullptr;
    ProgressionManager* prog = nullptr;
};
