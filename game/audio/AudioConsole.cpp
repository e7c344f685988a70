// The audio commands of the automation console: what plays, and a way to play a sound.
#include <algorithm>
#include <cmath>

#include "engine/app/Console.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioMixer.h"
#include "game/audio/AudioSnapshotActivator.h"
#include "game/audio/HapticManager.h"
#include "game/audio/MusicManager.h"
#include "game/audio/SoundManager.h"

using Engine::Json;

namespace Veko::Sound {

namespace {
// Throws before touching the capture when the output is not loopback, so the "audio" command then
// answers an error, not a partial report. Starting adds nothing to r; the figures are added only
// on stopping.
void Listen(bool listen, Json& r) {
    // Listening to the loopback output: "listen": true starts keeping what the frames
    // render, "listen": false stops and answers its loudest sample and its length.
    if (Engine::AudioDevice::mode() != Engine::AudioMode::Loopback)
        throw Engine::ConsoleError("listening needs the loopback output (a headless run)");
    if (listen) {
        // Samples left from an earlier capture are taken and dropped first, so a second "listen":
        // true without a stop in between starts a fresh recording.
        Engine::AudioDevice::SetCapture(false);
        Engine::AudioDevice::TakeCaptured();
        Engine::AudioDevice::SetCapture(true);
    } else {
        std::vector<float> samples = Engine::AudioDevice::TakeCaptured();
        Engine::AudioDevice::SetCapture(false);
        float peak = 0.0f;
        double power = 0.0;
        size_t ceiling = 0; // samples the master limiter holds at full scale
        for (float v : samples) {
            peak = std::max(peak, std::fabs(v));
            power += double(v) * double(v);
            if (std::fabs(v) >= 0.98f) ++ceiling;
        }
        r["peak"] = double(peak);
        // Root of the mean square: samples 0.5 and -0.5 sum to a power of 0.5, over 2 samples
        // 0.25, root 0.5. An empty capture answers 0, not the result of 0/0.
        r["rms"] = samples.empty() ? 0.0 : std::sqrt(power / double(samples.size()));
        // A share from 0 to 1, not a count: 3 samples out of 12 at 0.98 or above give 0.25.
        r["atCeiling"] = samples.empty() ? 0.0 : double(ceiling) / double(samples.size());
        // Two samples make up one moment of stereo sound, so 96000 samples at a rate of 48000 are
        // 1 second. The max keeps a rate of 0 from dividing by zero.
        r["seconds"] = double(samples.size()) / 2.0 / std::max(1, Engine::AudioDevice::sampleRate());
    }
}

void DescribeMusicAndHaptics(Json& r) {
    // Without the manager in the scene its key is left out of the answer altogether; the haptics
    // below follow the same rule.
    if (MusicManager* mm = MusicManager::Instance()) {
        Json music = Json::MakeObject();
        music["inGameMode"] = mm->IsInGameMode();
        music["introPlaying"] = mm->IntroSource().IsPlaying();
        music["loopPlaying"] = mm->LoopSource().IsPlaying();
        music["loopClip"] = mm->LoopClipName();
        r["music"] = music;
    }
    if (HapticManager* h = HapticManager::Instance()) {
        Json hap = Json::MakeObject();
        hap["enabled"] = h->HapticsActive();
        hap["played"] = h->PlayedCount();
        hap["last"] = HapticManager::Name(h->LastPlayed());
        hap["continuous"] = h->IsContinuous();
        Json kinds = Json::MakeObject();
        // Only patterns that went through Play have an entry, so the numbers here can add up to
        // less than "played": two light impacts and one Vibrate give played 3 and LightImpact 2.
        for (const auto& [type, n] : h->PlayedByType()) kinds[HapticManager::Name(type)] = n;
        hap["byKind"] = kinds;
        r["haptics"] = hap;
    }
}
} // namespace

void SoundManager::RegisterConsoleCommands() {
    Engine::Console::Register(
        "audio",
        [](const Json& cmd) {
        Json r = Json::MakeObject();
        // Comes first, so a refused listen ends the command at once; otherwise its figures share r
        // with the rest of the report.
        if (cmd.Contains("listen")) Listen(cmd["listen"].AsBool(false), r);
        Engine::AudioMode mode = Engine::AudioDevice::mode();
        r["device"] = mode == Engine::AudioMode::Device     ? "device"
                      : mode == Engine::AudioMode::Loopback ? "loopback"
                                                            : "silent";
        r["voicesPlaying"] = Engine::AudioDevice::VoicesPlaying();
        SoundManager* sm = SoundManager::Instance();
        r["active"] = sm && sm->IsActive();
        Json playing = Json::MakeObject();
        // Ids with no source playing are left out, so without a manager, or with nothing playing,
        // the object is empty.
        if (sm)
            for (const SoundAsset& a : sm->m_assets)
                if (int n = sm->PlayingCount(a.id)) playing[a.id] = n;
        r["playing"] = playing;
        Json started = Json::MakeObject();
        if (sm)
            for (const auto& [id, n] : sm->StartedCounts()) started[id] = n;
        r["started"] = started;
        Json groups = Json::MakeObject();
        // Without a main mixer there is no "snapshot" key and "groups" stays an empty object.
        if (Engine::AudioMixer* m = Engine::AudioMixer::Main()) {
            r["snapshot"] = m->snapshot();
            for (const char* g : {"Music", "Effects", "Voices"}) {
                auto found = m->FindMatchingGroups(g);
                if (!found.empty()) groups[g] = found.front()->gain();
            }
        }
        r["groups"] = groups;
        DescribeMusicAndHaptics(r);
        return r;
        },
        "the sound output, the mixer's snapshot and group gains, the sounds playing (id: sources) and started "
        "(id: times), the music and the haptics");
    Engine::Console::Register(
        "play_sound",
        [](const Json& cmd) {
        std::string id = Engine::Console::String(cmd, "id");
        float volume = static_cast<float>(Engine::Console::Number(cmd, "volume", 1.0));
        // The range is tested as a negated "inside" check because NaN fails both comparisons and
        // is refused too; a plain "below 0 or above 1" test would let it pass.
        if (!(volume >= 0.0f && volume <= 1.0f)) throw Engine::ConsoleError("volume must be from 0 to 1");
        SoundManager* sm = SoundManager::Instance();
        if (!sm) throw Engine::ConsoleError("no SoundManager in the scene");
        // Ruling out an unknown id here leaves two reasons for a null from PlaySound below: the
        // sound is off or no source is free.
        if (!sm->GetSoundById(id)) throw Engine::ConsoleError("unknown sound id '" + id + "'");
        Json r = Json::MakeObject();
        r["played"] = sm->PlaySound(id, volume, 1.0f) != nullptr;
        return r;
        },
        "plays a sound of the list: id, optional volume 0..1; played is false when its sources are busy or sound is "
        "off");
}

} // namespace Veko::Sound
