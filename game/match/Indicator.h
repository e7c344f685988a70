#pragma once
// A race track sign: a trigger volume that, when the player's car drives into it, raises
// OnShowIndicator with its message (turn left, hairpin, chicane...) for the HUD. Shown once per
// lap, or once per race with m_showOnce.
//   { "type": "Indicator", "message": "Left", "showOnce": false, "flipped": false }
#include "engine/core/Component.h"
#include "engine/core/Event.h"

enum class IndicatorMessageType { Warning = 0, Left, Right, ULeft, URight, BaffleLeftRight, BaffleRightLeft };

class Indicator : public Engine::ComponentT<Indicator> {
public:
    static constexpr const char* c_TypeName = "Indicator";
    static inline Engine::Event<IndicatorMessageType, bool> OnShowIndicator;

    IndicatorMessageType m_message = IndicatorMessageType::Warning;
    bool m_showOnce = false;
    bool m_flipped = false;

    static const Engine::FieldTable& FieldList();
    void OnTriggerEnter(Engine::Collider* other) override;
    // The player's car with lapsDone laps done entered: true when the sign shows.
    bool Enter(int lapsDone);

private:
    int m_lastDisplayLap = -1;
};
