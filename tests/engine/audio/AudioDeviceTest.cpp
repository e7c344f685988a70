// The audio layer on the loopback device: what a source plays is what comes out (level,
// pitch), groups and snapshots move it, voices come back to the pool, files decode or are
// refused by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Json.h"
#include "engine/core/Resources.h"

using namespace Engine;

namespace {
// Device and generated clips share this rate, so at pitch 1 one clip frame corresponds to one
// output frame.
constexpr int c_Rate = 22050;

// Makes a mono 16-bit clip. amplitude is the peak as a share of full scale and must not go above
// 1, or the sample would not fit a short. At 441 Hz one period is exactly 50 samples.
std::shared_ptr<AudioClip> Sine(float hz, float seconds, float amplitude = 0.5f) {
    std::vector<short> s(static_cast<size_t>(seconds * c_Rate));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<short>(amplitude * 32767.0f * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / c_Rate));
    return AudioClip::FromSamples("sine", std::move(s), 1, c_Rate);
}

struct Measure {
    float rms = 0.0f;     // of the left and right samples together
    float hz = 0.0f;      // from the rising zero crossings of the left channel
    float balance = 0.0f; // left power / right power
};

// Expects interleaved left and right samples. Empty input gives zeros throughout, because the
// divisions below are guarded.
Measure Analyse(const std::vector<float>& stereo) {
    Measure m;
    double sum = 0.0, left = 0.0, right = 0.0;
    int rising = 0;
    size_t frames = stereo.size() / 2;
    for (size_t i = 0; i < frames; ++i) {
        float l = stereo[2 * i], r = stereo[2 * i + 1];
        // Both channels are added but the sum is later divided by frames, not samples, so two
        // equal channels of level r give r times sqrt(2). This makes rms the joint power,
        // whichever side it is on.
        sum += l * l + r * r;
        left += l * l;
        right += r * r;
        // Counts a step from below zero to zero or above, once per period. Silence has no negative
        // sample and so counts nothing.
        if (i > 0 && stereo[2 * (i - 1)] < 0.0f && l >= 0.0f) ++rising;
    }
    m.rms = frames ? static_cast<float>(std::sqrt(sum / static_cast<double>(frames))) : 0.0f;
    // With the right channel silent the ratio has no value: 1e9 stands for sound on the left
    // alone, 0 for silence on both sides.
    m.balance = right > 0.0 ? static_cast<float>(left / right) : (left > 0.0 ? 1e9f : 0.0f);
    // Whole crossings make this coarse. A window of 5512 frames gives steps of about 4 Hz, so 441
    // Hz reads as 440 or 444; the tolerances of 10 and 12 Hz leave room for that.
    m.hz = frames ? static_cast<float>(rising) * c_Rate / static_cast<float>(frames) : 0.0f;
    return m;
}

class AudioDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The listener volume is static and outlives a test, so it is set before and after.
        AudioListener::volume = 1.0f;
        // A fatal failure in SetUp makes gtest skip the test body, so no test measures on a device
        // that is not loopback.
        ASSERT_EQ(AudioDevice::Open(AudioMode::Loopback, c_Rate), AudioMode::Loopback);
    }
    void TearDown() override {
        // The main mixer can be a local of the test body, which is gone by now, so the pointer is
        // dropped before the device closes.
        AudioMixer::SetMain(nullptr);
        AudioDevice::Close();
        AudioListener::volume = 1.0f;
    }
    // Skips the first frames (the mixer's start-up fade), then measures 0.25 s.
    Measure PlayAndMeasure(AudioSource& s) {
        s.Play();
        // Together with the measured part this plays 0.3 s, so a clip must last that long at its
        // pitch: at pitch 2 it uses up 0.6 s of clip.
        AudioDevice::Render(c_Rate / 20);
        return Analyse(AudioDevice::Render(c_Rate / 4));
    }
};
} // namespace

