#pragma once
// Every sound effect and voice line of the game: a fixed set of sources per sound id, built
// once from the sound list, routed into the mixer's groups.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "game/core/IdList.h"
#include "game/core/SingletonMB.h"

namespace Veko::Sound {

// One entry of the sound list (content/audio/sounds.json).
struct SoundAsset {
    std::string id;
    std::string clip; // resource name of the file, without extension
    float volume = 1.0f;
    int maxSources = 1;
    bool loop = false;
    std::string soundGroup; // "Music", "Effects" or "Voices"
};

class SoundManager : public Engine::ComponentT<SoundManager, Veko::Core::SingletonMB<SoundManager>> {
public:
    static constexpr const char* c_TypeName = "SoundManager";
    static constexpr const char* c_SoundIds = "SoundIds";
    static constexpr const char* c_GroupIds = "SoundGroupIds";

    std::string m_soundList = "audio/sounds"; // resource name of the sound list
    std::string m_mixerName = "audio/Mixer";

    static const Engine::FieldTable& FieldList();
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // The sound list of a file; throws ContentError (file and place) on a bad entry, an id
    // missing from the SoundIds list, or a clip that is missing or does not decode.
    static std::vector<SoundAsset> LoadSoundList(const std::string& name, const Veko::Core::IdList& ids);
    // A decoded clip by resource name (".ogg" or ".wav"), shared and kept for the run.
    static std::shared_ptr<Engine::AudioClip> Clip(const std::string& name);
    // Start-up check of the sound list, the ids and the mixer.
    static void ValidateContent(const std::string& soundList = "audio/sounds",
                                const std::string& mixer = "audio/Mixer");

    // The "audio" and "play_sound" console commands.
    static void RegisterConsoleCommands();

    void SyncWithSave();
    // The player's volume of a group ("Music", "Effects", "Voices"), 0..1, remembered in the
    // preference store under c_VolumeKeyPrefix + group and applied again at start-up. False,
    // nothing stored, for a group the mixer does not have.
    bool SetGroupVolume(const std::string& groupId, float volume);
    float GroupVolume(const std::string& groupId) const;
    static constexpr const char* c_VolumeKeyPrefix = "volume_";
    void SetSoundActive(bool active) { m_active = active; }
    bool IsActive() const { return m_active; }

    Engine::AudioSource* PlaySound(const std::string& id);
    Engine::AudioSource* PlaySound(const std::string& id, float volume, float pitch);
    void StopSound(const std::string& id);
    Engine::AudioMixerGroup* GetSoundGroupByID(const std::string& groupId) const;
    const SoundAsset* GetSoundById(const std::string& id);
    Engine::AudioSource* GetFreeAudioSource(const std::string& id);
    // How many sources of that id play now.
    int PlayingCount(const std::string& id) const;
    // How many times each id was started this run (a sound dropped or silenced does not count).
    const std::map<std::string, int>& StartedCounts() const { return m_started; }
    Engine::AudioMixer* Mixer() { return m_mixer.get(); }
    bool Built() const { return m_built; }

private:
    void BuildGroups();
    void BuildSources();

    std::vector<SoundAsset> m_assets;
    std::map<std::string, std::vector<std::shared_ptr<Engine::AudioSource>>> m_audioSources;
    std::shared_ptr<Engine::AudioMixer> m_mixer;
    std::map<std::string, Engine::AudioMixerGroup*> m_mixerGroups;
    Veko::Core::SoundIds m_ids;
    std::map<std::string, int> m_started;
    std::set<std::string> m_warned; // ids already reported, so a frame loop logs once
    bool m_active = true;
    bool m_built = false;
};

} // namespace Veko::Sound

using Veko::Sound::SoundAsset;
using Veko::Sound::SoundManager;
