/*
 * Loads the list of sounds, gives each id its own fixed set of sources and plays sounds by id.
 * Start reads the ids, then builds the mixer groups, the checked list and the sources, in that
 * order. Decoded clips sit in one cache shared with the music, so the start-up check in
 * ValidateContent also fills it for later use. PlaySound looks up the asset, takes an idle source
 * and drops the sound when there is none. Group volumes are kept in the preferences, while the
 * on/off switch comes from the save.
 */
#include "game/audio/SoundManager.h"

#include <cmath>
#include <map>

#include "engine/core/FieldTable.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/Prefs.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "game/core/SaveManager.h"

REGISTER_COMPONENT(SoundManager)

namespace Veko::Sound {

namespace {
// A static inside a function, so it is built at first use and outlives any one SoundManager.
// Nothing here removes entries: a clip once decoded stays until the program ends.
std::map<std::string, std::shared_ptr<Engine::AudioClip>>& ClipCache() {
    static std::map<std::string, std::shared_ptr<Engine::AudioClip>> cache;
    return cache;
}
} // namespace

const Engine::FieldTable& SoundManager::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("soundList", &SoundManager::m_soundList),
        Engine::Field("mixer", &SoundManager::m_mixerName),
    };
    return table;
}

// A name is checked, read and decoded once; later calls return the same shared clip. Each failure
// throws before the cache is written, so a failed name is tried afresh on the next call.
std::shared_ptr<Engine::AudioClip> SoundManager::Clip(const std::string& name) {
    auto& cache = ClipCache();
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    // Checked before Resolve, so a refused name is not looked up on disk at all.
    if (!Engine::Resources::IsSafeName(name)) throw Engine::ContentError(name, "", "not a content name");
    auto path = Engine::Resources::Resolve(name, {".ogg", ".wav"});
    if (!path) throw Engine::ContentError(name, "", "sound file not found (.ogg or .wav)");
    auto bytes = Engine::ReadFile(*path);
    if (!bytes) throw Engine::ContentError(*path, "", "sound file cannot be read");
    auto clip = Engine::AudioClip::Decode(*path, *bytes);
    cache[name] = clip;
    return clip;
}

namespace {
// The fields of one entry of a sound list (e, at place in the file name), checked.
SoundAsset ReadSoundAsset(const Engine::Json& e, const std::string& name, const std::string& place) {
    SoundAsset a;
    // An absent optional key leaves out as it was, but a key that is present must hold a non-empty
    // string, required or not.
    auto str = [&](const char* key, std::string& out, bool required) {
        const Engine::Json* v = e.Find(key);
        if (!v) {
            if (required) throw Engine::ContentError(name, place + "/" + key, "missing");
            return;
        }
        if (!v->IsString() || v->AsString().empty())
            throw Engine::ContentError(name, place + "/" + key, "a non-empty string is needed");
        out = v->AsString();
    };
    str("id", a.id, true);
    str("clip", a.clip, true);
    str("soundGroup", a.soundGroup, true);
    // An absent volume keeps the default of SoundAsset. A wrong one, such as 4.5 or a string, is
    // reported with its place, for example /Sounds/3/volume.
    if (const Engine::Json* v = e.Find("volume")) {
        if (!v->IsNumber() || v->AsDouble() < 0.0 || v->AsDouble() > 4.0)
            throw Engine::ContentError(name, place + "/volume", "a volume from 0 to 4 is needed");
        a.volume = v->AsFloat();
    }
    // At least 1, because a sound without sources could not be played; 0, 17 and 2.5 are all
    // refused.
    if (const Engine::Json* v = e.Find("maxSources")) {
        if (!v->IsInt() || v->AsInt() < 1 || v->AsInt() > 16)
            throw Engine::ContentError(name, place + "/maxSources", "a whole number from 1 to 16 is needed");
        a.maxSources = v->AsInt();
    }
    if (const Engine::Json* v = e.Find("loop")) {
        if (!v->IsBool()) throw Engine::ContentError(name, place + "/loop", "true or false");
        a.loop = v->AsBool();
    }
    return a;
}
} // namespace

