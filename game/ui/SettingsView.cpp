#include "game/ui/SettingsView.h"

#include <algorithm>

#include "engine/audio/AudioListener.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/localize/Localizer.h"
#include "engine/platform/Application.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/ads/AdManager.h"
#include "game/audio/HapticManager.h"
#include "game/audio/SoundManager.h"
#include "game/core/ConstantKeys.h"
#include "game/core/SaveManager.h"
#include "game/core/TimeManager.h"
#include "game/services/ConsentManager.h"
#include "game/ui/ToggleButton.h"
#include "game/ui/UIManager.h"
#include "game/ui/UISound.h"

REGISTER_COMPONENT(SettingsPopUp)
REGISTER_COMPONENT(SettingsView)
REGISTER_COMPONENT(SettingsButton)

namespace {
// Each language's name as its speakers write it.
std::string NativeName(const std::string& locale) {
    if (locale == "French") return "Français";
    if (locale == "German") return "Deutsch";
    if (locale == "Spanish") return "Español";
    return locale;
}
} // namespace

// --- pop-up ------------------------------------------------------------------------------

void SettingsPopUp::Deserialize(const Engine::Fields& f) {
    PopUp::Deserialize(f);
    f.Get("m_hasSoundButton", m_hasSoundButton);
    f.Get("m_hasHapticsButton", m_hasHapticsButton);
    f.Get("m_hasNotificationsButton", m_hasNotificationsButton);
    f.Get("m_supportURL", m_supportURL);
    if (!m_supportURL.empty() && !Engine::Application::IsOpenableURL(m_supportURL))
        f.Fail("m_supportURL", "must be an http:// or https:// address without blanks");
    f.Get("m_languages", m_languages);
    for (const std::string& l : m_languages)
        if (Engine::Localizer::LanguageCode(l).empty()) f.Fail("m_languages", "unknown language '" + l + "'");
}

void SettingsPopUp::BindNodes() {
    PopUp::BindNodes();
    m_soundToggle.Reset(RequireChild<ToggleButton>("Content/SoundToggle"));
    m_hapticsToggle.Reset(RequireChild<ToggleButton>("Content/HapticsToggle"));
    m_notificationsToggle.Reset(RequireChild<ToggleButton>("Content/NotificationToggle"));
    m_languageButton.Reset(RequireChild<Engine::Button>("Content/Language"));
    m_languageLabel.Reset(RequireChild<Engine::Text>("Content/Language/Value"));
    m_nicknameButton.Reset(RequireChild<Engine::Button>("Content/ButtonsPart/NicknameButton"));
    m_supportButton.Reset(RequireChild<Engine::Button>("Content/ButtonsPart/SupportButton"));
    m_privacyButton.Reset(RequireChild<Engine::Button>("Content/ButtonsPart/ConsentButton"));
}

void SettingsPopUp::Awake() {
    PopUp::Awake();
    struct Row {
        ToggleButton* toggle;
        bool shown;
        void (SettingsPopUp::*apply)(bool);
    };
    for (const Row& r :
         {Row{m_soundToggle.Get(), m_hasSoundButton, &SettingsPopUp::ApplySound},
          Row{m_hapticsToggle.Get(), m_hasHapticsButton, &SettingsPopUp::ApplyHaptics},
          Row{m_notificationsToggle.Get(), m_hasNotificationsButton, &SettingsPopUp::ApplyNotifications}}) {
        m_subs.Add(r.toggle->OnToggleChanged.Subscribe([this, apply = r.apply](bool on) { (this->*apply)(on); }));
        r.toggle->gameObject()->SetActive(r.shown);
    }
    m_supportButton->gameObject()->SetActive(!m_supportURL.empty());
    m_subs.Add(m_supportButton->onClick.Subscribe([this] { OnSupport(); }));
    m_subs.Add(m_nicknameButton->onClick.Subscribe([this] { OnNickname(); }));
    m_subs.Add(m_privacyButton->onClick.Subscribe([this] { OnPrivacy(); }));
    m_languageButton->gameObject()->SetActive(m_languages.size() > 1);
    m_subs.Add(m_languageButton->onClick.Subscribe([this] { NextLanguage(); }));
    m_subs.Add(Engine::Localizer::Instance().OnLocaleDidChange.Subscribe(
        [this](const std::string&) { RefreshLanguageLabel(); }));
}

void SettingsPopUp::Open() {
    PopUp::Open();
    Refresh();
}

void SettingsPopUp::Refresh() {
    SaveManager* save = Ctx().save.Get();
    // With notification: each handler runs once with the stored value and applies it.
    m_hapticsToggle->SetSelected(save ? save->GetHapticsEnabled() : true, true);
    m_soundToggle->SetSelected(save ? save->GetSoundEnabled() : true, true);
    m_notificationsToggle->SetSelected(save ? save->GetBool(ConstantKeys::PP_NotificationsEnabled, true) : true, true);
    ConsentManager* consent = Ctx().consent.Get();
    const bool privacy = consent && consent->IsConsentAlreadySet() && consent->IsGDPRApplicable();
    m_privacyButton->gameObject()->SetActive(privacy);
    // Support and privacy share a row; alone, the support button takes its middle.
    if (Engine::RectTransform* rt = m_supportButton->gameObject()->GetComponent<Engine::RectTransform>()) {
        if (m_supportX == c_Unplaced) m_supportX = rt->anchoredPosition().x;
        rt->SetAnchoredPosition({privacy ? m_supportX : 0.0f, rt->anchoredPosition().y});
    }
    RefreshLanguageLabel();
}

