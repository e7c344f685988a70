/*
 * Drives a view through opening and closing with three flags: m_bOpened, m_appearing and m_fading.
 * Open and Close start the Appear routine, which fades the canvas group and ends in OpenComplete
 * or CloseComplete, where the events fire. Before starting a new fade, both stop the routine they
 * started earlier, so two fades never write the same alpha.
 */
#include "game/ui/UIView.h"

#include <algorithm>

#include "engine/core/FieldTable.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/localize/Localizer.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "game/ui/UIManager.h"

namespace Veko::UI {

REGISTER_COMPONENT(UIView)

const Engine::FieldTable& UIView::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("viewId", &UIView::m_viewId),
        Engine::Field("fadingTime", &UIView::m_fadingTime),
        Engine::Field("timeBeforeAppearance", &UIView::m_timeBeforeAppearance),
        Engine::Field("timeAfterDisappearance", &UIView::m_timeAfterDisappearance),
        Engine::Field("isPopUp", &UIView::m_isPopUp),
    };
    return table;
}

void UIView::Deserialize(const Engine::Fields& f) {
    if (m_viewId.empty()) f.Fail("viewId", "a view needs an id");
}

const char* UIView::Phase() const {
    if (!m_bOpened) return "closed";
    if (m_fading) return m_appearing ? "opening" : "closing";
    // With the fade-out done, m_bOpened stays true through the wait of m_timeAfterDisappearance,
    // so that wait still counts as closing.
    return m_appearing ? "opened" : "closing";
}

std::string UIView::ParameterString() const {
    if (auto* s = std::any_cast<std::string>(&m_parameters)) return *s;
    // A string literal given to Open is stored as const char*, not std::string, so both types are
    // tried. The pointer form of any_cast returns null on another type instead of throwing.
    if (auto* c = std::any_cast<const char*>(&m_parameters)) return *c ? *c : "";
    return "";
}

void UIView::Awake() {
    if (auto* rt = gameObject()->GetComponent<Engine::RectTransform>()) rt->SetAnchoredPosition({0, 0});
    m_group = gameObject()->GetComponent<Engine::CanvasGroup>();
    if (!m_group) m_group = gameObject()->AddComponent<Engine::CanvasGroup>();
    m_localeSub = Engine::Localizer::Instance().OnLocaleDidChange.Subscribe([this](const std::string&) {
        if (m_bOpened) OnLocaleChanged();
    });
    Initialize();
    // A view woken by its own Open (it was built inactive) stays open.
    if (m_bOpened) return;
    Enable(false);
    gameObject()->SetActive(false);
}

void UIView::OnDestroy() {}

void UIView::SetManager(UIManager* manager) { m_manager.Reset(manager); }

void UIView::Enable(bool enable) {
    if (!m_group) return;
    m_group->alpha = enable ? 1.0f : 0.0f;
    m_group->interactable = enable;
    m_group->blocksRaycasts = enable;
}

void UIView::Open(std::any parameters) {
    // Must be set before SetActive: if activating wakes the view, Awake would find it false and
    // hide the view again.
    m_bOpened = true;
    gameObject()->SetActive(true);
    m_parameters = std::move(parameters);
    if (m_appearRoutine) StopRoutine(m_appearRoutine);
    m_appearRoutine = StartRoutine(Appear(true));
}

bool UIView::OnBack() {
    // A pop-up that is already fading out still takes the key, since m_bOpened stays true until
    // CloseComplete.
    if (!m_isPopUp || !m_bOpened) return false;
    if (UIManager* ui = Manager()) ui->CloseView(Id());
    return true;
}

void UIView::Close() {
    if (!gameObject()->activeInHierarchy()) {
        // Nothing to fade: complete at once.
        m_appearing = false;
        CloseComplete();
        return;
    }
    if (m_appearRoutine) StopRoutine(m_appearRoutine);
    m_appearRoutine = StartRoutine(Appear(false));
}

Engine::Routine UIView::Appear(bool appear) {
    m_appearing = appear;
    m_fading = true;
    // Blocks input for the whole fade. It also sets alpha to 0, which holds through the delay
    // before an opening; when closing, the loop sets alpha again before its first wait.
    Enable(false);
    if (appear && m_timeBeforeAppearance > 0.0f) co_await Engine::WaitForSecondsRealtime(m_timeBeforeAppearance);
    float t = 0.0f;
    while (true) {
        // With m_fadingTime 0.5 and frames of 0.125 s, t grows by 0.25 and the fade ends on the
        // fourth pass. A time of 0 adds 1 at once, so the loop ends without waiting a frame.
        t += m_fadingTime > 0.0f ? Engine::Time::unscaledDeltaTime / m_fadingTime : 1.0f;
        float a = std::clamp(appear ? t : 1.0f - t, 0.0f, 1.0f);
        if (m_group) m_group->alpha = a;
        if (t >= 1.0f) break;
        co_await Engine::NextFrame();
    }
    m_fading = false;
    if (appear) {
        Enable(true);
        OpenComplete();
    } else {
        if (m_timeAfterDisappearance > 0.0f) co_await Engine::WaitForSecondsRealtime(m_timeAfterDisappearance);
        CloseComplete();
    }
}

void UIView::OpenComplete() { OnViewOpened.Invoke(); }

void UIView::CloseComplete() {
    // Cleared before the event, because a handler's Open sets it true again; clearing it
    // afterwards would lose that and deactivate the reopened view.
    m_bOpened = false;
    m_fading = false;
    OnViewClosed.Invoke();
    // A handler may have opened this view again.
    if (!m_bOpened) gameObject()->SetActive(false);
}

} // namespace Veko::UI
