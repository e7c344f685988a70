#pragma once
// A one-line text entry (the nickname): a click focuses it and asks the platform for typed
// text; typing appends up to the character limit, Backspace erases, Return ends the edit and
// so does a press elsewhere. Children "Text" and "Placeholder" (Text) show the value or the
// hint; a blinking caret is drawn after the last character.
#include <string>

#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"

namespace Engine {

class Text;
class UIImage;

class InputField : public ComponentT<InputField, Selectable>, public IPointerClickHandler, public IDeselectHandler {
public:
    static constexpr const char* c_TypeName = "InputField";
    enum class ContentType { Standard, Alphanumeric, Name };

    int m_characterLimit = 0; // code points; 0: no limit
    ContentType m_contentType = ContentType::Standard;
    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;

    const std::string& text() const { return m_text; }
    // Sets the value (cut to the limit) without raising onValueChanged.
    void SetTextWithoutNotify(const std::string& t);
    void SetText(const std::string& t);
    bool isFocused() const { return m_focused; }
    void ActivateInputField();
    void DeactivateInputField();
    // Typed text as if it came from the keyboard (filtered and limited).
    void Type(const std::string& utf8);

    void Awake() override;
    void Update() override;
    void OnDisable() override;
    void OnPointerClick(PointerEventData& e) override;
    void OnDeselect() override;
    void Deserialize(const Fields& f) override;
    static const Engine::FieldTable& FieldList();

private:
    bool Accepts(uint32_t cp) const;
    void Refresh();
    std::string m_text;
    bool m_focused = false;
    Handle<Text> m_textComponent, m_placeholder;
    Handle<UIImage> m_caret;
    double m_caretTime = 0.0;
};

} // namespace Engine
