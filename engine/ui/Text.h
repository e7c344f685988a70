#pragma once
// A label: rich text in a font role ("display", "plain", ...) at a size in canvas units, with
// alignment, wrapping, best fit, and an outline or a drop shadow.
#include <string>

#include "engine/ui/Graphic.h"
#include "engine/ui/RichText.h"

namespace Engine {

class Text : public ComponentT<Text, Graphic> {
public:
    static constexpr const char* c_TypeName = "Text";

    const std::string& text() const { return m_text; }
    void SetText(const std::string& t);
    // The text without tags.
    std::string plainText() const;
    float fontSize() const { return m_fontSize; }
    void SetFontSize(float s);
    // Every label's sizes times this (the larger-text setting: 1 normal); labels lay out
    // again with the new size.
    static void SetSizeScale(float scale);
    static float SizeScale() { return s_sizeScale; }
    const std::string& fontRole() const { return m_font; }
    void SetFont(const std::string& role);

    TextAnchor m_alignment = TextAnchor::MiddleCenter;
    bool m_wrap = true;
    bool m_richText = true;
    bool m_bestFit = false;
    float m_minSize = 10.0f;
    float m_lineSpacing = 1.0f;
    float m_characterSpacing = 0.0f;
    bool m_uppercase = false;
    glm::vec4 m_outlineColor{0, 0, 0, 0};
    float m_outlineWidth = 0.0f; // canvas units
    glm::vec4 m_shadowColor{0, 0, 0, 0};
    glm::vec2 m_shadowOffset{0.0f, -4.0f};

    void PopulateMesh(std::vector<UIMesh>& out) override;
    glm::vec2 PreferredSize() override;
    // A label that layout measures gets measured again when it turns on or off.
    void OnEnable() override { NoteContentChanged(); }
    void OnDisable() override { NoteContentChanged(); }
    void Deserialize(const Fields& f) override;
    static const Engine::FieldTable& FieldList();

    // The glyph layout in the current rectangle (cached while nothing changes).
    const TextLayout& Layout();
    // The id of the link at a point in local space ("" when there is none).
    std::string LinkAt(glm::vec2 local);
    TextSettings Settings() const;

private:
    std::string Shown() const;
    float ShownSize() const { return m_fontSize * s_sizeScale; }
    static inline float s_sizeScale = 1.0f;

    std::string m_text;
    std::string m_font = "plain";
    float m_fontSize = 40.0f;

    // Layout cache.
    TextLayout m_layout;
    std::string m_cacheText;
    UIRect m_cacheRect{};
    float m_cacheSize = -1.0f;
    glm::vec4 m_cacheColor{-1.0f};
    unsigned m_cacheKey = 0;
    std::string m_cacheFont;
    glm::vec3 m_cacheSpacing{-1.0f};
};

} // namespace Engine
