// Cost of a UI frame without the GPU: the layout pass, a pointer raycast and building the
// quads of every graphic for a list screen of N rows (panel, icon, two labels, a button each)
// inside a scroll view. Reports microseconds per frame; the GL submit is not included.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIDrawList.h"

using namespace Engine;

namespace {
// Creates an object under parent with a RectTransform of the given size and returns that
// transform. Anchors, pivot and position keep their defaults, so callers set them afterwards where
// a node needs something else.
RectTransform* Node(World& w, const char* name, Transform* parent, glm::vec2 size) {
    GameObject* go = w.CreateObject(name, parent);
    auto* rt = go->AddComponent<RectTransform>();
    rt->SetSizeDelta(size);
    return rt;
}

// The tree is built once ahead of the loop, so the time covers just the loop body: layout, one
// raycast, the draw list and the meshes. Nothing in the tree is changed between passes, so the
// figure is for a screen at rest.
void BM_UIFrame(benchmark::State& state) {
    Resources::SetRoots({SKIDLARK_CONTENT_DIR});
    const int rows = static_cast<int>(state.range(0));
    World world;
    GameObject* esGo = world.CreateObject("Events");
    EventSystem* es = esGo->AddComponent<EventSystem>();
    GameObject* canvasGo = world.CreateObject("Canvas");
    canvasGo->AddComponent<RectTransform>();
    Canvas* canvas = canvasGo->AddComponent<Canvas>();
    RectTransform* view = Node(world, "Scroll", canvasGo->transform(), {1000, 2000});
    view->gameObject()->AddComponent<UIImage>()->SetSprite("rounded");
    view->gameObject()->AddComponent<Mask>();
    RectTransform* content = Node(world, "Content", view->transform(), {0, 0});
    content->SetAnchors({0, 1}, {1, 1});
    content->SetPivot({0.5f, 1});
    auto* list = content->gameObject()->AddComponent<VerticalLayoutGroup>();
    list->m_spacing = 12;
    list->m_childControlWidth = true;
    list->m_childForceExpandWidth = true;
    content->gameObject()->AddComponent<ContentSizeFitter>()->m_verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    view->gameObject()->AddComponent<ScrollRect>()->SetContent(content);
    // With rows 160 high and 12 apart, 20 of them need 20 * 160 + 19 * 12 = 3428 units, more than
    // the view's 2000, so the list overflows even at the smaller argument.
    for (int i = 0; i < rows; ++i) {
        RectTransform* row = Node(world, "Row", content->transform(), {1000, 160});
        row->gameObject()->AddComponent<UIImage>()->SetSprite("panel_bevel");
        RectTransform* icon = Node(world, "Icon", row->transform(), {110, 110});
        icon->SetAnchors({0, 0.5f}, {0, 0.5f});
        icon->SetAnchoredPosition({80, 0});
        icon->gameObject()->AddComponent<UIImage>()->SetSprite("fa:trophy");
        RectTransform* name = Node(world, "Name", row->transform(), {500, 70});
        // The row number goes into the text, so no two rows share a name label.
        name->gameObject()->AddComponent<Text>()->SetText("Pilot number " + std::to_string(i));
        RectTransform* score = Node(world, "Score", row->transform(), {300, 60});
        score->SetAnchoredPosition({0, -50});
        score->gameObject()->AddComponent<Text>()->SetText("<color=#ffd23f>" + std::to_string(1000 + i * 37) +
                                                           "</color> <sprite name=\"star\">");
        RectTransform* btn = Node(world, "Go", row->transform(), {140, 110});
        btn->SetAnchors({1, 0.5f}, {1, 0.5f});
        btn->SetAnchoredPosition({-90, 0});
        btn->gameObject()->AddComponent<UIImage>()->SetSprite("pill");
        btn->gameObject()->AddComponent<Button>();
    }
    // One full frame ahead of the loop keeps first-frame work out of the timings.
    world.Frame(1.0f / 60.0f);
    std::vector<UIOp> ops;
    std::vector<UIMesh> meshes;
    size_t quads = 0;
    for (auto _ : state) {
        canvas->UpdateLayout();
        // The hit is not used, so DoNotOptimize stops the compiler from dropping the raycast.
        benchmark::DoNotOptimize(es->RaycastTop({560, 1200}));
        BuildDrawList(canvas, ops);
        // Reset in each pass, so the counter reports the quads of one frame and not a sum over all
        // passes.
        quads = 0;
        for (const UIOp& op : ops) {
            if (op.kind != UIOp::Draw || !op.graphic) continue;
            // Both vectors live outside the loop and clear() keeps their capacity, so the outer
            // arrays are not allocated again for each graphic.
            meshes.clear();
            op.graphic->PopulateMesh(meshes);
            // Four vertices make a quad: a mesh of 48 vertices adds 12.
            for (auto& m : meshes) quads += m.vertices.size() / 4;
        }
        benchmark::DoNotOptimize(quads);
    }
    state.counters["quads"] = double(quads);
    // Five graphics per row, so 100 for 20 rows; the view's own background is not counted.
    state.counters["elements"] = double(rows * 5);
}
BENCHMARK(BM_UIFrame)->Arg(20)->Arg(100)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
