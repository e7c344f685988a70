// Automatic layout: LayoutUtility, LayoutElement, the row/column and grid groups and the
// content size fitter, kept together because they only make sense as one pass.
#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/FieldTable.h"
#include "engine/core/Template.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/LayoutUtility.h"
#include "engine/ui/RectTransform.h"

namespace Engine {

// Only the five concrete classes stand here; LayoutGroup and HorizontalOrVerticalLayoutGroup have
// pure virtual methods and cannot be instantiated.
REGISTER_COMPONENT(LayoutElement)
REGISTER_COMPONENT(HorizontalLayoutGroup)
REGISTER_COMPONENT(VerticalLayoutGroup)
REGISTER_COMPONENT(GridLayoutGroup)
REGISTER_COMPONENT(ContentSizeFitter)

namespace {
// Returns the first enabled component that is a T, in component order, or null. The dynamic_cast
// also matches derived classes, so asking for LayoutGroup finds a row, a column or a grid, and a
// disabled component counts as absent.
template <class T>
T* Enabled(const GameObject* go) {
    for (auto& c : go->components())
        if (auto* t = dynamic_cast<T*>(c.get()))
            if (t->enabled()) return t;
    return nullptr;
}

// The children a group works with: direct, active, with a RectTransform and not opted out, in
// hierarchy order. Measuring and arranging both go through here, so they agree on the number of
// children and of gaps between them.
std::vector<RectTransform*> LayoutChildren(RectTransform* self) {
    std::vector<RectTransform*> out;
    for (Transform* ch : self->transform()->children()) {
        GameObject* go = ch->gameObject();
        if (!go->activeSelf()) continue;
        auto* rt = go->GetComponent<RectTransform>();
        if (rt && !LayoutUtility::IgnoresLayout(rt)) out.push_back(rt);
    }
    return out;
}

// With both anchors at one point the anchors' span is zero and sizeDelta is the whole size, valid
// even before the first Resolve. A stretched axis depends on the parent, so its size comes from
// the last resolved rectangle.
float CurrentSize(RectTransform* rt, int axis) {
    if (rt->anchorMin()[axis] == rt->anchorMax()[axis]) return rt->sizeDelta()[axis];
    return rt->size()[axis];
}
} // namespace

// ---------------------------------------------------------------- LayoutUtility

void LayoutGroup::OnEnable() { LayoutUtility::MarkDirty(); }
void LayoutGroup::OnDisable() { LayoutUtility::MarkDirty(); }
void LayoutGroup::OnDestroy() { LayoutUtility::MarkDirty(); }
void LayoutElement::OnEnable() { LayoutUtility::MarkDirty(); }
void LayoutElement::OnDisable() { LayoutUtility::MarkDirty(); }
void LayoutElement::OnDestroy() { LayoutUtility::MarkDirty(); }
void ContentSizeFitter::OnEnable() { LayoutUtility::MarkDirty(); }
void ContentSizeFitter::OnDisable() { LayoutUtility::MarkDirty(); }
void ContentSizeFitter::OnDestroy() { LayoutUtility::MarkDirty(); }

// Switching the LayoutElement off also switches off its ignoreLayout flag.
bool LayoutUtility::IgnoresLayout(RectTransform* rt) {
    auto* le = Enabled<LayoutElement>(rt->gameObject());
    return le && le->ignoreLayout;
}

// Answers in layers, the later ones winning: the current size, then the group or else the first
// enabled Graphic, then the LayoutElement. Each axis is overridden separately, and a negative
// value leaves the earlier answer: a text wanting 120 x 30 with preferredSize (-1, 50) gives 120 x
// 50.
glm::vec2 LayoutUtility::PreferredSize(RectTransform* rt) {
    // From now on a change to this rectangle marks the layout dirty, because somebody's size may
    // depend on it.
    rt->NoteMeasuredByLayout();
    GameObject* go = rt->gameObject();
    glm::vec2 r{CurrentSize(rt, 0), CurrentSize(rt, 1)};
    if (auto* g = Enabled<LayoutGroup>(go))
        r = g->PreferredSize(rt);
    else
        for (auto& c : go->components())
            if (auto* gr = dynamic_cast<Graphic*>(c.get()); gr && gr->enabled()) {
                glm::vec2 p = gr->PreferredSize();
                if (p.x >= 0) r.x = p.x;
                if (p.y >= 0) r.y = p.y;
                // Only the first enabled Graphic is asked, even if it answered with negative
                // values.
                break;
            }
    if (auto* le = Enabled<LayoutElement>(go)) {
        if (le->preferredSize.x >= 0) r.x = le->preferredSize.x;
        if (le->preferredSize.y >= 0) r.y = le->preferredSize.y;
    }
    return r;
}

// The share of spare room the element asks for along the axis. The default of -1 is clamped to 0,
// so no opinion and no LayoutElement mean the same.
float LayoutUtility::Flexible(RectTransform* rt, int axis) {
    auto* le = Enabled<LayoutElement>(rt->gameObject());
    return le ? std::max(0.0f, le->flexibleSize[axis]) : 0.0f;
}

// Works from the top down, and the order matters: the fitter settles this node's size, Resolve
// turns it into a rectangle, the group reads that rectangle to write its children's values, and
// only then are the children resolved against it.
void LayoutUtility::LayoutNode(RectTransform* rt, const UIRect& parentRect) {
    GameObject* go = rt->gameObject();
    if (auto* fit = Enabled<ContentSizeFitter>(go)) {
        rt->Resolve(parentRect); // the fitter needs the parent's size for stretched anchors
        fit->Fit(rt);
    }
    // Needed after the fitter as well as without one: Arrange reads self's size from the resolved
    // rectangle.
    rt->Resolve(parentRect);
    if (auto* g = Enabled<LayoutGroup>(go)) g->Arrange(rt);
    // Unlike LayoutChildren, this also visits children with ignoreLayout, which still need
    // resolving by their own anchors. An inactive child, or one without a RectTransform, ends the
    // walk for its whole subtree.
    for (Transform* ch : rt->transform()->children()) {
        if (!ch->gameObject()->activeSelf()) continue;
        if (auto* crt = ch->gameObject()->GetComponent<RectTransform>()) LayoutNode(crt, rt->rect());
    }
}

// ---------------------------------------------------------------- LayoutElement

const Engine::FieldTable& LayoutElement::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("ignoreLayout", &LayoutElement::ignoreLayout),
        Engine::Field("preferredSize", &LayoutElement::preferredSize),
        Engine::Field("flexibleSize", &LayoutElement::flexibleSize),
    };
    return table;
}

