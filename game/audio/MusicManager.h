#pragma once
// The music: the menu track on a loop, and in a match the level's intro followed by its loop,
// with a linear fade-in; when a boss comes, the boss's intro and loop take over until the
// results. Tracks are resource names of sound files ("music/fight_intro").
#include <memory>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/Event.h"
#include "game/core/GameState.h"
#include "game/core/SingletonMB.h"

class MusicManager : public Engine::ComponentT<MusicManager, SingletonMB<MusicManager>> {
public:
    static constexpr const char* c_TypeName = "MusicManager";
    static constexpr const char* c_MusicGroup = "Music";

    // The boss's music: m_bossIntro, m_bossLoop (resource names; empty: the match's music
    // goes on), m_bossFadeTime (seconds).
    static const Engine::FieldTable& FieldList();
    void Awake() override;
    void Start() override;
    // The flow entered a state: the boss fight brings in the boss's music.
    void OnStateEntered(GameState state);
    void Update() override;

    // The current level's music (track, intro, loop), handed over when the level is built;
    // an empty name means none. A name that does not load is a content error.
    void SetAudioClips(const std::string& track, const std::string& intro, const std::string& loop);
    // The track on the loop source, unless it already plays; fadeTime 0 starts at volume.
    void PlayTrack(float fadeTime, float volume);
    // The intro, then the loop from its start as soon as the intro ends.
    void PlayGameLoop(float fadeTime, float volume);
    void StopTrack();
    // A piece heard on the stage select while its arena's card is shown (the arena's match
    // loop); PlayTrack brings the level's track back. A name that does not load is said once
    // and the music goes on.
    void PreviewTrack(const std::string& clip, float fadeTime, float volume);
    // The boss's intro, then its loop (the boss-fight state starts it); a match's retry or the
    // next match plays the level's own music again.
    void PlayBossLoop(float fadeTime, float volume);
    // Both sources rise linearly from 0 to the intro source's volume over duration (real time).
    void FadeVolume(float duration);

    const std::string& LevelTrack() const { return m_trackName; }
    const std::string& LevelIntro() const { return m_introName; }
    const std::string& LevelLoop() const { return m_loopName; }
    bool IsInGameMode() const { return m_isInGameMode; }
    const Engine::AudioSource& IntroSource() const { return *m_introSource; }
    const Engine::AudioSource& LoopSource() const { return *m_loopSource; }
    // Which clip the loop source plays ("" when none).
    std::string LoopClipName() const;

private:
    void Route();
    void PlayIntroThenLoop(const std::shared_ptr<Engine::AudioClip>& intro,
                           const std::shared_ptr<Engine::AudioClip>& loop, float fadeTime, float volume);
    std::shared_ptr<Engine::AudioClip> m_track, m_intro, m_loop, m_bossIntroClip, m_bossLoopClip, m_preview;
    std::string m_previewName;
    std::string m_trackName, m_introName, m_loopName;
    std::string m_bossIntro = "music/boss_intro", m_bossLoop = "music/boss_loop";
    float m_bossFadeTime = 0.5f;
    std::shared_ptr<Engine::AudioSource> m_introSource, m_loopSource;
    bool m_isInGameMode = false;
    bool m_isPlayingIntro = false;
    bool m_fading = false;
    float m_fadeTime = 0.0f, m_fadeDuration = 0.0f, m_fadeTarget = 0.0f;
};
