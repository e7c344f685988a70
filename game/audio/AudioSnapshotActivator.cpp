/*
 * Sets the main mixer's snapshot from the game's flow: each public entry picks one of three names
 * held in fields and hands it to TransitionTo, which asks the mixer to move there in
 * c_TransitionTime.
 */
#include "game/audio/AudioSnapshotActivator.h"

#include "engine/core/FieldTable.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Log.h"
#include "game/core/ConstantKeys.h"

REGISTER_COMPONENT(AudioSnapshotActivator)

const Engine::FieldTable& AudioSnapshotActivator::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("default", &AudioSnapshotActivator::m_default),
        Engine::Field("dead", &AudioSnapshotActivator::m_dead),
        Engine::Field("paused", &AudioSnapshotActivator::m_paused),
    };
    return table;
}

void AudioSnapshotActivator::OnStateEntered(GameState state) {
    // Other states leave the snapshot alone, so the dead mix is not undone by every state change.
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
    // Set whether or not a mixer exists, so IsPauseSound tells the last request, not the mixer's
    // state.
    m_isPaused = paused;
    TransitionTo(paused ? m_paused : m_default);
}