void LayoutElement::Deserialize(const Fields& f) {
    // Each key sets one axis of preferredSize and leaves the other as it was.
    if (f.Has("preferredWidth")) f.Get("preferredWidth", preferredSize.x);
    if (f.Has("preferredHeight")) f.Get("preferredHeight", preferredSize.y);
}

// ---------------------------------------------------------------- groups

glm::vec2 AnchorFraction(TextAnchor a) {
    // Relies on TextAnchor listing its values row by row from the top, three to a row. MiddleRight
    // is 5: column 2, row 1, giving (1, 0.5). Reordering the enum would break every alignment.
    const int i = static_cast<int>(a);
    const int column = i % 3, row = i / 3;
    return {float(column) * 0.5f, float(row) * 0.5f};
}

void ReadTextAnchor(const Fields& f, const char* name, TextAnchor& out) {
    f.GetEnum(name, out,
              {{"UpperLeft", TextAnchor::UpperLeft},
               {"UpperCenter", TextAnchor::UpperCenter},
               {"UpperRight", TextAnchor::UpperRight},
               {"MiddleLeft", TextAnchor::MiddleLeft},
               {"MiddleCenter", TextAnchor::MiddleCenter},
               {"MiddleRight", TextAnchor::MiddleRight},
               {"LowerLeft", TextAnchor::LowerLeft},
               {"LowerCenter", TextAnchor::LowerCenter},
               {"LowerRight", TextAnchor::LowerRight}});
}

