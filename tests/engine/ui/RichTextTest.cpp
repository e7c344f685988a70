// Rich-text tags, sprite glyphs and the line layout over the real fonts.
#include <gtest/gtest.h>

#include "tests/engine/ui/UITestUtil.h"
#include "engine/ui/Font.h"
#include "engine/ui/RichText.h"
#include "engine/ui/Text.h"

using namespace Engine;

namespace {
class RichTextTest : public UIFixture {
protected:
    // Returns a new copy with only the fonts set, so a test can change alignment or fitting
    // without touching another's. A font that is not found shows up as null, which is why tests
    // check it before measuring.
    TextSettings Plain() {
        TextSettings s;
        s.font = Fonts::Get("plain");
        s.boldFont = Fonts::Get("plain_bold");
        s.iconFont = Fonts::Get("icons");
        return s;
    }
};
} // namespace

TEST_F(RichTextTest, TagsSetSizeAndColourAndUnknownTagsStayAsText) {
    // The base size is 40 and the base colour white; each closing tag has to bring back what was
    // in force before its opening tag.
    RichText t = ParseRichText(
        "a<size=80>b<color=#ff0000>c</color></size><size=50%>d</size><x>e<sprite name=\"trophy\">!", 40, {1, 1, 1, 1});
    ASSERT_EQ(t.plain, "abcd<x>e!");
    // Ten glyphs for nine plain characters: the sprite has a glyph but adds nothing to the plain
    // text, so from index 8 on the two no longer match.
    ASSERT_EQ(t.glyphs.size(), 10u); // a b c d < x > e sprite !
    EXPECT_FLOAT_EQ(t.glyphs[0].size, 40);
    EXPECT_FLOAT_EQ(t.glyphs[1].size, 80);
    EXPECT_EQ(t.glyphs[2].color, glm::vec4(1, 0, 0, 1));
    // The colour tag lies inside the size tag and must leave the 80 alone.
    EXPECT_FLOAT_EQ(t.glyphs[2].size, 80);
    // Half of 40. Had the closing tag not ended the 80 before it, this would be 40.
    EXPECT_FLOAT_EQ(t.glyphs[3].size, 20);
    EXPECT_EQ(t.glyphs[3].color, glm::vec4(1, 1, 1, 1));
    EXPECT_EQ(t.glyphs[4].codepoint, uint32_t('<'));
    const RichGlyph& icon = t.glyphs[8];
    EXPECT_TRUE(icon.sprite);
    EXPECT_EQ(icon.spriteName, "trophy");
    // The sprite's name is already turned into a code point by the parser, so the layout can place
    // it as a character of the icon font.
    EXPECT_EQ(icon.codepoint, 0xf091u);
    // Bad values are not tags either; closing tags without an opening one are harmless.
    RichText bad = ParseRichText("<size=big>x</color><color=#zz>y", 40, {1, 1, 1, 1});
    // The two kinds differ: an opening tag with a bad value stays in the text, while the stray
    // closing tag disappears from it.
    EXPECT_EQ(bad.plain, "<size=big>x<color=#zz>y");
    // Plain mode shows tags as written.
    EXPECT_EQ(ParseRichText("<b>x</b>", 40, {1, 1, 1, 1}, false).plain, "<b>x</b>");
}

