/*
 * Edits one line of text while focused and shows it through child Text components. Typing,
 * Backspace and SetText all end in SetTextWithoutNotify, which filters and cuts the value before
 * Refresh shows it; SetText adds the change event. m_focused pairs each StartTextInput with one
 * StopTextInput, whether the edit ends by Return, deselection or disabling. Update handles keys
 * only while focused and then places the caret.
 */
#include "engine/ui/InputField.h"

#include <cmath>

#include "engine/core/FieldTable.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Font.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/Text.h"

namespace Engine {

REGISTER_COMPONENT(InputField)

const Engine::FieldTable& InputField::FieldList() {
    static const Engine::FieldTable table = Selectable::FieldList().With({
        Engine::Field("characterLimit", &InputField::m_characterLimit),
        Engine::EnumField("contentType", &InputField::m_contentType,
                          {{"Standard", ContentType::Standard},
                           {"Alphanumeric", ContentType::Alphanumeric},
                           {"Name", ContentType::Name}}),
        Engine::Field("text", &InputField::m_text),
    });
    return table;
}

void InputField::Deserialize(const Fields& f) {
    Selectable::Deserialize(f);
    // Set after the base has run, so 1.0 wins over whatever it left there.
    m_pressScale = 1.0f;
}

void InputField::Awake() {
    Selectable::Awake();
    if (Transform* t = transform()->FindDeep("Text")) m_textComponent.Reset(t->gameObject()->GetComponent<Text>());
    if (Transform* t = transform()->FindDeep("Placeholder")) m_placeholder.Reset(t->gameObject()->GetComponent<Text>());
    if (Text* txt = m_textComponent.Get()) {
        // The caret lives beside the text, sized to its font.
        GameObject* go = gameObject()->world()->CreateObject("Caret", txt->transform()->parent());
        auto* rt = go->AddComponent<RectTransform>();
        rt->SetSizeDelta({6.0f, txt->fontSize() * 1.1f});
        auto* img = go->AddComponent<UIImage>();
        img->SetColor(txt->color());
        img->SetRaycastTarget(false);
        // Hidden until Update shows it for a focused field.
        go->SetActive(false);
        m_caret.Reset(img);
    }
    // Passes the loaded value through the filter and limit without raising an event.
    SetTextWithoutNotify(m_text);
}

// Control characters and DEL are refused for every content type. Name takes code points from 0xC0
// up, so U+00E9 passes while 0x80 to 0xBF do not.
bool InputField::Accepts(uint32_t cp) const {
    if (cp < 32 || cp == 127) return false;
    bool alnum = (cp >= '0' && cp <= '9') || (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z');
    switch (m_contentType) {
    case ContentType::Standard: return cp != '<' && cp != '>'; // no rich-text tags in typed text
    case ContentType::Alphanumeric: return alnum;
    case ContentType::Name: return alnum || cp == ' ' || cp == '_' || cp == '-' || cp == '.' || cp >= 0xC0;
    }
    return false;
}

void InputField::SetTextWithoutNotify(const std::string& t) {
    // Built apart from m_text because t may be m_text itself, as in Awake.
    std::string out;
    size_t i = 0, n = 0;
    while (i < t.size()) {
        uint32_t cp = DecodeUtf8(t, i);
        if (!Accepts(cp)) continue;
        // Only accepted code points count: with a limit of 3, "a<bcd" becomes "abc".
        if (m_characterLimit > 0 && int(n) >= m_characterLimit) break;
        AppendUtf8(out, cp);
        ++n;
    }
    m_text = out;
    Refresh();
}

void InputField::SetText(const std::string& t) {
    std::string before = m_text;
    SetTextWithoutNotify(t);
    // Compares the filtered result, so typing at the limit or a refused character raises nothing.
    if (m_text != before) onValueChanged.Invoke(m_text);
}

void InputField::Type(const std::string& utf8) {
    if (utf8.empty()) return;
    SetText(m_text + utf8);
}

void InputField::Refresh() {
    if (Text* t = m_textComponent.Get()) {
        // Typed text is shown literally, not read as markup.
        t->m_richText = false;
        t->SetText(m_text);
    }
    if (Text* p = m_placeholder.Get()) p->gameObject()->SetActive(m_text.empty());
}

void InputField::ActivateInputField() {
    if (m_focused || !IsInteractable()) return;
    // Set before selecting, so a click arriving again during selection returns at the guard.
    m_focused = true;
    m_caretTime = Time::unscaledTime;
    Input::StartTextInput();
    if (EventSystem* es = EventSystem::current()) es->SetSelectedGameObject(gameObject());
}

void InputField::DeactivateInputField() {
    if (!m_focused) return;
    // Cleared before the event, so a deselection that follows Return, or a handler calling back
    // in, does not raise onEndEdit twice.
    m_focused = false;
    Input::StopTextInput();
    if (UIImage* c = m_caret.Get()) c->gameObject()->SetActive(false);
    onEndEdit.Invoke(m_text);
}

void InputField::OnPointerClick(PointerEventData&) { ActivateInputField(); }
void InputField::OnDeselect() { DeactivateInputField(); }
// Ends text input but raises no onEndEdit; the value typed so far is kept.
void InputField::OnDisable() {
    Selectable::OnDisable();
    if (m_focused) {
        m_focused = false;
        Input::StopTextInput();
    }
}

void InputField::Update() {
    Selectable::Update();
    if (!m_focused) return;
    // Typed text is taken before Return, so characters from the same frame are in the value
    // onEndEdit receives.
    if (!Input::inputString().empty()) {
        Type(Input::inputString());
        m_caretTime = Time::unscaledTime;
    }
    if (Input::GetKeyDown(Key::Backspace) && !m_text.empty()) {
        std::string t = m_text;
        PopUtf8(t);
        SetText(t);
        m_caretTime = Time::unscaledTime;
    }
    if (Input::GetKeyDown(Key::Return)) {
        DeactivateInputField();
        if (EventSystem* es = EventSystem::current(); es && es->selected() == gameObject())
            es->SetSelectedGameObject(nullptr);
        // Leaves before the caret code, which would show the caret just hidden.
        return;
    }
    // Caret after the last glyph, blinking twice a second on real time.
    if (UIImage* caret = m_caret.Get()) {
        Text* t = m_textComponent.Get();
        // One-second cycle: 0.3 s after the last edit the caret shows, at 0.7 s it is hidden. Each
        // edit restarts the cycle, which keeps it visible while typing.
        bool on = std::fmod(Time::unscaledTime - m_caretTime, 1.0) < 0.5;
        caret->gameObject()->SetActive(on);
        if (t && on) {
            const TextLayout& lay = t->Layout();
            RectTransform* trt = t->rectTransform();
            glm::vec2 p{trt->rect().min.x, trt->rect().center().y};
            if (!lay.lineWidths.empty()) {
                glm::vec2 frac = AnchorFraction(t->m_alignment);
                p.x = trt->rect().min.x + (trt->rect().width() - lay.lineWidths.back()) * frac.x +
                      lay.lineWidths.back() + 4.0f;
            } else {
                // No line yet: the caret stands where the alignment would put empty text, 100 of
                // 200 when centred.
                glm::vec2 frac = AnchorFraction(t->m_alignment);
                p.x = trt->rect().min.x + trt->rect().width() * frac.x;
            }
            // The point is in the text's local space but the caret hangs under the text's parent,
            // so it goes through world space.
            glm::vec3 world = trt->transform()->TransformPoint({p, 0.0f});
            glm::vec3 local = caret->transform()->parent()->InverseTransformPoint(world);
            auto* crt = caret->rectTransform();
            crt->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
            // Anchored to the parent's centre: offset from there.
            glm::vec2 parentCentre = crt->parentRect().center();
            crt->SetAnchoredPosition(glm::vec2(local) - parentCentre);
        }
    }
}

} // namespace Engine
