/*
 * Drives the settings pop-up, the view that holds it and the button that opens it. The pop-up
 * binds its rows, subscribes their handlers in Awake and, on each opening, shows the stored or
 * current values; the sound, haptics and notification toggles also apply them again. A change goes
 * straight to the service concerned and to the saved data or preferences, then the label is
 * redrawn. The view can pause game time while open and gives it back on closing. When the pop-up
 * has finished closing, it makes the view close too.
 */
#include "game/ui/SettingsView.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/core/FieldTable.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/GameObject.h"
#include "engine/core/Prefs.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/localize/Localizer.h"
#include "engine/platform/Application.h"
#include "engine/platform/Window.h"
#include "engine/render/RenderQuality.h"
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
#include "game/ui/AccessOptions.h"
#include "game/ui/ToggleButton.h"
#include "game/ui/UIManager.h"
#include "game/ui/UISound.h"

REGISTER_COMPONENT(SettingsPopUp)
REGISTER_COMPONENT(SettingsView)
REGISTER_COMPONENT(SettingsButton)

namespace {
// Each language's name as its speakers write it.
std::string NativeName(const std::string& locale) {
    // A locale without a case here is shown under its own name, as "English" is.
    if (locale == "French") return "Français";
    if (locale == "German") return "Deutsch";
    if (locale == "Spanish") return "Español";
    return locale;
}
} // namespace

// --- pop-up ------------------------------------------------------------------------------

const Engine::FieldTable& SettingsPopUp::FieldList() {
    static const Engine::FieldTable table = PopUp::FieldList().With({
        Engine::Field("hasSoundButton", &SettingsPopUp::m_hasSoundButton),
        Engine::Field("hasHapticsButton", &SettingsPopUp::m_hasHapticsButton),
        Engine::Field("hasNotificationsButton", &SettingsPopUp::m_hasNotificationsButton),
        Engine::Field("supportURL", &SettingsPopUp::m_supportURL),
    });
    return table;
}

void SettingsPopUp::Deserialize(const Engine::Fields& f) {
    PopUp::Deserialize(f);
    // An empty address is allowed; Awake then hides the support button.
    if (!m_supportURL.empty() && !Engine::Application::IsOpenableURL(m_supportURL))
        f.Fail("supportURL", "must be an http:// or https:// address without blanks");
    // The languages are not in the field table above, so they are read by hand. Each must have a
    // code known to the localizer, because NextLanguage selects from this list without checking
    // again.
    f.Get("languages", m_languages);
    for (const std::string& l : m_languages)
        if (Engine::Localizer::LanguageCode(l).empty()) f.Fail("languages", "unknown language '" + l + "'");
}

void SettingsPopUp::BindNodes() {
    PopUp::BindNodes();
    const std::string c = "Scroll/Content/";
    m_soundToggle.Reset(RequireChild<ToggleButton>(c + "SoundToggle"));
    m_hapticsToggle.Reset(RequireChild<ToggleButton>(c + "HapticsToggle"));
    m_hapticsNote.Reset(RequireChild<Engine::Text>(c + "HapticsNote")->gameObject());
    m_notificationsToggle.Reset(RequireChild<ToggleButton>(c + "NotificationToggle"));
    // Emptied first so that binding again does not double the rows.
    m_volumes.clear();
    for (const char* group : {"Music", "Effects", "Voices"}) {
        // The node of the "Voices" group is named "VoiceVolume", unlike "MusicVolume" and
        // "EffectsVolume", which use the group name as it is. The group name itself is what the
        // sound manager is asked for.
        const std::string row = c + (std::string(group) == "Voices" ? "Voice" : group) + "Volume/";
        VolumeRow r;
        r.group = group;
        r.value.Reset(RequireChild<Engine::Text>(row + "Value"));
        r.minus.Reset(RequireChild<Engine::Button>(row + "Minus"));
        r.plus.Reset(RequireChild<Engine::Button>(row + "Plus"));
        m_volumes.push_back(std::move(r));
    }
    m_qualityButton.Reset(RequireChild<Engine::Button>(c + "Quality"));
    m_qualityLabel.Reset(RequireChild<Engine::Text>(c + "Quality/Value"));
    m_fullscreenToggle.Reset(RequireChild<ToggleButton>(c + "FullscreenToggle"));
    m_colorBlindToggle.Reset(RequireChild<ToggleButton>(c + "ColorBlindToggle"));
    m_largeTextToggle.Reset(RequireChild<ToggleButton>(c + "LargeTextToggle"));
    m_languageButton.Reset(RequireChild<Engine::Button>(c + "Language"));
    m_languageLabel.Reset(RequireChild<Engine::Text>(c + "Language/Value"));
    m_nicknameButton.Reset(RequireChild<Engine::Button>(c + "ButtonsPart/NicknameButton"));
    m_controlsButton.Reset(RequireChild<Engine::Button>(c + "ButtonsPart/ControlsButton"));
    m_creditsButton.Reset(RequireChild<Engine::Button>(c + "ButtonsPart/CreditsButton"));
    m_supportButton.Reset(RequireChild<Engine::Button>(c + "ButtonsPart/SupportButton"));
    m_privacyButton.Reset(RequireChild<Engine::Button>(c + "ButtonsPart/ConsentButton"));
    m_resetButton.Reset(RequireChild<Engine::Button>(c + "ButtonsPart/ResetButton"));
}

