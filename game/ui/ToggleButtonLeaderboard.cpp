/*
 * Holds the value of a two-way switch and shows it through the cursor's position and the opacity
 * of two caption pairs. Clicks come from the Button on the same object and lead to Toggle, which
 * animates; SetSelected jumps straight to a state. Both stop the running tweens before they touch
 * the visuals, so an earlier animation can't pull them back.
 */
#include "game/ui/ToggleButtonLeaderboard.h"

#include "engine/core/FieldTable.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "engine/tween/UITweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

REGISTER_COMPONENT(ToggleButtonLeaderboard)

const Engine::FieldTable& ToggleButtonLeaderboard::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("selectedPosition", &ToggleButtonLeaderboard::m_selectedPosition),
        Engine::Field("unselectedPosition", &ToggleButtonLeaderboard::m_unselectedPosition),
    };
    return table;
}

void ToggleButtonLeaderboard::BindNodes() {
    m_toggleButton.Reset(RequireChild<Engine::RectTransform>("Background/Cursor"));
    m_pictoLeft.Reset(RequireChild<Engine::Graphic>("Background/Left/Picto"));
    m_labelLeft.Reset(RequireChild<Engine::Graphic>("Background/Left/Label"));
    m_pictoRight.Reset(RequireChild<Engine::Graphic>("Background/Right/Picto"));
    m_labelRight.Reset(RequireChild<Engine::Graphic>("Background/Right/Label"));
    m_button.Reset(gameObject()->GetComponent<Engine::Button>());
    // A missing Button is logged and tolerated: the switch can still be set from code, but no
    // click reaches it.
    if (!m_button) Engine::Log::Error("[ToggleButtonLeaderboard] " + gameObject()->name() + " has no Button");
}

void ToggleButtonLeaderboard::Awake() {
    if (Engine::Button* b = m_button.Get()) m_clickSub = b->onClick.Subscribe([this] { Toggle(); });
    SetSelected(true, false);
}

// The tweens act on child components, so they are stopped before those go away with the switch.
void ToggleButtonLeaderboard::OnDestroy() { KillTweens(); }

void ToggleButtonLeaderboard::KillTweens() {
    Engine::Tweens::Kill(m_toggleButton.Get());
    for (Engine::Graphic* g : {m_pictoLeft.Get(), m_labelLeft.Get(), m_pictoRight.Get(), m_labelRight.Get()})
        Engine::Tweens::Kill(g);
}

void ToggleButtonLeaderboard::SetSelected(bool selected, bool notify) {
    Selected = selected;
    KillTweens();
    if (Engine::RectTransform* c = m_toggleButton.Get())
        c->SetAnchoredPosition(selected ? m_selectedPosition : m_unselectedPosition);
    // The pairs are opposites: when selected the left has alpha 1 and the right 0, otherwise the
    // reverse.
    for (Engine::Graphic* g : {m_pictoLeft.Get(), m_labelLeft.Get()})
        if (g) g->SetAlpha(selected ? 1.0f : 0.0f);
    for (Engine::Graphic* g : {m_pictoRight.Get(), m_labelRight.Get()})
        if (g) g->SetAlpha(selected ? 0.0f : 1.0f);
    if (notify) OnToggleChanged.Invoke(Selected);
}

void ToggleButtonLeaderboard::Toggle() {
    Selected = !Selected;
    KillTweens();
    // Passes over a caption whose handle is empty, so the others still fade.
    auto fade = [](Engine::Graphic* g, float alpha) {
        if (g) Engine::UITweens::Fade(g, alpha, c_AnimationTime)->SetEase(Engine::Ease::OutCubic)->SetUpdate(true);
    };
    fade(m_pictoLeft.Get(), Selected ? 1.0f : 0.0f);
    fade(m_labelLeft.Get(), Selected ? 1.0f : 0.0f);
    fade(m_pictoRight.Get(), Selected ? 0.0f : 1.0f);
    fade(m_labelRight.Get(), Selected ? 0.0f : 1.0f);
    if (Engine::RectTransform* c = m_toggleButton.Get())
        Engine::UITweens::AnchorPos(c, Selected ? m_selectedPosition : m_unselectedPosition, c_AnimationTime)
            ->SetEase(Engine::Ease::OutCubic)
            ->SetUpdate(true);
    // Raised while the slide is still running; listeners can already read the new value.
    OnToggleChanged.Invoke(Selected);
}
