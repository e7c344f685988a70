#pragma once
// A cut sequence in real time (slow motion does not stretch it): the object jumps through
// its shots, drifting sideways, then returns to where it was.
//   { "type": "CutCamera", "m_positions": [[0,5,-10], ...], "m_rotations": [[20,0,0], ...],
//     "m_travelingSpeed": -0.5 }
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"

class CutCamera : public Engine::ComponentT<CutCamera> {
public:
    static constexpr const char* c_TypeName = "CutCamera";
    void Deserialize(const Engine::Fields& f) override;
    void Update() override;

    // Runs the shots over duration real seconds (each shot and the return get an equal share).
    void StartCut(float duration);
    bool IsTraveling() const { return m_isTraveling; }

    std::vector<glm::vec3> m_positions; // world positions
    std::vector<glm::vec3> m_rotations; // Euler degrees
    float m_travelingSpeed = -0.5f;     // units per real second along the right direction

private:
    Engine::Routine Cut(float duration);
    bool m_isTraveling = false;
};