// Relies on BindNodes having filled the handles, which are used here without a check.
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
        // The member pointer is copied into the handler, because the row it comes from lives only
        // as long as this loop.
        m_subs.Add(r.toggle->OnToggleChanged.Subscribe([this, apply = r.apply](bool on) { (this->*apply)(on); }));
        // A toggle hidden by its flag stays subscribed, and Refresh still sets its value.
        r.toggle->gameObject()->SetActive(r.shown);
    }
    m_supportButton->gameObject()->SetActive(!m_supportURL.empty());
    m_subs.Add(m_supportButton->onClick.Subscribe([this] { OnSupport(); }));
    m_subs.Add(m_nicknameButton->onClick.Subscribe([this] { OnNickname(); }));
    m_subs.Add(m_privacyButton->onClick.Subscribe([this] { OnPrivacy(); }));
    for (VolumeRow& r : m_volumes) {
        // Each handler holds its own copy of the group name, so it does not depend on the row
        // staying where it is in the vector.
        m_subs.Add(r.minus->onClick.Subscribe([this, g = r.group] { StepVolume(g, -1); }));
        m_subs.Add(r.plus->onClick.Subscribe([this, g = r.group] { StepVolume(g, 1); }));
    }
    m_subs.Add(m_qualityButton->onClick.Subscribe([this] { NextQuality(); }));
    m_subs.Add(m_fullscreenToggle->OnToggleChanged.Subscribe([this](bool on) { ApplyFullscreen(on); }));
    m_subs.Add(m_colorBlindToggle->OnToggleChanged.Subscribe([this](bool on) { ApplyColorBlind(on); }));
    m_subs.Add(m_largeTextToggle->OnToggleChanged.Subscribe([this](bool on) { ApplyLargeText(on); }));
    m_subs.Add(m_controlsButton->onClick.Subscribe([this] { OpenOnTop(ViewId::Controls); }));
    m_subs.Add(m_creditsButton->onClick.Subscribe([this] { OpenOnTop(ViewId::Credits); }));
    m_subs.Add(m_resetButton->onClick.Subscribe([this] { OpenOnTop(ViewId::ResetProgress); }));
#if defined(__EMSCRIPTEN__)
    // In a browser the page's own full-screen key does that; a phone's vibration works.
    m_fullscreenToggle->gameObject()->SetActive(false);
    m_hapticsNote->SetActive(false);
#endif
    // With one language or none there is nothing to switch to.
    m_languageButton->gameObject()->SetActive(m_languages.size() > 1);
    m_subs.Add(m_languageButton->onClick.Subscribe([this] { NextLanguage(); }));
    // These labels are composed in code, so they have to be written again when the language
    // changes. The handler covers changes made elsewhere as well as those from NextLanguage.
    m_subs.Add(Engine::Localizer::Instance().OnLocaleDidChange.Subscribe([this](const std::string&) {
        RefreshLanguageLabel();
        RefreshVolumes();
        RefreshQualityLabel();
    }));
}

