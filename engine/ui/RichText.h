#pragma once
// Rich text: inline tags over plain text, and the line layout of the result.
//   <size=60>big</size>   <size=150%>bigger</size>   <color=#ffcc00>gold</color>
//   <color=red>...</color>   <b>bold</b>   <sprite name="trophy"> (a Font Awesome icon)
//   <br> (line break)   <u>underlined</u>
//   <link="https://...">words</link> (a link: LinkAt finds its id under a point)
// A tag that is not one of these is shown as written.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"

namespace Engine {

class Font;

struct RichGlyph {
    uint32_t codepoint = 0; // '\n' for a line break; the icon's code point for a sprite
    bool sprite = false;
    std::string spriteName;
    float size = 0.0f; // canvas units
    glm::vec4 color{1.0f};
    bool bold = false;
    bool underline = false;
    int link = -1; // index into RichText::links, -1 outside a link
};

struct RichText {
    std::vector<RichGlyph> glyphs;
    std::string plain;              // the text without tags (sprites left out)
    std::vector<std::string> links; // the ids of the <link> tags, in order
};

RichText ParseRichText(const std::string& text, float size, glm::vec4 color, bool rich = true);
// "#rgb", "#rrggbb", "#rrggbbaa" or a colour name; false when not a colour.
bool ParseColor(const std::string& s, glm::vec4& out);

struct TextSettings {
    Font* font = nullptr;     // regular glyphs
    Font* boldFont = nullptr; // <b> (falls back to font)
    Font* iconFont = nullptr; // sprite glyphs
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;
    float lineSpacing = 1.0f;
    float characterSpacing = 0.0f; // em
    bool bestFit = false;
    float minSize = 10.0f; // best fit range, canvas units
    float maxSize = 0.0f;  // 0: the text's own size
};

struct PlacedGlyph {
    uint32_t codepoint = 0;
    Font* font = nullptr;
    float size = 0.0f;
    glm::vec2 pen{0.0f}; // on the baseline, local space
    glm::vec4 color{1.0f};
    int line = 0;
};

// A stretch of one line: an underline to draw, or the area a link takes clicks in.
struct TextSpan {
    UIRect rect; // local space
    glm::vec4 color{1.0f};
    int link = -1;
};

struct TextLayout {
    std::vector<PlacedGlyph> glyphs;
    std::vector<TextSpan> underlines;
    std::vector<TextSpan> linkAreas;
    std::vector<std::string> links;
    std::vector<float> lineWidths;
    glm::vec2 contentSize{0.0f}; // widest line, total height
    float scale = 1.0f;          // best-fit factor applied to every size
};

// Lays the glyphs out in the rectangle (local space).
TextLayout LayoutRichText(const RichText& text, const TextSettings& s, const UIRect& rect);
// Width of the text on one line and height of it wrapped at width (width <= 0: no wrapping).
glm::vec2 MeasureRichText(const RichText& text, const TextSettings& s, float width);

} // namespace Engine