TEST_F(AudioDeviceTest, APlayedSoundComesOutAtItsVolumeAndPitch) {
    auto clip = Sine(441.0f, 1.0f);
    AudioSource ref;
    ref.SetClip(clip);
    Measure full = PlayAndMeasure(ref);
    // ref lives on to the end of the test and would otherwise be mixed into the measurements that
    // follow.
    ref.Stop();
    // A centred source: both channels alike, the sine's power spread over them by the
    // mixer's pan law (a little under amplitude / sqrt(2)), never lost or doubled.
    EXPECT_NEAR(full.balance, 1.0f, 0.02f);
    EXPECT_GT(full.rms, 0.7f * 0.5f / std::sqrt(2.0f));
    EXPECT_LT(full.rms, 1.0f * 0.5f / std::sqrt(2.0f));
    EXPECT_NEAR(full.hz, 441.0f, 10.0f);

    struct Case {
        float volume, pitch;
    };
    // Levels are compared with the full-volume reference, which cancels the pan law. Volume 3 must
    // measure like 1, and pitch 0.5 must give 220.5 Hz. Each source lives for one pass, so the
    // next measurement needs its destruction to end the sound.
    for (Case c : {Case{0.5f, 1.0f}, Case{0.25f, 1.0f}, Case{1.0f, 2.0f}, Case{1.0f, 0.5f}, Case{3.0f, 1.0f}}) {
        AudioSource s;
        s.SetClip(clip);
        s.SetVolume(c.volume);
        s.SetPitch(c.pitch);
        Measure m = PlayAndMeasure(s);
        float expectedGain = std::min(1.0f, c.volume); // gains above 1 are clamped
        EXPECT_NEAR(m.rms / full.rms, expectedGain, 0.05f) << "volume " << c.volume;
        EXPECT_NEAR(m.hz, 441.0f * c.pitch, 12.0f) << "pitch " << c.pitch;
    }
}

TEST_F(AudioDeviceTest, TheMasterLimiterKeepsAPileUpUnderFullScale) {
    // A quiet sound alone, then twelve loud sounds at once (several times full scale when
    // summed), then the quiet sound again: the pile stays at full scale (float rounding aside)
    // and the quiet sound comes back at its level once the limiter has let go.
    auto quietClip = Sine(441.0f, 1.0f, 0.2f);
    AudioSource quiet;
    quiet.SetClip(quietClip);
    const float before = PlayAndMeasure(quiet).rms;
    quiet.Stop();
    std::vector<std::unique_ptr<AudioSource>> pile;
    for (int i = 0; i < 12; ++i) {
        pile.push_back(std::make_unique<AudioSource>());
        pile.back()->SetClip(Sine(220.0f + 37.0f * static_cast<float>(i), 1.0f, 0.9f));
        pile.back()->Play();
    }
    float peak = 0.0f;
    for (int block = 0; block < 16; ++block)
        for (float v : AudioDevice::Render(c_Rate / 32)) peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.9f) << "the pile is heard";
    EXPECT_LE(peak, 1.0f + 1e-5f) << "the pile clips: " << std::setprecision(9) << peak;
    for (auto& s : pile) s->Stop();
    AudioDevice::Render(6 * c_Rate); // the limiter lets go over a few seconds
    const float after = PlayAndMeasure(quiet).rms;
    EXPECT_GT(before, 0.05f);
    EXPECT_NEAR(after / before, 1.0f, 0.05f) << "a quiet sound is not turned down";
}

TEST_F(AudioDeviceTest, APlacedSourceIsHeardFromItsSide) {
    AudioDevice::SetListener({0, 0, 0}, {0, 0, 1}, {0, 1, 0}); // looking along +z
    struct Case {
        glm::vec3 at;
        bool louderRight;
    };
    // Facing +z with +y up, +x is expected on the right. The limits 0.8 and 1.25 are reciprocals,
    // so both sides must differ by the same power ratio.
    for (Case c : {Case{{4, 0, 0}, true}, Case{{-4, 0, 0}, false}, Case{{3, 0, 3}, true}, Case{{-3, 0, -3}, false}}) {
        AudioSource s;
        s.SetClip(Sine(441.0f, 1.0f));
        s.SetPosition(c.at);
        Measure m = PlayAndMeasure(s);
        if (c.louderRight)
            EXPECT_LT(m.balance, 0.8f) << c.at.x << "," << c.at.z;
        else
            EXPECT_GT(m.balance, 1.25f) << c.at.x << "," << c.at.z;
    }
    // Turned round, the same source is on the other side.
    AudioDevice::SetListener({0, 0, 0}, {0, 0, -1}, {0, 1, 0});
    AudioSource s;
    s.SetClip(Sine(441.0f, 1.0f));
    s.SetPosition(glm::vec3(4, 0, 0));
    EXPECT_GT(PlayAndMeasure(s).balance, 1.25f);
}

