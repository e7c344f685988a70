#pragma once
// The screens the settings open on top of themselves: the credits (the licences of the code
// and of everything shipped with it, in a scrolling page), the controls (every binding of
// touch, mouse, keyboard and pad) and the question before the progress is reset.
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "game/ui/UIView.h"

namespace Engine {
class Button;
class ScrollRect;
class Text;
class RectTransform;
} // namespace Engine

// A page of text in a scroll list, closed by its button or the back key; the arrows and the
// pad's d-pad scroll it while held.
class TextPageView : public Engine::ComponentT<TextPageView, UIView> {
public:
    static constexpr const char* c_TypeName = "TextPageView";
    // Canvas units per second the held keys scroll.
    float m_keyScrollSpeed = 1800.0f;

    void BindNodes() override;
    void Update() override;
    Engine::ScrollRect* Scroll() const { return m_scroll.Get(); }

protected:
    Engine::Handle<Engine::ScrollRect> m_scroll;
    Engine::Handle<Engine::RectTransform> m_content;
    Engine::SubscriptionSet m_subs;
};

// The licences file (resource "licenses"), cut in blocks of lines of which only those in view
// are laid out and drawn: the file is long.
class CreditsView : public Engine::ComponentT<CreditsView, TextPageView> {
public:
    static constexpr const char* c_TypeName = "CreditsView";
    static constexpr const char* c_Resource = "licenses";
    static constexpr int c_LinesPerBlock = 24;
    float m_fontSize = 30.0f;

    void Deserialize(const Engine::Fields& f) override;

    static const Engine::FieldTable& FieldList();
    void Open(std::any parameters = {}) override;
    void Update() override;
    // The text shown ("" before the first opening).
    const std::string& Shown() const { return m_text; }
    size_t BlockCount() const { return m_blocks.size(); }
    size_t ActiveBlockCount() const;
    // The file's lines with the lines of each paragraph joined (the page wraps them).
    static std::vector<std::string> Reflow(const std::vector<std::string>& lines);

private:
    void Build();
    void ShowBlocksInView();
    std::string m_text;
    std::vector<Engine::Handle<Engine::Text>> m_blocks;
};

// The bindings, in the player's language.
class ControlsView : public Engine::ComponentT<ControlsView, TextPageView> {
public:
    static constexpr const char* c_TypeName = "ControlsView";
    void BindNodes() override;
    void Open(std::any parameters = {}) override;
    void OnLocaleChanged() override;
    // The list as shown (rich text).
    static std::string BindingsText();

private:
    void Refresh();
    Engine::Handle<Engine::Text> m_text;
};

// "Reset progress?": keep closes the question, reset marks the reset and starts the game again.
class ResetProgressView : public Engine::ComponentT<ResetProgressView, UIView> {
public:
    static constexpr const char* c_TypeName = "ResetProgressView";
    void BindNodes() override;
    void Cancel();
    void Confirm();

private:
    Engine::SubscriptionSet m_subs;
};
