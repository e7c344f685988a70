/*
 * Shows a track sign when the player's car drives in. OnTriggerEnter filters out other cars and
 * reads the laps done, then Enter decides whether to raise the static event shared by all signs.
 */
#include "game/match/Indicator.h"

#include "engine/core/FieldTable.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/physics/Collider.h"
#include "game/cars/Car.h"
#include "game/match/CarRaceProgress.h"

REGISTER_COMPONENT(Indicator)

const Engine::FieldTable& Indicator::FieldList() {
    using M = IndicatorMessageType;
    static const Engine::FieldTable table{
        Engine::EnumField("message", &Indicator::m_message,
                          {{"Warning", M::Warning},
                           {"Left", M::Left},
                           {"Right", M::Right},
                           {"ULeft", M::ULeft},
                           {"URight", M::URight},
                           {"BaffleLeftRight", M::BaffleLeftRight},
                           {"BaffleRightLeft", M::BaffleRightLeft}}),
        Engine::Field("showOnce", &Indicator::m_showOnce),
        Engine::Field("flipped", &Indicator::m_flipped),
    };
    return table;
}

bool Indicator::Enter(int lapsDone) {
    // Starting from -1, the sign shows at lap 0, is refused on re-entry (0 >= 0) and shows again
    // at lap 1.
    if (m_lastDisplayLap >= lapsDone) return false; // already shown in this lap
    // A value of 0 or more means it has been shown before, whatever the lap.
    if (m_showOnce && m_lastDisplayLap >= 0) return false;
    m_lastDisplayLap = lapsDone;
    OnShowIndicator.Invoke(m_message, m_flipped);
    return true;
}

void Indicator::OnTriggerEnter(Engine::Collider* other) {
    Car* car = other ? other->gameObject()->GetComponentInParent<Car>() : nullptr;
    if (!car || !car->IsPlayer()) return;
    auto* rp = car->gameObject()->GetComponent<CarRaceProgress>();
    // A car without CarRaceProgress stays at lap 0, so it sees the sign a single time.
    Enter(rp ? rp->CurrentLaps() : 0);
}
