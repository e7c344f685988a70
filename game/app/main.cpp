#include "engine/app/App.h"
#include "game/app/GameBoot.h"

int main(int argc, char** argv) {
#ifdef __EMSCRIPTEN__
    // main returns once the browser runs the frames; the App lives on for them.
    Engine::App& app = *new Engine::App;
#else
    Engine::App app;
#endif
#ifdef SKIDLARK_VERSION
    app.version = SKIDLARK_VERSION;
#endif
    return GameBoot::Main(app, argc, argv);
}