const Engine::FieldTable& LayoutGroup::FieldList() {
    static const Engine::FieldTable table{
        // One number for the four sides, or [left, right, top, bottom].
        {"padding", "m_padding",
         [](Component& c, const Fields& f) {
        auto& group = static_cast<LayoutGroup&>(c);
        if (f.Has("padding") && f.Raw("padding").IsNumber()) {
            float p = 0;
            f.Get("padding", p);
            group.m_padding = glm::vec4(p);
        } else {
            f.Get("padding", group.m_padding);
        }
         }},
        };
    return table;
}

void LayoutGroup::Deserialize(const Fields& f) { ReadTextAnchor(f, "childAlignment", m_childAlignment); }

// Group coordinates run down from the parent's top-left corner while rectangles run up, hence the
// anchors at (0, 1) and the negated y. The position written is the pivot's: x 10, y 20, size 100 x
// 40 and a centred pivot give (60, -40). The setters return early when nothing differs, so
// repeating a settled layout does not mark it dirty again.
void LayoutGroup::Place(RectTransform* c, float x, float y, float w, float h) {
    c->NotePlacedByLayout();
    // The list is optional; with no list set, the child is placed all the same.
    if (LayoutUtility::s_placed) LayoutUtility::s_placed->emplace_back(c);
    c->SetAnchors({0, 1}, {0, 1});
    c->SetSizeDelta({w, h});
    glm::vec2 pv = c->pivot();
    c->SetAnchoredPosition({x + pv.x * w, -y - (1.0f - pv.y) * h});
}

const Engine::FieldTable& HorizontalOrVerticalLayoutGroup::FieldList() {
    // Calling the base's FieldList inside this initializer makes sure that the base table exists
    // before it is extended.
    static const Engine::FieldTable table = LayoutGroup::FieldList().With({
        Engine::Field("spacing", &HorizontalOrVerticalLayoutGroup::m_spacing),
        Engine::Field("childControlWidth", &HorizontalOrVerticalLayoutGroup::m_childControlWidth),
        Engine::Field("childControlHeight", &HorizontalOrVerticalLayoutGroup::m_childControlHeight),
        Engine::Field("childForceExpandWidth", &HorizontalOrVerticalLayoutGroup::m_childForceExpandWidth),
        Engine::Field("childForceExpandHeight", &HorizontalOrVerticalLayoutGroup::m_childForceExpandHeight),
        Engine::Field("reverseArrangement", &HorizontalOrVerticalLayoutGroup::m_reverseArrangement),
    });
    return table;
}

// Adds the children up along the group's axis (a) and takes the largest across it (b). A row with
// children of 100 x 20 and 50 x 30, spacing 10 and padding 5 on each side wants 170 x 40. Nested
// groups are measured by recursion through LayoutUtility.
glm::vec2 HorizontalOrVerticalLayoutGroup::PreferredSize(RectTransform* self) {
    const int a = Axis(), b = 1 - a;
    auto kids = LayoutChildren(self);
    float main = 0, cross = 0;
    for (auto* k : kids) {
        glm::vec2 p = LayoutUtility::PreferredSize(k);
        main += p[a];
        cross = std::max(cross, p[b]);
    }
    // The check matters: size() is unsigned, so subtracting one from an empty list would wrap to a
    // huge number. An empty group wants just its padding.
    if (!kids.empty()) main += m_spacing * float(kids.size() - 1);
    glm::vec2 pad{m_padding.x + m_padding.y, m_padding.z + m_padding.w};
    glm::vec2 r;
    r[a] = main + pad[a];
    r[b] = cross + pad[b];
    return r;
}