// Throws at the first fault, so a caller gets the whole checked list or nothing.
std::vector<SoundAsset> SoundManager::LoadSoundList(const std::string& name, const Veko::Core::IdList& ids) {
    auto j = Engine::Resources::LoadJson(name);
    if (!j) throw Engine::ContentError(name, "", "sound list not found");
    const Engine::Json* list = j->Find("Sounds");
    if (!list || !list->IsArray()) throw Engine::ContentError(name, "/Sounds", "a list of sounds is needed");
    Veko::Core::SoundGroupIds groups;
    groups.LoadFromResources(c_GroupIds);
    std::vector<SoundAsset> out;
    for (size_t i = 0; i < list->size(); ++i) {
        const Engine::Json& e = (*list)[i];
        std::string place = "/Sounds/" + std::to_string(i);
        if (!e.IsObject()) throw Engine::ContentError(name, place, "a sound is an object");
        SoundAsset a = ReadSoundAsset(e, name, place);
        if (!ids.Exists(a.id))
            throw Engine::ContentError(name, place + "/id", "'" + a.id + "' is not in the SoundIds list");
        if (!groups.Exists(a.soundGroup))
            throw Engine::ContentError(name, place + "/soundGroup", "'" + a.soundGroup + "' is not a sound group");
        // Ids must be unique: BuildSources files the sources by id, so a second entry would mix
        // its clip into the first one's set, while GetSoundById would return the first entry only.
        for (const SoundAsset& o : out)
            if (o.id == a.id) throw Engine::ContentError(name, place + "/id", "'" + a.id + "' is listed twice");
        Clip(a.clip); // a missing or broken file stops the game at start-up, named
        out.push_back(std::move(a));
    }
    return out;
}

void SoundManager::ValidateContent(const std::string& soundList, const std::string& mixer) {
    Veko::Core::SoundIds ids;
    if (!ids.LoadFromResources(c_SoundIds))
        throw Engine::ContentError("ids/SoundIds", "", "the SoundIds list is missing");
    // Loading proves that each listed sound has a known id, once; the loop below proves the
    // reverse, that each known id has a sound. Both are needed for ids and sounds to match one to
    // one.
    auto list = LoadSoundList(soundList, ids);
    // Every id the game may play has a sound, so no line of the game is silent by mistake.
    for (const std::string& id : ids.Ids) {
        bool found = false;
        for (const SoundAsset& a : list) found = found || a.id == id;
        if (!found) throw Engine::ContentError(soundList, "/Sounds", "no sound for the id '" + id + "'");
    }
    // Every piece of music decodes (the levels' and the boss's).
    for (const std::string& track : Engine::Resources::List("music", ".ogg")) Clip(track);
    auto m = Engine::Resources::LoadJson(mixer);
    if (!m) throw Engine::ContentError(mixer, "", "mixer not found");
    // The mixer is built only so that faults in its file show up here; the result is dropped, and
    // BuildGroups makes the one that is used.
    Engine::AudioMixer::FromJson(*m, mixer);
}

void SoundManager::Awake() {
    if (!RegisterSingleton()) return;
}

void SoundManager::Start() {
    // Without the id list nothing is built, so the manager has no assets and PlaySound returns
    // null for every id.
    if (!m_ids.LoadFromResources(c_SoundIds)) {
        Engine::Log::Error("SoundIds file not found in resources folder");
        return;
    }
    // Must run before BuildSources, which looks up each source's group once, when it makes the
    // source; with no groups yet, every lookup would give null.
    BuildGroups();
    m_assets = LoadSoundList(m_soundList, m_ids);
    BuildSources();
    m_built = true;
    // The switch is read from the save 0.15 s later; until then m_active keeps its initial value.
    Invoke("SyncWithSave", 0.15f, [this] { SyncWithSave(); });
}

void SoundManager::OnDestroy() {
    // The mixer's global pointer does not own it, so it is cleared before m_mixer goes away. The
    // comparison leaves alone a mixer that another manager has since made the main one.
    if (Engine::AudioMixer::Main() == m_mixer.get()) Engine::AudioMixer::SetMain(nullptr);
    m_audioSources.clear();
}

void SoundManager::BuildGroups() {
    auto m = Engine::Resources::LoadJson(m_mixerName);
    Veko::Core::SoundGroupIds groups;
    bool haveGroups = groups.LoadFromResources(c_GroupIds);
    // Both files are needed. If either is missing, m_mixerGroups stays empty, GetSoundGroupByID
    // gives null and the sources are built without a group.
    if (!m || !haveGroups) {
        Engine::Log::Warning("[SoundManager] No mixer or no sound groups: sounds play unrouted");
        return;
    }
    m_mixer = std::make_shared<Engine::AudioMixer>(Engine::AudioMixer::FromJson(*m, m_mixerName));
    Engine::AudioMixer::SetMain(m_mixer.get());
    for (const std::string& id : groups.Ids) {
        // The map keeps plain pointers to the mixer's groups, so they are good only as long as
        // m_mixer lives. An id the mixer does not know gets no entry.
        auto found = m_mixer->FindMatchingGroups(id);
        if (!found.empty()) m_mixerGroups[id] = found.front();
    }
    // The player's volumes from the last run; a damaged value (out of range) reads as full.
    for (auto& [id, group] : m_mixerGroups) {
        const float v = Engine::Prefs::Current().GetFloat(c_VolumeKeyPrefix + id, 1.0f);
        group->SetVolume(std::isfinite(v) ? v : 1.0f);
    }
}

