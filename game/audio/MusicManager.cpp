/*
 * Plays the music on two sources, one for an intro and one for a loop. PlayTrack and PreviewTrack
 * put a single piece on the loop source, while the match and the boss share PlayIntroThenLoop.
 * Update then carries both jobs that take time: raising the volume of a fade and starting the loop
 * when the intro ends. Awake makes the sources, Start loads the boss's clips, and SetAudioClips
 * must have handed over the level's clips before they can be played.
 */
#include "game/audio/MusicManager.h"

#include <algorithm>

#include "engine/core/FieldTable.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Resources.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "game/audio/SoundManager.h"
#include "game/core/ConstantKeys.h"
#include "game/core/StateManager.h"

REGISTER_COMPONENT(MusicManager)

const Engine::FieldTable& MusicManager::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("bossIntro", &MusicManager::m_bossIntro),
        Engine::Field("bossLoop", &MusicManager::m_bossLoop),
        Engine::Field("bossFadeTime", &MusicManager::m_bossFadeTime),
    };
    return table;
}

void MusicManager::Awake() {
    // A component refused as the singleton makes no sources, which is why the play methods and
    // Update test m_loopSource before using it.
    if (!RegisterSingleton()) return;
    m_introSource = std::make_shared<Engine::AudioSource>();
    m_loopSource = std::make_shared<Engine::AudioSource>();
    m_loopSource->SetLoop(true);
}

void MusicManager::Start() {
    // The start-up content check has decoded every file of music/: a name that still fails
    // here is a scene's typo, said once, and the match's music then goes on under the boss.
    auto load = [](const std::string& name) -> std::shared_ptr<Engine::AudioClip> {
        // An empty name is a valid choice of no music, so it gives null without a log line.
        if (name.empty()) return nullptr;
        try {
            return Veko::Sound::SoundManager::Clip(name);
        } catch (const Engine::ContentError& e) {
            Engine::Log::Error(std::string("[MusicManager] No boss music: ") + e.what());
            return nullptr;
        }
    };
    m_bossIntroClip = load(m_bossIntro);
    m_bossLoopClip = load(m_bossLoop);
}

// During a fade the source's volume is only part of the way up, so the fade's target is passed on
// instead: with a target of 0.8 and the fade half done, the source is at 0.4 but the boss's music
// still rises to 0.8.
void MusicManager::OnStateEntered(GameState state) {
    // The boss takes over the match's music at the match's volume.
    if (state == GameState::BossFight && m_isInGameMode)
        PlayBossLoop(m_bossFadeTime, m_fading ? m_fadeTarget : m_loopSource->volume());
}

// Only stores the clips and their names: whatever the sources are playing goes on until the next
// play call.
void MusicManager::SetAudioClips(const std::string& track, const std::string& intro, const std::string& loop) {
    auto load = [](const std::string& name) { return name.empty() ? nullptr : Veko::Sound::SoundManager::Clip(name); };
    m_track = load(track);
    m_intro = load(intro);
    m_loop = load(loop);
    m_trackName = track;
    m_introName = intro;
    m_loopName = loop;
}

// Called before each start because the main mixer may have been set or replaced since the last
// one. Without a mixer or a matching group both sources get a null group.
void MusicManager::Route() {
    Engine::AudioMixerGroup* group = nullptr;
    if (Engine::AudioMixer* m = Engine::AudioMixer::Main()) {
        auto groups = m->FindMatchingGroups(c_MusicGroup);
        if (!groups.empty()) group = groups.front();
    }
    m_introSource->SetGroup(group);
    m_loopSource->SetGroup(group);
}

std::string MusicManager::LoopClipName() const {
    // Clips come from SoundManager's cache, where one name gives one shared clip, so comparing
    // addresses is enough. The clip's own name is the answer for a clip that is none of the
    // current ones, such as the previous level's after SetAudioClips.
    const Engine::AudioClip* c = m_loopSource ? m_loopSource->clip() : nullptr;
    if (!c) return "";
    if (m_track && c == m_track.get()) return m_trackName;
    if (m_loop && c == m_loop.get()) return m_loopName;
    if (m_bossLoopClip && c == m_bossLoopClip.get()) return m_bossLoop;
    if (m_preview && c == m_preview.get()) return m_previewName;
    return c->name();
}

void MusicManager::PlayTrack(float fadeTime, float volume) {
    if (!m_loopSource) return;
    // The menu music goes on across menus, not restarted by each.
    if (m_track && m_loopSource->IsPlaying() && m_loopSource->clip() == m_track.get()) return;
    Route();
    // Outside match mode Update skips the intro watch, so nothing starts the loop source a second
    // time.
    m_isInGameMode = false;
    m_isPlayingIntro = false;
    m_introSource->Stop();
    m_loopSource->Stop();
    m_loopSource->SetClip(m_track);
    m_loopSource->SetLoop(true);
    m_loopSource->Play();
    // The intro source is silent here but needs the volume too, since FadeVolume reads its target
    // from it.
    m_introSource->SetVolume(volume);
    m_loopSource->SetVolume(volume);
    if (fadeTime > 0.0f) FadeVolume(fadeTime);
}

