/*
 * Runs the scrolling text pages and the reset question opened from the settings. The page base
 * binds the scroll list and close button and turns held keys into wheel steps; the credits and
 * controls pages fill its content and set the content height themselves. Credits are laid out
 * once, on the first opening, as stacked blocks that are switched on and off as the page scrolls.
 * Controls text is rebuilt on each opening and locale change. The reset question records a request
 * in the preferences before it restarts the game.
 */
#include "game/ui/SettingsScreens.h"

#include <algorithm>

#include "engine/core/FieldTable.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Resources.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/localize/Localizer.h"
#include "engine/platform/Application.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "game/ui/ProgressReset.h"
#include "game/ui/UIManager.h"
#include "game/ui/UISound.h"

REGISTER_COMPONENT(CreditsView)
REGISTER_COMPONENT(ControlsView)
REGISTER_COMPONENT(ResetProgressView)

// --- text page ---------------------------------------------------------------------------

void TextPageView::BindNodes() {
    UIView::BindNodes();
    m_scroll.Reset(RequireChild<Engine::ScrollRect>("Panel/Scroll"));
    m_content.Reset(RequireChild<Engine::RectTransform>("Panel/Scroll/Content"));
    m_scroll->SetContent(m_content.Get());
    // Emptying the set before adding keeps a single close handler when the nodes are bound again.
    m_subs.Clear();
    m_subs.Add(RequireChild<Engine::Button>("Panel/Close")->onClick.Subscribe([this] {
        UISound::Play("select");
        if (UIManager* ui = Ctx().screens.Get()) ui->CloseView(Id());
    }));
}

void TextPageView::Update() {
    UIManager* ui = Ctx().screens.Get();
    // Held keys act only while this page is the current view, so a view opened over it does not
    // scroll the page below, and not while text is being typed.
    if (!m_bOpened || !m_scroll || !ui || ui->CurrentView() != Id() || Engine::Input::IsTextInputActive()) return;
    using Engine::GamepadButton;
    using Engine::Input;
    using Engine::Key;
    float dir = 0.0f;
    if (Input::GetKey(Key::Up) || Input::GetButton(GamepadButton::DPadUp)) dir = 1.0f;
    // Down is tested last, so it wins when both directions are held.
    if (Input::GetKey(Key::Down) || Input::GetButton(GamepadButton::DPadDown)) dir = -1.0f;
    // The sensitivity is the divisor in the next step, so zero or less must leave here.
    if (dir == 0.0f || m_scroll->m_scrollSensitivity <= 0.0f) return;
    // A wheel step is m_scrollSensitivity units: held keys scroll m_keyScrollSpeed a second.
    const float steps = m_keyScrollSpeed * Engine::Time::unscaledDeltaTime / m_scroll->m_scrollSensitivity;
    // At 1800 units a second a frame of 1/60 s moves 30 units; with a sensitivity of 60 that is
    // half a wheel step. Unscaled time keeps the page scrolling while the game is paused.
    m_scroll->OnScroll({0.0f, dir * steps});
}

// --- credits -----------------------------------------------------------------------------

std::vector<std::string> CreditsView::Reflow(const std::vector<std::string>& lines) {
    // The file is cut at 80 columns; the page is narrower. A line that carries on the
    // paragraph above (same indentation, the one above long enough to have been cut, no list
    // item, no rule) joins it, so that the page wraps the paragraph its own way.
    size_t lastIndent = 0;
    // Gives npos for a line that is empty or all spaces, so blank() has to be ruled out before
    // startsItem() indexes with the result.
    auto indent = [](const std::string& l) { return l.find_first_not_of(' '); };
    // A line holding just a dot also counts as a paragraph break.
    auto blank = [&](const std::string& l) {
        const size_t i = indent(l);
        return i == std::string::npos || l.substr(i) == ".";
    };
    auto startsItem = [&](const std::string& l) {
        const size_t i = indent(l);
        const char c = l[i];
        return c == '-' || c == '*' || c == '=' || c == '(' || (c >= '0' && c <= '9') || l.find("---", i) == i ||
               l.find("===", i) == i;
    };
    std::vector<std::string> out;
    bool joinable = false;
    for (const std::string& l : lines) {
        if (blank(l)) {
            out.emplace_back();
            joinable = false;
            continue;
        }
        // A rule under a heading, as wide as the file: as wide as a short line here.
        if (l.find_first_not_of("=-") == std::string::npos) {
            // Takes at most 32 characters, so a shorter rule keeps its length.
            out.push_back(l.substr(0, 32));
            joinable = false;
            continue;
        }
        // lastIndent stays that of the paragraph's first line while others join it. With an
        // indentation of 2, a 72-character line followed by a 40-character one becomes one line of
        // 72 + 1 + 38 = 111. The length test below looks at the source line, not the joined one,
        // so those 40 characters end the paragraph and the next line starts afresh.
        if (joinable && indent(l) == lastIndent && !startsItem(l)) {
            out.back() += " " + l.substr(indent(l));
        } else {
            out.push_back(l);
            lastIndent = indent(l);
        }
        // Only a line cut near the right edge goes on in the next one.
        joinable = l.size() >= 60 && l.back() != ':';
    }
    return out;
}

