#pragma once
// Plays the music tracks (intro then loop) with fades.
#include "game/core/SingletonMB.h"

class MusicManager : public Engine::ComponentT<MusicManager, SingletonMB<MusicManager>> {
public:
    static constexpr const char* c_TypeName = "MusicManager";
    void Awake() override { RegisterSingleton(); }
    void PlayTrack(int index, float volume);
    void StopTrack();
    int CurrentTrack() const { return m_track; }
    float Volume() const { return m_volume; }

private:
    int m_track = -1;
    float m_volume = 0.0f;
};