void SettingsPopUp::RefreshLanguageLabel() {
    if (Engine::Text* t = m_languageLabel.Get()) t->SetText(NativeName(Engine::Localizer::Instance().CurrentLocale()));
}

void SettingsPopUp::ApplySound(bool enabled) {
    if (SoundManager* sm = SoundManager::Instance()) sm->SetSoundActive(enabled);
    if (SaveManager* save = Ctx().save.Get()) save->SetSoundEnabled(enabled);
    Engine::AudioListener::volume = enabled ? 1.0f : 0.0f;
}

void SettingsPopUp::ApplyHaptics(bool enabled) {
    if (HapticManager* h = HapticManager::Instance()) h->SetHapticsActive(enabled);
    if (SaveManager* save = Ctx().save.Get()) save->SetHapticsEnabled(enabled);
}

void SettingsPopUp::ApplyNotifications(bool enabled) {
    if (SaveManager* save = Ctx().save.Get()) save->SetBool(ConstantKeys::PP_NotificationsEnabled, enabled);
}

void SettingsPopUp::NextLanguage() {
    if (m_languages.empty()) return;
    const std::string current = Engine::Localizer::Instance().CurrentLocale();
    auto it = std::find(m_languages.begin(), m_languages.end(), current);
    const std::string next = (it == m_languages.end() || it + 1 == m_languages.end()) ? m_languages.front() : *(it + 1);
    UISound::Play("select");
    Engine::Localizer::SelectLocale(next);
    // Remembered by the game and applied at start (GameManager); the localizer's own record
    // is rewritten with the device language on every start, so it cannot carry a choice.
    if (SaveManager* save = Ctx().save.Get()) {
        save->SetString(ConstantKeys::PP_Language, Engine::Localizer::Instance().CurrentLocale());
        save->ForceSave();
    }
    RefreshLanguageLabel();
}

void SettingsPopUp::OnSupport() {
    UISound::Play("select");
    Engine::Application::OpenURL(m_supportURL);
}

void SettingsPopUp::OnNickname() {
    UISound::Play("select");
    if (UIManager* ui = Ctx().screens.Get()) ui->OpenViewAdditive(ViewId::EditName);
    Close();
}

void SettingsPopUp::OnPrivacy() {
    UISound::Play("select");
    UIManager* ui = Ctx().screens.Get();
    if (!ui) return;
    ui->CloseView(ViewId::Settings);
    AdManager* ads = Ctx().ads.Get();
    if (ads && ads->IsATECompatible()) {
        Engine::Application::OpenURL("app-settings:");
        return;
    }
    // On top of the current screen: the consent screen closes itself again afterwards.
    ui->OpenViewAdditive(ViewId::Gdpr);
}

// --- view --------------------------------------------------------------------------------

void SettingsView::Deserialize(const Engine::Fields& f) {
    UIView::Deserialize(f);
    f.Get("m_PauseTimeScale", m_PauseTimeScale);
}

void SettingsView::BindNodes() {
    UIView::BindNodes();
    m_popup.Reset(RequireChild<SettingsPopUp>("Popup"));
}

void SettingsView::Initialize() {
    m_subs.Add(m_popup->OnCloseComplete.Subscribe([this] {
        if (UIManager* ui = Ctx().screens.Get()) ui->CloseView(ViewId::Settings);
    }));
}

void SettingsView::Open(std::any parameters) {
    UIView::Open(std::move(parameters));
    m_popup->Open();
    m_pausedTime = false;
    if (m_PauseTimeScale && Engine::Time::timeScale > 0.0f) {
        if (TimeManager* tm = Ctx().clock.Get()) {
            tm->Pause(true);
            m_pausedTime = true;
        }
    }
}

void SettingsView::Close() {
    UIView::Close();
    // However the view closes (its pop-up, the privacy button), the game goes on.
    if (m_pausedTime) {
        m_pausedTime = false;
        if (TimeManager* tm = Ctx().clock.Get()) tm->Pause(false);
    }
}

// --- button ------------------------------------------------------------------------------

void SettingsButton::BindNodes() {
    m_button.Reset(gameObject()->GetComponent<Engine::Button>());
    if (!m_button) FailRequiredChild("", "a SettingsButton needs a Button on the same node");
}

void SettingsButton::Awake() {
    m_sub = m_button->onClick.Subscribe([this] {
        UISound::Play("select");
        if (UIManager* ui = Ctx().screens.Get()) ui->OpenViewAdditive(ViewId::Settings);
    });
}
