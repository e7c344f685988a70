#include "game/core/GameBoot.h"

#include "engine/app/App.h"
#include "engine/core/Resources.h"
#include "engine/core/Template.h"
#include "game/progression/EconomyContent.h"

int GameBoot::Main(Engine::App& app, int argc, char** argv) {
    Engine::App::Hooks hooks;
    hooks.buildScene = [](Engine::App&) {
        ValidateContent();
        BuildScene();
    };
    return app.Main(argc, argv, hooks);
}

void GameBoot::ValidateContent() {
    for (const std::string& name : Engine::Resources::List("templates")) Engine::Templates::Validate(name.substr(10));
    EconomyContent::Validate();
}

void GameBoot::BuildScene() { Engine::Templates::Instantiate("scenes/main"); }
