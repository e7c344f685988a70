#pragma once
// Our own rating pop-up: five stars and "not now". Opened by the review rules with the
// completion to call once the player has answered or dismissed it.
#include <functional>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "game/ui/UIView.h"

namespace Engine {
class Text;
}

class ReviewView : public Engine::ComponentT<ReviewView, UIView> {
public:
    static constexpr const char* c_TypeName = "ReviewView";
    void BindNodes() override;
    void Open(std::any parameters = {}) override;
    // stars 1..5, or 0 for "not now".
    void Answer(int stars);
    // Back is "not now".
    bool OnBack() override;
    int LastAnswer() const { return m_lastAnswer; }

private:
    std::vector<Engine::Subscription> m_subs;
    std::function<void(bool)> m_done;
    Engine::Handle<Engine::Text> m_subtitle;
    int m_lastAnswer = -1;
};