void MusicManager::PreviewTrack(const std::string& clip, float fadeTime, float volume) {
    if (!m_loopSource || clip.empty()) return;
    std::shared_ptr<Engine::AudioClip> c;
    try {
        c = Veko::Sound::SoundManager::Clip(clip);
    } catch (const Engine::ContentError& e) {
        Engine::Log::Error(std::string("[MusicManager] No preview: ") + e.what());
        return;
    }
    // A preview of the piece already playing returns here and does not restart it; the shared
    // cache makes the address test work even when that piece was started as the level's music.
    if (!c || (m_loopSource->IsPlaying() && m_loopSource->clip() == c.get())) return;
    // Kept so that LoopClipName can recognise the clip and answer with the name asked for.
    m_preview = c;
    m_previewName = clip;
    Route();
    m_isInGameMode = false;
    m_isPlayingIntro = false;
    m_introSource->Stop();
    m_loopSource->Stop();
    m_loopSource->SetClip(m_preview);
    m_loopSource->SetLoop(true);
    m_loopSource->Play();
    m_introSource->SetVolume(volume);
    m_loopSource->SetVolume(volume);
    if (fadeTime > 0.0f) FadeVolume(fadeTime);
}

void MusicManager::PlayGameLoop(float fadeTime, float volume) { PlayIntroThenLoop(m_intro, m_loop, fadeTime, volume); }

void MusicManager::PlayBossLoop(float fadeTime, float volume) {
    // Without boss music the match's music goes on.
    if (!m_bossLoopClip) return;
    PlayIntroThenLoop(m_bossIntroClip, m_bossLoopClip, fadeTime, volume);
}

void MusicManager::PlayIntroThenLoop(const std::shared_ptr<Engine::AudioClip>& intro,
                                     const std::shared_ptr<Engine::AudioClip>& loop, float fadeTime, float volume) {
    if (!m_loopSource) return;
    Route();
    m_isInGameMode = true;
    m_isPlayingIntro = false;
    // Ends a fade left from the previous piece; otherwise Update would go on writing the old
    // target over the volume set below.
    m_fading = false;
    m_introSource->Stop();
    m_loopSource->Stop();
    m_introSource->SetClip(intro);
    // The loop is made ready now, though an intro may play first, so that Update only has to call
    // Play when the intro ends.
    m_loopSource->SetClip(loop);
    m_loopSource->SetLoop(true);
    m_introSource->SetVolume(volume);
    m_loopSource->SetVolume(volume);
    if (intro)
        m_introSource->Play();
    else
        m_loopSource->Play();
    if (fadeTime > 0.0f) FadeVolume(fadeTime);
}

void MusicManager::StopTrack() {
    m_isInGameMode = false;
    m_isPlayingIntro = false;
    m_fading = false;
    if (m_introSource) m_introSource->Stop();
    if (m_loopSource) m_loopSource->Stop();
}

void MusicManager::FadeVolume(float duration) {
    // The wanted volume must be on the intro source before the call: it is read here as the
    // target, and both sources are then set to 0.
    m_fadeTarget = m_introSource->volume();
    m_introSource->SetVolume(0.0f);
    m_loopSource->SetVolume(0.0f);
    m_fadeTime = 0.0f;
    m_fadeDuration = duration;
    m_fading = duration > 0.0f;
    // A duration of 0 or less starts no fade and puts the volume straight back, so Update does not
    // divide by such a duration.
    if (!m_fading) {
        m_introSource->SetVolume(m_fadeTarget);
        m_loopSource->SetVolume(m_fadeTarget);
    }
}

void MusicManager::Update() {
    if (!m_loopSource) return;
    if (m_fading) {
        // Real time: the music fades in the same under slow motion and pause.
        m_fadeTime += Engine::Time::unscaledDeltaTime;
        // With a target of 0.8 and a duration of 2 s, the volume after 0.5 s is 0.2. The clamp
        // keeps the last frame, which may step past the end, from going over the target.
        float v = m_fadeTarget * std::clamp(m_fadeTime / m_fadeDuration, 0.0f, 1.0f);
        m_introSource->SetVolume(v);
        m_loopSource->SetVolume(v);
        if (m_fadeTime >= m_fadeDuration) m_fading = false;
    }
    if (!m_isInGameMode) return;
    if (m_isPlayingIntro) {
        const Engine::AudioClip* intro = m_introSource->clip();
        float len = intro ? intro->length() : 0.0f;
        // The loop starts once the intro has stopped or is in its last thousandth: a 10 s intro
        // hands over after 9.99 s. The early mark lets a frame that falls just before the end
        // start the loop without waiting for the next one.
        if (!m_introSource->IsPlaying() || m_introSource->time() > 0.999f * len) {
            m_loopSource->Play();
            m_isPlayingIntro = false;
        }
    }
    // Comes after the check above, so the intro has to be seen playing in one Update before its
    // end can count in a later one. A piece without an intro does not set it, and its loop is
    // started directly.
    if (m_introSource->IsPlaying()) m_isPlayingIntro = true;
}
