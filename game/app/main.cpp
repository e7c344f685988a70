#include "engine/app/App.h"
#include "game/app/GameBoot.h"

int main(int argc, char** argv) {
    Engine::App app;
#ifdef SKIDLARK_VERSION
    app.version = SKIDLARK_VERSION;
#endif
    return GameBoot::Main(app, argc, argv);
}