// Runs in three steps: give each child a starting size, hand out spare room along the axis, then
// walk along placing the children. Children are not shrunk along the axis, so too many of them run
// past the far edge.
void HorizontalOrVerticalLayoutGroup::Arrange(RectTransform* self) {
    const int a = Axis(), b = 1 - a;
    auto kids = LayoutChildren(self);
    if (kids.empty()) return;
    // Reverses the sequence only; the block is still aligned by childAlignment.
    if (m_reverseArrangement) std::reverse(kids.begin(), kids.end());
    glm::vec2 size = self->size();
    glm::vec2 inner{size.x - m_padding.x - m_padding.y, size.y - m_padding.z - m_padding.w};
    const bool control[2] = {m_childControlWidth, m_childControlHeight};
    const bool expand[2] = {m_childForceExpandWidth, m_childForceExpandHeight};

    std::vector<glm::vec2> sizes(kids.size());
    float used = 0, flexTotal = 0;
    for (size_t i = 0; i < kids.size(); ++i) {
        glm::vec2 p = LayoutUtility::PreferredSize(kids[i]);
        glm::vec2 cur{CurrentSize(kids[i], 0), CurrentSize(kids[i], 1)};
        sizes[i][a] = control[a] ? p[a] : cur[a];
        // Across the axis a controlled child fills the room or takes its preferred size, capped to
        // the room. An uncontrolled child keeps its current size, even if that is larger.
        float cross = control[b] ? (expand[b] ? inner[b] : std::min(p[b], inner[b])) : cur[b];
        sizes[i][b] = cross;
        used += sizes[i][a];
        float flex = LayoutUtility::Flexible(kids[i], a);
        // Force expand gives a weight of 1 to children that ask for nothing. The loop that shares
        // out the room repeats this rule, and both must match or the shares no longer add up to
        // extra.
        if (expand[a] && flex <= 0) flex = 1.0f;
        flexTotal += flex;
    }
    used += m_spacing * float(kids.size() - 1);
    float extra = inner[a] - used;
    float slotExtra = 0; // extra room per child slot when the children keep their size
    // With no weights at all, the spare room is left for the alignment below.
    if (extra > 0 && flexTotal > 0) {
        if (control[a]) {
            for (size_t i = 0; i < kids.size(); ++i) {
                float flex = LayoutUtility::Flexible(kids[i], a);
                if (expand[a] && flex <= 0) flex = 1.0f;
                // Shares go by weight: 90 spare units with weights 2 and 1 become 60 and 30, added
                // to the preferred sizes.
                sizes[i][a] += extra * flex / flexTotal;
            }
        } else if (expand[a]) {
            // Children that keep their size get equal slots instead, whatever their weights. With
            // 60 spare units and three children, each slot is 20 longer and its child sits 10 in.
            slotExtra = extra / float(kids.size());
        }
        extra = 0;
    }
    // When the row is shorter than the room, the alignment decides where it sits.
    glm::vec2 frac = AnchorFraction(m_childAlignment);
    // A negative extra means overflow; clamping it keeps the first child at the leading padding,
    // whatever the alignment.
    float pos = std::max(0.0f, extra) * frac[a];
    for (size_t i = 0; i < kids.size(); ++i) {
        // Goes negative for an uncontrolled child larger than the room; when centred, it then
        // sticks out equally on both sides.
        float crossFree = inner[b] - sizes[i][b];
        float crossPos = crossFree * frac[b];
        float mainPos = pos + slotExtra * 0.5f;
        glm::vec2 tl;
        tl[a] = mainPos;
        tl[b] = crossPos;
        Place(kids[i], m_padding.x + tl.x, m_padding.z + tl.y, sizes[i].x, sizes[i].y);
        pos += sizes[i][a] + slotExtra + m_spacing;
    }
}

// Returns (columns, rows) for n children. There is at least one column, so callers can divide by
// it, and no rows when n is 0. FixedRowCount rounds the column count up, so fewer rows than asked
// may result: 4 children with a count of 3 give 2 columns and 2 rows.
glm::ivec2 GridLayoutGroup::GridSize(int n, float width) const {
    int cols = 1;
    if (m_constraint == Constraint::FixedColumnCount)
        cols = std::max(1, m_constraintCount);
    else if (m_constraint == Constraint::FixedRowCount)
        cols = std::max(1, (n + std::max(1, m_constraintCount) - 1) / std::max(1, m_constraintCount));
    else {
        float inner = width - m_padding.x - m_padding.y;
        // The last column needs no spacing after it, so one spacing is added to the room first:
        // 320 units with cells of 100 and spacing 10 give 330 / 110 = 3. The small constant keeps
        // an exact fit from losing a column to float rounding.
        cols = std::max(1, int(std::floor((inner + m_spacing.x + 0.001f) / (m_cellSize.x + m_spacing.x))));
    }
    int rows = n > 0 ? (n + cols - 1) / cols : 0;
    return {cols, rows};
}

