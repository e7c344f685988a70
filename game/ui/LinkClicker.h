#pragma once
// Put on a rich-text label: a click on a <link="..."> of the label opens that address (web
// addresses only, see Application::OpenURL). The label must take clicks (raycastTarget).
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/ui/EventHandlers.h"

namespace Engine {
class Text;
}

namespace Veko::UI {

class LinkClicker : public Engine::ComponentT<LinkClicker>, public Engine::IPointerClickHandler {
public:
    static constexpr const char* c_TypeName = "LinkClicker";
    void BindNodes() override;
    void OnPointerClick(Engine::PointerEventData& e) override;
    // The link under a point of the screen (pixels), "" when none.
    std::string LinkAtScreen(glm::vec2 screen) const;
    const std::string& LastOpened() const { return m_lastOpened; }

private:
    Engine::Handle<Engine::Text> m_text;
    std::string m_lastOpened;
};

} // namespace Veko::UI

using Veko::UI::LinkClicker;