bool SoundManager::SetGroupVolume(const std::string& groupId, float volume) {
    Engine::AudioMixerGroup* group = GetSoundGroupByID(groupId);
    if (!group) return false;
    group->SetVolume(std::isfinite(volume) ? volume : 1.0f);
    // Stores the volume read back from the group, not the argument, so the preference matches what
    // the group took. An unknown group has already returned false and stores nothing.
    Engine::Prefs::Current().SetFloat(c_VolumeKeyPrefix + groupId, group->volume());
    return true;
}

float SoundManager::GroupVolume(const std::string& groupId) const {
    Engine::AudioMixerGroup* group = GetSoundGroupByID(groupId);
    // An unknown group reads as full volume, the same value BuildGroups uses for a group with no
    // stored preference.
    return group ? group->volume() : 1.0f;
}

void SoundManager::BuildSources() {
    for (const SoundAsset& a : m_assets) {
        auto& sources = m_audioSources[a.id];
        std::shared_ptr<Engine::AudioClip> clip = Clip(a.clip);
        // The sources share one clip, and their number limits the overlap: with maxSources 3,
        // three plays can sound together and a fourth is dropped until one ends.
        for (int i = 0; i < a.maxSources; ++i) {
            auto s = std::make_shared<Engine::AudioSource>();
            s->SetClip(clip);
            s->SetVolume(a.volume);
            s->SetLoop(a.loop);
            s->SetGroup(GetSoundGroupByID(a.soundGroup));
            sources.push_back(std::move(s));
        }
    }
}

void SoundManager::SyncWithSave() {
    // Without a SaveManager the switch keeps its value.
    if (SaveManager* save = SaveManager::Instance()) m_active = save->GetSoundEnabled();
}

Engine::AudioSource* SoundManager::PlaySound(const std::string& id) {
    if (!m_active) return nullptr;
    return PlaySound(id, 1.0f, 1.0f);
}

// The pointer returned points into m_assets, so it holds only until that list is changed.
const SoundAsset* SoundManager::GetSoundById(const std::string& id) {
    if (!m_ids.Exists(id)) {
        // The insert succeeds only the first time, which limits the warning to once per id. An
        // unknown id also reaches the second warning below; its "#" prefix keeps the two apart in
        // the same set, so "foo" leaves both "foo" and "#foo".
        if (m_warned.insert(id).second) Engine::Log::Warning("sound id " + id + " not found in SoundIds file");
    } else {
        for (const SoundAsset& a : m_assets)
            if (a.id == id) return &a;
    }
    if (m_warned.insert("#" + id).second) Engine::Log::Warning("SoundAsset " + id + " not registered");
    return nullptr;
}

// Null has two causes here: the id has no set of sources, or all of its sources are playing.
Engine::AudioSource* SoundManager::GetFreeAudioSource(const std::string& id) {
    auto it = m_audioSources.find(id);
    if (it == m_audioSources.end()) return nullptr;
    for (auto& s : it->second)
        if (!s->IsPlaying()) return s.get();
    return nullptr;
}

Engine::AudioSource* SoundManager::PlaySound(const std::string& id, float volume, float pitch) {
    if (!m_active) return nullptr;
    const SoundAsset* asset = GetSoundById(id);
    if (!asset) return nullptr;
    Engine::AudioSource* s = GetFreeAudioSource(id);
    if (!s) return nullptr; // every source of the id is busy: the sound is dropped
    // The caller's volume scales the one from the list: 0.5 in the list and 0.8 asked give 0.4.
    // Volume, loop and pitch are set on each play because the source is reused and may still carry
    // the values of its last one.
    s->SetVolume(asset->volume * volume);
    s->SetLoop(asset->loop);
    s->SetPitch(pitch);
    s->Play();
    // Counted only once a source has started, so dropped sounds do not show up in StartedCounts.
    ++m_started[id];
    // The manager keeps ownership. Once the sound ends the source is free again, so a pointer held
    // longer may turn out to be playing a later request for the same id.
    return s;
}

void SoundManager::StopSound(const std::string& id) {
    auto it = m_audioSources.find(id);
    if (it == m_audioSources.end()) return;
    // Stops every source of the id, whichever caller started it; an unknown id is ignored.
    for (auto& s : it->second) s->Stop();
}

// Ranges from 0 to the number of sources of the id; an unknown id counts as 0, with no warning.
int SoundManager::PlayingCount(const std::string& id) const {
    auto it = m_audioSources.find(id);
    if (it == m_audioSources.end()) return 0;
    int n = 0;
    for (const auto& s : it->second) n += s->IsPlaying() ? 1 : 0;
    return n;
}

Engine::AudioMixerGroup* SoundManager::GetSoundGroupByID(const std::string& groupId) const {
    auto it = m_mixerGroups.find(groupId);
    return it == m_mixerGroups.end() ? nullptr : it->second;
}

} // namespace Veko::Sound
