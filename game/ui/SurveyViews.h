#pragma once
// The player survey: the offer after a match ("survey"), which opens the survey's page, and
// the thanks when the survey's page leads back into the game ("survey_result").
#include <string>

#include "engine/core/Handle.h"
#include "game/ui/PopUp.h"
#include "game/ui/UIView.h"

namespace Engine {
class Button;
class Text;
} // namespace Engine

// The offer: its label's authored text is a format whose "{0}" is the coins paid.
class SurveyPopup : public Engine::ComponentT<SurveyPopup, PopUp> {
public:
    static constexpr const char* c_TypeName = "SurveyPopup";
    // The localised format of the label (its authored text when it has no key).
    std::string m_formatKey = "survey.text";

    static const Engine::FieldTable& FieldList();
    void BindNodes() override;
    void Awake() override;
    void Open() override;
    // Opens the survey's address (blanks trimmed, nothing when empty or not a web address)
    // and closes. True when an address was opened.
    bool OnSurveyButton();
    std::string TrimmedSurveyUrl() const;

private:
    void RefreshText();
    Engine::Handle<Engine::Text> m_label;
    Engine::Handle<Engine::Button> m_button;
    std::string m_format;
    Engine::SubscriptionSet m_subs;
};

class SurveyView : public Engine::ComponentT<SurveyView, UIView> {
public:
    static constexpr const char* c_TypeName = "SurveyView";
    void BindNodes() override;
    void Initialize() override;
    void Open(std::any parameters = {}) override;

private:
    Engine::Handle<SurveyPopup> m_popup;
    Engine::SubscriptionSet m_subs;
};

// The thanks. The coins were paid when the link arrived (see GameManager): the parameter is
// the amount, shown here; closing pays nothing more.
class SurveyResultView : public Engine::ComponentT<SurveyResultView, UIView> {
public:
    static constexpr const char* c_TypeName = "SurveyResultView";
    void BindNodes() override;
    void Initialize() override;
    void Open(std::any parameters = {}) override;

private:
    Engine::Handle<PopUp> m_popup;
    Engine::Handle<Engine::Text> m_amount;
    Engine::Handle<Engine::Button> m_collect;
    std::string m_reward;
    Engine::SubscriptionSet m_subs;
};