TEST_F(RichTextTest, LinksTakeClicksOverTheirWordsAndUnderlinesFollowThem) {
    TextSettings s = Plain();
    ASSERT_NE(s.font, nullptr);
    RichText t = ParseRichText("Read <link=\"https://a.invalid/x\"><u>the rules</u></link> or <link=b>ask</link>", 40,
                               {1, 1, 1, 1});
    EXPECT_EQ(t.plain, "Read the rules or ask");
    // Link names are kept in order of appearance, with or without quotes, and a link area refers
    // to them by index.
    ASSERT_EQ(t.links, (std::vector<std::string>{"https://a.invalid/x", "b"}));
    s.alignment = TextAnchor::UpperLeft;
    // 2000 is wide enough for a single line, so each link gets exactly one area.
    TextLayout one = LayoutRichText(t, s, {{0, 0}, {2000, 200}});
    ASSERT_EQ(one.linkAreas.size(), 2u);
    // Placed glyphs leave spaces out: R e a d | t h e r u l e s | o r | a s k.
    ASSERT_EQ(one.glyphs.size(), 17u);
    // By the count above, glyph 4 is the t of "the", 11 the s of "rules", 12 the o of "or" and 13
    // its r.
    const float linkStart = one.glyphs[4].pen.x, orStart = one.glyphs[12].pen.x;
    EXPECT_NEAR(one.linkAreas[0].rect.min.x, linkStart, 0.5f);
    EXPECT_GT(one.linkAreas[0].rect.max.x, one.glyphs[11].pen.x);
    EXPECT_LT(one.linkAreas[0].rect.max.x, orStart);
    EXPECT_GT(one.linkAreas[1].rect.min.x, one.glyphs[13].pen.x);
    EXPECT_EQ(one.linkAreas[1].link, 1);
    // Underlines under "the" and "rules" only, below the baseline.
    ASSERT_FALSE(one.underlines.empty());
    for (const TextSpan& u : one.underlines) {
        EXPECT_GE(u.rect.min.x, linkStart - 0.5f);
        EXPECT_LT(u.rect.max.x, orStart);
        // The y axis points up, so below the baseline means a smaller y than the pen's.
        EXPECT_LT(u.rect.max.y, one.glyphs[4].pen.y);
    }
    // Wrapped over two lines, the link has an area on each.
    const float narrow = MeasureRichText(ParseRichText("Read the", 40, {1, 1, 1, 1}), s, 0).x + 5;
    TextLayout two = LayoutRichText(t, s, {{0, 0}, {narrow, 400}});
    int first = 0;
    // Adds one for each area of the first link; the area of "ask" has index 1 and is not counted.
    for (const TextSpan& a : two.linkAreas) first += a.link == 0;
    EXPECT_EQ(first, 2);
}

TEST_F(RichTextTest, WrappingBreaksAtSpacesAndAlignmentPlacesLines) {
    TextSettings s = Plain();
    ASSERT_NE(s.font, nullptr) << "the plain font must be installed";
    RichText t = ParseRichText("crash the red car now", 40, {1, 1, 1, 1});
    float oneLine = MeasureRichText(t, s, 0).x;
    float wordCrash = MeasureRichText(ParseRichText("crash the", 40, {1, 1, 1, 1}), s, 0).x;
    // Just wider than "crash the", so "red" no longer fits beside it.
    UIRect rect{{0, 0}, {wordCrash + 5, 400}};
    s.alignment = TextAnchor::UpperLeft;
    TextLayout lay = LayoutRichText(t, s, rect);
    ASSERT_EQ(lay.lineWidths.size(), 3u) << "crash the / red car / now";
    EXPECT_LE(lay.contentSize.x, rect.width());
    EXPECT_LT(lay.contentSize.x, oneLine);
    // Lines go down by the line height; the first glyph of each line starts at the left edge.
    std::vector<float> lineY;
    // Picks the pen height of the first glyph on each line. This relies on the glyphs coming in
    // line order, with at least one on every line.
    for (auto& g : lay.glyphs)
        if (lineY.size() <= size_t(g.line)) lineY.push_back(g.pen.y);
    ASSERT_EQ(lineY.size(), 3u);
    // Line height and advance are given for size 1, hence the factor of 40. The upper line has the
    // larger y.
    EXPECT_NEAR(lineY[0] - lineY[1], s.font->lineHeight() * 40, 0.01f);
    s.alignment = TextAnchor::LowerRight;
    TextLayout right = LayoutRichText(t, s, rect);
    // The last glyph is the w of "now"; its pen plus its advance is where the line ends, which
    // must be the right edge.
    EXPECT_NEAR(right.glyphs.back().pen.x + s.font->Metrics('w').advance * 40, rect.max.x, 2.0f);
    // Three lines do not fill the height of 400, so aligning to the bottom has to move the last
    // one down.
    EXPECT_LT(right.glyphs.back().pen.y, lay.glyphs.back().pen.y);
    // A newline always breaks; a word longer than the line breaks inside itself.
    EXPECT_EQ(LayoutRichText(ParseRichText("a\nb", 40, {1, 1, 1, 1}), s, {{0, 0}, {500, 500}}).lineWidths.size(), 2u);
    TextLayout longWord = LayoutRichText(ParseRichText("skidlarkskidlark", 40, {1, 1, 1, 1}), s, {{0, 0}, {120, 500}});
    EXPECT_GT(longWord.lineWidths.size(), 1u);
}

