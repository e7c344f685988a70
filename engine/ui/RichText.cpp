/*
 * Turns tagged UTF-8 text into a flat list of styled glyphs, then places those glyphs in a
 * rectangle. ParseRichText drives RichParser, whose open styles are stamped on each character as
 * it is read. BreakLines then measures the glyphs at a scale, splits them into lines and sizes the
 * lines; the Metric array it fills runs parallel to the glyph list, so one index serves both.
 * MeasureRichText stops there, while LayoutRichText may repeat the step at other scales for best
 * fit before it places glyphs, underlines and link areas from the top line down.
 */
#include "engine/ui/RichText.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "engine/ui/Font.h"

namespace Engine {

// Names are compared exactly, so "Red" is no match. The output is written only on success, so a
// caller's value survives a failed parse.
bool ParseColor(const std::string& s, glm::vec4& out) {
    static const struct {
        const char* n;
        glm::vec4 c;
    } named[] = {
        {"white", {1, 1, 1, 1}},          {"black", {0, 0, 0, 1}},         {"red", {1, 0.2f, 0.2f, 1}},
        {"green", {0.3f, 0.9f, 0.3f, 1}}, {"blue", {0.2f, 0.5f, 1, 1}},    {"yellow", {1, 0.9f, 0.2f, 1}},
        {"orange", {1, 0.6f, 0.1f, 1}},   {"grey", {0.6f, 0.6f, 0.6f, 1}}, {"gray", {0.6f, 0.6f, 0.6f, 1}},
        {"purple", {0.7f, 0.3f, 1, 1}},
    };
    for (auto& e : named)
        if (s == e.n) {
            out = e.c;
            return true;
        }
    if (s.size() < 2 || s[0] != '#') return false;
    std::string h = s.substr(1);
    // strtoul would quietly stop at a bad digit, so all of them are checked first. The cast
    // matters because isxdigit is undefined for negative char values.
    for (char c : h)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    auto hex = [&](size_t i, size_t n) { return float(std::strtoul(h.substr(i, n).c_str(), nullptr, 16)); };
    // One digit per channel, divided by 15 so that f reaches 1: "#fc0" gives 1, 12/15 = 0.8 and 0.
    if (h.size() == 3) {
        out = {hex(0, 1) / 15.0f, hex(1, 1) / 15.0f, hex(2, 1) / 15.0f, 1.0f};
        return true;
    }
    // Two digits per channel: "#ffcc00" gives 1, 204/255 = 0.8 and 0. Alpha is 1 unless a fourth
    // pair supplies it.
    if (h.size() == 6 || h.size() == 8) {
        out = {hex(0, 2) / 255.0f, hex(2, 2) / 255.0f, hex(4, 2) / 255.0f, h.size() == 8 ? hex(6, 2) / 255.0f : 1.0f};
        return true;
    }
    return false;
}

namespace {
// Removes one pair of matching quotes and leaves anything else alone. The length check keeps a
// lone quote from counting as both ends.
std::string Unquote(std::string v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return v;
}
} // namespace

namespace {
// The tags open while a text is read, and what it has made so far.
struct RichParser {
    RichText out;
    // Neither stack is ever empty: ParseRichText seeds each with the base style and the closing
    // tags leave that entry in place, so back() is valid throughout.
    std::vector<float> sizes;
    std::vector<glm::vec4> colors;
    // Bold and underline are nesting depths, so <b><b>x</b>y</b> keeps y bold. The link is a
    // single index, not a stack: </link> ends it however many were opened.
    int bold = 0, underline = 0, link = -1;

