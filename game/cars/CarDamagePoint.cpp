/*
 * A hit lowers the condition, and the latches then let each threshold event fire once until Reset.
 */
#include "game/cars/CarDamagePoint.h"

#include <algorithm>

#include "engine/core/Template.h"

REGISTER_COMPONENT(CarDamagePoint)

void CarDamagePoint::AddDamage(float amount, bool isPlayer) {
    float old = m_condition;
    m_condition = std::clamp(old - amount, 0.0f, 1.0f);
    // A player's point at 0.3 hit for 0.5 ends at 0.1, so it is ruined now and only a later hit
    // can break it.
    if (isPlayer && old > c_RuinedCondition && m_condition <= 0.0f) m_condition = c_PlayerProtectedCondition;
    if (m_condition <= c_RuinedCondition && !m_wasRuined) {
        m_wasRuined = true;
        OnPartRuined.Invoke(this);
    }
    if (m_condition <= 0.0f && !m_wasBroken) {
        m_wasBroken = true;
        OnPartBroken.Invoke(this);
    }
}

void CarDamagePoint::RepairDamage(float amount) { m_condition = std::clamp(m_condition + amount, 0.0f, 1.0f); }

void CarDamagePoint::Reset() {
    m_condition = 1.0f;
    m_wasRuined = false;
    m_wasBroken = false;
}
