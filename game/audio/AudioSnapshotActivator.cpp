#include "game/audio/AudioSnapshotActivator.h"

#include "engine/audio/AudioMixer.h"
#include "engine/core/Log.h"
#include "game/core/ConstantKeys.h"

REGISTER_COMPONENT(AudioSnapshotActivator)

void AudioSnapshotActivator::Deserialize(const Engine::Fields& f) {
    SingletonMB::Deserialize(f);
    f.Get("m_default", m_default);
    f.Get("m_dead", m_dead);
    f.Get("m_paused", m_paused);
}

void AudioSnapshotActivator::OnStateEntered(GameState state) {
    if (state == GameState::Menu || state == GameState::Success) TransitionTo(m_default);
}

void AudioSnapshotActivator::TransitionTo(const std::string& snapshot) {
    Engine::AudioMixer* m = Engine::AudioMixer::Main();
    if (!m) return;
    if (!m->TransitionTo(snapshot, c_TransitionTime))
        Engine::Log::Warning("[AudioSnapshotActivator] The mixer has no snapshot " + snapshot);
}

void AudioSnapshotActivator::ActivateDeadSnapshot() { TransitionTo(m_dead); }

void AudioSnapshotActivator::SetPauseSound(bool paused) {
    m_isPaused = paused;
    TransitionTo(paused ? m_paused : m_default);
}
