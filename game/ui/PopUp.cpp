/*
 * Sets a pop-up panel's texts and plays its way in and out. Open and Close give Play a state name;
 * Play starts the tweens and returns, and the completion event follows in the same call, so
 * listeners run while the panel is still moving. Neither one switches the game object on or off.
 */
#include "game/ui/PopUp.h"

#include "engine/core/FieldTable.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/tween/Tween.h"
#include "engine/tween/UITweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"

namespace Veko::UI {

REGISTER_COMPONENT(PopUp)

const Engine::FieldTable& PopUp::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("animator", &PopUp::m_animator),
    };
    return table;
}

void PopUp::BindNodes() {
    m_title.Reset(RequireDescendant<Engine::Text>("Title"));
    m_content.Reset(RequireDescendant<Engine::Text>("Text"));
}

void PopUp::Awake() {
    // A child "Close" button, when the pop-up has one, closes it.
    if (Engine::Transform* t = transform()->FindDeep("Close"))
        if (auto* b = t->gameObject()->GetComponent<Engine::Button>()) {
            // The click ends in the virtual Close, so a subclass that overrides Close gets the
            // button's presses too.
            m_closeSub = b->onClick.Subscribe([this] { OnCloseButtonCliked(); });
        }
}

void PopUp::SetTitle(const std::string& title) {
    if (Engine::Text* t = m_title.Get()) t->SetText(title);
}
void PopUp::SetMessage(const std::string& message) {
    if (Engine::Text* t = m_content.Get()) t->SetText(message);
}

void PopUp::Play(const std::string& state) {
    m_lastAnimation = state;
    // Running tweens are stopped first, so a Close soon after an Open doesn't leave two of them
    // pulling on one scale.
    Engine::Tweens::Kill(gameObject());
    Engine::Transform* tr = transform();
    if (state == "appearPopUp") {
        // Springs in from a little smaller.
        tr->SetLocalScale(glm::vec3(0.8f));
        Engine::Tweens::Scale(tr, 1.0f, 0.35f)->SetEase(Engine::Ease::OutBack)->SetUpdate(true);
        if (auto* g = gameObject()->GetComponent<Engine::CanvasGroup>()) {
            // Like the scale of 0.8 above, a fixed start: a reopened panel fades in from nothing
            // wherever the last closing left it.
            g->alpha = 0.0f;
            Engine::UITweens::Fade(g, 1.0f, 0.2f)->SetUpdate(true);
        }
    } else {
        // Any state other than "appearPopUp" lands here. No start values are set, so a half-opened
        // panel shrinks from where it is.
        Engine::Tweens::Scale(tr, 0.85f, 0.2f)->SetEase(Engine::Ease::InBack)->SetUpdate(true);
        if (auto* g = gameObject()->GetComponent<Engine::CanvasGroup>())
            Engine::UITweens::Fade(g, 0.0f, 0.2f)->SetUpdate(true);
    }
}

void PopUp::Open() {
    // On an inactive object the animation is skipped and LastAnimation keeps its old value, but
    // the event is still raised.
    if (m_animator && gameObject()->activeInHierarchy()) Play("appearPopUp");
    OnOpenComplete.Invoke();
}

void PopUp::Close() {
    if (m_animator) Play("disappearPopUp");
    OnCloseComplete.Invoke();
}

} // namespace Veko::UI
