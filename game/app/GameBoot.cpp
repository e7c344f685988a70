#include "game/app/GameBoot.h"

#include "engine/app/App.h"
#include "engine/core/Resources.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Application.h"
#include "engine/platform/InstanceLink.h"
#include "game/cars/Car.h"
#include "game/flow/TestDrive.h"
#include "game/app/GameConsole.h"
#include "game/core/IdList.h"
#include "engine/ui/UIRenderer.h"
#include "game/ui/UIConsole.h"
#include "game/services/BackendManager.h"
#include "game/drivers/DriveConsole.h"
#include "game/flow/LevelLauncher.h"
#include "game/flow/LevelManager.h"
#include "game/match/CarsManager.h"
#include "game/match/LevelData.h"
#include "game/app/MatchConsole.h"
#include "game/app/ServicesConsole.h"
#include "game/app/MatchSimulator.h"
#include "game/progression/EconomyContent.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

int GameBoot::Main(Engine::App& app, int argc, char** argv) {
    Engine::App::Hooks hooks;
    // "skidlark simulate ...": the match simulator, always headless, on a throw-away profile
    // unless one is named, so balancing runs never touch the player's progress.
    std::vector<std::string> args(argv, argv + argc);
    const bool simulate = args.size() > 1 && args[1] == "simulate";
    std::string simProfile;
    if (simulate) {
        args.erase(args.begin() + 1);
        auto has = [&args](const char* o) {
            for (auto& a : args)
                if (a == o) return true;
            return false;
        };
        if (!has("--headless")) args.push_back("--headless");
        if (!has("--profile")) {
            char tmpl[] = "/tmp/skidlark-simulate-XXXXXX";
            if (char* d = mkdtemp(tmpl)) {
                simProfile = d;
                args.push_back("--profile");
                args.push_back(simProfile);
            }
        }
        if (!has("--verbose")) args.push_back("--quiet");
        hooks.run = [](Engine::App& a) { return MatchSimulator::Run(a); };
    }
    app.AddOption({"--level", true, "ID",
                   "start in a level without the menus (a level id, or test_arena: the driving test ground)"});
    app.AddOption({"--car", true, "ID", "the car of --level test_arena (default car_rally)"});
    app.AddOption({"--autopilot", false, "", "a computer driver drives the player's car (always on in simulate)"});
    app.AddOption({"--verbose", false, "", "simulate: keep the information log lines"});
    MatchSimulator::AddOptions(app);
    app.AddOption({"--scene", true, "NAME", "build the scene template NAME instead of scenes/main (render demos)"});
    app.AddOption({"--backend", true, "URL",
                   "backend address (default: SKIDLARK_BACKEND_URL, else the game's own local backend)"});
    DriveConsole::Register();
    hooks.buildScene = [simulate](Engine::App& a) {
        ValidateContent();
        GameConsole::Register();
        MatchConsole::Register();
        UIConsole::Register();
        ServicesConsole::Register();
        BackendManager::RegisterConsoleCommands();
        if (auto scene = a.Option("--scene")) {
            Engine::Templates::Instantiate(*scene);
            return;
        }
        BuildScene();
        auto level = a.Option("--level");
        if (a.Flag("--autopilot"))
            if (CarsManager* cm = CarsManager::Instance()) cm->m_autopilot = true;
        if (simulate || !level) return;
        if (*level == "test_arena") {
            // The test ground lives beside the scene: no level arena underneath it.
            if (LevelManager* lm = LevelManager::Instance()) lm->m_buildsEnabled = false;
            TestDrive::Build(a.Option("--car").value_or(TestDrive::c_DefaultCar));
        } else if (!LevelLauncher::Create(*level)) {
            throw Engine::ContentError("levels/" + *level, "", "unknown level '" + *level + "'");
        }
    };
    hooks.handOff = [simulate](Engine::App& a) {
        if (simulate) return false;
        std::vector<std::string> links;
        for (const std::string& arg : a.Positional())
            if (arg.rfind("skidlark://", 0) == 0) links.push_back(arg);
        if (!Engine::InstanceLink::HandOff(Engine::Application::ProfileDir(), links)) return false;
        std::fprintf(stderr, "skidlark: the game already running on this profile took the link\n");
        return true;
    };
    hooks.afterFirstFrame = [simulate](Engine::App& a) {
        // From now on later launches on this profile hand their links to this game.
        if (!simulate) Engine::InstanceLink::Listen(Engine::Application::ProfileDir());
        // Deep links arrive as arguments ("skidlark skidlark://survey"), once the scene runs.
        for (const std::string& arg : a.Positional()) {
            if (arg.rfind("skidlark://", 0) == 0)
                Engine::Application::DeliverDeepLink(arg);
            else
                Engine::Log::Warning("[App] Ignored argument : " + arg);
        }
    };
    // The UI draws over the 3D scene (order 0).
    hooks.windowCreated = [](Engine::App& a) { Engine::UIRenderer::Install(a); };
    hooks.usage = "  Deep links: skidlark://survey\n"
                  "  Match simulator: skidlark simulate --level ID [--matches N] [--seed S] [--json] [--list] [--boss]";
    std::vector<char*> argvv;
    for (auto& a : args) argvv.push_back(a.data());
    argvv.push_back(nullptr);
    int rc = app.Main(static_cast<int>(args.size()), argvv.data(), hooks);
    if (!simProfile.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(simProfile, ec);
    }
    return rc;
}

void GameBoot::ValidateContent() {
    Engine::Physics::LoadSettings();
    // Every identifier list and template must load: a broken file stops the game here, with
    // its name and place, instead of failing later in a match.
    for (const std::string& name : Engine::Resources::List("ids")) {
        Veko::Core::IdList list;
        list.LoadFromResources(name.substr(4));
    }
    for (const std::string& name : Engine::Resources::List("templates")) Engine::Templates::Validate(name.substr(10));
    for (const std::string& name : Engine::Resources::List("templates/cars")) Car::CheckTemplate(name.substr(10));
    EconomyContent::Validate();
    LevelManager::ValidateLevels();
    // Every level the reward road unlocks is a level of the catalogue.
    std::vector<std::string> levelIds;
    for (const std::string& name : Engine::Resources::List(LevelManager::c_LevelsFolder))
        levelIds.push_back(LevelData::Load(name)->LevelId);
    EconomyContent::CheckUnlocksAgainstLevels(EconomyContent::LoadUnlocks(EconomyContent::c_UnlocksFile), levelIds,
                                              std::string(EconomyContent::c_UnlocksFile) + ".json");
}

void GameBoot::BuildScene() { Engine::Templates::Instantiate("scenes/main"); }
