// The audio layer over OpenAL Soft: clip decoding, the voice pool, the mixer and the device
// (a real one, the loopback one, or none).
#include <AL/al.h>
#include <AL/alc.h>
#ifdef __EMSCRIPTEN__
// The browser's OpenAL (Web Audio) has no loopback extension, and the browser build is never
// headless: the names of the loopback code, for an extension check that then says no.
typedef ALCdevice* (*LPALCLOOPBACKOPENDEVICESOFT)(const ALCchar*);
typedef void (*LPALCRENDERSAMPLESSOFT)(ALCdevice*, ALCvoid*, ALCsizei);
constexpr ALCint ALC_FORMAT_CHANNELS_SOFT = 0x1990, ALC_FORMAT_TYPE_SOFT = 0x1991, ALC_STEREO_SOFT = 0x1501,
                 ALC_FLOAT_SOFT = 0x1406, ALC_OUTPUT_LIMITER_SOFT = 0x199A;
#else
#include <AL/alext.h>
#endif

#include <algorithm>
#include <cmath>
#include <deque>
#include <cstdint>
#include <cstring>

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"

namespace Engine {

namespace {

// Enough for every loop and one-shot a busy match plays at once; OpenAL Soft mixes 256.
constexpr int c_Voices = 96;

// One OpenAL source of the pool. A null owner means the voice is free; otherwise the owner's
// m_voice is this entry's index, and both sides must be cleared together.
struct Voice {
    ALuint source = 0;
    AudioSource* owner = nullptr;
};

// The state shared by clips, streams, sources and the device. A non-null context is the test for
// "OpenAL may be called"; mode leaves Silent only once Open has fully succeeded.
struct DeviceState {
    AudioMode mode = AudioMode::Silent;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    int rate = 0;
    // Goes up with each context that opens. Buffer names belong to one device, so clips and
    // streams remember the generation they were made in and ignore their buffers once it differs.
    unsigned generation = 0;
    std::vector<Voice> voices;
    bool capture = false;
    std::vector<float> captured;
    double renderDebt = 0.0; // fractional frames the virtual clock owes the loopback render
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
};

DeviceState& D() {
    static DeviceState d;
    return d;
}

// Holds a plain pointer and owns nothing: null until SetMain, and the mixer must stay alive for as
// long as it is set here, because the device update calls it each frame.
AudioMixer*& MainMixer() {
    static AudioMixer* m = nullptr;
    return m;
}

// Reads little-endian bytes whatever the CPU's order. Each goes through unsigned char first, or a
// byte of 0x80 and up could sign-extend and spoil the higher bits. There is no bounds check: the
// caller must have at + 3 inside the string.
uint32_t U32(const std::string& b, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
           (static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8) |
           (static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24);
}
uint16_t U16(const std::string& b, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}

// PCM WAV, 8 or 16 bits, mono or stereo.
void DecodeWav(const std::string& name, const std::string& b, std::vector<short>& out, int& channels, int& rate) {
    auto bad = [&](const std::string& why) { throw ContentError(name, "wav", why); };
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) bad("not a RIFF WAVE file");
    // The first chunk follows the 12 bytes of "RIFF", size and "WAVE". The loop needs 8 bytes for
    // a chunk header, and chunks other than "fmt " and "data" are stepped over.
    size_t at = 12;
    int bits = 0;
    bool haveFmt = false;
    while (at + 8 <= b.size()) {
        std::string id = b.substr(at, 4);
        size_t len = U32(b, at + 4);
        size_t body = at + 8;
        if (body + len > b.size()) len = b.size() - body; // tolerate a truncated last chunk size
        if (id == "fmt ") {
            if (len < 16) bad("fmt chunk too short");
            if (U16(b, body) != 1) bad("only PCM WAV is supported");
            channels = U16(b, body + 2);
            rate = static_cast<int>(U32(b, body + 4));
            bits = U16(b, body + 14);
            haveFmt = true;
        } else if (id == "data") {
            // The sample layout is known only from the fmt chunk, so a data chunk that comes first
            // cannot be read.
            if (!haveFmt) bad("data before fmt");
            if (channels < 1 || channels > 2) bad("only mono or stereo");
            if (bits == 16) {
                // Two bytes make one sample; an odd last byte is dropped, so a body of 7 bytes
                // gives 3 samples.
                out.resize(len / 2);
                for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<short>(U16(b, body + i * 2));
            } else if (bits == 8) {
                out.resize(len);
                // 8-bit WAV samples are unsigned with silence at 128. Moving them to be centred on
                // 0 and scaling by 256 gives 16-bit values: 0 becomes -32768, 128 becomes 0 and
                // 255 becomes 32512.
                for (size_t i = 0; i < len; ++i)
                    out[i] = static_cast<short>((static_cast<int>(static_cast<unsigned char>(b[body + i])) - 128) << 8);
            } else {
                bad("only 8 or 16 bit samples");
            }
            return;
        }
        // RIFF chunks are padded to an even length, and the pad byte is not counted in len: a
        // chunk of 5 bytes moves on by 6.
        at = body + len + (len & 1);
    }
    bad("no data chunk");
}

bool Check(const char* what) {
    // alGetError returns the stored error and clears it. An error left by earlier calls would be
    // blamed on this step, so callers empty it with a bare alGetError() before the calls they want
    // checked.
    ALenum e = alGetError();
    if (e == AL_NO_ERROR) return true;
    Log::Warning(std::string("[Audio] ") + what + " failed: OpenAL error " + std::to_string(e));
    return false;
}

// The game's frame is left-handed (X right, Y up, Z forward); OpenAL's is right-handed.
glm::vec3 ToAl(const glm::vec3& v) { return {v.x, v.y, -v.z}; }

} // namespace

