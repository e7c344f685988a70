/*
 * Holds an on/off value and shows it as a track colour and a cursor position. SetSelected applies
 * a value at once and raises the event on request, while Toggle, reached by a click, flips the
 * value, animates to it and raises the event each time.
 */
#include "game/ui/ToggleButton.h"

#include "engine/core/FieldTable.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/tween/UITweens.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIImage.h"

namespace Veko::UI {

REGISTER_COMPONENT(ToggleButton)

const Engine::FieldTable& ToggleButton::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("colorEnabled", &ToggleButton::m_colorEnabled),
        Engine::Field("colorDisabled", &ToggleButton::m_colorDisabled),
        Engine::Field("selectedPosition", &ToggleButton::m_selectedPosition),
        Engine::Field("unselectedPosition", &ToggleButton::m_unselectedPosition),
    };
    return table;
}

void ToggleButton::BindNodes() {
    m_toggleButton.Reset(RequireChild<Engine::RectTransform>("Background/Cursor"));
    m_toggleBackground.Reset(RequireChild<Engine::UIImage>("Background"));
}

void ToggleButton::Awake() {
    Selected = !true;
    // Starts switched on, without telling listeners.
    SetSelected(true, false);
}

void ToggleButton::SetSelected(bool selected, bool notify) {
    Selected = selected;
    if (Engine::UIImage* bg = m_toggleBackground.Get()) {
        // A tween left from Toggle would go on writing its own colour over the one set here.
        Engine::Tweens::Kill(bg);
        bg->SetColor(selected ? m_colorEnabled : m_colorDisabled);
    }
    if (Engine::RectTransform* c = m_toggleButton.Get()) {
        Engine::Tweens::Kill(c);
        c->SetAnchoredPosition(selected ? m_selectedPosition : m_unselectedPosition);
    }
    if (notify) OnToggleChanged.Invoke(Selected);
}

void ToggleButton::Toggle() {
    // Flipped first, because the tween targets below are picked from the new value.
    Selected = !Selected;
    if (Engine::UIImage* bg = m_toggleBackground.Get()) {
        Engine::Tweens::Kill(bg);
        Engine::UITweens::Color(bg, Selected ? m_colorEnabled : m_colorDisabled, 0.15f)
            ->SetEase(Engine::Ease::OutCubic)
            ->SetUpdate(true);
    }
    if (Engine::RectTransform* c = m_toggleButton.Get()) {
        Engine::Tweens::Kill(c);
        Engine::UITweens::AnchorPos(c, Selected ? m_selectedPosition : m_unselectedPosition, 0.15f)
            ->SetEase(Engine::Ease::OutCubic)
            ->SetUpdate(true);
    }
    // Listeners hear of the change as the animation starts, not when it ends.
    OnToggleChanged.Invoke(Selected);
}

} // namespace Veko::UI
