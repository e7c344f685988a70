#include "game/core/GameBoot.h"

#include "engine/app/App.h"
#include "engine/core/Resources.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "engine/platform/Application.h"
#include "game/core/GameConsole.h"
#include "game/core/IdList.h"
#include "engine/ui/UIRenderer.h"
#include "game/ui/UIConsole.h"

int GameBoot::Main(Engine::App& app, int argc, char** argv) {
    Engine::App::Hooks hooks;
    hooks.buildScene = [](Engine::App&) {
        ValidateContent();
        GameConsole::Register();
        UIConsole::Register();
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
    // The UI draws over the 3D scene (order 0).
    hooks.windowCreated = [](Engine::App& a) { Engine::UIRenderer::Install(a); };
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