// ---- clips

AudioClip::~AudioClip() {
    // Deletes the buffer only on the device that made it. After a reopen the same number may name
    // another clip's buffer, and without a context there is nothing to call.
    if (m_buffer && m_bufferDevice == D().generation && D().context) alDeleteBuffers(1, &m_buffer);
}

std::shared_ptr<AudioClip> AudioClip::Load(const std::string& name) {
    auto path = Resources::Resolve(name);
    if (!path) throw ContentError(name, "file", "sound file not found");
    auto bytes = ReadFile(*path);
    if (!bytes) throw ContentError(name, "file", "sound file cannot be read");
    return Decode(name, *bytes);
}

std::shared_ptr<AudioClip> AudioClip::Decode(const std::string& name, const std::string& bytes) {
    std::shared_ptr<AudioClip> c(new AudioClip());
    c->m_name = name;
    if (bytes.size() >= 4 && bytes.compare(0, 4, "OggS") == 0) {
        int error = 0;
        stb_vorbis* v = stb_vorbis_open_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                               static_cast<int>(bytes.size()), &error, nullptr);
        if (!v) throw ContentError(name, "ogg", "Ogg Vorbis stream does not decode");
        const stb_vorbis_info info = stb_vorbis_get_info(v);
        const unsigned length = stb_vorbis_stream_length_in_samples(v);
        stb_vorbis_close(v);
        if (info.channels < 1 || info.channels > 2) throw ContentError(name, "ogg", "only mono or stereo");
        // The length comes from the stream without decoding all of it. Only a clip strictly longer
        // than c_StreamSeconds takes this path; it keeps the encoded file, and each source that
        // plays it runs its own decoder.
        if (info.sample_rate > 0 && length > 0 &&
            static_cast<float>(length) / static_cast<float>(info.sample_rate) > c_StreamSeconds) {
            // A run that keeps no samples keeps no music either: format and length only.
            if (s_keepSamples) c->m_encoded = bytes;
            c->m_frames = length;
            c->m_channels = info.channels;
            c->m_rate = static_cast<int>(info.sample_rate);
            return c;
        }
        int ch = 0, rate = 0;
        short* data = nullptr;
        int frames = stb_vorbis_decode_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                              static_cast<int>(bytes.size()), &ch, &rate, &data);
        if (frames < 0 || !data) throw ContentError(name, "ogg", "Ogg Vorbis stream does not decode");
        if (ch < 1 || ch > 2) {
            // The decoder allocates the samples with malloc and leaves them to the caller, so this
            // early exit has to free them before it throws.
            std::free(data);
            throw ContentError(name, "ogg", "only mono or stereo");
        }
        // Decoded once here to check the whole stream and count it; the samples themselves
        // are decoded again from the file's bytes when the clip first plays (most clips of
        // the game are not heard in a given match, a file is about a tenth of its samples,
        // and a clip of a second decodes in about a millisecond).
        const size_t count = static_cast<size_t>(frames) * static_cast<size_t>(ch);
        std::free(data);
        if (count == 0) throw ContentError(name, "file", "sound holds no samples");
        if (rate <= 0) throw ContentError(name, "file", "bad sample rate");
        c->m_channels = ch;
        c->m_rate = rate;
        // A frame is one sample for each channel, so the length does not depend on the channel
        // count: 44100 stereo frames are 88200 shorts and still one second at 44.1 kHz.
        c->m_frames = static_cast<size_t>(frames);
        if (s_keepSamples) c->m_packed = bytes;
        return c;
    } else if (bytes.size() >= 4 && bytes.compare(0, 4, "RIFF") == 0) {
        DecodeWav(name, bytes, c->m_samples, c->m_channels, c->m_rate);
    } else {
        throw ContentError(name, "file", "neither WAV nor Ogg Vorbis");
    }
    if (c->m_samples.empty()) throw ContentError(name, "file", "sound holds no samples");
    if (c->m_rate <= 0) throw ContentError(name, "file", "bad sample rate");
    c->m_frames = c->m_samples.size() / static_cast<size_t>(c->m_channels);
    // Swapping with an empty vector gives the memory back, which clear() need not do. m_frames is
    // taken before this, so the clip still knows its length.
    if (!s_keepSamples) std::vector<short>().swap(c->m_samples);
    return c;
}

std::shared_ptr<AudioClip> AudioClip::FromSamples(const std::string& name, std::vector<short> samples, int channels,
                                                  int sampleRate) {
    std::shared_ptr<AudioClip> c(new AudioClip());
    c->m_name = name;
    c->m_samples = std::move(samples);
    // The count is forced to 1 or 2 rather than refused, which also keeps the division below from
    // dividing by zero.
    c->m_channels = std::clamp(channels, 1, 2);
    c->m_rate = sampleRate;
    c->m_frames = c->m_samples.size() / static_cast<size_t>(c->m_channels);
    return c;
}

