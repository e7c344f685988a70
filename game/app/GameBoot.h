#pragma once
// Start-up of the game program: registers the game's options and console commands, checks
// the content and builds the main scene.
namespace Engine {
class App;
}

class GameBoot {
public:
    static int Main(Engine::App& app, int argc, char** argv);
    // Checks every template and data file; throws ContentError on the first that does not load.
    static void ValidateContent();
    // Builds the main scene into the current world.
    static void BuildScene();
    // Connects the hooks of lower modules to the scene's feedback managers (stick haptics,
    // wallet sounds).
    static void ConnectFeedback();
    // Sets the hooks the menu screens call into lower layers (wallet header sounds and dots).
    static void WireMenuHooks();
};