const Engine::FieldTable& CreditsView::FieldList() {
    static const Engine::FieldTable table = UIView::FieldList().With({
        Engine::Field("fontSize", &CreditsView::m_fontSize),
    });
    return table;
}

void CreditsView::Deserialize(const Engine::Fields& f) {
    TextPageView::Deserialize(f);
    // The font size is also the least height of a block and the margin under the last one, so it
    // has to be positive for the blocks to stack downwards.
    if (m_fontSize <= 0.0f) f.Fail("fontSize", "must be above 0");
}

void CreditsView::Open(std::any parameters) {
    UIView::Open(std::move(parameters));
    // Build always leaves at least one block, even for the missing-file notice, so it runs on the
    // first opening only and later openings reuse the blocks.
    if (m_blocks.empty()) Build();
    m_scroll->SetNormalizedPosition({0.0f, 1.0f});
    // Comes after the jump to the top, so that the blocks switched on are those of the new
    // position and not of where the last visit ended.
    ShowBlocksInView();
}

void CreditsView::Build() {
    auto text = Engine::Resources::LoadText(c_Resource, {".txt"});
    if (!text || text->empty()) {
        // Shipped with the game: a missing file is an installation fault, said on the page.
        Engine::Log::Error(std::string("[Credits] The licences file is missing (resource '") + c_Resource + "')");
        m_text = "The licences file (licenses.txt) is missing from this installation.";
    } else {
        m_text = *text;
    }
    std::vector<std::string> lines;
    size_t start = 0;
    // The bound includes size() so that the last line is taken with or without a final newline:
    // "a\nb" gives "a" and "b", while "a\n" gives "a" and an empty line. The step to end + 1 then
    // passes size() and ends the loop.
    while (start <= m_text.size()) {
        size_t end = m_text.find('\n', start);
        if (end == std::string::npos) end = m_text.size();
        std::string line = m_text.substr(start, end - start);
        // A carriage return left in place would keep an empty line from counting as blank in
        // Reflow.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Reflow measures indentation in spaces only, so a tab has to become one first.
        std::replace(line.begin(), line.end(), '\t', ' ');
        lines.push_back(std::move(line));
        start = end + 1;
    }
    lines = Reflow(lines);
    Engine::World* world = gameObject()->world();
    // The content needs its laid-out width before the loop, because each block is wrapped and
    // measured against it.
    Engine::Canvas::ForceUpdateCanvases();
    float top = 0.0f;
    // With 24 lines to a block, 50 lines make blocks of 24, 24 and 2.
    for (size_t i = 0; i < lines.size(); i += c_LinesPerBlock) {
        std::string block;
        for (size_t j = i; j < std::min(lines.size(), i + c_LinesPerBlock); ++j) {
            if (j > i) block += '\n';
            block += lines[j].empty() ? " " : lines[j];
        }
        Engine::GameObject* go = world->CreateObject("Block" + std::to_string(m_blocks.size()), m_content->transform());
        auto* rt = go->AddComponent<Engine::RectTransform>();
        // Anchored along the content's top edge and stretched across it: a width delta of 0 means
        // the full width. The height of 100 is a placeholder until the text has been measured.
        rt->SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
        rt->SetPivot({0.5f, 1.0f});
        rt->SetSizeDelta({0.0f, 100.0f});
        // Gives the block its real width now, as PreferredSize below depends on where the lines
        // wrap.
        rt->Resolve(m_content->rect());
        auto* t = go->AddComponent<Engine::Text>();
        // Licence text may contain angle brackets, which must be shown as written and not read as
        // markup.
        t->m_richText = false;
        t->m_wrap = true;
        t->m_alignment = Engine::TextAnchor::UpperLeft;
        t->SetFont("plain");
        t->SetFontSize(m_fontSize);
        t->SetColor({0.91f, 0.90f, 1.0f, 1.0f});
        t->SetRaycastTarget(false);
        t->SetText(block);
        const float height = std::max(t->PreferredSize().y, m_fontSize);
        // The y axis points up, so a block that starts 500 units down the page sits at -500.
        rt->SetAnchoredPosition({0.0f, -top});
        rt->SetSizeDelta({0.0f, height});
        top += height;
        m_blocks.emplace_back(t);
    }
    // The content ends one font size below the last block, and the list can scroll that far.
    m_content->SetSizeDelta({m_content->sizeDelta().x, top + m_fontSize});
}