// Decodes the packed Ogg bytes into out and leaves the clip itself unchanged, so each caller
// decides whether to keep the samples. On failure out is not touched.
bool AudioClip::Unpack(std::vector<short>& out) const {
    if (m_packed.empty()) return false;
    int ch = 0, rate = 0;
    short* data = nullptr;
    const int frames = stb_vorbis_decode_memory(reinterpret_cast<const unsigned char*>(m_packed.data()),
                                                static_cast<int>(m_packed.size()), &ch, &rate, &data);
    // The same bytes decoded when the clip was loaded: anything else is a fault of this run.
    if (frames < 0 || !data || ch != m_channels || static_cast<size_t>(frames) != m_frames) {
        std::free(data);
        Log::Error("[Audio] " + m_name + " no longer decodes as it did: it stays silent");
        return false;
    }
    out.assign(data, data + static_cast<size_t>(frames) * static_cast<size_t>(ch));
    std::free(data);
    return true;
}

const std::vector<short>& AudioClip::samples() const {
    // The first call decodes a packed clip and keeps the samples for later calls. If decoding
    // fails the packed bytes are dropped, so the error is logged once and the clip is simply empty
    // from then on.
    if (m_samples.empty() && !m_packed.empty() && !Unpack(m_samples)) m_packed.clear();
    return m_samples;
}

// Gives the clip's buffer on the current device and makes it at the first request. 0 means nothing
// can be played this way: no device, a streamed clip, no samples kept, or a failed decode or
// upload.
unsigned AudioClip::Buffer() const {
    DeviceState& d = D();
    if (!d.context || streamed() || (m_samples.empty() && m_packed.empty())) return 0;
    // Sources that play the same clip share this one buffer. After the device was reopened the
    // generation differs, and the samples are uploaded again.
    if (m_buffer && m_bufferDevice == d.generation) return m_buffer;
    // A packed clip is decoded for the device, and its samples go once the device holds them.
    std::vector<short> unpacked;
    if (m_samples.empty() && !Unpack(unpacked)) {
        m_packed.clear();
        return 0;
    }
    // Samples already held by the clip are used as they are; otherwise the local copy is, which is
    // freed on return because alBufferData has copied it.
    const std::vector<short>& pcm = m_samples.empty() ? unpacked : m_samples;
    alGetError();
    ALuint b = 0;
    alGenBuffers(1, &b);
    if (!Check("alGenBuffers")) return 0;
    alBufferData(b, m_channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm.data(),
                 static_cast<ALsizei>(pcm.size() * sizeof(short)), m_rate);
    if (!Check("alBufferData")) {
        alDeleteBuffers(1, &b);
        return 0;
    }
    m_buffer = b;
    m_bufferDevice = d.generation;
    return m_buffer;
}

// ---- mixer

std::string AudioMixerGroup::name() const {
    // The last segment of the path: "Master/Music" gives "Music", and a path without a slash is
    // returned whole.
    auto slash = m_path.rfind('/');
    return slash == std::string::npos ? m_path : m_path.substr(slash + 1);
}

AudioMixer AudioMixer::FromJson(const Json& j, const std::string& file) {
    AudioMixer m;
    if (!j.IsObject()) throw ContentError(file, "(root)", "a mixer is an object");
    const Json* groups = j.Find("groups");
    if (!groups || !groups->IsArray()) throw ContentError(file, "groups", "a list of group paths is needed");
    // Groups are read before snapshots, and snapshots before "start", because each later part is
    // checked against the earlier one: a gain for an unknown group or a start snapshot that does
    // not exist is an error in the file.
    for (size_t i = 0; i < groups->size(); ++i) {
        const Json& g = (*groups)[i];
        if (!g.IsString() || g.AsString().empty())
            throw ContentError(file, "groups[" + std::to_string(i) + "]", "a group path is a string");
        m.AddGroup(g.AsString());
    }
    if (const Json* snaps = j.Find("snapshots")) {
        if (!snaps->IsObject()) throw ContentError(file, "snapshots", "an object of snapshots is needed");
        for (const auto& [name, gains] : snaps->members()) {
            if (!gains.IsObject())
                throw ContentError(file, std::string("snapshots.").append(name), "an object of group gains is needed");
            std::map<std::string, float> g;
            for (const auto& [group, gain] : gains.members()) {
                std::string place = std::string("snapshots.").append(name).append(".").append(group);
                if (!gain.IsNumber() || gain.AsDouble() < 0.0 || gain.AsDouble() > 1.0)
                    throw ContentError(file, place, "a gain is a number from 0 to 1");
                if (m.FindMatchingGroups(group).empty()) throw ContentError(file, place, "no such group");
                g[group] = gain.AsFloat();
            }
            m.AddSnapshot(name, std::move(g));
        }
    }
    if (const Json* start = j.Find("start")) {
        if (!start->IsString() || !m.HasSnapshot(start->AsString()))
            throw ContentError(file, "start", "the start snapshot must be one of the snapshots");
        // Zero seconds applies the gains at once, so the mixer is returned with its start levels
        // set and no fade pending.
        m.TransitionTo(start->AsString(), 0.0f);
    }
    return m;
}