TEST_F(AudioDeviceTest, TheListenerVolumeMutesEverything) {
    AudioSource s;
    s.SetClip(Sine(300.0f, 1.0f));
    AudioListener::volume = 0.0f;
    // A step of zero length lets the device take up the new volume without moving the sound on.
    AudioDevice::Update(0.0f);
    EXPECT_LT(PlayAndMeasure(s).rms, 1e-4f);
}

TEST_F(AudioDeviceTest, ASnapshotMovesGroupGainsOverItsTime) {
    // Snapshots name a group without its parent: "Music" is the group at Master/Music. The start
    // snapshot holds both at 1, so the first measurement is at full gain.
    AudioMixer mixer = AudioMixer::FromJson(Json::ParseOrNull(R"({"groups":["Master","Master/Music","Master/Effects"],
                        "snapshots":{"normal":{"Music":1,"Effects":1},"quiet":{"Music":0.2,"Effects":0.5}},
                        "start":"normal"})"),
                                            "mixer.json");
    AudioMixer::SetMain(&mixer);
    AudioMixerGroup* effects = mixer.FindMatchingGroups("Effects").at(0);
    AudioSource s;
    s.SetClip(Sine(441.0f, 2.0f));
    s.SetGroup(effects);
    // Looping keeps the sound going through both measurements and the updates between them.
    s.SetLoop(true);
    Measure before = PlayAndMeasure(s);

    ASSERT_TRUE(mixer.TransitionTo("quiet", 1.0f));
    AudioDevice::Update(0.5f); // half way: Effects at 0.75
    EXPECT_NEAR(effects->gain(), 0.75f, 1e-4f);
    // This makes 1.1 s of a 1 s transition: the gains must stop at their targets and not run past
    // them.
    AudioDevice::Update(0.6f);
    EXPECT_NEAR(effects->gain(), 0.5f, 1e-4f);
    EXPECT_NEAR(mixer.FindMatchingGroups("Music").at(0)->gain(), 0.2f, 1e-4f);
    // Repeats the rendering of PlayAndMeasure without Play, since the source is still sounding.
    AudioDevice::Render(c_Rate / 20);
    Measure after = Analyse(AudioDevice::Render(c_Rate / 4));
    EXPECT_NEAR(after.rms / before.rms, 0.5f, 0.05f);
    // An unknown snapshot is refused and leaves the current one in place.
    EXPECT_FALSE(mixer.TransitionTo("nope", 0.1f));
    EXPECT_EQ(mixer.snapshot(), "quiet");
}

TEST_F(AudioDeviceTest, AFinishedSoundGivesItsVoiceBack) {
    AudioSource s;
    s.SetClip(Sine(500.0f, 0.1f));
    s.Play();
    EXPECT_TRUE(s.IsPlaying());
    EXPECT_EQ(AudioDevice::VoicesPlaying(), 1);
    AudioDevice::Update(0.2f); // renders 0.2 s: the clip has ended
    // One more step of zero length gives the device a chance to collect the ended voice before the
    // checks.
    AudioDevice::Update(0.0f);
    EXPECT_FALSE(s.IsPlaying());
    EXPECT_EQ(AudioDevice::VoicesPlaying(), 0);

    // More sources than voices: the extra ones stay silent, nothing breaks.
    std::vector<std::unique_ptr<AudioSource>> many;
    auto clip = Sine(200.0f, 1.0f);
    // The vector keeps the sources alive, so their voices stay taken and the last five find none
    // free.
    for (int i = 0; i < AudioDevice::VoiceCount() + 5; ++i) {
        many.push_back(std::make_unique<AudioSource>());
        many.back()->SetClip(clip);
        many.back()->Play();
    }
    EXPECT_EQ(AudioDevice::VoicesPlaying(), AudioDevice::VoiceCount());
    EXPECT_FALSE(many.back()->IsPlaying());
}

