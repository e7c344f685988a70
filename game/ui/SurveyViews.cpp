/*
 * Shows the survey offer and, later, the thanks with the coins received. Each view wraps a popup:
 * opening the view opens the popup, and the view asks the UIManager to close it once the popup
 * reports OnCloseComplete. The offer's button opens the address from the remote config and then
 * closes the popup. Both screens take the amount from one helper, which reads the config at each
 * call; the code here displays coins and pays none.
 */
#include "game/ui/SurveyViews.h"

#include <algorithm>

#include "engine/core/FieldTable.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/localize/Formats.h"
#include "engine/localize/Localizer.h"
#include "engine/platform/Application.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/core/ConstantKeys.h"
#include "game/services/RemoteConfigManager.h"
#include "game/ui/UIManager.h"
#include "game/ui/UISound.h"

REGISTER_COMPONENT(SurveyPopup)
REGISTER_COMPONENT(SurveyView)
REGISTER_COMPONENT(SurveyResultView)

namespace {
// What the link pays (never below 0, as GameManager pays it).
int SurveyReward(const ScreenContext& ctx) {
    RemoteConfigManager* rc = ctx.remoteConfig.Get();
    // Without a remote config manager the amount is 1000; a configured -50 becomes 0.
    return std::max(0, rc ? rc->GetIntValue(ConstantKeys::RC_SurveyCoinsReward) : 1000);
}
} // namespace

// --- offer -------------------------------------------------------------------------------

const Engine::FieldTable& SurveyPopup::FieldList() {
    static const Engine::FieldTable table = PopUp::FieldList().With({
        Engine::Field("formatKey", &SurveyPopup::m_formatKey),
    });
    return table;
}

void SurveyPopup::BindNodes() {
    PopUp::BindNodes();
    m_label.Reset(RequireChild<Engine::Text>("Text"));
    m_button.Reset(RequireChild<Engine::Button>("Button"));
}

void SurveyPopup::Awake() {
    PopUp::Awake();
    // Keeps the authored format before RefreshText overwrites the label. Read any later, the text
    // could already have its "{0}" replaced by a number.
    m_format = m_label->text();
    m_subs.Add(m_button->onClick.Subscribe([this] { OnSurveyButton(); }));
    m_subs.Add(Engine::Localizer::Instance().OnLocaleDidChange.Subscribe([this](const std::string&) {
        // A hidden popup can skip the change of language, since Open refreshes the text anyway.
        if (gameObject()->activeInHierarchy()) RefreshText();
    }));
}

void SurveyPopup::Open() {
    PopUp::Open();
    RefreshText();
}

void SurveyPopup::RefreshText() {
    // A key with plural forms ("survey.text.one", ".other") takes the one of the reward.
    if (!m_formatKey.empty() && Engine::Localizer::Exists(m_formatKey + ".other")) {
        m_label->SetText(Engine::LocalizePlural(m_formatKey, SurveyReward(Ctx())));
        return;
    }
    // With an empty key the authored text serves: "Get {0} coins" and a reward of 500 give "Get
    // 500 coins".
    const std::string format = m_formatKey.empty() ? m_format : Engine::Localize(m_formatKey);
    m_label->SetText(Engine::FormatText(format, {std::to_string(SurveyReward(Ctx()))}));
}

std::string SurveyPopup::TrimmedSurveyUrl() const {
    RemoteConfigManager* rc = Ctx().remoteConfig.Get();
    std::string url = rc ? rc->GetStringValue(ConstantKeys::RC_SurveyUrl) : "";
    const char* blanks = " \t\r\n\f\v";
    size_t b = url.find_first_not_of(blanks);
    // An empty or all-blank address ends here, before npos could enter the length below.
    if (b == std::string::npos) return "";
    size_t e = url.find_last_not_of(blanks);
    // Both ends are inclusive, hence the + 1: in "  ab " b is 2 and e is 3, so two characters are
    // kept.
    return url.substr(b, e - b + 1);
}

bool SurveyPopup::OnSurveyButton() {
    UISound::Play("select");
    const std::string url = TrimmedSurveyUrl();
    bool opened = false;
    if (!url.empty()) {
        Engine::Log::Info("URL : " + url);
        opened = Engine::Application::OpenURL(url);
    } else {
        Engine::Log::Warning("[Survey] No survey address: nothing to open");
    }
    // The offer closes whether or not an address was opened; the caller learns which from the
    // result.
    Close();
    return opened;
}

void SurveyView::BindNodes() {
    UIView::BindNodes();
    m_popup.Reset(RequireChild<SurveyPopup>("Popup"));
}

void SurveyView::Initialize() {
    m_subs.Add(m_popup->OnCloseComplete.Subscribe([this] {
        if (UIManager* ui = Ctx().screens.Get()) ui->CloseView(ViewId::Survey);
    }));
}

void SurveyView::Open(std::any parameters) {
    UIView::Open(std::move(parameters));
    m_popup->Open();
}

// --- thanks ------------------------------------------------------------------------------

void SurveyResultView::BindNodes() {
    UIView::BindNodes();
    m_popup.Reset(RequireChild<PopUp>("Popup"));
    m_amount.Reset(RequireChild<Engine::Text>("Popup/Reward/Amount"));
    m_collect.Reset(RequireChild<Engine::Button>("Popup/Collect"));
}

void SurveyResultView::Initialize() {
    m_subs.Add(m_collect->onClick.Subscribe([this] {
        UISound::Play("coins");
        m_popup->Close();
    }));
    m_subs.Add(m_popup->OnCloseComplete.Subscribe([this] {
        if (UIManager* ui = Ctx().screens.Get()) ui->CloseView(ViewId::SurveyResult);
    }));
}

void SurveyResultView::Open(std::any parameters) {
    m_reward = std::to_string(SurveyReward(Ctx()));
    // Must run before the parameters are moved away. The pointer form of any_cast gives null for
    // an empty or non-string parameter, and then the configured amount stays.
    if (auto* s = std::any_cast<std::string>(&parameters)) m_reward = *s;
    UIView::Open(std::move(parameters));
    m_amount->SetText("+" + m_reward + " <color=#ffd23f><sprite name=\"circle\"></color>");
    m_popup->Open();
}
