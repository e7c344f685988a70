#pragma once
// Switches the mixer snapshot with the state and with pause.
#include "game/core/SingletonMB.h"

class AudioSnapshotActivator : public Engine::ComponentT<AudioSnapshotActivator, SingletonMB<AudioSnapshotActivator>> {
public:
    static constexpr const char* c_TypeName = "AudioSnapshotActivator";
    void Awake() override { RegisterSingleton(); }
    void SetPauseSound(bool paused) { m_paused = paused; }
    bool IsPauseSound() const { return m_paused; }

private:
    bool m_paused = false;
};
