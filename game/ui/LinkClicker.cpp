/*
 * Maps a click to a point in the label, asks the label for the link there and passes it on to be
 * opened.
 */
#include "game/ui/LinkClicker.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "engine/platform/Application.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace Veko::UI {

REGISTER_COMPONENT(LinkClicker)

void LinkClicker::BindNodes() {
    m_text.Reset(gameObject()->GetComponent<Engine::Text>());
    if (!m_text) FailRequiredChild("", "a LinkClicker needs a Text on the same node");
}

std::string LinkClicker::LinkAtScreen(glm::vec2 screen) const {
    Engine::Text* text = m_text.Get();
    Engine::RectTransform* rt = text ? text->rectTransform() : nullptr;
    glm::vec2 local;
    // A missing label or a point that cannot be mapped counts as no link.
    if (!rt || !rt->ScreenToLocal(screen, local)) return "";
    return text->LinkAt(local);
}

void LinkClicker::OnPointerClick(Engine::PointerEventData& e) {
    const std::string link = LinkAtScreen(e.position);
    if (link.empty()) return;
    // Recorded only when OpenURL reports success; otherwise the previous link stays.
    if (Engine::Application::OpenURL(link)) m_lastOpened = link;
}

} // namespace Veko::UI
