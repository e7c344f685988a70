/*
 * Drives three pop-ups: the privacy choice, the nickname editor and the passing message. In each,
 * BindNodes finds the nodes, Initialize subscribes to their events, and Open sets the text before
 * it opens the inner PopUp. The first two close in two steps: the PopUp is closed, and its
 * OnCloseComplete then closes the view or moves the game on. The message instead starts a timer
 * once its PopUp has finished opening, and closes PopUp and view together.
 */
#include "game/flow/GameManager.h"
#include "engine/core/FieldTable.h"
#include "game/ui/SideViews.h"

#include <cctype>
#include <cstring>
#include <utility>

#include "engine/localize/Localizer.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "game/core/ConstantKeys.h"
#include "game/core/StateManager.h"
#include "game/progression/PlayerProfile.h"
#include "game/services/ConsentManager.h"
#include "game/ui/FadingShape.h"
#include "game/ui/MenuRules.h"
#include "game/ui/UIManager.h"
#include "game/ui/UISound.h"

REGISTER_COMPONENT(GdprView)
REGISTER_COMPONENT(EditNameView)
REGISTER_COMPONENT(MessageView)

// --- consent -------------------------------------------------------------------------------

void GdprView::BindNodes() {
    UIView::BindNodes();
    m_popup.Reset(RequireChild<PopUp>("Popup"));
    m_accept.Reset(RequireChild<Engine::Button>("Popup/Accept"));
    m_decline.Reset(RequireChild<Engine::Button>("Popup/Decline"));
    m_content.Reset(RequireChild<Engine::Text>("Popup/Text"));
}

