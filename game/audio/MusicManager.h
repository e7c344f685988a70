#pragma once
// Plays the music tracks (intro then loop) with fades.
#include <string>

#include "game/core/SingletonMB.h"

class MusicManager : public Engine::ComponentT<MusicManager, SingletonMB<MusicManager>> {
public:
    static constexpr const char* c_TypeName = "MusicManager";
    void Awake() override { RegisterSingleton(); }
    void PlayTrack(int index, float volume);
    void StopTrack();
    // The current level's music (track, intro, loop), handed over when the level is built.
    void SetAudioClips(const std::string& track, const std::string& intro, const std::string& loop) {
        m_levelTrack = track;
        m_levelIntro = intro;
        m_levelLoop = loop;
    }
    const std::string& LevelTrack() const { return m_levelTrack; }
    int CurrentTrack() const { return m_track; }
    float Volume() const { return m_volume; }

private:
    int m_track = -1;
    float m_volume = 0.0f;
    std::string m_levelTrack, m_levelIntro, m_levelLoop;
};
