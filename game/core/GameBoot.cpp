#include "game/core/GameBoot.h"

#include "engine/app/App.h"
#include "engine/core/Resources.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "engine/platform/Application.h"
#include "game/core/GameConsole.h"
#include "game/core/IdList.h"

int GameBoot::Main(Engine::App& app, int argc, char** argv) {
    Engine::App::Hooks hooks;
    app.AddOption({"--scene", true, "NAME", "build the scene template NAME instead of scenes/main (render demos)"});
    hooks.buildScene = [](Engine::App& a) {
        ValidateContent();
        GameConsole::Register();
        if (auto scene = a.Option("--scene"))
            Engine::Templates::Instantiate(*scene);
        else
            BuildScene();
    };
    hooks.afterFirstFrame = [](Engine::App& a) {
        // Deep links arrive as arguments ("skidlark skidlark://survey"), once the scene runs.
        for (const std::string& arg : a.Positional()) {
            if (arg.rfind("skidlark://", 0) == 0)
                Engine::Application::DeliverDeepLink(arg);
            else
                Engine::Log::Warning("[App] Ignored argument : " + arg);
        }
    };
    hooks.usage = "  Deep links: skidlark://survey";
    return app.Main(argc, argv, hooks);
}

void GameBoot::ValidateContent() {
    // Every identifier list and template must load: a broken file stops the game here, with
    // its name and place, instead of failing later in a match.
    for (const std::string& name : Engine::Resources::List("ids")) {
        Veko::Core::IdList list;
        list.LoadFromResources(name.substr(4));
    }
    for (const std::string& name : Engine::Resources::List("templates")) Engine::Templates::Validate(name.substr(10));
}

void GameBoot::BuildScene() { Engine::Templates::Instantiate("scenes/main"); }