AudioMixerGroup& AudioMixer::AddGroup(const std::string& path) {
    // Each group is allocated on its own, so its address stays the same when the list grows.
    // Sources and running fades hold plain pointers to groups and rely on that.
    m_groups.push_back(std::make_unique<AudioMixerGroup>(path));
    return *m_groups.back();
}

void AudioMixer::AddSnapshot(const std::string& name, std::map<std::string, float> gains) {
    m_snapshots[name] = std::move(gains);
}

// Finds the groups whose path contains subPath as whole segments. "Music" matches "Master/Music"
// and "Master/Music/Menu" but not "Master/MusicBox". An empty subPath matches nothing.
std::vector<AudioMixerGroup*> AudioMixer::FindMatchingGroups(const std::string& subPath) {
    std::vector<AudioMixerGroup*> out;
    if (subPath.empty()) return out;
    for (auto& g : m_groups) {
        const std::string& p = g->path();
        size_t at = 0;
        while ((at = p.find(subPath, at)) != std::string::npos) {
            bool startOk = at == 0 || p[at - 1] == '/';
            size_t end = at + subPath.size();
            bool endOk = end == p.size() || p[end] == '/';
            if (startOk && endOk) {
                out.push_back(g.get());
                break;
            }
            // The hit lay inside a longer segment; a later one may still fit. In "SFXUI/UI" the
            // search for "UI" fails at 3, goes on from 4 and matches at 6.
            ++at;
        }
    }
    return out;
}

// Starts a fade to a snapshot; an unknown name returns false and leaves a running fade alone.
// Groups the new snapshot does not name stay at the gain they have at this moment, even halfway
// through the previous fade.
bool AudioMixer::TransitionTo(const std::string& snapshot, float seconds) {
    auto it = m_snapshots.find(snapshot);
    if (it == m_snapshots.end()) return false;
    m_current = snapshot;
    m_moves.clear();
    // Each move starts from the group's present gain, so a fade that interrupts another does not
    // jump. When two entries match one group, the later key wins because its move is applied last:
    // with "Master" at 0.5 and "Master/Music" at 0.2, the music group ends at 0.2.
    for (const auto& [group, gain] : it->second)
        for (AudioMixerGroup* g : FindMatchingGroups(group)) m_moves.push_back({g, g->gain(), gain});
    m_elapsed = 0.0f;
    m_duration = std::max(0.0f, seconds);
    Update(0.0f);
    return true;
}

void AudioMixer::Update(float dt) {
    if (m_moves.empty()) return;
    m_elapsed += dt;
    // A duration of 0 counts as finished, which also avoids dividing by it. Otherwise the fade is
    // linear: from 1.0 to 0.2 over 2 s, after 0.5 s t is 0.25 and the gain is 0.8.
    float t = m_duration <= 0.0f ? 1.0f : std::clamp(m_elapsed / m_duration, 0.0f, 1.0f);
    for (const Move& mv : m_moves) mv.group->SetGain(mv.from + (mv.to - mv.from) * t);
    if (t >= 1.0f) m_moves.clear();
}

AudioMixer* AudioMixer::Main() { return MainMixer(); }
void AudioMixer::SetMain(AudioMixer* mixer) { MainMixer() = mixer; }

// ---- streams

// A streamed clip being played by one source: its decoder and a queue of a few buffers that
// the device refills as it plays them.
struct AudioStream {
    static constexpr int c_Buffers = 4;
    static constexpr int c_ChunkFrames = 16384; // 0.37 s at 44.1 kHz; the queue holds 1.5 s

    stb_vorbis* vorbis = nullptr;
    ALuint buffers[c_Buffers] = {};
    unsigned generation = 0;
    int channels = 1, rate = 44100;
    // Kept in step with the source's own queue: one entry is added for each buffer filled and the
    // oldest removed for each buffer taken back.
    std::deque<size_t> queued; // frames in each queued buffer, oldest first
    size_t played = 0;         // frames of the buffers already played and taken back
    bool ended = false;        // the decoder reached the end (not looping)
    std::vector<short> scratch;

    ~AudioStream() {
        if (vorbis) stb_vorbis_close(vorbis);
        // The first name stands for all four, which are made together. OpenAL refuses to delete a
        // buffer that is still attached to a source, so the source must be detached before the
        // stream is destroyed.
        if (buffers[0] && generation == D().generation && D().context) alDeleteBuffers(c_Buffers, buffers);
    }

