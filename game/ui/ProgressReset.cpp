/*
 * Wipes saved progress in two steps: Request stores a mark in the prefs, and ApplyPending acts
 * only if it finds that mark, deleting the keys that IsSetting does not claim.
 */
#include "game/ui/ProgressReset.h"

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/platform/Window.h"
#include "engine/render/RenderQuality.h"
#include "game/audio/SoundManager.h"
#include "game/core/ConstantKeys.h"
#include "game/core/SaveManager.h"
#include "game/ui/AccessOptions.h"

namespace ProgressReset {

bool IsSetting(const std::string& key) {
    static const char* const kept[] = {
        SaveManager::c_SoundEnabled,           SaveManager::c_HapticsEnabled,   SaveManager::c_VersionKey,
        ConstantKeys::PP_NotificationsEnabled, ConstantKeys::PP_Language,       ConstantKeys::PP_ConsentState,
        Engine::RenderQuality::c_ChoiceKey,    Engine::Window::c_FullscreenKey, AccessOptions::c_ColorBlindKey,
        AccessOptions::c_LargeTextKey,
    };
    for (const char* k : kept)
        if (key == k) return true;
    // Searching backwards from position 0 makes this a starts-with test: for a prefix "vol" the
    // key "volMusic" is kept, "myvol" is not.
    return key.rfind(SoundManager::c_VolumeKeyPrefix, 0) == 0;
}

void Request(Engine::Prefs& prefs) {
    prefs.SetInt(c_PendingKey, 1);
    prefs.Save();
}

bool ApplyPending(Engine::Prefs& prefs) {
    if (prefs.GetInt(c_PendingKey, 0) != 1) return false;
    int removed = 0;
    for (const Engine::Prefs::Entry& e : prefs.All())
        if (!IsSetting(e.key)) {
            // The pending mark is no setting either, so it goes with the rest and the following
            // start doesn't wipe again.
            prefs.DeleteKey(e.key);
            ++removed;
        }
    prefs.Save();
    Engine::Log::Info("[Progress] Reset: " + std::to_string(removed) + " saved values removed, the settings kept");
    return true;
}

} // namespace ProgressReset