void CreditsView::Update() {
    TextPageView::Update();
    // Checked each frame, since the page can also move by other means than the held keys.
    if (m_bOpened) ShowBlocksInView();
}

void CreditsView::ShowBlocksInView() {
    Engine::RectTransform* view = m_scroll ? m_scroll->viewport() : nullptr;
    if (!view || !m_content) return;
    // The content hangs from the viewport's top: its y is how far it was scrolled down.
    const float offset = m_content->anchoredPosition().y;
    const float height = view->rect().height();
    for (auto& h : m_blocks) {
        Engine::Text* t = h.Get();
        if (!t) continue;
        auto* rt = t->gameObject()->GetComponent<Engine::RectTransform>();
        const float top = -rt->anchoredPosition().y, bottom = top + rt->sizeDelta().y;
        // Keeps half a viewport of margin on both sides. With a height of 1000 and an offset of
        // 3000, blocks touching the range 2500 to 4500 are active. Positions and heights were
        // fixed in Build, so an inactive block can still be tested here.
        const bool inView = top < offset + height * 1.5f && bottom > offset - height * 0.5f;
        if (t->gameObject()->activeSelf() != inView) t->gameObject()->SetActive(inView);
    }
}

size_t CreditsView::ActiveBlockCount() const {
    size_t n = 0;
    for (auto& h : m_blocks)
        if (h && h->gameObject()->activeSelf()) ++n;
    return n;
}

// --- controls ----------------------------------------------------------------------------

void ControlsView::BindNodes() {
    TextPageView::BindNodes();
    m_text.Reset(RequireChild<Engine::Text>("Panel/Scroll/Content/Text"));
}

void ControlsView::Open(std::any parameters) {
    UIView::Open(std::move(parameters));
    // The text is refreshed before the jump to the top, because it changes the content height that
    // the scroll position is relative to.
    Refresh();
    m_scroll->SetNormalizedPosition({0.0f, 1.0f});
}

// Another language wraps to another height, so the text and the sizes are redone together.
void ControlsView::OnLocaleChanged() { Refresh(); }

std::string ControlsView::BindingsText() {
    struct Section {
        const char* title;
        std::vector<const char*> lines;
    };
    const Section sections[] = {
        {"controls.touch", {"controls.touch_drive", "controls.touch_buttons", "controls.touch_lists"}},
        {"controls.mouse", {"controls.mouse_drive", "controls.mouse_buttons", "controls.mouse_lists"}},
        {"controls.keyboard",
         {"controls.key_drive", "controls.key_menus", "controls.key_press", "controls.key_recover", "controls.key_back",
          "controls.key_pause", "controls.key_fullscreen"}},
        {"controls.pad",
         {"controls.pad_drive", "controls.pad_menus", "controls.pad_press", "controls.pad_back", "controls.pad_pause",
          "controls.pad_rumble"}},
    };
    std::string out;
    for (const Section& s : sections) {
        // A blank line goes between sections, with none before the first.
        if (!out.empty()) out += "\n\n";
        out += "<b><color=#ffd23f>" + Engine::Localize(s.title) + "</color></b>";
        for (const char* line : s.lines) out += "\n" + Engine::Localize(line);
    }
    return out;
}

void ControlsView::Refresh() {
    Engine::Text* t = m_text.Get();
    if (!t) return;
    t->SetText(BindingsText());
    // Brings the layout up to date before the text is measured, since the preferred height depends
    // on the wrapping width.
    Engine::Canvas::ForceUpdateCanvases();
    auto* rt = t->gameObject()->GetComponent<Engine::RectTransform>();
    const float height = t->PreferredSize().y + 20.0f;
    rt->SetSizeDelta({rt->sizeDelta().x, height});
    // A text 900 units high gets a 920 rectangle in a 940 content, which leaves room below the
    // last line.
    m_content->SetSizeDelta({m_content->sizeDelta().x, height + 20.0f});
}

// --- reset question ----------------------------------------------------------------------

void ResetProgressView::BindNodes() {
    UIView::BindNodes();
    m_subs.Clear();
    m_subs.Add(RequireChild<Engine::Button>("Panel/Cancel")->onClick.Subscribe([this] { Cancel(); }));
    m_subs.Add(RequireChild<Engine::Button>("Panel/Confirm")->onClick.Subscribe([this] { Confirm(); }));
}

void ResetProgressView::Cancel() {
    UISound::Play("select");
    if (UIManager* ui = Ctx().screens.Get()) ui->CloseView(Id());
}

// Nothing is erased here. The request has to be recorded before the restart, because the next
// start is what finds it.
void ResetProgressView::Confirm() {
    UISound::Play("select");
    Engine::Log::Info("[Progress] Reset asked: the game starts again");
    ProgressReset::Request(Engine::Prefs::Current());
    Engine::Application::Restart();
}