    // Decodes the next chunk into buffer b (from the start again when looping); false at the
    // end of a clip that does not loop.
    bool Fill(ALuint b, bool loop) {
        scratch.resize(static_cast<size_t>(c_ChunkFrames) * static_cast<size_t>(channels));
        int got = 0;
        bool rewound = false; // guards against a stream that gives nothing even from its start
        while (got < c_ChunkFrames) {
            // The last argument counts shorts, the result counts frames. With 1000 stereo frames
            // already in, it offers room for 15384 * 2 = 30768 shorts.
            int n = stb_vorbis_get_samples_short_interleaved(vorbis, channels, scratch.data() + got * channels,
                                                             (c_ChunkFrames - got) * channels);
            if (n > 0) {
                got += n;
                rewound = false;
                continue;
            }
            // At the end of a looping clip the decoder goes back to the start and keeps filling
            // the same buffer, so the seam falls inside a chunk without a gap. Several rounds of a
            // short clip can share one buffer.
            if (!loop || rewound || !stb_vorbis_seek_start(vorbis)) break;
            rewound = true;
        }
        // The end is noted only when a call yields nothing. A last partial chunk is still uploaded
        // and returns true; the next call then sets ended.
        if (got == 0) {
            ended = true;
            return false;
        }
        alBufferData(b, channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, scratch.data(),
                     static_cast<ALsizei>(static_cast<size_t>(got) * static_cast<size_t>(channels) * sizeof(short)),
                     rate);
        queued.push_back(static_cast<size_t>(got));
        return true;
    }
    // Both parts are needed: the decoder finishes while up to a queue's worth of sound is still
    // waiting to be heard.
    bool Drained() const { return ended && queued.empty(); }
};

// ---- sources

AudioSource::AudioSource() = default;

// The pool and the device's update loop hold a plain pointer to this source, so it has to give its
// voice back before it goes.
AudioSource::~AudioSource() { Stop(); }

void AudioSource::SetClip(std::shared_ptr<const AudioClip> clip) {
    // Setting the clip it already has does not interrupt the sound.
    if (clip.get() == m_clip.get()) return;
    // Comes before the clip is replaced: the stream's decoder reads the clip's encoded bytes in
    // place, and dropping the last reference first would leave it reading freed memory.
    Stop();
    m_clip = std::move(clip);
}

void AudioSource::SetVolume(float v) {
    m_volume = std::max(0.0f, v);
    Refresh();
}

void AudioSource::SetPitch(float p) {
    // The floor keeps the pitch above zero, which OpenAL requires. It is stored even without a
    // voice and applied at the next Play.
    m_pitch = std::max(0.01f, p);
    if (m_voice >= 0) alSourcef(AudioDevice::VoiceSource(m_voice), AL_PITCH, m_pitch);
}

