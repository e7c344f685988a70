/*
 * Lays out a rich text label and turns it into meshes. Layout() parses and places the text only
 * when one of its inputs differs from the cached copy; LinkAt and PopulateMesh read that result,
 * while PreferredSize measures afresh on each call. PopulateMesh fetches glyph bitmaps at their
 * on-screen pixel size and groups the quads by font atlas. The setters ignore equal values and
 * otherwise report a content change. One static scale multiplies the font size of every label.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/core/FieldTable.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/Template.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/LayoutUtility.h"

namespace Engine {

REGISTER_COMPONENT(Text)

std::string Text::Shown() const {
    if (!m_uppercase) return m_text;
    std::string s = m_text;
    // Upper-case outside tags only, ASCII letters.
    bool inTag = false;
    // Tags are skipped because their names and values may depend on case: "<b>hi</b>" becomes
    // "<b>HI</b>". The cast is required, as toupper is undefined for the negative values that
    // bytes of multi-byte characters can have.
    for (auto& c : s) {
        if (c == '<')
            inTag = true;
        else if (c == '>')
            inTag = false;
        else if (!inTag)
            c = char(std::toupper(static_cast<unsigned char>(c)));
    }
    return s;
}

void Text::SetText(const std::string& t) {
    // Code that sets the same text every frame therefore does not report a change each time.
    if (t == m_text) return;
    m_text = t;
    NoteContentChanged();
}
void Text::SetFontSize(float s) {
    if (s == m_fontSize) return;
    m_fontSize = s;
    NoteContentChanged();
}
void Text::SetFont(const std::string& role) {
    if (role == m_font) return;
    m_font = role;
    NoteContentChanged();
}

// Parses m_text rather than Shown(), so the result keeps its original case even when the label is
// drawn in capitals.
std::string Text::plainText() const { return ParseRichText(m_text, m_fontSize, m_color, m_richText).plain; }

void Text::SetSizeScale(float scale) {
    // NaN, infinity, zero and negative values all fall back to the normal size.
    if (!std::isfinite(scale) || scale <= 0.0f) scale = 1.0f;
    if (scale == s_sizeScale) return;
    s_sizeScale = scale;
    // Measured labels change size: the layout pass runs again (drawn ones follow by their cache).
    LayoutUtility::MarkDirty();
}

TextSettings Text::Settings() const {
    TextSettings s;
    s.font = Fonts::Get(m_font);
    // Only the "plain" role has a separate bold font here; other roles use the same font for bold
    // text.
    s.boldFont = m_font == "plain" ? Fonts::Get("plain_bold") : s.font;
    s.iconFont = Fonts::Get("icons");
    s.alignment = m_alignment;
    s.wrap = m_wrap;
    s.lineSpacing = m_lineSpacing;
    s.characterSpacing = m_characterSpacing;
    s.bestFit = m_bestFit;
    // The lower limit scales along with the upper one, so best fit keeps its proportions: at scale
    // 1.5 a range of 10 to 40 becomes 15 to 60.
    s.minSize = m_minSize * s_sizeScale;
    s.maxSize = ShownSize();
    return s;
}

const TextLayout& Text::Layout() {
    RectTransform* rt = rectTransform();
    UIRect r = rt ? rt->rect() : UIRect{};
    // Packs the alignment and the flags into one number to compare. The alignment has to stay
    // below 16, or it would run into the wrap bit; alignment 4 with wrap and rich text on gives 4
    // + 16 + 64 = 84.
    unsigned key = unsigned(m_alignment) | (unsigned(m_wrap) << 4) | (unsigned(m_bestFit) << 5) |
                   (unsigned(m_richText) << 6) | (unsigned(m_uppercase) << 7);
    // The copy is made only for capitals; otherwise the reference below binds straight to m_text.
    const std::string shownUpper = m_uppercase ? Shown() : std::string();
    const std::string& shown = m_uppercase ? shownUpper : m_text;
    // Every setting that affects the layout needs a comparison here and a stored copy below, or
    // the label keeps a stale layout. The size scale is covered by ShownSize(). The cached size
    // starts at -1, so a label with an ordinary size is laid out on its first call.
    if (shown != m_cacheText || r.min != m_cacheRect.min || r.max != m_cacheRect.max || ShownSize() != m_cacheSize ||
        m_color != m_cacheColor || key != m_cacheKey || m_font != m_cacheFont || m_lineSpacing != m_cacheSpacing.x ||
        m_characterSpacing != m_cacheSpacing.y || m_minSize != m_cacheSpacing.z) {
        m_layout = LayoutRichText(ParseRichText(shown, ShownSize(), m_color, m_richText), Settings(), r);
        m_cacheText = shown;
        m_cacheRect = r;
        m_cacheSize = ShownSize();
        m_cacheColor = m_color;
        m_cacheKey = key;
        m_cacheFont = m_font;
        m_cacheSpacing = {m_lineSpacing, m_characterSpacing, m_minSize};
    }
    return m_layout;
}

// The point is in the same space as the label's rectangle. Where areas overlap the first one wins,
// and going through Layout() keeps the areas current with the text.
std::string Text::LinkAt(glm::vec2 local) {
    const TextLayout& lay = Layout();
    for (const TextSpan& a : lay.linkAreas)
        if (a.rect.Contains(local) && a.link >= 0 && size_t(a.link) < lay.links.size())
            return lay.links[size_t(a.link)];
    return "";
}

glm::vec2 Text::PreferredSize() {
    RichText t = ParseRichText(Shown(), ShownSize(), m_color, m_richText);
    TextSettings s = Settings();
    glm::vec2 oneLine = MeasureRichText(t, s, 0.0f);
    RectTransform* rt = rectTransform();
    float w = rt ? rt->rect().width() : 0.0f;
    // The width returned is still that of the unwrapped line; only the height comes from wrapping.
    // A 300-wide line in a 200-wide rectangle that wraps to two lines reports 300 by the height of
    // two. The current width must therefore be settled before the height is meaningful.
    if (m_wrap && w > 0 && oneLine.x > w) return {oneLine.x, MeasureRichText(t, s, w).y};
    return oneLine;
}

namespace {
void AddUnderlines(const TextLayout& lay, std::vector<UIMesh>& out) {
    if (lay.underlines.empty()) return;
    UIMesh lines; // untextured: drawn white, tinted
    for (const TextSpan& u : lay.underlines) lines.AddQuad(u.rect.min, u.rect.max, {0, 0, 1, 1}, u.color);
    out.push_back(std::move(lines));
}

// Whether a glyph mesh was made for an atlas texture its font no longer has.
bool PointsAtOldAtlas(const std::vector<UIMesh>& meshes, const TextLayout& lay) {
    for (const auto& m : meshes)
        for (const PlacedGlyph& g : lay.glyphs)
            if (m.texture != g.font->atlas().get() && m.alphaTexture) return true;
    return false;
}
} // namespace

void Text::PopulateMesh(std::vector<UIMesh>& out) {
    const TextLayout& lay = Layout();
    if (lay.glyphs.empty()) return;
    // Pixels per canvas unit where this label is drawn (the canvas scale times its own).
    float scale = std::max(std::fabs(transform()->lossyScale().x), 0.01f);
    // One mesh per font atlas.
    auto meshFor = [&](Font* f) -> UIMesh& {
        for (auto& m : out)
            if (m.texture == f->atlas().get()) return m;
        // Growing the vector can move its elements, so a returned reference is good only until the
        // next call; emit uses it immediately.
        out.push_back({});
        out.back().texture = f->atlas().get();
        out.back().alphaTexture = true;
        return out.back();
    };
    auto emit = [&](glm::vec2 offset, const glm::vec4* colorOverride) {
        for (const PlacedGlyph& g : lay.glyphs) {
            // Rasterises at the size seen on screen to stay sharp, with a floor of 4 pixels. Size
            // 40 at scale 1.5 asks for 60 pixels, and k = 40 / 60 then converts the bitmap's
            // measurements back to canvas units.
            int px = std::max(4, int(std::lround(g.size * scale)));
            const GlyphBitmap& b = g.font->Bitmap(g.codepoint, px);
            // Glyphs without a drawable bitmap add no quad; the pen positions come from the
            // layout, so the spacing is unaffected.
            if (!b.valid || b.size.x <= 0) continue;
            float k = g.size / float(px);
            glm::vec2 mn = g.pen + b.offset * k + offset;
            glm::vec2 mx = mn + b.size * k;
            glm::vec4 c = colorOverride ? *colorOverride : g.color;
            // Multiplying by the glyph's own alpha fades the shadow and outline with the text: 0.5
            // on a glyph at 0.4 gives 0.2.
            if (colorOverride) c.a *= g.color.a;
            meshFor(g.font).AddQuad(mn, mx, b.uv, c);
        }
    };
    // Quads are appended in paint order within a mesh: shadow first, then outline, then the text
    // itself.
    if (m_shadowColor.a > 0) emit(m_shadowOffset, &m_shadowColor);
    if (m_outlineWidth > 0 && m_outlineColor.a > 0) {
        const float w = m_outlineWidth;
        // The diagonals use 0.7, close to 1/√2, so all eight copies sit about the same distance
        // out: for w = 2 a diagonal is 1.98 long. An outline therefore adds eight quads per
        // visible glyph.
        const glm::vec2 dirs[8] = {{w, 0},
                                   {-w, 0},
                                   {0, w},
                                   {0, -w},
                                   {w * 0.7f, w * 0.7f},
                                   {-w * 0.7f, w * 0.7f},
                                   {w * 0.7f, -w * 0.7f},
                                   {-w * 0.7f, -w * 0.7f}};
        for (auto& d : dirs) emit(d, &m_outlineColor);
    }
    emit({0, 0}, nullptr);
    AddUnderlines(lay, out);
    // A bitmap may have grown the atlas while emitting: quads made before that point at the
    // old pixels. Rebuild once against the final atlas.
    if (PointsAtOldAtlas(out, lay)) {
        out.clear();
        emit({0, 0}, nullptr);
        AddUnderlines(lay, out);
    }
}

const Engine::FieldTable& Text::FieldList() {
    static const Engine::FieldTable table = Graphic::FieldList().With({
        Engine::Field("text", &Text::m_text),
        Engine::Field("font", &Text::m_font),
        Engine::Field("fontSize", &Text::m_fontSize),
        Engine::Field("wrap", &Text::m_wrap),
        Engine::Field("richText", &Text::m_richText),
        Engine::Field("bestFit", &Text::m_bestFit),
        Engine::Field("minSize", &Text::m_minSize),
        Engine::Field("lineSpacing", &Text::m_lineSpacing),
        Engine::Field("characterSpacing", &Text::m_characterSpacing),
        Engine::Field("uppercase", &Text::m_uppercase),
        Engine::Field("outlineColor", &Text::m_outlineColor),
        Engine::Field("outlineWidth", &Text::m_outlineWidth),
        Engine::Field("shadowColor", &Text::m_shadowColor),
        Engine::Field("shadowOffset", &Text::m_shadowOffset),
    });
    return table;
}

void Text::Deserialize(const Fields& f) {
    // The base class reads its fields first, so the label's own raycastTarget default below has
    // the last word.
    Graphic::Deserialize(f);
    // The check is skipped when the font list cannot be loaded.
    if (auto cfg = Resources::LoadJson("ui/fonts"); cfg && !cfg->At("fonts").Contains(m_font))
        f.Fail("font", "unknown font '" + m_font + "' (see content/ui/fonts.json)");
    ReadTextAnchor(f, "alignment", m_alignment);
    // Text is rarely a click target; buttons use their background.
    if (!f.Has("raycastTarget")) m_raycastTarget = false;
}

} // namespace Engine
