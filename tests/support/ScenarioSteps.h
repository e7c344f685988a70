#pragma once
// The steps that scenario tests play the real game with through its console: clicks, labels,
// time and states. Each step fails the test with the game's own reason when it is refused.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Json.h"
#include "tests/support/TestUtil.h"

namespace TestSupport::Steps {

inline Engine::Json At(const char* cmd, const std::string& view, const std::string& path) {
    Engine::Json c = Engine::Json::MakeObject();
    c["cmd"] = cmd;
    c["view"] = view;
    c["path"] = path;
    return c;
}

// Clicks a button as a finger would.
inline void Click(GameProcess& game, const std::string& view, const std::string& path) {
    Engine::Json a = game.SendJson(At("click", view, path));
    ASSERT_TRUE(a.GetBool("ok")) << view << "/" << path << ": " << a.Dump();
}

// The text of a label (tags kept).
inline std::string Text(GameProcess& game, const std::string& view, const std::string& path) {
    return game.SendJson(At("text", view, path)).GetString("text");
}

// Runs the game for some seconds of real time.
inline void Advance(GameProcess& game, double seconds) {
    Engine::Json c = Engine::Json::MakeObject();
    c["cmd"] = "advance";
    c["seconds"] = seconds;
    game.SendJson(c);
}

// Waits for a state, then one second more: a view fades in before it takes clicks.
inline void Until(GameProcess& game, const std::string& state, double timeout = 15) {
    Engine::Json c = Engine::Json::MakeObject();
    c["cmd"] = "until";
    c["state"] = state;
    c["timeout"] = timeout;
    Engine::Json a = game.SendJson(c);
    ASSERT_TRUE(a.GetBool("ok")) << a.Dump();
    Advance(game, 1.0);
}

// A wallet balance (-1 when the currency was never written).
inline int Balance(GameProcess& game, const char* currency) {
    return game.Send(R"({"cmd":"wallet"})")["balances"].GetInt(currency, -1);
}

} // namespace TestSupport::Steps
