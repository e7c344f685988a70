#pragma once
// A sound's samples (WAV or Ogg Vorbis), shared by every source that plays it.
// An Ogg Vorbis file longer than c_StreamSeconds (music) is kept encoded instead and each
// source playing it decodes it as it goes, so a minute of stereo music costs its file's size
// rather than ten megabytes of samples.
#include <memory>
#include <string>
#include <vector>

namespace Engine {

class AudioClip {
public:
    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    // Decodes a file of the content folders by resource name ("audio/sfx/gear.ogg").
    // Throws ContentError naming the file when it is missing or does not decode.
    static std::shared_ptr<AudioClip> Load(const std::string& name);
    // Decodes bytes already read; the name is only used in error messages.
    static std::shared_ptr<AudioClip> Decode(const std::string& name, const std::string& bytes);
    // A clip from interleaved 16-bit samples (tests, generated tones).
    static std::shared_ptr<AudioClip> FromSamples(const std::string& name, std::vector<short> samples, int channels,
                                                  int sampleRate);

    const std::string& name() const { return m_name; }
    int channels() const { return m_channels; }
    int sampleRate() const { return m_rate; }
    static constexpr float c_StreamSeconds = 6.0f;

    // Frames (one sample per channel).
    size_t frames() const { return m_frames; }
    // Seconds at pitch 1.
    float length() const { return static_cast<float>(frames()) / static_cast<float>(m_rate); }
    // The decoded samples (empty for a streamed clip). A short Ogg Vorbis clip keeps its
    // file's bytes and decodes them here on the first call (and for the device on its first
    // play, where the samples go again once the device holds them).
    const std::vector<short>& samples() const;
    // Streamed: the Ogg Vorbis bytes, decoded by the sources that play them.
    bool streamed() const { return !m_encoded.empty(); }
    const std::string& encoded() const { return m_encoded; }

    // The device buffer holding the samples (0 before a device exists or without one).
    unsigned Buffer() const;

    // A run with no sound at all (the match simulator) keeps no samples: clips decoded while
    // off keep their format and length only (samples() is empty, Buffer() 0).
    static void SetKeepSamples(bool keep) { s_keepSamples = keep; }

private:
    AudioClip() = default;
    std::string m_name;
    bool Unpack(std::vector<short>& out) const;
    mutable std::vector<short> m_samples;
    mutable std::string m_packed; // a short Ogg Vorbis clip's file, decoded when needed
    std::string m_encoded;
    size_t m_frames = 0;
    int m_channels = 1;
    int m_rate = 22050;
    mutable unsigned m_buffer = 0;
    mutable unsigned m_bufferDevice = 0; // device generation the buffer belongs to
    static inline bool s_keepSamples = true;
};

} // namespace Engine
