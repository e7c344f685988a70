#pragma once
// The settings pop-up ("settings"), a scrolling list: the sound, haptics and reminder switches,
// the music, effects and voice volumes, the drawing quality and full screen, the colour-safe
// damage diagram and larger text, the language, the nickname editor, the controls and credits
// pages, the support page, where the privacy rules apply the way back to the consent screen,
// and the progress reset (after a question). The switches show the saved values each time the pop-up opens and
// apply them again, so what the player sees is what the game does.
#include <string>
#include <vector>

#include "engine/core/Handle.h"
#include "game/ui/PopUp.h"
#include "game/ui/ScreenContext.h"
#include "game/ui/UIView.h"

namespace Engine {
class Button;
class GameObject;
class Text;
} // namespace Engine

namespace Veko::UI {
class ToggleButton;
}

class SettingsPopUp : public Engine::ComponentT<SettingsPopUp, PopUp> {
public:
    static constexpr const char* c_TypeName = "SettingsPopUp";

    bool m_hasSoundButton = true;
    bool m_hasHapticsButton = true;
    bool m_hasNotificationsButton = true;
    // The support page; the button is hidden when there is none.
    std::string m_supportURL;
    // The languages the language button goes through, in order (string file names).
    std::vector<std::string> m_languages{"English", "French", "German", "Spanish"};

    void Deserialize(const Engine::Fields& f) override;

    static const Engine::FieldTable& FieldList();
    void BindNodes() override;
    void Awake() override;
    void Open() override;

    // Each switch's effect, as its handler runs it.
    void ApplySound(bool enabled);
    void ApplyHaptics(bool enabled);
    void ApplyNotifications(bool enabled);
    // The next language of the list after the current one, selected and remembered.
    void NextLanguage();
    // A mixer group's volume ("Music", "Effects", "Voices") one step (a tenth) up or down.
    void StepVolume(const std::string& group, int steps);
    // The next drawing quality: automatic, high, medium, low, automatic...
    void NextQuality();
    // "auto", "high", "medium" or "low": the player's choice.
    static std::string QualityChoice();
    void ApplyFullscreen(bool on);
    void ApplyColorBlind(bool on);
    void ApplyLargeText(bool on);
    static constexpr const char* c_Qualities[] = {"auto", "high", "medium", "low"};

private:
    void Refresh();
    void RefreshLanguageLabel();
    void OnSupport();
    void OnNickname();
    void OnPrivacy();
    void RefreshVolumes();
    void RefreshQualityLabel();
    void OpenOnTop(const char* viewId);
    struct VolumeRow {
        std::string group;
        Engine::Handle<Engine::Text> value;
        Engine::Handle<Engine::Button> minus, plus;
    };
    Engine::Handle<Veko::UI::ToggleButton> m_soundToggle, m_hapticsToggle, m_notificationsToggle;
    Engine::Handle<Veko::UI::ToggleButton> m_fullscreenToggle, m_colorBlindToggle, m_largeTextToggle;
    Engine::Handle<Engine::Button> m_privacyButton, m_supportButton, m_nicknameButton, m_languageButton;
    Engine::Handle<Engine::Button> m_qualityButton, m_controlsButton, m_creditsButton, m_resetButton;
    Engine::Handle<Engine::Text> m_languageLabel, m_qualityLabel;
    Engine::Handle<Engine::GameObject> m_hapticsNote;
    std::vector<VolumeRow> m_volumes;
    Engine::SubscriptionSet m_subs;
    static constexpr float c_Unplaced = -1e9f;
    float m_supportX = c_Unplaced; // the support button's authored place beside privacy
};

class SettingsView : public Engine::ComponentT<SettingsView, UIView> {
public:
    static constexpr const char* c_TypeName = "SettingsView";
    bool m_PauseTimeScale = true;

    static const Engine::FieldTable& FieldList();
    void BindNodes() override;
    void Initialize() override;
    void Open(std::any parameters = {}) override;
    void Close() override;

private:
    Engine::Handle<SettingsPopUp> m_popup;
    Engine::SubscriptionSet m_subs;
    // Time was running when the settings paused it (a paused game stays paused after).
    bool m_pausedTime = false;
};

// A button that opens the settings on top of the current view.
class SettingsButton : public Engine::ComponentT<SettingsButton> {
public:
    const ScreenContext& Ctx() const { return ScreenContextOf(*this); }
    static constexpr const char* c_TypeName = "SettingsButton";
    void BindNodes() override;
    void Awake() override;

private:
    Engine::Handle<Engine::Button> m_button;
    Engine::Subscription m_sub;
};
