#pragma once
// The small pop-up views beside the main flow: the privacy consent ("gdpr"), the nickname
// editor ("edit_name") and the short message that goes away by itself ("message"). Each
// hosts one PopUp under "Popup".
#include <string>

#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "game/ui/PopUp.h"
#include "game/ui/UIView.h"

namespace Engine {
class Button;
class InputField;
class Text;
} // namespace Engine

class GdprView : public Engine::ComponentT<GdprView, UIView> {
public:
    static constexpr const char* c_TypeName = "GdprView";
    // ConsentManager's values.
    static constexpr int c_Disagree = 1, c_Agree = 2;

    void BindNodes() override;
    void Initialize() override;
    void Open(std::any parameters = {}) override;
    void OnLocaleChanged() override;
    void Update() override;
    // Stores and applies the choice, then lets the game go on to the menu.
    void Choose(int consent);
    // The localised consent text with its details link shown white and underlined.
    static std::string ContentText();
    // Percent-escapes what may not stand in an address as written (blanks, quotes, <>, ...).
    static std::string EscapeUri(const std::string& s);

private:
    void OnPopupClosed();
    Engine::Handle<PopUp> m_popup;
    Engine::Handle<Engine::Text> m_content;
    Engine::Handle<Engine::Button> m_accept, m_decline;
    Engine::SubscriptionSet m_subs;
    bool m_chosen = false;
};

class EditNameView : public Engine::ComponentT<EditNameView, UIView> {
public:
    static constexpr const char* c_TypeName = "EditNameView";
    int m_maxLength = 16;

    void Deserialize(const Engine::Fields& f) override;

    static const Engine::FieldTable& FieldList();
    void BindNodes() override;
    void Initialize() override;
    void Open(std::any parameters = {}) override;
    // Validates the field; a good name is stored and sent to the backend and the pop-up
    // closes, a bad one shows why and stays. False when refused.
    bool Submit();
    const std::string& Error() const { return m_error; }

private:
    Engine::Handle<PopUp> m_popup;
    Engine::Handle<Engine::InputField> m_field;
    Engine::Handle<Engine::Text> m_errorLabel, m_placeholder;
    Engine::Handle<Engine::Button> m_save;
    Engine::SubscriptionSet m_subs;
    std::string m_error;
};

class MessageView : public Engine::ComponentT<MessageView, UIView> {
public:
    static constexpr const char* c_TypeName = "MessageView";
    float m_displayTime = 3.0f; // seconds of real time

    void Deserialize(const Engine::Fields& f) override;

    static const Engine::FieldTable& FieldList();
    void BindNodes() override;
    void Initialize() override;
    void Open(std::any parameters = {}) override;
    // Shows text on top of whatever is open (ignored while a message is shown).
    static void Show(const ScreenContext& ctx, const std::string& text);
    // A passing message is no pop-up to close: the back key goes to what is under it.
    bool OnBack() override { return false; }

private:
    Engine::Routine CloseLater();
    Engine::Handle<PopUp> m_popup;
    Engine::SubscriptionSet m_subs;
    Engine::RoutineId m_closeRoutine;
};
