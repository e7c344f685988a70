#pragma once
// A pop-up panel inside a view: a title and a message (children "Title" and "Text"), a pop-in
// and pop-out animation ("appearPopUp" / "disappearPopUp"), and completion events raised at
// once. Its close button calls OnCloseButtonCliked.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "game/ui/ScreenContext.h"

namespace Engine {
class Text;
}

namespace Veko::UI {

class PopUp : public Engine::ComponentT<PopUp> {
public:
    // What the screens are handed (the context of the view this sits in).
    const ScreenContext& Ctx() const { return ScreenContextOf(*this); }
    static constexpr const char* c_TypeName = "PopUp";
    Engine::Event<> OnOpenComplete;
    Engine::Event<> OnCloseComplete;
    // Plays the pop animations (the pop-up's animation controller).
    bool m_animator = true;

    void BindNodes() override;
    void Awake() override;
    static const Engine::FieldTable& FieldList();
    virtual void SetTitle(const std::string& title);
    virtual void SetMessage(const std::string& message);
    virtual void Open();
    virtual void Close();
    void OnCloseButtonCliked() { Close(); }
    // The animation state last played ("appearPopUp", "disappearPopUp", "").
    const std::string& LastAnimation() const { return m_lastAnimation; }

protected:
    void Play(const std::string& state);
    Engine::Handle<Engine::Text> m_title, m_content;
    std::string m_lastAnimation;
    Engine::Subscription m_closeSub;
};

} // namespace Veko::UI

using Veko::UI::PopUp;
