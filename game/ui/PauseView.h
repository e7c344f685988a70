#pragma once
// The pause menu, on top of the match: it stops game time while open. Resume closes it and
// lets the match's resume countdown restart time; retry pays a match's energy (or opens the
// energy refill) and replays the level; exit goes back to the menu.
#include "engine/core/Handle.h"
#include "game/ui/UIView.h"

namespace Engine {
class Button;
class Text;
} // namespace Engine

class PauseView : public Engine::ComponentT<PauseView, UIView> {
public:
    static constexpr const char* c_TypeName = "PauseView";
    void BindNodes() override;
    void Initialize() override;
    void Open(std::any parameters = {}) override;
    void OnResumeClicked();
    // Back resumes the match, as the resume button does.
    bool OnBack() override;
    void OnRetryClicked();
    void OnExitClicked();

private:
    Engine::Handle<Engine::Button> m_resume, m_retry, m_exit;
    Engine::Handle<Engine::Text> m_retryCost;
    std::vector<Engine::Subscription> m_subs;
    bool m_busy = false; // a button was pressed: the others wait for the next opening
};
