/*
 * Plays a repeating bounce on the object's scale: a rest, a growth to the amplitude, a return. The
 * routine starts on enable and works from the scale stored in Awake, to which disabling returns
 * the object.
 */
#include "game/ui/UIBouncingScale.h"

#include "engine/core/FieldTable.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/tween/UITweens.h"
#include "engine/ui/Button.h"

namespace Veko::UI {

REGISTER_COMPONENT(UIBouncingScale)

const Engine::FieldTable& UIBouncingScale::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("bounceAmplitude", &UIBouncingScale::m_bounceAmplitude),
        Engine::Field("bounceTime", &UIBouncingScale::m_bounceTime),
        Engine::Field("idleTime", &UIBouncingScale::m_idleTime),
    };
    return table;
}

void UIBouncingScale::Awake() { m_startScale = transform()->localScale(); }

void UIBouncingScale::OnEnable() { StartRoutine(Bounce()); }

void UIBouncingScale::OnDisable() {
    Engine::Tweens::Kill(gameObject());
    transform()->SetLocalScale(m_startScale);
}

Engine::Routine UIBouncingScale::Bounce() {
    while (true) {
        Engine::Button* b = gameObject()->GetComponent<Engine::Button>();
        // Read before the rest, so a button that changes during it counts from the next round.
        bool skip = b && !b->IsInteractable();
        transform()->SetLocalScale(m_startScale);
        // Waited in skipped rounds too, which keeps the endless loop suspending.
        co_await Engine::WaitForSeconds(m_idleTime);
        if (!skip) {
            // A bounce time of 0.4 gives 0.2 seconds up and 0.2 down.
            float half = m_bounceTime * 0.5f;
            Engine::Tweens::Scale(transform(), m_startScale * m_bounceAmplitude, half)->SetEase(Engine::Ease::Linear);
            co_await Engine::WaitForSeconds(half);
            Engine::Tweens::Scale(transform(), m_startScale, half)->SetEase(Engine::Ease::Linear);
            co_await Engine::WaitForSeconds(half);
        }
    }
}

} // namespace Veko::UI
