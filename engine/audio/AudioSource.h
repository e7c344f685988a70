#pragma once
// Something that plays a clip: volume, pitch, loop, a mixer group and, when set, a place in
// the world. A source holds a device voice only while it plays; voices come from a fixed pool
// that the device reclaims when they finish, so idle sources cost nothing.
#include <memory>
#include <optional>

#include <glm/glm.hpp>

#include "engine/audio/AudioClip.h"

namespace Engine {

class AudioMixerGroup;
struct AudioStream;

class AudioSource {
public:
    AudioSource();
    ~AudioSource();
    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;

    void SetClip(std::shared_ptr<const AudioClip> clip);
    const AudioClip* clip() const { return m_clip.get(); }
    // Linear, 0..1 (higher values are clamped when applied).
    void SetVolume(float v);
    float volume() const { return m_volume; }
    // Playback speed factor (1 = as recorded); also scales the note.
    void SetPitch(float p);
    float pitch() const { return m_pitch; }
    void SetLoop(bool loop);
    bool loop() const { return m_loop; }
    // The group the source plays through (nullptr: straight to the listener).
    void SetGroup(AudioMixerGroup* group);
    AudioMixerGroup* group() const { return m_group; }
    // World-space position for 3D sound; nullopt plays at the listener (no panning).
    void SetPosition(std::optional<glm::vec3> position);

    // Plays the clip from its start (restarts a playing source). Does nothing without a clip,
    // without a device, or when every voice is busy.
    void Play();
    void Stop();
    // True from Play until the clip ends (or for ever when it loops) or Stop.
    bool IsPlaying() const;
    // Seconds into the clip (at pitch 1 time).
    float time() const;

    // The gain the device gets: volume x group gain, clamped to 0..1.
    float EffectiveGain() const;
    // Re-applies the gain (the device calls it when groups move).
    void Refresh();

private:
    friend class AudioDevice;
    // A streamed clip: decodes what the device has played into its queue (every frame).
    void Pump();
    std::shared_ptr<const AudioClip> m_clip;
    float m_volume = 1.0f, m_pitch = 1.0f;
    bool m_loop = false;
    AudioMixerGroup* m_group = nullptr;
    std::optional<glm::vec3> m_position;
    int m_voice = -1;                      // index in the device's voice pool while playing
    std::unique_ptr<AudioStream> m_stream; // while a streamed clip plays
};

} // namespace Engine