TEST_F(AudioDeviceTest, PlaybackFollowsTheClockItIsGiven) {
    AudioSource s;
    s.SetClip(Sine(300.0f, 2.0f));
    s.Play();
    // Thirty steps of 1/60 s make 0.5 s; the tolerance is just under two steps.
    for (int i = 0; i < 30; ++i) AudioDevice::Update(1.0f / 60.0f);
    EXPECT_NEAR(s.time(), 0.5f, 0.03f);
}

// Uses no fixture, because the fixture would open the loopback device. Play must then leave the
// source stopped at time 0.
TEST(AudioSilent, WithoutADeviceSourcesStaySilentAndHarmless) {
    AudioDevice::Close();
    ASSERT_EQ(AudioDevice::mode(), AudioMode::Silent);
    AudioSource s;
    s.SetClip(Sine(300.0f, 0.5f));
    s.Play();
    EXPECT_FALSE(s.IsPlaying());
    EXPECT_EQ(s.time(), 0.0f);
    AudioDevice::Update(0.1f);
    EXPECT_TRUE(AudioDevice::Render(100).empty());
}

TEST_F(AudioDeviceTest, AShortOggClipIsDecodedForTheDeviceWhenItFirstPlays) {
    Resources::SetRoots({SKIDLARK_CONTENT_DIR});
    auto clip = AudioClip::Load("audio/sfx/horn1.ogg");
    ASSERT_FALSE(clip->streamed());
    AudioSource s;
    s.SetClip(clip);
    s.Play();
    AudioDevice::SetCapture(true);
    for (int frame = 0; frame < 6; ++frame) AudioDevice::Update(1.0f / 60.0f);
    Measure m = Analyse(AudioDevice::TakeCaptured());
    AudioDevice::SetCapture(false);
    EXPECT_GT(m.rms, 0.01f) << "the clip was not heard";
    EXPECT_NE(clip->Buffer(), 0u);
}

TEST_F(AudioDeviceTest, LongMusicStreamsThroughItsLengthAndLoopsWithoutAGap) {
    // A minute of stereo music is kept as its Ogg bytes and decoded while it plays: it is
    // heard, its clock runs with the sound, a looping one wraps round and never stops, one
    // that does not loop ends after its length, and a long frame only delays the decoder.
    Resources::SetRoots({SKIDLARK_CONTENT_DIR});
    auto clip = AudioClip::Load("music/race_loop.ogg");
    ASSERT_TRUE(clip->streamed());
    EXPECT_TRUE(clip->samples().empty());
    EXPECT_EQ(clip->channels(), 2);
    EXPECT_NEAR(clip->length(), 76.8f, 0.1f);
    EXPECT_FALSE(AudioClip::Load("audio/sfx/gear.ogg")->streamed());

    AudioSource loop;
    loop.SetClip(clip);
    loop.SetLoop(true);
    loop.Play();
    float quietest = 1.0f;
    for (int frame = 0; frame < 60 * 2; ++frame) AudioDevice::Update(1.0f / 60.0f);
    EXPECT_NEAR(loop.time(), 2.0f, 0.1f);
    for (int second = 0; second < 80; ++second) {
        AudioDevice::SetCapture(true);
        for (int frame = 0; frame < 10; ++frame) AudioDevice::Update(0.1f);
        Measure m = Analyse(AudioDevice::TakeCaptured());
        AudioDevice::SetCapture(false);
        quietest = std::min(quietest, m.rms);
        ASSERT_TRUE(loop.IsPlaying()) << "at " << second + 2 << " s";
    }
    EXPECT_GT(quietest, 0.01f) << "a second of the loop (its seam included) was silent";
    EXPECT_NEAR(loop.time(), std::fmod(82.0f, clip->length()), 0.2f);
    // A one-second frame: the queue runs dry, the stream carries on.
    AudioDevice::Update(1.0f);
    AudioDevice::Update(1.0f / 60.0f);
    EXPECT_TRUE(loop.IsPlaying());
    loop.Stop();
    EXPECT_FALSE(loop.IsPlaying());

    AudioSource once;
    once.SetClip(clip);
    once.Play();
    for (int frame = 0; frame < 10 * 78; ++frame) AudioDevice::Update(0.1f);
    EXPECT_FALSE(once.IsPlaying()) << "a stream that does not loop ends";
    EXPECT_EQ(AudioDevice::VoicesPlaying(), 0);
}

