#pragma once
// The mixer: named groups that sources play through ("Music", "Effects", "Voices") and named
// snapshots, each a set of group gains, moved to over a time in real seconds.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Json.h"

namespace Engine {

class AudioMixerGroup {
public:
    explicit AudioMixerGroup(std::string path) : m_path(std::move(path)) {}
    // "Master/Effects": the group's place in the mixer.
    const std::string& path() const { return m_path; }
    // The last part of the path.
    std::string name() const;
    // Linear gain 0..1 applied to every source of the group (moved by snapshots).
    float gain() const { return m_gain; }
    void SetGain(float g) { m_gain = g; }
    // The player's volume for the group, 0..1, on top of the gain (snapshots leave it alone).
    float volume() const { return m_volume; }
    void SetVolume(float v) { m_volume = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

private:
    std::string m_path;
    float m_gain = 1.0f;
    float m_volume = 1.0f;
};

class AudioMixer {
public:
    // Builds a mixer from its description:
    //   {"groups": ["Master/Music", ...], "snapshots": {"default": {"Music": 1, ...}, ...},
    //    "start": "default"}
    // Gains are linear, 0..1. Throws ContentError naming file and place on a bad description.
    static AudioMixer FromJson(const Json& j, const std::string& file);

    AudioMixer() = default;
    AudioMixer(AudioMixer&&) = default;
    AudioMixer& operator=(AudioMixer&&) = default;

    AudioMixerGroup& AddGroup(const std::string& path);
    void AddSnapshot(const std::string& name, std::map<std::string, float> gains);
    // Groups whose path holds subPath as a whole part sequence ("Effects" matches
    // "Master/Effects"), in the order they were added.
    std::vector<AudioMixerGroup*> FindMatchingGroups(const std::string& subPath);
    bool HasSnapshot(const std::string& name) const { return m_snapshots.count(name) > 0; }
    // Moves every group named in the snapshot to its gain, linearly over seconds of real time
    // (0: at once). False, nothing changed, for an unknown snapshot.
    bool TransitionTo(const std::string& snapshot, float seconds);
    const std::string& snapshot() const { return m_current; }
    // Advances a running transition.
    void Update(float unscaledDeltaTime);

    // The mixer sources play through; nullptr before one is installed.
    static AudioMixer* Main();
    static void SetMain(AudioMixer* mixer);

private:
    struct Move {
        AudioMixerGroup* group;
        float from, to;
    };
    std::vector<std::unique_ptr<AudioMixerGroup>> m_groups;
    std::map<std::string, std::map<std::string, float>> m_snapshots;
    std::string m_current;
    std::vector<Move> m_moves;
    float m_elapsed = 0.0f, m_duration = 0.0f;
};

} // namespace Engine