    void Push(uint32_t cp) {
        RichGlyph g;
        g.codepoint = cp;
        g.size = sizes.back();
        g.color = colors.back();
        g.bold = bold > 0;
        g.underline = underline > 0;
        g.link = link;
        out.glyphs.push_back(g);
        // Sprites do not pass through here, so positions in the plain text and in the glyph list
        // can differ.
        AppendUtf8(out.plain, cp);
    }
    // <size=N> or <size=N%>; false when N is not a positive number.
    bool SizeTag(const std::string& value) {
        std::string v = Unquote(value);
        char* end = nullptr;
        float n = std::strtof(v.c_str(), &end);
        // No digits were read, or the size is unusable. Returning before any push leaves the stack
        // as it was, and the tag is shown as text.
        if (end == v.c_str() || n <= 0) return false;
        // A percentage is relative to the size now open, so it compounds: 150% over 40 gives 60,
        // and 50% inside that gives 30.
        if (*end == '%')
            sizes.push_back(sizes.back() * n / 100.0f);
        else if (*end == 0)
            sizes.push_back(n);
        else
            return false;
        return true;
    }
    // <sprite name="x">, <sprite="x"> or <sprite=x>
    bool SpriteTag(const std::string& rest) {
        size_t eq = rest.find('=');
        std::string name = eq == std::string::npos ? "" : Unquote(rest.substr(eq + 1));
        // rfind(x, 0) == 0 tests for a prefix. What follows "sprite" must begin with " name=" or
        // "=", which turns away a tag such as <sprites=x>.
        if (name.empty() || !(rest.rfind(" name=", 0) == 0 || rest.rfind('=', 0) == 0)) return false;
        RichGlyph g;
        g.sprite = true;
        g.spriteName = name;
        g.codepoint = Fonts::IconCodepoint(name);
        g.size = sizes.back();
        g.color = colors.back();
        out.glyphs.push_back(g);
        return true;
    }
    // Applies the tag between < and >; false when it is not one (it then shows as text).
    bool Tag(const std::string& tag) {
        // Only the tag name ignores case. Values are cut from the original tag, so link ids and
        // sprite names keep their capitals.
        std::string lower = tag;
        for (auto& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (lower.rfind("size=", 0) == 0) return SizeTag(tag.substr(5));
        if (lower == "/size") {
            // A surplus closing tag is swallowed without removing the base size.
            if (sizes.size() > 1) sizes.pop_back();
        } else if (lower.rfind("color=", 0) == 0) {
            glm::vec4 c;
            if (!ParseColor(Unquote(tag.substr(6)), c)) return false;
            colors.push_back(c);
        } else if (lower == "/color") {
            if (colors.size() > 1) colors.pop_back();
        } else if (lower == "b") {
            ++bold;
        } else if (lower == "/b") {
            // Stopping at zero keeps a stray </b> from cancelling a <b> that comes later.
            bold = std::max(0, bold - 1);
        } else if (lower == "u") {
            ++underline;
        } else if (lower == "/u") {
            underline = std::max(0, underline - 1);
        } else if (lower.rfind("link=", 0) == 0) {
            // Each opening tag adds an entry, even for a repeated id, so two links to the same
            // place keep separate indices.
            out.links.push_back(Unquote(tag.substr(5)));
            link = int(out.links.size()) - 1;
        } else if (lower == "/link") {
            link = -1;
        } else if (lower == "br") {
            Push('\n');
        } else if (lower.rfind("sprite", 0) == 0) {
            return SpriteTag(tag.substr(6));
        } else {
            return false;
        }
        return true;
    }
};
} // namespace

RichText ParseRichText(const std::string& text, float size, glm::vec4 color, bool rich) {
    RichParser p;
    p.sizes = {size};
    p.colors = {color};
    size_t i = 0;
    while (i < text.size()) {
        // When no '>' follows or the tag is refused, only the '<' is emitted as text and reading
        // resumes right after it. In "<x <b>" the first try sees "x <b" and fails, yet <b> is
        // still found later.
        if (rich && text[i] == '<') {
            size_t close = text.find('>', i);
            if (close != std::string::npos && p.Tag(text.substr(i + 1, close - i - 1))) {
                i = close + 1;
                continue;
            }
        }
        size_t before = i;
        uint32_t cp = DecodeUtf8(text, i);
        // Guarantees progress when the decoder consumes nothing; the loop would otherwise never
        // end.
        if (i == before) ++i;
        // Dropping the carriage return makes "\r\n" a single line break.
        if (cp == '\r') continue;
        p.Push(cp);
    }
    // A member of a local variable is not moved implicitly, so without std::move the glyphs would
    // be copied.
    return std::move(p.out);
}

namespace {
// Measurements of the glyph at the same index. The size is already scaled, and the advance
// includes spacing and kerning.
struct Metric {
    Font* font;
    uint32_t cp;
    float advance;
    float size;
};

// The result may be null, for instance for a sprite without an icon font. Such a glyph gets no
// advance and is not placed.
Font* FontFor(const RichGlyph& g, const TextSettings& s) {
    if (g.sprite) return s.iconFont;
    if (g.bold && s.boldFont) return s.boldFont;
    return s.font;
}

struct Line {
    size_t begin, end; // glyph indices [begin, end)
    float width = 0, ascent = 0, height = 0;
};

// The font, advance and size of every glyph at the scale.
void MeasureGlyphs(const RichText& t, const TextSettings& s, float scale, std::vector<Metric>& m) {
    m.clear();
    m.reserve(t.glyphs.size());
    for (size_t i = 0; i < t.glyphs.size(); ++i) {
        const RichGlyph& g = t.glyphs[i];
        Font* f = FontFor(g, s);
        float size = g.size * scale;
        float adv = 0;
        // Newlines and glyphs without a font or code point keep an advance of zero, but still get
        // an entry so that the indices stay aligned.
        if (f && g.codepoint != '\n' && g.codepoint) {
            adv = f->Metrics(g.codepoint).advance * size;
            if (g.sprite) adv += size * 0.1f; // a little air around icons
            adv += s.characterSpacing * size;
            // A kerning pair is looked up in one font, so it applies only between neighbouring
            // non-sprite glyphs that share it.
            if (i > 0 && !g.sprite && !t.glyphs[i - 1].sprite && FontFor(t.glyphs[i - 1], s) == f)
                adv += f->Kerning(t.glyphs[i - 1].codepoint, g.codepoint) * size;
        }
        m.push_back({f, g.codepoint, adv, size});
    }
}

// The glyph ranges of the lines: at each newline and, when wrapping, at the last space that
// keeps a line within width (a word longer than the width has a line of its own).
std::vector<Line> SplitLines(const RichText& t, const TextSettings& s, float width, const std::vector<Metric>& m) {
    std::vector<Line> lines;
    const bool wrap = s.wrap && width > 0;
    size_t start = 0;
    while (true) {
        // Empty text still produces one line, [0, 0).
        Line ln{start, start};
        float x = 0;
        size_t lastBreak = SIZE_MAX; // index of the space to break at
        size_t i = start;
        bool forced = false;
        for (; i < t.glyphs.size(); ++i) {
            if (t.glyphs[i].codepoint == '\n') {
                forced = true;
                break;
            }
            bool space = t.glyphs[i].codepoint == ' ';
            // Spaces never trigger a wrap, so they may hang past the edge. With 10-unit glyphs and
            // a width of 50, "abc defg" overflows at 'e', goes back to the space at 3 and starts
            // the next line at 4. With no space yet, the line ends before the glyph that does not
            // fit; i > start gives each line at least one glyph, without which the loop could
            // stall.
            if (wrap && !space && x + m[i].advance > width + 0.01f && i > start) {
                if (lastBreak != SIZE_MAX) i = lastBreak;
                break;
            }
            if (space) lastBreak = i;
            x += m[i].advance;
        }
        ln.end = i;
        lines.push_back(ln);
        if (i >= t.glyphs.size()) break;
        // Skip the newline or the breaking space.
        start = (forced || t.glyphs[i].codepoint == ' ') ? i + 1 : i;
        // A newline at the very end opens an empty last line, so "a\n" has two lines.
        if (start >= t.glyphs.size() && forced) {
            lines.push_back({start, start});
            break;
        }
        if (start >= t.glyphs.size()) break;
    }
    return lines;
}

// Each line's width (without trailing spaces), ascent and height.
void SizeLines(std::vector<Line>& lines, const RichText& t, const TextSettings& s, float scale,
               const std::vector<Metric>& m) {
    float baseSize = 0;
    for (auto& g : t.glyphs) baseSize = std::max(baseSize, g.size * scale);
    for (auto& ln : lines) {
        // Trailing spaces do not count towards the width used for alignment.
        size_t e = ln.end;
        while (e > ln.begin && t.glyphs[e - 1].codepoint == ' ') --e;
        for (size_t i = ln.begin; i < e; ++i) ln.width += m[i].advance;
        float asc = 0, h = 0;
        // Heights do include trailing spaces, and a glyph without a font is measured with the
        // regular one.
        for (size_t i = ln.begin; i < ln.end; ++i) {
            Font* f = m[i].font ? m[i].font : s.font;
            if (!f) continue;
            asc = std::max(asc, f->ascender() * m[i].size);
            h = std::max(h, f->lineHeight() * m[i].size);
        }
        // A line with no glyphs takes its height from the glyph at its start, which for a blank
        // line is the newline that ends it, or from the last glyph when it lies past the end.
        if (h == 0 && s.font) {
            float sz = ln.begin < t.glyphs.size() ? t.glyphs[ln.begin].size * scale
                                                  : (t.glyphs.empty() ? baseSize : t.glyphs.back().size * scale);
            asc = s.font->ascender() * sz;
            h = s.font->lineHeight() * sz;
        }
        ln.ascent = asc;
        // Line spacing changes the height but not the ascent, so the extra room falls below the
        // baseline.
        ln.height = h * s.lineSpacing;
    }
}

std::vector<Line> BreakLines(const RichText& t, const TextSettings& s, float scale, float width,
                             std::vector<Metric>& m) {
    // The order matters: splitting reads the advances, and sizing reads the ranges that splitting
    // made.
    MeasureGlyphs(t, s, scale, m);
    std::vector<Line> lines = SplitLines(t, s, width, m);
    SizeLines(lines, t, s, scale, m);
    return lines;
}

glm::vec2 Extent(const std::vector<Line>& lines) {
    glm::vec2 e{0.0f};
    for (auto& l : lines) {
        e.x = std::max(e.x, l.width);
        e.y += l.height;
    }
    return e;
}

// The largest scale from the settings' minSize to maxSize at which the text fits, by bisection.
template <class Fits>
float BestFitScale(const RichText& t, const TextSettings& s, float width, const Fits& fits) {
    // Scales are relative to the first glyph, so the list must not be empty. If that glyph is 40,
    // a range of 10 to 60 means scales from 0.25 to 1.5.
    float base = t.glyphs.front().size;
    float maxScale = s.maxSize > 0 ? s.maxSize / base : 1.0f;
    float minScale = std::min(maxScale, s.minSize / base);
    std::vector<Metric> mm;
    if (fits(Extent(BreakLines(t, s, maxScale, width, mm)))) return maxScale;
    float lo = minScale, hi = maxScale;
    // Fourteen halvings shrink the range 16384 times. lo moves only to scales that fit, so the
    // result fits unless even the smallest scale was too big.
    for (int k = 0; k < 14; ++k) {
        float mid = (lo + hi) * 0.5f;
        if (fits(Extent(BreakLines(t, s, mid, width, mm))))
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

// One click area per run of a link on this line, spaces included.
void ExtendLinkArea(TextLayout& out, const RichGlyph& g, float x, float advance, float lineTop, float lineBottom) {
    // An area grows only while the link and line top stay the same and the glyph starts within
    // half a unit of its right edge. Otherwise an area of zero width is opened here and stretched
    // below.
    if (out.linkAreas.empty() || out.linkAreas.back().link != g.link ||
        std::fabs(out.linkAreas.back().rect.max.x - x) > 0.5f || out.linkAreas.back().rect.max.y != lineTop)
        out.linkAreas.push_back({UIRect{{x, lineBottom}, {x, lineTop}}, g.color, g.link});
    out.linkAreas.back().rect.max.x = x + advance;
}

// One underline per run of underlined glyphs of one colour on this line.
void ExtendUnderline(TextLayout& out, const RichGlyph& g, float x, const Metric& m, float baseline) {
    const float thick = std::max(1.0f, m.size * 0.06f);
    const float uy = baseline - m.size * 0.12f;
    TextSpan* last = out.underlines.empty() ? nullptr : &out.underlines.back();
    // uy depends on baseline and glyph size, so a new line or a change of size starts a new
    // underline, as does a change of colour.
    if (!last || std::fabs(last->rect.max.x - x) > 0.5f || last->rect.max.y != uy || last->color != g.color)
        out.underlines.push_back({UIRect{{x, uy - thick}, {x, uy}}, g.color, g.link});
    out.underlines.back().rect.max.x = x + m.advance;
}
} // namespace

glm::vec2 MeasureRichText(const RichText& t, const TextSettings& s, float width) {
    std::vector<Metric> m;
    return Extent(BreakLines(t, s, 1.0f, width, m));
}

TextLayout LayoutRichText(const RichText& t, const TextSettings& s, const UIRect& rect) {
    TextLayout out;
    if (!s.font) return out;
    std::vector<Metric> m;
    const float width = rect.width();
    float scale = 1.0f;
    std::vector<Line> lines = BreakLines(t, s, scale, width, m);
    glm::vec2 ext = Extent(lines);
    // When wrapping, only the height is tested, as the lines are already broken to the width. The
    // tolerance absorbs rounding.
    auto fits = [&](const glm::vec2& e) { return e.y <= rect.height() + 0.01f && (s.wrap || e.x <= width + 0.01f); };
    if (s.bestFit && !t.glyphs.empty()) {
        scale = BestFitScale(t, s, width, fits);
        // The trials filled their own metrics, so lines and m must be rebuilt together at the
        // chosen scale before placement.
        lines = BreakLines(t, s, scale, width, m);
        ext = Extent(lines);
    }
    out.scale = scale;
    out.contentSize = ext;
    out.links = t.links;
    glm::vec2 frac = AnchorFraction(s.alignment);
    // y points up, so lines descend from here. With a rectangle 100 high, text 40 high and a
    // fraction of 0.5, the first line starts 30 below the top.
    float y = rect.max.y - (rect.height() - ext.y) * frac.y;
    for (size_t li = 0; li < lines.size(); ++li) {
        const Line& ln = lines[li];
        out.lineWidths.push_back(ln.width);
        float x = rect.min.x + (width - ln.width) * frac.x;
        float baseline = y - ln.ascent - (ln.height / std::max(s.lineSpacing, 0.01f) - ln.height) * 0.0f;
        const float lineTop = y, lineBottom = y - ln.height;
        for (size_t i = ln.begin; i < ln.end; ++i) {
            const RichGlyph& g = t.glyphs[i];
            if (g.link >= 0 && m[i].advance > 0) ExtendLinkArea(out, g, x, m[i].advance, lineTop, lineBottom);
            if (g.underline && m[i].advance > 0) ExtendUnderline(out, g, x, m[i], baseline);
            // Spaces and newlines are not drawn, but still pass through the advance below.
            if (g.codepoint != ' ' && g.codepoint != '\n' && m[i].font) {
                PlacedGlyph p;
                p.codepoint = g.codepoint;
                p.font = m[i].font;
                p.size = m[i].size;
                // Half of the extra 0.1 em given to sprites goes on the left, which centres the
                // icon in its advance.
                p.pen = {x + (g.sprite ? m[i].size * 0.05f : 0.0f), baseline};
                p.color = g.color;
                p.line = int(li);
                out.glyphs.push_back(p);
            }
            x += m[i].advance;
        }
        y -= ln.height;
    }
    return out;
}

} // namespace Engine