void AudioSource::SetLoop(bool loop) {
    m_loop = loop;
    // A stream loops in its decoder: its queue must run out at the end.
    if (m_voice >= 0 && !m_stream) alSourcei(AudioDevice::VoiceSource(m_voice), AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
}

void AudioSource::SetGroup(AudioMixerGroup* group) {
    m_group = group;
    Refresh();
}

// With a position the sound is placed in the world. Without one it is tied to the listener at
// distance zero, so it neither pans nor fades as the listener moves.
void AudioSource::SetPosition(std::optional<glm::vec3> position) {
    m_position = position;
    if (m_voice < 0) return;
    ALuint s = AudioDevice::VoiceSource(m_voice);
    if (m_position) {
        alSourcei(s, AL_SOURCE_RELATIVE, AL_FALSE);
        glm::vec3 p = ToAl(*m_position);
        alSource3f(s, AL_POSITION, p.x, p.y, p.z);
    } else {
        alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(s, AL_POSITION, 0.0f, 0.0f, 0.0f);
    }
}

float AudioSource::EffectiveGain() const {
    // The clamp comes after the product, so a volume above 1 can make up for a quiet group: 2.0
    // with a group product of 0.4 gives 0.8, while 3.0 would give 1.2 and is held at 1.
    float g = m_volume * (m_group ? m_group->gain() * m_group->volume() : 1.0f);
    return std::clamp(g, 0.0f, 1.0f);
}

void AudioSource::Refresh() {
    if (m_voice >= 0) alSourcef(AudioDevice::VoiceSource(m_voice), AL_GAIN, EffectiveGain());
}

// Starts the clip from its beginning, also when it is already playing, in which case the voice is
// kept. A voice still carries the settings of its previous user, so pitch, looping, gain and
// position are all set again before the start.
void AudioSource::Play() {
    if (!m_clip) return;
    if (m_voice < 0) m_voice = AudioDevice::AcquireVoice(this);
    // No device or no free voice: the sound is skipped without an error, and a later Play may try
    // again.
    if (m_voice < 0) return;
    if (m_clip->streamed()) {
        ALuint s = AudioDevice::VoiceSource(m_voice);
        // The order matters: stop, detach the queue, then destroy the old stream, whose buffers
        // could not be deleted while attached.
        alSourceStop(s);
        alSourcei(s, AL_BUFFER, 0);
        m_stream.reset();
        auto stream = std::make_unique<AudioStream>();
        const std::string& bytes = m_clip->encoded();
        int error = 0;
        stream->vorbis = stb_vorbis_open_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                                static_cast<int>(bytes.size()), &error, nullptr);
        stream->channels = m_clip->channels();
        stream->rate = m_clip->sampleRate();
        stream->generation = D().generation;
        // Also covers a clip whose encoded bytes were not kept. Stop returns the voice taken
        // above, so a failed start does not use up the pool.
        if (!stream->vorbis) {
            Stop();
            return;
        }
        alGetError();
        alGenBuffers(AudioStream::c_Buffers, stream->buffers);
        if (!Check("alGenBuffers")) {
            // Tells the stream's destructor that there are no buffers to delete.
            stream->buffers[0] = 0; // none were made
            Stop();
            return;
        }
        // A clip shorter than the queue leaves some buffers unfilled. They are not queued but stay
        // in the array, so the destructor frees them with the others.
        for (ALuint b : stream->buffers)
            if (stream->Fill(b, m_loop)) alSourceQueueBuffers(s, 1, &b);
        m_stream = std::move(stream);
        alSourcef(s, AL_PITCH, m_pitch);
        alSourcei(s, AL_LOOPING, AL_FALSE);
        alSourcef(s, AL_GAIN, EffectiveGain());
        SetPosition(m_position);
        alSourcePlay(s);
        return;
    }
    unsigned buffer = m_clip->Buffer();
    ALuint s = AudioDevice::VoiceSource(m_voice);
    if (!buffer) {
        Stop();
        return;
    }
    // OpenAL does not accept a new buffer on a source that is playing, so a restart has to stop it
    // first.
    alSourceStop(s);
    alSourcei(s, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcef(s, AL_PITCH, m_pitch);
    alSourcei(s, AL_LOOPING, m_loop ? AL_TRUE : AL_FALSE);
    alSourcef(s, AL_GAIN, EffectiveGain());
    SetPosition(m_position);
    alSourcePlay(s);
}

void AudioSource::Stop() {
    // Without a voice there is no OpenAL source to detach, so the call is harmless when repeated.
    if (m_voice < 0) {
        m_stream.reset();
        return;
    }
    int v = m_voice;
    // Cleared before the release, so this source no longer refers to a voice that is about to be
    // free for another owner.
    m_voice = -1;
    AudioDevice::ReleaseVoice(v); // detaches the queue before its buffers go
    m_stream.reset();
}

// Takes back the buffers the device has finished, refills them and queues them again. It has to
// run more often than the queue takes to play out, and the device update calls it each frame. Does
// nothing for clips that are not streamed.
void AudioSource::Pump() {
    if (!m_stream || m_voice < 0) return;
    ALuint s = AudioDevice::VoiceSource(m_voice);
    ALint processed = 0;
    alGetSourcei(s, AL_BUFFERS_PROCESSED, &processed);
    for (ALint i = 0; i < processed; ++i) {
        ALuint b = 0;
        alSourceUnqueueBuffers(s, 1, &b);
        if (!m_stream->queued.empty()) {
            // The played count grows when a buffer leaves the queue, because OpenAL's offset
            // covers only the buffers still attached. Together they give the position in time().
            m_stream->played += m_stream->queued.front();
            m_stream->queued.pop_front();
        }
        // After the end of a clip that does not loop, returned buffers are left out and the queue
        // runs down. m_loop is read at each refill, so a change of looping takes effect with the
        // next chunk.
        if (!m_stream->ended && m_stream->Fill(b, m_loop)) alSourceQueueBuffers(s, 1, &b);
    }
    // A long frame let the queue run dry: carry on from where the decoder is.
    ALint state = 0;
    alGetSourcei(s, AL_SOURCE_STATE, &state);
    if (state == AL_STOPPED && !m_stream->queued.empty()) alSourcePlay(s);
}

bool AudioSource::IsPlaying() const {
    if (m_voice < 0) return false;
    ALint state = 0;
    alGetSourcei(AudioDevice::VoiceSource(m_voice), AL_SOURCE_STATE, &state);
    // A stopped source may only have run out of buffers; until the stream is drained the next Pump
    // restarts it, so it still counts as playing.
    if (m_stream) return state == AL_PLAYING || (state == AL_STOPPED && !m_stream->Drained());
    return state == AL_PLAYING;
}

float AudioSource::time() const {
    if (m_voice < 0) return 0.0f;
    if (m_stream) {
        ALint offset = 0;
        alGetSourcei(AudioDevice::VoiceSource(m_voice), AL_SAMPLE_OFFSET, &offset);
        const size_t frames = m_clip ? m_clip->frames() : 0;
        // Two finished chunks and 100 frames into the third give 2 * 16384 + 100 = 32868 frames,
        // about 0.745 s at 44.1 kHz.
        size_t at = m_stream->played + static_cast<size_t>(std::max(0, offset));
        // The count of a looping stream grows past the clip's length, so it is wrapped back into
        // the clip; otherwise it is held at the end.
        if (frames > 0) at = m_loop ? at % frames : std::min(at, frames);
        return static_cast<float>(at) / static_cast<float>(m_stream->rate);
    }
    ALfloat t = 0.0f;
    alGetSourcef(AudioDevice::VoiceSource(m_voice), AL_SEC_OFFSET, &t);
    return t;
}

// ---- device

AudioMode AudioDevice::Open(AudioMode mode, int loopbackRate) {
    Close();
    DeviceState& d = D();
    if (mode == AudioMode::Silent) return d.mode;
    if (mode == AudioMode::Loopback) {
        if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
            Log::Warning("[Audio] No loopback rendering in this OpenAL: sound is off");
            return d.mode;
        }
        auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
            alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        d.renderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        d.device = openLoopback ? openLoopback(nullptr) : nullptr;
        if (!d.device || !d.renderSamples) {
            Log::Warning("[Audio] The loopback device did not open: sound is off");
            d.device = nullptr;
            return d.mode;
        }
        // Pairs of name and value, ended by 0. Stereo float is the layout that Render allocates
        // for, so the two must change together.
        ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                          ALC_FLOAT_SOFT,           ALC_FREQUENCY,   loopbackRate,
                          ALC_OUTPUT_LIMITER_SOFT,  ALC_TRUE,        0};
        d.context = alcCreateContext(d.device, attrs);
        d.rate = loopbackRate;
    } else {
        d.device = alcOpenDevice(nullptr);
        if (!d.device) {
            // One line for the whole run: every sound is then silent.
            Log::Warning("[Audio] No sound device: the game runs silently");
            return d.mode;
        }
        // The master bus goes through the device's limiter, so a loud moment (a pile-up of
        // hits under the music) is turned down instead of clipping.
#ifdef __EMSCRIPTEN__
        d.context = alcCreateContext(d.device, nullptr);
        // The browser's OpenAL knows no limiter attribute: a compressor set as a limiter
        // goes between its master gain and the speakers.
        // clang-format off
        EM_ASM({
            try {
                // The context's handle indexes the library's own table in the page. The mark left
                // on the entry keeps a second limiter from being put in the chain.
                var c = AL.contexts && AL.contexts[$0];
                if (!c || c.skidlarkLimiter) return;
                var l = c.audioCtx.createDynamicsCompressor();
                l.threshold.value = -2; l.knee.value = 0; l.ratio.value = 20;
                l.attack.value = 0.001; l.release.value = 0.12;
                // The direct path to the speakers is cut first; otherwise the unlimited sound
                // would be heard beside the limited one.
                c.gain.disconnect(); c.gain.connect(l); l.connect(c.audioCtx.destination);
                c.skidlarkLimiter = l;
            } catch (e) { console.warn("[Audio] no limiter on the web output: " + e); }
        }, static_cast<int>(reinterpret_cast<intptr_t>(d.context)));
        // clang-format on
#else
        const ALCint attrs[] = {ALC_OUTPUT_LIMITER_SOFT, ALC_TRUE, 0};
        d.context = alcCreateContext(d.device, attrs);
#endif
        ALCint rate = 0;
        // The device chooses its own rate here, so it is read back rather than assumed.
        alcGetIntegerv(d.device, ALC_FREQUENCY, 1, &rate);
        d.rate = rate;
    }
    if (!d.context || !alcMakeContextCurrent(d.context)) {
        Log::Warning("[Audio] The sound device gave no context: the game runs silently");
        // The context may exist and still fail to become current, so it is destroyed before its
        // device is closed. Clearing both pointers afterwards keeps Close from releasing them
        // again.
        if (d.context) alcDestroyContext(d.context);
        alcCloseDevice(d.device);
        d.context = nullptr;
        d.device = nullptr;
        return d.mode;
    }
    // From here buffers made on an earlier device count as stale, and clips upload themselves
    // again when next played.
    ++d.generation;
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    alGetError();
    d.voices.resize(c_Voices);
    for (Voice& v : d.voices) {
        alGenSources(1, &v.source);
        v.owner = nullptr;
    }
    // One check serves the whole loop, since OpenAL keeps the first error until it is read. If one
    // source could not be made, Close deletes those that were and the run goes on silently.
    if (!Check("alGenSources")) {
        Close();
        Log::Warning("[Audio] The sound device has no voices: the game runs silently");
        return d.mode;
    }
    d.mode = mode;
    d.renderDebt = 0.0;
    alListenerf(AL_GAIN, std::clamp(AudioListener::volume, 0.0f, 1.0f));
    return d.mode;
}