TEST_F(RichTextTest, BestFitShrinksUntilTheTextFitsAndSpritesTakeRoom) {
    TextSettings s = Plain();
    s.bestFit = true;
    s.maxSize = 100;
    s.minSize = 10;
    // With wrapping on, the text could break at its space instead of shrinking.
    s.wrap = false;
    RichText t = ParseRichText("VICTORY ROYALE", 100, {1, 1, 1, 1});
    // Measured at size 100, the same as maxSize, so the scale below is relative to the largest
    // size allowed.
    float natural = MeasureRichText(t, s, 0).x;
    TextLayout lay = LayoutRichText(t, s, {{0, 0}, {natural / 2, 200}});
    // Half the width needs half the size, 50, which is well above the minimum of 10 and so is not
    // held back by it.
    EXPECT_NEAR(lay.scale, 0.5f, 0.02f);
    EXPECT_LE(lay.contentSize.x, natural / 2 + 0.5f);
    // A sprite glyph is laid out like a letter, from the icon font.
    TextLayout withIcon = LayoutRichText(ParseRichText("<sprite name=\"bolt\">5", 40, {1, 1, 1, 1}), Plain(),
                                         {{0, 0}, {500, 100}});
    // This layout uses fresh settings rather than s, whose best fit could have scaled the icon and
    // the digit.
    ASSERT_EQ(withIcon.glyphs.size(), 2u);
    EXPECT_EQ(withIcon.glyphs[0].font, Fonts::Get("icons"));
    // The digit starts clearly to the right, so the icon has an advance of its own and is not
    // drawn under it.
    EXPECT_GT(withIcon.glyphs[1].pen.x, withIcon.glyphs[0].pen.x + 10);
}

TEST_F(RichTextTest, ALabelReportsPlainTextAndItsPreferredSize) {
    auto* rt = Rect("Label", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {300, 100});
    auto* text = rt->gameObject()->AddComponent<Text>();
    text->SetText("<color=#ffcc00>1 250</color> coins");
    text->SetFontSize(40);
    EXPECT_EQ(text->plainText(), "1 250 coins");
    Canvas::ForceUpdateCanvases();
    glm::vec2 p = text->PreferredSize();
    EXPECT_GT(p.x, 150);
    // The height of exactly one line, so the tags add neither a line nor any height.
    EXPECT_NEAR(p.y, Fonts::Get("plain")->lineHeight() * 40, 0.5f);
    std::vector<UIMesh> meshes;
    text->PopulateMesh(meshes);
    // All visible glyphs come from one font and share its atlas, so one mesh is enough.
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_TRUE(meshes[0].alphaTexture);
    // Four corners for each glyph. "1 250 coins" has eleven characters, and its two spaces get no
    // quad.
    EXPECT_EQ(meshes[0].vertices.size(), 9u * 4u); // nine visible glyphs
    // The tag's colour reaches the vertices: cc is 204, and 204 / 255 = 0.8.
    EXPECT_EQ(meshes[0].vertices[0].color, glm::vec4(1, 0.8f, 0, 1));
}

