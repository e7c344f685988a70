/*
 * Sets up the command line and gives the engine the hooks that build the game. The scene hook
 * checks all content first, registers the console commands, then instantiates either the scene
 * named by --scene or the main one, adding the test drive on request. A later hook passes deep
 * links from the arguments to the running game.
 */
#include "game/core/GameBoot.h"

#include "engine/app/App.h"
#include "engine/core/Resources.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Application.h"
#include "game/cars/Car.h"
#include "game/cars/TestDrive.h"
#include "game/core/GameConsole.h"
#include "game/core/IdList.h"
#include "engine/ui/UIRenderer.h"
#include "game/ui/UIConsole.h"
#include "game/services/BackendManager.h"
#include "game/drivers/DriveConsole.h"
#include "game/progression/EconomyContent.h"

int GameBoot::Main(Engine::App& app, int argc, char** argv) {
    Engine::App::Hooks hooks;
    app.AddOption({"--level", true, "ID", "start in a level without the menus (test_arena: the driving test ground)"});
    app.AddOption({"--car", true, "ID", "the car of --level test_arena (default car_rally)"});
    app.AddOption({"--scene", true, "NAME", "build the scene template NAME instead of scenes/main (render demos)"});
    app.AddOption({"--backend", true, "URL",
                   "backend address (default: SKIDLARK_BACKEND_URL, else the game's own local backend)"});
    DriveConsole::Register();
    hooks.buildScene = [](Engine::App& a) {
        // Runs before anything is instantiated, so a malformed file throws before a half-built
        // scene can exist.
        ValidateContent();
        GameConsole::Register();
        UIConsole::Register();
        BackendManager::RegisterConsoleCommands();
        // This branch returns early, so --level and --car have no effect together with --scene.
        if (auto scene = a.Option("--scene")) {
            Engine::Templates::Instantiate(*scene);
            return;
        }
        BuildScene();
        if (auto level = a.Option("--level")) {
            // The main scene already stands at this point; the test ground is added to it, and any
            // other level id throws.
            if (*level != "test_arena") throw Engine::ContentError("levels/" + *level, "", "unknown level '" + *level + "'");
            TestDrive::Build(a.Option("--car").value_or(TestDrive::c_DefaultCar));
        }
    };
    hooks.afterFirstFrame = [](Engine::App& a) {
        // Deep links arrive as arguments ("skidlark skidlark://survey"), once the scene runs.
        for (const std::string& arg : a.Positional()) {
            // rfind with position 0 can match only at the very start, which makes this a prefix
            // test.
            if (arg.rfind("skidlark://", 0) == 0)
                Engine::Application::DeliverDeepLink(arg);
            else
                Engine::Log::Warning("[App] Ignored argument : " + arg);
        }
    };
    // The UI draws over the 3D scene (order 0).
    hooks.windowCreated = [](Engine::App& a) { Engine::UIRenderer::Install(a); };
    hooks.usage = "  Deep links: skidlark://survey";
    return app.Main(argc, argv, hooks);
}

void GameBoot::ValidateContent() {
    Engine::Physics::LoadSettings();
    // Every identifier list and template must load: a broken file stops the game here, with
    // its name and place, instead of failing later in a match.
    for (const std::string& name : Engine::Resources::List("ids")) {
        Veko::Core::IdList list;
        // Drops the four characters of "ids/", which LoadFromResources puts back: "ids/PoolIds" is
        // passed as "PoolIds".
        list.LoadFromResources(name.substr(4));
    }
    // "templates/" is ten characters long, so "templates/scenes/main" becomes "scenes/main", the
    // form Instantiate takes.
    for (const std::string& name : Engine::Resources::List("templates")) Engine::Templates::Validate(name.substr(10));
    // The same ten characters are cut here, so the "cars/" folder stays part of the name.
    for (const std::string& name : Engine::Resources::List("templates/cars")) Car::CheckTemplate(name.substr(10));
    EconomyContent::Validate();
}

void GameBoot::BuildScene() { Engine::Templates::Instantiate("scenes/main"); }