// Takes the voices away from their owners, then frees sources, context and device in that order.
// It works on a half-opened device and when nothing is open. Sources stay valid but stopped, and
// do not resume on a later Open.
void AudioDevice::Close() {
    DeviceState& d = D();
    for (Voice& v : d.voices) {
        if (v.owner) {
            v.owner->m_voice = -1;
            if (v.source && d.context) {
                alSourceStop(v.source);
                alSourcei(v.source, AL_BUFFER, 0);
            }
            // Runs after the queue was detached and while the context is still current, as the
            // stream deletes its own buffers here.
            v.owner->m_stream.reset();
        }
        v.owner = nullptr;
        if (v.source && d.context) {
            alSourceStop(v.source);
            alDeleteSources(1, &v.source);
        }
    }
    d.voices.clear();
    if (d.context) {
        // OpenAL does not destroy a context that is current, so it is released first.
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(d.context);
    }
    if (d.device) alcCloseDevice(d.device);
    d.context = nullptr;
    d.device = nullptr;
    d.mode = AudioMode::Silent;
    d.captured.clear();
    d.capture = false;
}

AudioMode AudioDevice::mode() { return D().mode; }
int AudioDevice::sampleRate() { return D().rate; }
unsigned AudioDevice::generation() { return D().generation; }

