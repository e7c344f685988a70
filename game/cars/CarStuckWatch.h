#pragma once
// When a car that is off the ground is put back on its wheels. Two clocks, advanced every
// frame while the car is alive and not wrecked:
// - still: off the ground and (nearly) not moving, a car on its roof or side; the limit is
//   the car's recovery time (three times longer for computer cars);
// - airborne: off the ground however it moves, a car resting on another car or on top of a
//   wall or prop, carried around without ever touching the floor; after c_AirborneLimit
//   seconds (or the still limit, when that is longer) it is recovered too. Falling out of the
//   arena takes far less time than that.
// A recovery that finds no ground below counts the car out: it is stuck where it cannot be
// put back, and the match would otherwise wait for it forever.
#include <algorithm>

class CarStuckWatch {
public:
    static constexpr float c_StillMoveSq = 0.2f;   // squared distance per frame below which a car is still
    static constexpr float c_AirborneLimit = 6.0f; // seconds off the ground, moving or not

    enum class Action { None, Recover };

    // One frame: dt seconds, whether the car touches the ground, its squared move since the
    // last frame, and its still limit.
    Action Step(float dt, bool onGround, float movedSq, float stillLimit) {
        if (onGround) {
            m_still = m_airborne = 0.0f;
            return Action::None;
        }
        m_airborne += dt;
        m_still = movedSq < c_StillMoveSq ? m_still + dt : 0.0f;
        if (m_still > stillLimit || m_airborne > std::max(c_AirborneLimit, stillLimit)) {
            m_still = m_airborne = 0.0f;
            return Action::Recover;
        }
        return Action::None;
    }
    void Reset() { m_still = m_airborne = 0.0f; }
    float StillTime() const { return m_still; }
    float AirborneTime() const { return m_airborne; }

private:
    float m_still = 0.0f;
    float m_airborne = 0.0f;
};