TEST(AudioClipFiles, WavAndOggDecodeAndBadFilesAreNamed) {
    // 16-bit mono WAV of four samples.
    std::string wav = "RIFF";
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) wav.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&](uint16_t v) {
        wav.push_back(static_cast<char>(v & 0xff));
        wav.push_back(static_cast<char>(v >> 8));
    };
    u32(36 + 8);
    wav += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(8000);
    u32(16000);
    u16(2);
    u16(16);
    wav += "data";
    u32(8);
    for (int v : {0, 1000, -1000, 32767}) u16(static_cast<uint16_t>(static_cast<short>(v)));
    auto clip = AudioClip::Decode("four.wav", wav);
    EXPECT_EQ(clip->frames(), 4u);
    EXPECT_EQ(clip->sampleRate(), 8000);
    EXPECT_EQ(clip->samples()[3], 32767);
    // A run with no sound keeps a clip's length, not its samples; bad files still fail.
    AudioClip::SetKeepSamples(false);
    auto bare = AudioClip::Decode("four.wav", wav);
    AudioClip::SetKeepSamples(true);
    EXPECT_EQ(bare->frames(), 4u);
    EXPECT_FLOAT_EQ(bare->length(), clip->length());
    EXPECT_TRUE(bare->samples().empty());

    Resources::SetRoots({SKIDLARK_CONTENT_DIR});
    auto ogg = AudioClip::Load("audio/sfx/gear.ogg");
    EXPECT_EQ(ogg->sampleRate(), 22050);
    EXPECT_GT(ogg->length(), 0.05f);
    // A short Ogg clip keeps its file and decodes it when its samples are first asked for.
    ASSERT_EQ(ogg->samples().size(), ogg->frames() * size_t(ogg->channels()));
    EXPECT_NE(*std::max_element(ogg->samples().begin(), ogg->samples().end()), 0);

    struct Bad {
        std::string bytes, why;
    };
    for (const Bad& b :
         {Bad{"", "neither"}, Bad{"OggS garbage", "does not decode"},
          Bad{std::string("RIFF\4\0\0\0WAVE", 12), "no data"}, Bad{wav.substr(0, 20) + std::string(24, '\0'), "PCM"}}) {
        try {
            AudioClip::Decode("broken.ogg", b.bytes);
            ADD_FAILURE() << "decoded: " << b.why;
        } catch (const ContentError& e) {
            EXPECT_EQ(e.file(), "broken.ogg");
            EXPECT_NE(std::string(e.what()).find(b.why), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(AudioClip::Load("audio/sfx/not-there.ogg"), ContentError);
}

TEST(AudioMixerContent, ABadMixerIsNamedWithItsPlace) {
    struct Case {
        const char* json;
        const char* place;
    };
    // Missing groups, a gain of 2, a gain for a group that is not listed, and a start snapshot
    // that does not exist. The place is the dotted path to the bad value.
    for (Case c :
         {Case{R"({"snapshots":{}})", "groups"}, Case{R"({"groups":["A"],"snapshots":{"s":{"A":2}}})", "snapshots.s.A"},
          Case{R"({"groups":["A"],"snapshots":{"s":{"B":1}}})", "snapshots.s.B"},
          Case{R"({"groups":["A"],"snapshots":{"s":{"A":1}},"start":"t"})", "start"}}) {
        try {
            AudioMixer::FromJson(Json::ParseOrNull(c.json), "mixer.json");
            ADD_FAILURE() << c.json;
        } catch (const ContentError& e) {
            EXPECT_EQ(e.place(), c.place) << c.json;
        }
    }
    // Sub-path matching: a part of the path, never a part of a name.
    AudioMixer m = AudioMixer::FromJson(Json::ParseOrNull(R"({"groups":["Master/Effects","Master/EffectsExtra"]})"),
                                        "m");
    ASSERT_EQ(m.FindMatchingGroups("Effects").size(), 1u);
    EXPECT_EQ(m.FindMatchingGroups("Effects")[0]->path(), "Master/Effects");
    EXPECT_EQ(m.FindMatchingGroups("Master").size(), 2u);
}
