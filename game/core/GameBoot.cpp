#include "game/core/GameBoot.h"

#include "engine/app/App.h"
#include "engine/core/Resources.h"
#include "engine/core/Template.h"
#include "engine/physics/Physics.h"
#include "game/cars/Car.h"
#include "game/cars/TestDrive.h"
#include "game/drivers/DriveConsole.h"

int GameBoot::Main(Engine::App& app, int argc, char** argv) {
    Engine::App::Hooks hooks;
    app.AddOption({"--level", true, "ID", "start in a level without the menus (test_arena: the driving test ground)"});
    app.AddOption({"--car", true, "ID", "the car of --level test_arena (default car_rally)"});
    DriveConsole::Register();
    hooks.buildScene = [](Engine::App& a) {
        ValidateContent();
        BuildScene();
        if (auto level = a.Option("--level")) {
            if (*level != "test_arena") throw Engine::ContentError("levels/" + *level, "", "unknown level '" + *level + "'");
            TestDrive::Build(a.Option("--car").value_or(TestDrive::c_DefaultCar));
        }
    };
    return app.Main(argc, argv, hooks);
}

void GameBoot::ValidateContent() {
    Engine::Physics::LoadSettings();
    for (const std::string& name : Engine::Resources::List("templates")) Engine::Templates::Validate(name.substr(10));
    for (const std::string& name : Engine::Resources::List("templates/cars")) Car::CheckTemplate(name.substr(10));
}

void GameBoot::BuildScene() { Engine::Templates::Instantiate("scenes/main"); }