// Called once a frame with the frame's time. Fades come first so that the voices below get this
// frame's gains; loopback sound is rendered last, with refilled streams and new gains in place.
void AudioDevice::Update(float dt) {
    DeviceState& d = D();
    // Runs even without a device, so fades and the gains read from the groups move the same way in
    // a silent run.
    if (AudioMixer* m = AudioMixer::Main()) m->Update(dt);
    if (!d.context) return;
    alListenerf(AL_GAIN, std::clamp(AudioListener::volume, 0.0f, 1.0f));
    for (size_t i = 0; i < d.voices.size(); ++i) {
        Voice& v = d.voices[i];
        if (!v.owner) continue;
        // Refills before the state is read. A stream that ran dry is restarted here and is not
        // mistaken for one that has finished.
        v.owner->Pump();
        ALint state = 0;
        alGetSourcei(v.source, AL_SOURCE_STATE, &state);
        if (state == AL_STOPPED && (!v.owner->m_stream || v.owner->m_stream->Drained())) {
            v.owner->Stop(); // the voice goes back to the pool
            continue;
        }
        // Group gains may have moved since the sound started, and the groups do not notify their
        // sources, so the gain is sent again each frame.
        v.owner->Refresh();
    }
    if (d.mode == AudioMode::Loopback && dt > 0.0f) {
        // Only whole frames can be rendered, and the rest is carried over so that sound keeps pace
        // with the clock. At 22050 Hz a 1/60 s step owes 367.5 frames: 367 are rendered the first
        // time and 368 the next.
        d.renderDebt += static_cast<double>(dt) * d.rate;
        int frames = static_cast<int>(d.renderDebt);
        d.renderDebt -= frames;
        if (frames > 0) {
            // Rendered even when nothing is captured: a loopback device advances its sounds only
            // as samples are drawn from it, so without this they would never end and would keep
            // their voices.
            std::vector<float> out = Render(frames);
            if (d.capture) d.captured.insert(d.captured.end(), out.begin(), out.end());
        }
    }
}

std::vector<float> AudioDevice::Render(int frames) {
    DeviceState& d = D();
    std::vector<float> out;
    if (d.mode != AudioMode::Loopback || frames <= 0) return out;
    // Two interleaved floats for each frame: 735 frames give 1470 values.
    out.resize(static_cast<size_t>(frames) * 2);
    d.renderSamples(d.device, out.data(), frames);
    return out;
}

void AudioDevice::SetCapture(bool capture) {
    D().capture = capture;
    // Turning capture off throws away what was not taken yet, so TakeCaptured has to come first.
    if (!capture) D().captured.clear();
}

std::vector<float> AudioDevice::TakeCaptured() {
    std::vector<float> out;
    // Hands over the samples and leaves an empty store; capturing goes on, and the next call
    // returns only what came after.
    out.swap(D().captured);
    return out;
}

void AudioDevice::SetListener(const glm::vec3& position, const glm::vec3& forward, const glm::vec3& up) {
    if (!D().context) return;
    glm::vec3 p = ToAl(position), f = ToAl(forward), u = ToAl(up);
    alListener3f(AL_POSITION, p.x, p.y, p.z);
    // OpenAL expects the forward vector first and the up vector after it, in one array.
    ALfloat ori[6] = {f.x, f.y, f.z, u.x, u.y, u.z};
    alListenerfv(AL_ORIENTATION, ori);
}

int AudioDevice::VoiceCount() { return static_cast<int>(D().voices.size()); }

int AudioDevice::VoicesPlaying() {
    int n = 0;
    // Counts owned voices, so a sound that has just ended is included until the next Update
    // returns its voice.
    for (const Voice& v : D().voices) n += v.owner ? 1 : 0;
    return n;
}

// Gives out the free voice with the lowest index. No playing sound is ever cut off for a new one:
// when all are owned, or no device is open, the answer is -1.
int AudioDevice::AcquireVoice(AudioSource* owner) {
    DeviceState& d = D();
    for (size_t i = 0; i < d.voices.size(); ++i) {
        if (d.voices[i].owner) continue;
        d.voices[i].owner = owner;
        return static_cast<int>(i);
    }
    return -1;
}

void AudioDevice::ReleaseVoice(int voice) {
    DeviceState& d = D();
    // An index outside the pool is ignored, which covers a pool that has been emptied.
    if (voice < 0 || static_cast<size_t>(voice) >= d.voices.size()) return;
    Voice& v = d.voices[static_cast<size_t>(voice)];
    if (v.source) {
        alSourceStop(v.source);
        // Setting buffer 0 detaches the single buffer or the whole stream queue, so that its
        // buffers may be deleted afterwards.
        alSourcei(v.source, AL_BUFFER, 0);
    }
    v.owner = nullptr;
}

unsigned AudioDevice::VoiceSource(int voice) {
    DeviceState& d = D();
    // 0 is never the name of a real OpenAL source, so callers can take it as "no voice".
    if (voice < 0 || static_cast<size_t>(voice) >= d.voices.size()) return 0;
    return d.voices[static_cast<size_t>(voice)].source;
}

} // namespace Engine
