#pragma once
// A cut sequence in real time (slow motion does not stretch it): the object jumps through
// its shots, drifting sideways, then returns to where it was. With "aroundLookAt" the shot
// positions are offsets from the look-at target of the virtual camera on the same object
// (one rig serves every arena: the boss's end is filmed wherever the boss stands), and that
// camera keeps aiming at its target, so the rotations are not used.
//   { "type": "CutCamera", "positions": [[0,5,-10], ...], "rotations": [[20,0,0], ...],
//     "travelingSpeed": -0.5, "aroundLookAt": false }
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace Engine {

class CutCamera : public ComponentT<CutCamera> {
public:
    static constexpr const char* c_TypeName = "CutCamera";
    static const Engine::FieldTable& FieldList();
    void Update() override;

    // Runs the shots over duration real seconds (each shot and the return get an equal share).
    void StartCut(float duration);
    bool IsTraveling() const { return m_isTraveling; }

    std::vector<glm::vec3> m_positions; // world positions, or offsets with aroundLookAt
    std::vector<glm::vec3> m_rotations; // Euler degrees
    float m_travelingSpeed = -0.5f;     // units per real second along the right direction
    bool m_aroundLookAt = false;

private:
    Routine Cut(float duration);
    glm::vec3 ShotPosition(size_t i) const;
    bool m_isTraveling = false;
};

} // namespace Engine