glm::vec2 GridLayoutGroup::PreferredSize(RectTransform* self) {
    int n = int(LayoutChildren(self).size());
    // In Flexible mode the row count, and so the preferred height, follows from the current
    // resolved width.
    glm::ivec2 g = GridSize(n, self->size().x);
    // Counts only columns that hold a child. An empty grid is still one cell wide, but its height
    // is just the padding.
    int cols = std::min(g.x, std::max(n, 1));
    return {m_padding.x + m_padding.y + float(cols) * m_cellSize.x + float(std::max(0, cols - 1)) * m_spacing.x,
            m_padding.z + m_padding.w + float(g.y) * m_cellSize.y + float(std::max(0, g.y - 1)) * m_spacing.y};
}

void GridLayoutGroup::Arrange(RectTransform* self) {
    auto kids = LayoutChildren(self);
    int n = int(kids.size());
    if (n == 0) return;
    glm::ivec2 g = GridSize(n, self->size().x);
    // Aligns by the columns in use: 2 children in a grid of 5 columns form a block two cells wide.
    int cols = std::min(g.x, n);
    glm::vec2 block{float(cols) * m_cellSize.x + float(cols - 1) * m_spacing.x,
                    float(g.y) * m_cellSize.y + float(g.y - 1) * m_spacing.y};
    glm::vec2 inner{self->size().x - m_padding.x - m_padding.y, self->size().y - m_padding.z - m_padding.w};
    glm::vec2 frac = AnchorFraction(m_childAlignment);
    // The block is aligned as a whole, so a part-filled last row starts at the block's left edge.
    // A block larger than the room starts at the padding.
    glm::vec2 start{m_padding.x + std::max(0.0f, inner.x - block.x) * frac.x,
                    m_padding.z + std::max(0.0f, inner.y - block.y) * frac.y};
    for (int i = 0; i < n; ++i) {
        int c = i % g.x, r = i / g.x;
        // Children get the cell size regardless of their own preferred or flexible sizes.
        Place(kids[size_t(i)], start.x + float(c) * (m_cellSize.x + m_spacing.x),
              start.y + float(r) * (m_cellSize.y + m_spacing.y), m_cellSize.x, m_cellSize.y);
    }
}

const Engine::FieldTable& GridLayoutGroup::FieldList() {
    static const Engine::FieldTable table = LayoutGroup::FieldList().With({
        Engine::Field("cellSize", &GridLayoutGroup::m_cellSize),
        Engine::Field("spacing", &GridLayoutGroup::m_spacing),
        Engine::EnumField("constraint", &GridLayoutGroup::m_constraint,
                          {{"Flexible", Constraint::Flexible},
                           {"FixedColumnCount", Constraint::FixedColumnCount},
                           {"FixedRowCount", Constraint::FixedRowCount}}),
        Engine::Field("constraintCount", &GridLayoutGroup::m_constraintCount),
    });
    return table;
}

// ---------------------------------------------------------------- fitter

void ContentSizeFitter::Fit(RectTransform* self) {
    // Measuring marks self as measured, so a size that really changes asks for another pass. Once
    // the size matches, the setter returns early and the layout settles.
    glm::vec2 p = LayoutUtility::PreferredSize(self);
    if (m_horizontalFit == FitMode::PreferredSize) self->SetSizeWithCurrentAnchors(0, p.x);
    if (m_verticalFit == FitMode::PreferredSize) {
        // Wrapped text gets taller as it gets narrower: measure after the width is settled.
        if (m_horizontalFit == FitMode::PreferredSize) p = LayoutUtility::PreferredSize(self);
        self->SetSizeWithCurrentAnchors(1, p.y);
    }
}

void ContentSizeFitter::Deserialize(const Fields& f) {
    // The first entry spells out its type because auto deduces the list's element type from it; a
    // bare braced pair has none.
    auto modes = {std::pair<const char*, FitMode>{"Unconstrained", FitMode::Unconstrained},
                  {"PreferredSize", FitMode::PreferredSize}};
    f.GetEnum("horizontalFit", m_horizontalFit, modes);
    f.GetEnum("verticalFit", m_verticalFit, modes);
}

} // namespace Engine
