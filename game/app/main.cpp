/*
 * Hands the command line to GameBoot and returns its exit code.
 */
#include "engine/app/App.h"
#include "game/app/GameBoot.h"

int main(int argc, char** argv) {
    Engine::App app;
    return GameBoot::Main(app, argc, argv);
}
