#pragma once
// The sound output. Windowed runs open the default device; a machine without one plays
// silently after one warning. Headless runs and tests open a loopback device that mixes only
// when asked: headless runs render (and drop) as much sound as the virtual clock advances,
// tests read the samples.
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace Engine {

class AudioSource;

enum class AudioMode { Device, Loopback, Silent };

class AudioDevice {
public:
    // Opens the output; returns the mode actually in use (Silent when it could not open).
    static AudioMode Open(AudioMode mode, int loopbackRate = 22050);
    static void Close();
    static AudioMode mode();
    static bool IsOpen() { return mode() != AudioMode::Silent; }
    static int sampleRate();
    // Counts each open, so a clip's buffer knows when it must be made again.
    static unsigned generation();

    // Every frame: listener volume, mixer transitions, group gains, finished voices; in
    // loopback mode also renders unscaledDeltaTime seconds of sound (kept when capturing).
    static void Update(float unscaledDeltaTime);

    // Loopback only: mixes frames of stereo float samples (interleaved L R). Empty otherwise.
    static std::vector<float> Render(int frames);
    // Loopback only: keep what Update renders, for tests reading the output over frames.
    static void SetCapture(bool capture);
    static std::vector<float> TakeCaptured();

    // The listener's place and heading (world space, the game's frame) for 3D sources.
    static void SetListener(const glm::vec3& position, const glm::vec3& forward, const glm::vec3& up);

    // Voices in the pool and how many play now.
    static int VoiceCount();
    static int VoicesPlaying();

    // Internal to the audio layer.
    static int AcquireVoice(AudioSource* owner);
    static void ReleaseVoice(int voice);
    static unsigned VoiceSource(int voice);
};

} // namespace Engine
