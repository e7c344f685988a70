#pragma once
// A screen or pop-up of the game, identified by its view id. Open views are active objects.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Template.h"

class UIView : public Engine::ComponentT<UIView> {
public:
    static constexpr const char* c_TypeName = "UIView";

    std::string m_viewId;
    bool m_isPopUp = false;
    // The state this view was opened from (shop, career, leaderboard use it for back).
    std::string m_origin;

    void Deserialize(const Engine::Fields& f) override;

    virtual void OpenView();
    virtual void CloseView();
    bool IsOpen() const { return m_isOpen; }

protected:
    bool m_isOpen = false;
};
