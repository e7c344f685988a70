#pragma once
// Resetting the player's progress: the settings' reset button asks for it (Request), the game
// starts again, and the next start wipes every saved value but the player's settings
// (ApplyPending, before the scene is built), so nothing the closing game still writes can
// bring the old progress back.
#include <string>

namespace Engine {
class Prefs;
}

namespace ProgressReset {

constexpr const char* c_PendingKey = "reset_progress_pending";
// Whether a saved key is one of the player's settings, which a reset keeps.
bool IsSetting(const std::string& key);
// Marks the reset as due and saves that at once; the caller then restarts the game.
void Request(Engine::Prefs& prefs);
// With a reset due: deletes every key but the settings, saves, and returns true.
bool ApplyPending(Engine::Prefs& prefs);

} // namespace ProgressReset
