/*
 * Creates the engine app and returns the result of GameBoot::Main as the exit code.
 */
#include "engine/app/App.h"
#include "game/core/GameBoot.h"

int main(int argc, char** argv) {
    Engine::App app;
    return GameBoot::Main(app, argc, argv);
}