void SettingsPopUp::Open() {
    PopUp::Open();
    // Values may have changed since the last opening, so they are read again each time.
    Refresh();
}

void SettingsPopUp::Refresh() {
    SaveManager* save = Ctx().save.Get();
    // With notification: each handler runs once with the stored value and applies it.
    m_hapticsToggle->SetSelected(save ? save->GetHapticsEnabled() : true, true);
    m_soundToggle->SetSelected(save ? save->GetSoundEnabled() : true, true);
    m_notificationsToggle->SetSelected(save ? save->GetBool(ConstantKeys::PP_NotificationsEnabled, true) : true, true);
    ConsentManager* consent = Ctx().consent.Get();
    // The privacy button needs a consent manager, a choice already made and a player to whom GDPR
    // applies; if one is lacking, it stays hidden.
    const bool privacy = consent && consent->IsConsentAlreadySet() && consent->IsGDPRApplicable();
    m_privacyButton->gameObject()->SetActive(privacy);
    // Support and privacy share a row; alone, the support button takes its middle.
    if (Engine::RectTransform* rt = m_supportButton->gameObject()->GetComponent<Engine::RectTransform>()) {
        // The authored x is remembered once, before the first move. Read on a later refresh it
        // could already be 0, and the button would lose its place beside the privacy button.
        if (m_supportX == c_Unplaced) m_supportX = rt->anchoredPosition().x;
        // With an authored x of -200, the button stands at -200 beside the privacy button and at 0
        // when alone.
        rt->SetAnchoredPosition({privacy ? m_supportX : 0.0f, rt->anchoredPosition().y});
    }
    // The others show what is in force; their handlers need not run again.
    Engine::Window* window = Engine::Window::Current();
    // Without a window the stored preference is shown, the same key ApplyFullscreen writes in that
    // case; a missing entry reads as windowed.
    m_fullscreenToggle->SetSelected(window ? window->IsFullscreen()
                                           : Engine::Prefs::Current().GetInt(Engine::Window::c_FullscreenKey, 0) == 1,
                                    false);
    m_colorBlindToggle->SetSelected(AccessOptions::ColorBlindSafe(), false);
    m_largeTextToggle->SetSelected(AccessOptions::LargeText(), false);
    RefreshVolumes();
    RefreshQualityLabel();
    RefreshLanguageLabel();
}

void SettingsPopUp::RefreshVolumes() {
    SoundManager* sound = Ctx().sound.Get();
    for (VolumeRow& r : m_volumes) {
        // Without a sound manager the rows show full volume.
        const float v = sound ? sound->GroupVolume(r.group) : 1.0f;
        std::string text = Engine::Localize("settings.percent");
        const size_t at = text.find("{0}");
        // Rounded rather than cut off, so a volume of 0.7 that comes out as 69.99 still shows 70.
        // The placeholder's position is left to the translation, and a text without one is shown
        // unchanged.
        if (at != std::string::npos) text.replace(at, 3, std::to_string(int(std::lround(v * 100.0f))));
        if (Engine::Text* t = r.value.Get()) t->SetText(text);
        // The small margins absorb float error, so minus is off at silence and plus is off at full
        // volume.
        if (Engine::Button* b = r.minus.Get()) b->SetInteractable(v > 0.001f);
        if (Engine::Button* b = r.plus.Get()) b->SetInteractable(v < 0.999f);
    }
}

void SettingsPopUp::StepVolume(const std::string& group, int steps) {
    SoundManager* sound = Ctx().sound.Get();
    if (!sound) return;
    // In tenths, so that ten steps always reach the ends exactly.
    const int tenths = std::clamp(int(std::lround(sound->GroupVolume(group) * 10.0f)) + steps, 0, 10);
    // From 0.7 one step up gives 7 + 1 = 8 tenths, so 0.8; from 1.0 the clamp holds it at 10
    // tenths. A volume between two tenths is first rounded to the nearest one.
    sound->SetGroupVolume(group, float(tenths) / 10.0f);
    UISound::Play("select");
    RefreshVolumes();
}