// Letters, digits and the characters in keep pass through, and other bytes become % and two hex
// digits: a blank, 0x20, turns into "%20". Since % itself is kept, an address that is already
// escaped is not escaped twice.
std::string GdprView::EscapeUri(const std::string& s) {
    static const char* keep = "-._~:/?#[]@!$&'()*+,;=%";
    std::string out;
    for (char ch : s) {
        // Where char is signed, bytes above 127 are negative, which isalnum does not accept and
        // which would index hex out of range.
        auto c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) || std::strchr(keep, ch)) {
            out += ch;
        } else {
            static const char* hex = "0123456789ABCDEF";
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string GdprView::ContentText() {
    std::string text = Engine::Localize("lbl.gdpr.content");
    const std::string open = "<link=\"" + EscapeUri(Engine::Localize("url.gdpr.details")) + "\"><color=#FFFFFF><u>";
    const std::string close = "</u></color></link>";
    // The search goes on after the inserted text. The closing replacement contains the closing
    // link tag itself, so searching again from the same place would find it each time and never
    // end.
    for (auto [from, to] : {std::pair<std::string, std::string>{"<link>", open}, {"</link>", close}})
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    return text;
}

void GdprView::Initialize() {
    m_subs.Add(m_accept->onClick.Subscribe([this] { Choose(c_Agree); }));
    m_subs.Add(m_decline->onClick.Subscribe([this] { Choose(c_Disagree); }));
    m_subs.Add(m_popup->OnCloseComplete.Subscribe([this] { OnPopupClosed(); }));
}

// The text is put together in code, so a language change has to build it again.
void GdprView::OnLocaleChanged() { m_content->SetText(ContentText()); }

void GdprView::Open(std::any parameters) {
    UIView::Open(std::move(parameters));
    // Choose works once per opening; without this reset the view could not be answered when it is
    // opened again.
    m_chosen = false;
    m_content->SetText(ContentText());
    m_popup->Open();
    // The loading screen covered the screen before this state: uncover it.
    if (FadingShape* fade = Ctx().fade.Get()) fade->Open(false);
}

void GdprView::Update() {
    // The back key answers "no" rather than leaving the player on this screen for ever.
    if (m_bOpened && !m_fading && Engine::Input::GetKeyDown(Engine::Key::Escape) && !Engine::Input::IsTextInputActive())
        Choose(c_Disagree);
}

void GdprView::Choose(int consent) {
    // Both buttons and the back key lead here; only the first answer of an opening is stored.
    if (m_chosen) return;
    m_chosen = true;
    if (ConsentManager* cm = Ctx().consent.Get())
        cm->SetConsent(consent);
    else
        Engine::Log::Error("[GDPR] No consent manager: the choice is not stored");
    UISound::Play("select");
    m_popup->Close();
}

void GdprView::OnPopupClosed() {
    GameManager* gm = Ctx().flow.Get();
    if (!gm) return;
    if (gm->CurrentState() == GameState::Gdpr)
        gm->ChangeState(GameState::Menu);
    else if (UIManager* ui = Ctx().screens.Get())
        ui->CloseView(ViewId::Gdpr); // opened from the settings
}

// --- nickname ------------------------------------------------------------------------------

const Engine::FieldTable& EditNameView::FieldList() {
    static const Engine::FieldTable table = UIView::FieldList().With({
        Engine::Field("maxLength", &EditNameView::m_maxLength),
    });
    return table;
}

void EditNameView::Deserialize(const Engine::Fields& f) {
    UIView::Deserialize(f);
    if (m_maxLength < 1) f.Fail("maxLength", "must be at least 1");
}

void EditNameView::BindNodes() {
    UIView::BindNodes();
    m_popup.Reset(RequireChild<PopUp>("Popup"));
    m_field.Reset(RequireChild<Engine::InputField>("Popup/PlayerName"));
    m_errorLabel.Reset(RequireChild<Engine::Text>("Popup/Error"));
    m_placeholder.Reset(RequireChild<Engine::Text>("Popup/PlayerName/Placeholder"));
    m_save.Reset(RequireChild<Engine::Button>("Popup/Save"));
}

void EditNameView::Initialize() {
    m_subs.Add(m_popup->OnCloseComplete.Subscribe([this] {
        if (UIManager* ui = Ctx().screens.Get()) ui->CloseView(ViewId::EditName);
    }));
    m_subs.Add(m_save->onClick.Subscribe([this] { Submit(); }));
    m_subs.Add(m_field->onEndEdit.Subscribe([this](const std::string&) { // Return in the field saves
        // An end of editing without Return pressed in this frame saves nothing.
        if (Engine::Input::GetKeyDown(Engine::Key::Return)) Submit();
    }));
}

void EditNameView::Open(std::any parameters) {
    UIView::Open(std::move(parameters));
    PlayerProfile* profile = Ctx().Profile();
    std::string current = profile ? profile->GetPlayerName() : "";
    // The name given at the first start is only a placeholder: the field starts empty.
    const bool generated = current.empty() || current.rfind("Player#", 0) == 0;
    // The rfind from position 0 tests only the start of the name. So "Player#12" gives an empty
    // field with the localised hint, while "Ace" fills the field and serves as its placeholder
    // too.
    m_field->SetTextWithoutNotify(generated ? "" : current);
    if (m_placeholder) m_placeholder->SetText(generated ? Engine::Localize("name.placeholder") : current);
    m_error.clear();
    m_errorLabel->SetText("");
    m_popup->Open();
}

// An empty name from CleanNickname means refusal, and errorKey picks the reason, whose text is
// given the length limit. A refusal returns before anything is stored and leaves the pop-up open.
bool EditNameView::Submit() {
    std::string errorKey;
    std::string name = MenuRules::CleanNickname(m_field->text(), m_maxLength, errorKey);
    m_error = errorKey.empty() ? "" : Engine::LocalizeFormat(errorKey, {std::to_string(m_maxLength)});
    if (name.empty()) {
        m_errorLabel->SetText(m_error);
        UISound::Play("error");
        return false;
    }
    m_errorLabel->SetText("");
    if (PlayerProfile* profile = Ctx().Profile()) {
        // The callback keeps a handle, not this, because the view may be gone when it runs. An
        // error there only shows a message: the pop-up is closed below without looking at the
        // outcome.
        profile->SetPlayerName(name, [self = Engine::Handle<EditNameView>(this)](const std::string& error) {
            EditNameView* v = self.Get();
            if (v && !error.empty()) MessageView::Show(v->Ctx(), Engine::Localize("name.offline"));
        });
    }
    UISound::Play("select");
    m_popup->Close();
    return true;
}

// --- message -------------------------------------------------------------------------------

const Engine::FieldTable& MessageView::FieldList() {
    static const Engine::FieldTable table = UIView::FieldList().With({
        Engine::Field("displayTime", &MessageView::m_displayTime),
    });
    return table;
}

void MessageView::Deserialize(const Engine::Fields& f) {
    UIView::Deserialize(f);
    if (m_displayTime <= 0.0f) f.Fail("displayTime", "must be above 0");
}

void MessageView::BindNodes() {
    UIView::BindNodes();
    m_popup.Reset(RequireChild<PopUp>("Popup"));
}

void MessageView::Initialize() {
    m_subs.Add(m_popup->OnOpenComplete.Subscribe([this] {
        // A timer still running from an earlier opening would close the new message too soon.
        if (m_closeRoutine) StopRoutine(m_closeRoutine);
        m_closeRoutine = StartRoutine(CloseLater());
    }));
}

void MessageView::Open(std::any parameters) {
    std::string text;
    // Must come before parameters is moved from below. The pointer form of any_cast gives null for
    // anything but a std::string, and the message is then blank.
    if (auto* s = std::any_cast<std::string>(&parameters)) text = *s;
    UIView::Open(std::move(parameters));
    m_popup->SetMessage(text);
    m_popup->Open();
}

Engine::Routine MessageView::CloseLater() {
    // Real time: a message shown while the game is paused still goes away.
    co_await Engine::WaitForSecondsRealtime(m_displayTime);
    // The id is cleared first: this routine is about to end, and the next opening must not try to
    // stop it.
    m_closeRoutine = {};
    m_popup->Close();
    if (UIManager* ui = Ctx().screens.Get()) ui->CloseView(ViewId::Message);
}

void MessageView::Show(const ScreenContext& ctx, const std::string& text) {
    Engine::Log::Info("[Message] " + text);
    // The parameter must hold exactly a std::string, the type Open looks for.
    if (UIManager* ui = ctx.screens.Get()) ui->OpenViewAdditive(ViewId::Message, std::string(text));
}
