#pragma once
// The scene's parts the flow drives: the level and its match (cars, crates, boss), the
// cameras, the music and the mix, the player's progress and wallet, the store and the clock,
// and the services the start-up sets going. The composition root (GameBoot::WireScene)
// fills it once the scene is built and hands it to the game manager and the level manager;
// a part the scene lacks (or that is gone since) reads as nullptr and is skipped.
#include "engine/core/Handle.h"

namespace Veko::Core {
class SaveManager;
class TimeManager;
} // namespace Veko::Core
namespace Veko::Inventory {
class InventoryManager;
}
namespace Veko::Tools::Pool {
class Pool;
}
class AdManager;
class AudioSnapshotActivator;
class BonusManager;
class BossManager;
class CameraManager;
class CarsManager;
class ConsentManager;
class HapticManager;
class LevelManager;
class MobileNotificationManager;
class MusicManager;
class ProgressionManager;
class RemoteConfigManager;
class ReviewDialogManager;

struct FlowScene {
    Engine::Handle<LevelManager> levels;
    Engine::Handle<CarsManager> cars;
    Engine::Handle<BonusManager> bonuses;
    Engine::Handle<BossManager> boss;
    Engine::Handle<CameraManager> cameras;
    Engine::Handle<MusicManager> music;
    Engine::Handle<AudioSnapshotActivator> mix;
    Engine::Handle<HapticManager> haptics;
    Engine::Handle<ProgressionManager> progression;
    Engine::Handle<Veko::Inventory::InventoryManager> wallet;
    Engine::Handle<Veko::Core::SaveManager> save;
    Engine::Handle<Veko::Core::TimeManager> clock;
    Engine::Handle<Veko::Tools::Pool::Pool> pool;
    Engine::Handle<AdManager> ads;
    Engine::Handle<ConsentManager> consent;
    Engine::Handle<RemoteConfigManager> remoteConfig;
    Engine::Handle<ReviewDialogManager> review;
    Engine::Handle<MobileNotificationManager> notifications;
};