std::string SettingsPopUp::QualityChoice() {
    // The stored choice (a run without a window, which draws nothing, does not apply it).
    std::string stored = Engine::Prefs::Current().GetString(Engine::RenderQuality::c_ChoiceKey, "");
    // A stored value counts only if it is one of the known choices; an empty or unknown one falls
    // through to the renderer's current choice.
    for (const char* q : c_Qualities)
        if (stored == q) return stored;
    return Engine::RenderQuality::Choice();
}

void SettingsPopUp::RefreshQualityLabel() {
    const std::string choice = QualityChoice();
    // Anything other than the three named levels is labelled as automatic.
    const char* key = choice == "high"     ? "settings.quality_high"
                      : choice == "medium" ? "settings.quality_medium"
                      : choice == "low"    ? "settings.quality_low"
                                           : "settings.quality_auto";
    if (Engine::Text* t = m_qualityLabel.Get()) t->SetText(Engine::Localize(key));
}

void SettingsPopUp::NextQuality() {
    const std::string current = QualityChoice();
    // Stays 0 when the current choice is not in the list, so the first entry comes next; the last
    // entry wraps round to the first as well.
    size_t next = 0;
    for (size_t i = 0; i < std::size(c_Qualities); ++i)
        if (current == c_Qualities[i]) next = (i + 1) % std::size(c_Qualities);
    Engine::RenderQuality::Choose(c_Qualities[next]);
    // Written out at once instead of waiting for a later save.
    Engine::Prefs::Current().Save();
    UISound::Play("select");
    RefreshQualityLabel();
}

void SettingsPopUp::ApplyFullscreen(bool on) {
    if (Engine::Window* window = Engine::Window::Current())
        window->SetFullscreen(on);
    else
        Engine::Prefs::Current().SetInt(Engine::Window::c_FullscreenKey, on ? 1 : 0); // for the next windowed start
}

void SettingsPopUp::ApplyColorBlind(bool on) { AccessOptions::SetColorBlindSafe(on); }
void SettingsPopUp::ApplyLargeText(bool on) { AccessOptions::SetLargeText(on); }

void SettingsPopUp::OpenOnTop(const char* viewId) {
    UISound::Play("select");
    // Opened additively, so the settings stay open underneath and are there again when the page
    // closes.
    if (UIManager* ui = Ctx().screens.Get()) ui->OpenViewAdditive(viewId);
}

void SettingsPopUp::RefreshLanguageLabel() {
    if (Engine::Text* t = m_languageLabel.Get()) t->SetText(NativeName(Engine::Localizer::Instance().CurrentLocale()));
}

// Runs on a tap and also on each Refresh, which is how the stored setting takes effect again when
// the pop-up opens.
void SettingsPopUp::ApplySound(bool enabled) {
    if (SoundManager* sm = Ctx().sound.Get()) sm->SetSoundActive(enabled);
    if (SaveManager* save = Ctx().save.Get()) save->SetSoundEnabled(enabled);
    // The listener's volume is global and is set even without a sound manager. Muting this way
    // leaves the separate group volumes as the player set them.
    Engine::AudioListener::volume = enabled ? 1.0f : 0.0f;
}

void SettingsPopUp::ApplyHaptics(bool enabled) {
    if (HapticManager* h = Ctx().haptics.Get()) h->SetHapticsActive(enabled);
    if (SaveManager* save = Ctx().save.Get()) save->SetHapticsEnabled(enabled);
}

// Only stores the choice; nothing is scheduled or cancelled here.
void SettingsPopUp::ApplyNotifications(bool enabled) {
    if (SaveManager* save = Ctx().save.Get()) save->SetBool(ConstantKeys::PP_NotificationsEnabled, enabled);
}

