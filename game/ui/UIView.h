#pragma once
// A screen or pop-up panel under the UI canvas, identified by its view id. Closed views are
// inactive, transparent and not interactable; Open fades the panel in (real time), Close
// fades it out and deactivates it. Concrete views override the hooks and call the base.
#include <any>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "engine/core/Template.h"
#include "game/ui/ScreenContext.h"

namespace Engine {
class CanvasGroup;
}

namespace Veko::UI {

class UIManager;

class UIView : public Engine::ComponentT<UIView> {
public:
    static constexpr const char* c_TypeName = "UIView";

    Engine::Event<> OnViewOpened;
    Engine::Event<> OnViewClosed;

    std::string m_viewId;
    float m_fadingTime = 0.5f;             // seconds, real time
    float m_timeBeforeAppearance = 0.0f;   // seconds, real time
    float m_timeAfterDisappearance = 0.0f; // seconds, real time
    // Opened on top of the current view when asked through UIManager::OpenView (pop-ups).
    bool m_isPopUp = false;
    // The state this view was opened from (shop, career and leaderboard go back to it).
    std::string m_origin;

    const std::string& Id() const { return m_viewId; }
    bool IsOpened() const { return m_bOpened; }
    bool IsOpen() const { return m_bOpened; }
    // "opening", "opened", "closing" or "closed".
    const char* Phase() const;
    const std::any& Parameters() const { return m_parameters; }
    // The parameters as text ("" when they are not text).
    std::string ParameterString() const;
    Engine::CanvasGroup* Group() const { return m_group; }
    // The manager this view belongs to (it hands itself to its views when it starts).
    void SetManager(UIManager* manager);
    UIManager* Manager() const { return m_manager.Get(); }
    // What the view is handed to show (its manager's context).
    const ScreenContext& Ctx() const { return ScreenContextOf(*this); }

    void Awake() override;
    void OnDestroy() override;
    void Deserialize(const Engine::Fields& f) override;
    static const Engine::FieldTable& FieldList();

    virtual void Initialize() {}
    // Called when the player's language changes while the view is open: views that set texts
    // from code set them again (template labels follow by themselves).
    virtual void OnLocaleChanged() {}
    virtual void Open(std::any parameters = {});
    virtual void Close();
    // The back key, offered to the top-most open view first: true when the view took it (a
    // pop-up closes itself, a screen closes a panel of its own, an ad keeps it). A screen
    // without anything of its own to close leaves it to the flow (false).
    virtual bool OnBack();
    virtual void OpenComplete();
    virtual void CloseComplete();
    virtual void Enable(bool enable);
    virtual Engine::Routine Appear(bool appear);

protected:
    std::any m_parameters;
    Engine::CanvasGroup* m_group = nullptr;
    bool m_bOpened = false;
    bool m_appearing = false;
    bool m_fading = false;
    Engine::RoutineId m_appearRoutine;
    Engine::Subscription m_localeSub;
    Engine::Handle<UIManager> m_manager;
};

} // namespace Veko::UI

using Veko::UI::UIView;