#include "engine/core/Template.h"

// Each case has one wrong value in an otherwise usable node. The error must carry the file name
// passed in and the path to that value, where /components/1 is the second component.
TEST_F(RichTextTest, UIContentMistakesNameTheFileAndThePlace) {
    struct Case {
        const char* json;
        const char* place;
    };
    const Case cases[] = {
        {R"({"name":"L","components":[{"type":"RectTransform"},{"type":"Text","font":"comic"}]})",
         "/components/1/font"},
        {R"({"name":"I","components":[{"type":"RectTransform"},{"type":"Image","sprite":"nosuch"}]})",
         "/components/1/sprite"},
        {R"({"name":"R","components":[{"type":"RectTransform","preset":"middle"}]})", "/components/0/preset"},
        {R"({"name":"G","components":[{"type":"RectTransform"},{"type":"GridLayoutGroup","constraint":"Rows"}]})",
         "/components/1/constraint"},
        {R"({"name":"T","components":[{"type":"RectTransform"},{"type":"Text","alignment":"Middle"}]})",
         "/components/1/alignment"},
    };
    for (const Case& c : cases) {
        Json node;
        ASSERT_TRUE(Json::Parse(c.json, node));
        try {
            Templates::Instantiate(node, "templates/ui/test.json", nullptr);
            // Reached only when nothing was thrown. It records the failure without leaving the
            // loop, so the remaining cases still run.
            ADD_FAILURE() << "accepted: " << c.json;
        } catch (const ContentError& e) {
            EXPECT_EQ(e.file(), "templates/ui/test.json");
            // Looks for the path within the place, which may hold more than the path.
            EXPECT_NE(e.place().find(c.place), std::string::npos) << e.what();
        }
    }
}

TEST_F(RichTextTest, AFullGlyphAtlasGrowsThenStartsOverWithoutLosingGlyphs) {
    Font* f = Fonts::Get("display");
    ASSERT_NE(f, nullptr);
    unsigned first = f->atlas()->version;
    int resets = 0;
    const UITexture* last = f->atlas().get();
    // Sizes 40, 49 and so on to 400 are 41 steps; with 26 letters each that makes 1066 different
    // bitmaps.
    for (int px = 40; px <= 400; px += 9)
        for (uint32_t c = 'A'; c <= 'Z'; ++c) {
            const GlyphBitmap& b = f->Bitmap(c, px);
            // Checked on every request, so the glyph that finds the atlas full must also come back
            // usable, from the new one.
            ASSERT_TRUE(b.valid) << char(c) << " at " << px;
            EXPECT_GT(b.size.x, 0.0f);
            // A change of address means the atlas was replaced. Replaced atlases are still held at
            // this point, so a new one cannot turn up at an old address and go unnoticed.
            if (f->atlas().get() != last) {
                ++resets;
                last = f->atlas().get();
            }
        }
    EXPECT_GT(resets, 0) << "this many large glyphs cannot share one atlas";
    EXPECT_LE(f->atlas()->width, 2048);
    // The version keeps rising across replacements instead of starting again with the new atlas.
    EXPECT_GT(f->atlas()->version, first);
    // The glyphs wait as patches for the renderer; no image of the whole atlas is kept.
    EXPECT_TRUE(f->atlas()->pixels.empty());
    // Patches still wait here because no frame has been drawn since the glyphs were made.
    EXPECT_FALSE(f->atlas()->patches.empty());
    // The replaced atlases live until the frame is drawn, then go.
    EXPECT_GT(f->retiredAtlases(), 0u);
    // The test makes this call itself, as it runs no frame after filling the atlases.
    Fonts::ReleaseRetiredAtlases();
    EXPECT_EQ(f->retiredAtlases(), 0u);
}
