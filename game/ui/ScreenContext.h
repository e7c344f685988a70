#pragma once
// What the screens are handed instead of looking managers up: the flow they move through and
// the state it is in, the screen manager and the transition shape, the player's progress and
// wallet, the level catalogue, the store and the clock, and the services some screens show.
// The composition root (GameBoot::WireScene) fills it from the scene and hands it to the UI
// manager; every view and widget under it reads it through ScreenContextOf. A part the scene
// lacks reads as nullptr (and a part destroyed since, too): the screens do without it.
#include "engine/core/Handle.h"

namespace Engine {
class Component;
class EventSystem;
} // namespace Engine
namespace Veko::Sound {
class SoundManager;
}
namespace Veko::Core {
class SaveManager;
class StateManager;
class TimeManager;
} // namespace Veko::Core
namespace Veko::Inventory {
class InventoryManager;
}
namespace Veko::Inputs {
class InputManager;
}
namespace Veko::Sound {
class SoundManager;
}
namespace Veko::UI {
class FadingShape;
class UIManager;
} // namespace Veko::UI
namespace Game::Backend {
class BackendManager;
}
class AdManager;
class CarGarage;
class EnergyMeter;
class PlayerProfile;
class RankRoad;
class AudioSnapshotActivator;
class GarageContent;
class ConsentManager;
class GameManager;
class HapticManager;
class LevelManager;
class MusicManager;
class ProgressionManager;
class RemoteConfigManager;

struct ScreenContext {
    Engine::Handle<GameManager> flow;
    Engine::Handle<Veko::Core::StateManager> states;
    Engine::Handle<Veko::UI::UIManager> screens;
    Engine::Handle<Veko::UI::FadingShape> fade;
    Engine::Handle<ProgressionManager> progression;
    Engine::Handle<Veko::Inventory::InventoryManager> wallet;
    Engine::Handle<LevelManager> levels;
    Engine::Handle<Veko::Core::SaveManager> save;
    Engine::Handle<Veko::Core::TimeManager> clock;
    Engine::Handle<AdManager> ads;
    Engine::Handle<RemoteConfigManager> remoteConfig;
    Engine::Handle<ConsentManager> consent;
    Engine::Handle<Game::Backend::BackendManager> backend;
    Engine::Handle<AudioSnapshotActivator> mix;
    Engine::Handle<MusicManager> music;
    Engine::Handle<Veko::Sound::SoundManager> sound;
    Engine::Handle<HapticManager> haptics;
    Engine::Handle<Veko::Inputs::InputManager> input;

    // The player's progression by concern (all nullptr without a progression).
    PlayerProfile* Profile() const;
    EnergyMeter* Energy() const;
    RankRoad* Road() const;
    CarGarage* Garage() const;
    // The pointer, key and pad router (the match screen turns key navigation off).
    Engine::Handle<Engine::EventSystem> events;
    // The garage's own stage (the car on its turntable); without one the garage uses the
    // menu arena's photo booth.
    Engine::Handle<GarageContent> garage;
};

// The context of the screens a component belongs to: its UI manager's (the scene's UI manager
// for a component outside every view); an empty one when there is none.
const ScreenContext& ScreenContextOf(const Engine::Component& component);