void SettingsPopUp::NextLanguage() {
    if (m_languages.empty()) return;
    const std::string current = Engine::Localizer::Instance().CurrentLocale();
    auto it = std::find(m_languages.begin(), m_languages.end(), current);
    // Goes round the list: with English, French and German, German leads back to English. A
    // current locale that is not in the list, such as Spanish here, also leads to the first entry.
    const std::string next = (it == m_languages.end() || it + 1 == m_languages.end()) ? m_languages.front() : *(it + 1);
    UISound::Play("select");
    Engine::Localizer::SelectLocale(next);
    // Remembered by the game and applied at start (GameManager); the localizer's own record
    // is rewritten with the device language on every start, so it cannot carry a choice.
    if (SaveManager* save = Ctx().save.Get()) {
        // Read back after the selection, so what is stored is the locale actually in force.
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
    // The name screen is opened before the pop-up starts to close. Once the closing is complete,
    // the handler set in SettingsView::Initialize closes the settings view, leaving the name
    // screen open.
    Close();
}

void SettingsPopUp::OnPrivacy() {
    UISound::Play("select");
    UIManager* ui = Ctx().screens.Get();
    if (!ui) return;
    // Closes the view directly instead of through the pop-up, so the next step does not wait for
    // OnCloseComplete. SettingsView::Close still gives back the paused time.
    ui->CloseView(ViewId::Settings);
    AdManager* ads = Ctx().ads.Get();
    if (ads && ads->IsATECompatible()) {
        // This scheme opens the app's own page in the iOS settings, used here in place of the
        // consent screen.
        Engine::Application::OpenURL("app-settings:");
        return;
    }
    // On top of the current screen: the consent screen closes itself again afterwards.
    ui->OpenViewAdditive(ViewId::Gdpr);
}

// --- view --------------------------------------------------------------------------------

const Engine::FieldTable& SettingsView::FieldList() {
    static const Engine::FieldTable table = UIView::FieldList().With({
        Engine::Field("PauseTimeScale", &SettingsView::m_PauseTimeScale),
    });
    return table;
}

void SettingsView::BindNodes() {
    UIView::BindNodes();
    m_popup.Reset(RequireChild<SettingsPopUp>("Popup"));
}

void SettingsView::Initialize() {
    // Ties the two lifetimes together: the view stays open until the pop-up reports that its
    // closing is complete, and only then is removed through the UI manager.
    m_subs.Add(m_popup->OnCloseComplete.Subscribe([this] {
        if (UIManager* ui = Ctx().screens.Get()) ui->CloseView(ViewId::Settings);
    }));
}

void SettingsView::Open(std::any parameters) {
    UIView::Open(std::move(parameters));
    m_popup->Open();
    m_pausedTime = false;
    // A time scale of 0 means the game was already paused by something else. That pause is not
    // claimed here, so closing the settings does not end it.
    if (m_PauseTimeScale && Engine::Time::timeScale > 0.0f) {
        if (TimeManager* tm = Ctx().clock.Get()) {
            tm->Pause(true);
            // Set only when this view did the pausing; without a time manager it stays false and
            // Close has nothing to undo.
            m_pausedTime = true;
        }
    }
}

void SettingsView::Close() {
    UIView::Close();
    // However the view closes (its pop-up, the privacy button), the game goes on.
    if (m_pausedTime) {
        // Cleared before resuming, so a second Close does not lift a pause that someone else has
        // made since.
        m_pausedTime = false;
        if (TimeManager* tm = Ctx().clock.Get()) tm->Pause(false);
    }
}

// --- button ------------------------------------------------------------------------------

void SettingsButton::BindNodes() {
    // The Button is looked up on this very node, not among its children. Awake uses it without a
    // check, so a missing one is reported here.
    m_button.Reset(gameObject()->GetComponent<Engine::Button>());
    if (!m_button) FailRequiredChild("", "a SettingsButton needs a Button on the same node");
}

void SettingsButton::Awake() {
    // The settings open over the current screen, which stays open below.
    m_sub = m_button->onClick.Subscribe([this] {
        UISound::Play("select");
        if (UIManager* ui = Ctx().screens.Get()) ui->OpenViewAdditive(ViewId::Settings);
    });
}
