#pragma once
// Console commands of the game's flow: state, until.
class GameConsole {
public:
    static void Register();
};
