#pragma once
// Switches the mixer between its snapshots: normal, the player's car destroyed, paused.
#include <string>

#include "engine/core/Event.h"
#include "game/core/GameState.h"
#include "game/core/SingletonMB.h"

class AudioSnapshotActivator : public Engine::ComponentT<AudioSnapshotActivator, SingletonMB<AudioSnapshotActivator>> {
public:
    static constexpr const char* c_TypeName = "AudioSnapshotActivator";
    static constexpr float c_TransitionTime = 0.01f; // seconds

    std::string m_default = "default", m_dead = "dead", m_paused = "paused";

    static const Engine::FieldTable& FieldList();
    void Awake() override { RegisterSingleton(); }
    // The flow entered a state: the menus and the results play on the default mix.
    void OnStateEntered(GameState state);

    void ActivateDeadSnapshot();
    void SetPauseSound(bool paused);
    bool IsPauseSound() const { return m_isPaused; }

private:
    void TransitionTo(const std::string& snapshot);
    bool m_isPaused = false;
};
