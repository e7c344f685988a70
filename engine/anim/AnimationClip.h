#pragma once
// A keyframe clip on transforms: curves of local position, rotation (Euler degrees, the
// engine's Z-X-Y order) and scale for the object itself ("path": "") or a child by path,
// linear between keys, plus named events at set times. In a template:
//   { "name": "intro", "length": 4, "loop": false,
//     "curves": [ { "path": "", "property": "position", "keys": [[0, 0,10,-20], [4, 0,6,-8]] } ],
//     "events": [ { "time": 2.0, "name": "Whoosh" } ] }
// A key is [time, x, y, z]. length defaults to the last key or event time.
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace Engine {

class Fields;
class Transform;

struct AnimationCurve {
    enum class Property { Position, Rotation, Scale };
    std::string path; // "" the animated object itself
    Property property = Property::Position;
    std::vector<float> times; // ascending
    std::vector<glm::vec3> values;
    glm::vec3 Evaluate(float t) const;
};

struct AnimationEvent {
    float time = 0.0f;
    std::string name;
};

class AnimationClip {
public:
    std::string name;
    float length = 0.0f; // seconds
    bool loop = false;
    std::vector<AnimationCurve> curves;
    std::vector<AnimationEvent> events; // ascending by time

    // Reads one clip (ContentError with the place on bad data).
    static AnimationClip Parse(const Fields& f);
    // Puts every curve's value at time t on root and its children.
    void Sample(Transform* root, float t) const;
};

} // namespace Engine
