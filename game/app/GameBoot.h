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
    // Builds the main scene into the current world, then wires it.
    static void BuildScene();
    // Hands the scene's parts what they reach through an interface: the flow its screens, the
    // match screen and the announcer the boss fight's events.
    static void WireScene();
};
