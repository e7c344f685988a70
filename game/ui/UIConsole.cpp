/*
 * Turns console commands with JSON arguments into actions on the live UI and readings of it. A
 * handler finds its view and element through ViewArg and NodeArg, throws ConsoleError for a
 * request it refuses and otherwise returns a JSON object. Click hit-tests the element and then
 * calls its click handler directly, while type, pointer and swipe feed Engine::Input as a device
 * would. Swipe alone runs frames itself. Incoming coordinates are canvas units and reported ones
 * are screen pixels, and layout is forced up to date before positions are measured.
 */
#include "game/ui/ToggleButton.h"
#include "game/ui/UIConsole.h"

#include <algorithm>
#include <cmath>

#include "engine/app/App.h"
#include "engine/app/Console.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIImage.h"
#include "game/flow/LevelManager.h"
#include "engine/ui/Sprite.h"
#include "game/camera/PhotoBooth.h"
#include "game/ui/GarageContent.h"
#include "game/ui/RewardView.h"
#include "game/ui/GarageView.h"
#include "game/ui/UIManager.h"

using Engine::Console;
using Engine::ConsoleError;
using Engine::Json;

namespace {
// The result is never null, so callers use it unchecked. The view may still be closed: a command
// that needs an open one has to test that itself, as ClickCommand does.
UIView* ViewArg(const Json& c) {
    std::string id = Console::String(c, "view");
    UIManager* ui = UIManager::Instance();
    if (!ui) throw ConsoleError("there is no view manager");
    UIView* v = ui->GetView(id);
    if (!v) throw ConsoleError("unknown view '" + id + "'");
    return v;
}

// Without a path the view's own object is meant. A path is looked up from the view's transform, so
// it leaves out the view's own name, the same form RelativePath produces.
Engine::GameObject* NodeArg(UIView* v, const Json& c) {
    std::string path = Console::String(c, "path", "");
    if (path.empty()) return v->gameObject();
    Engine::Transform* t = v->transform()->Find(path);
    if (!t) throw ConsoleError("view '" + v->Id() + "' has no element '" + path + "'");
    return t->gameObject();
}

// A canvas coordinate, refused far outside the canvas (a float would turn 1e300 into inf).
constexpr double c_MaxCanvasCoordinate = 1e6;

float CanvasCoordinate(const Json& v, const char* name) {
    const double d = v.AsDouble();
    // The isfinite test is needed beside the limit: NaN compares false with everything, so the
    // fabs test alone would let it through.
    if (!v.IsNumber() || !std::isfinite(d) || std::fabs(d) > c_MaxCanvasCoordinate)
        throw ConsoleError(std::string("\"") + name +
                           "\" must be a number between -1000000 and 1000000 (canvas units)");
    return static_cast<float>(d);
}

glm::vec2 CanvasPoint(const Json& c) {
    const Json& x = c.At("x");
    const Json& y = c.At("y");
    if (!x.IsNumber() || !y.IsNumber()) throw ConsoleError("\"x\" and \"y\" must be numbers (canvas units)");
    return {CanvasCoordinate(x, "x"), CanvasCoordinate(y, "y")};
}

// Canvas units to screen pixels: at a scale factor of 2, the canvas point (100, 50) becomes (200,
// 100).
glm::vec2 ToScreen(glm::vec2 canvas) { return canvas * Engine::Canvas::MainScaleFactor(); }

// Null gives an empty path, so messages and replies can be built without a check.
std::string PathOf(Engine::GameObject* go) { return go ? go->transform()->Path() : ""; }

// Where an element is on the screen: [left, bottom, right, top] in screen pixels (bottom-left
// origin, as pointer events), from its corners; a rotated element gives its bounding box.
Json ScreenRect(Engine::GameObject* go) {
    auto* rt = go->GetComponent<Engine::RectTransform>();
    Json out = Json::MakeArray();
    // An object without a RectTransform gives an empty array, so a reader must not count on four
    // numbers.
    if (!rt) return out;
    const auto r = rt->rect();
    glm::vec2 lo(0.0f), hi(0.0f);
    for (int i = 0; i < 4; ++i) {
        // The two bits of i pick the corner: 0 is min x and min y, 1 is max x and min y, 2 is min
        // x and max y, 3 is max x and max y.
        glm::vec2 corner((i & 1) ? r.max.x : r.min.x, (i & 2) ? r.max.y : r.min.y);
        glm::vec2 p = glm::vec2(go->transform()->TransformPoint({corner, 0.0f}));
        // The first corner replaces the zero start values. Folding them in would stretch the box
        // of an element away from the origin down to (0, 0).
        lo = i == 0 ? p : glm::min(lo, p);
        hi = i == 0 ? p : glm::max(hi, p);
    }
    for (float v : {lo.x, lo.y, hi.x, hi.y}) out.push_back(v);
    return out;
}

Engine::App& RunningApp() {
    Engine::App* app = Engine::App::Instance();
    if (!app) throw ConsoleError("no game is running");
    return *app;
}

// One function per console command; Register below names them and gives their help.
Json ClickCommand(const Json& c) {
    // Refuses in stages: first on the state of view, element and handler, then, with the layout
    // brought up to date and the element scrolled into view, on what a raycast at its centre hits.
    // The click is delivered only if that hit leads to the same handler.
    UIView* v = ViewArg(c);
    Engine::GameObject* go = NodeArg(v, c);
    if (!v->IsOpened()) throw ConsoleError("view '" + v->Id() + "' is not open");
    if (!go->activeInHierarchy()) throw ConsoleError("'" + PathOf(go) + "' is hidden");
    // The handler can be another object than the one named in the path, so interactability is read
    // from the handler, and the reply gives the handler's path.
    Engine::GameObject* handler = Engine::EventSystem::GetHandler<Engine::IPointerClickHandler>(go);
    if (!handler) throw ConsoleError("'" + PathOf(go) + "' takes no clicks");
    if (auto* s = handler->GetComponent<Engine::Selectable>(); s && !s->IsInteractable())
        throw ConsoleError("'" + PathOf(go) + "' is not interactable");
    // The rectangles read below must reflect changes made since the last layout pass, or the click
    // point would be computed from old positions.
    Engine::Canvas::ForceUpdateCanvases();
    auto* rt = go->GetComponent<Engine::RectTransform>();
    if (!rt) throw ConsoleError("'" + PathOf(go) + "' is not a UI element");
    // An element scrolled out of its list's view is scrolled into it first, as a player would.
    if (auto* list = go->GetComponentInParent<Engine::ScrollRect>(); list && !list->m_snapToChildren)
        if (Engine::RectTransform* view = list->viewport()) {
            // Only the centre is tested because that is where the click lands: a half-hidden row
            // whose centre is visible is not scrolled.
            const Engine::UIRect b = rt->ScreenBounds();
            if (!view->ScreenBounds().Contains((b.min + b.max) * 0.5f)) {
                list->ScrollToShow(rt);
                // Scrolling moved the content, so the layout is brought up to date again before
                // the centre is measured.
                Engine::Canvas::ForceUpdateCanvases();
            }
        }
    glm::vec2 centre = glm::vec2(go->transform()->TransformPoint({rt->rect().center(), 0.0f}));
    Engine::EventSystem* es = Engine::EventSystem::current();
    if (!es) throw ConsoleError("there is no event system");
    // The click lands where a finger would: refused when something else is on top.
    Engine::GameObject* top = es->RaycastTop(centre);
    // Handlers are compared, not the objects hit: a label or icon lying on the button is the top
    // object but still leads to the button's own handler.
    Engine::GameObject* topHandler = top ? Engine::EventSystem::GetHandler<Engine::IPointerClickHandler>(top) : nullptr;
    if (topHandler != handler) {
        if (!top) throw ConsoleError("'" + PathOf(go) + "' cannot be hit (its view does not take input now)");
        throw ConsoleError("'" + PathOf(go) + "' is covered by '" + PathOf(top) + "'");
    }
    // Press and current position are the same point, so the event carries no movement. Only
    // OnPointerClick is called here, with no pointer down or up around it.
    Engine::PointerEventData e;
    e.position = e.pressPosition = centre;
    e.pointerCurrentRaycast = top;
    e.pointerPress = handler;
    e.eligibleForClick = true;
    Engine::EventSystem::Execute<Engine::IPointerClickHandler>(
        handler, [&](Engine::IPointerClickHandler& h) { h.OnPointerClick(e); });
    Json r = Json::MakeObject();
    r["clicked"] = PathOf(handler);
    return r;
}

// An input field takes precedence and reports the same string under both keys. Otherwise the
// element's own Text is used, then one found among its children, so the path may name a button
// rather than its label.
Json TextCommand(const Json& c) {
    UIView* v = ViewArg(c);
    Engine::GameObject* go = NodeArg(v, c);
    Json r = Json::MakeObject();
    if (auto* f = go->GetComponent<Engine::InputField>()) {
        r["text"] = f->text();
        r["raw"] = f->text();
        return r;
    }
    auto* t = go->GetComponent<Engine::Text>();
    if (!t) t = go->GetComponentInChildren<Engine::Text>(true);
    if (!t) throw ConsoleError("'" + PathOf(go) + "' has no text");
    r["text"] = t->plainText();
    r["raw"] = t->text();
    return r;
}

// Unlike a click, this also answers for closed views and hidden elements. "active" is the
// element's own flag and "shown" also depends on its parents, so a hidden parent gives active true
// and shown false.
Json NodeCommand(const Json& c) {
    UIView* v = ViewArg(c);
    Engine::GameObject* go = NodeArg(v, c);
    Json r = Json::MakeObject();
    r["shown"] = go->activeInHierarchy();
    r["active"] = go->activeSelf();
    Engine::Canvas::ForceUpdateCanvases();
    r["screen"] = ScreenRect(go);
    return r;
}

// The text goes to the input system, not to a given field, and the empty reply does not tell
// whether a field took it.
Json TypeCommand(const Json& c) {
    std::string text = Console::String(c, "text");
    Engine::Input::TypeText(text);
    return Json::MakeObject();
}

// With no view manager the lists and "next" come back empty instead of an error, so this can be
// polled before the UI exists.
Json ViewsCommand(const Json&) {
    UIManager* ui = UIManager::Instance();
    Json list = Json::MakeArray();
    if (ui) {
        UIView* current = ui->GetCurrentView();
        for (auto& h : ui->Views()) {
            UIView* v = h.Get();
            // The manager holds handles, and one whose view is gone yields null.
            if (!v) continue;
            Json j = Json::MakeObject();
            j["id"] = v->Id();
            j["state"] = v->Phase();
            j["current"] = v == current;
            // Whatever is opened without being the current view counts as lying on top.
            j["additive"] = v->IsOpened() && v != current;
            list.push_back(j);
        }
    }
    Json r = Json::MakeObject();
    r["views"] = list;
    Json open = Json::MakeArray();
    // OpenedViews leaves out views that are fading out, so a view can have the state "closing"
    // above and be absent from "open".
    if (ui)
        for (auto& id : ui->OpenedViews()) open.push_back(id);
    r["open"] = open;
    // The id waiting for the current view to finish closing, empty when none waits.
    r["next"] = ui ? ui->NextViewId() : "";
    return r;
}

// Pointer ids run from 0 to 9, with 0 as the default. No frame is run here, so the caller has to
// advance time before the next step of a gesture.
Json PointerCommand(const Json& c) {
    std::string action = Console::String(c, "action");
    const int id = static_cast<int>(Console::Integer(c, "id", 0, 9, 0));
    glm::vec2 p = ToScreen(CanvasPoint(c));
    if (action == "down")
        Engine::Input::PointerDown(id, p);
    else if (action == "move")
        Engine::Input::PointerMove(id, p);
    else if (action == "up") {
        // A release needs a pointer that is held, so an "up" without its "down" is reported
        // instead of passed on.
        if (!Engine::Input::IsPointerHeld(id)) throw ConsoleError("pointer " + std::to_string(id) + " is not down");
        Engine::Input::PointerUp(id, p);
    } else
        throw ConsoleError("\"action\" must be down, move or up");
    // The reply carries the point after scaling, in pixels, comparable with the "screen" values of
    // the other commands.
    Json r = Json::MakeObject();
    Json s = Json::MakeArray();
    s.push_back(p.x);
    s.push_back(p.y);
    r["screen"] = s;
    return r;
}

// All arguments, the free pointer and the running game are checked before the press, so a refused
// swipe does not leave pointer 0 held down.
Json SwipeCommand(const Json& c) {
    const Json& from = c.At("from");
    const Json& to = c.At("to");
    if (!from.IsArray() || from.size() != 2 || !to.IsArray() || to.size() != 2)
        throw ConsoleError("\"from\" and \"to\" must be [x, y] in canvas units");
    double seconds = Console::Number(c, "seconds", 0.25);
    if (seconds < 0 || seconds > 10) throw ConsoleError("\"seconds\" must be between 0 and 10");
    if (Engine::Input::IsPointerHeld(0)) throw ConsoleError("the pointer is already down");
    glm::vec2 a = ToScreen({CanvasCoordinate(from[size_t(0)], "from"), CanvasCoordinate(from[size_t(1)], "from")});
    glm::vec2 b = ToScreen({CanvasCoordinate(to[size_t(0)], "to"), CanvasCoordinate(to[size_t(1)], "to")});
    Engine::App& app = RunningApp();
    // At least one move is made, even for zero seconds. If c_FrameDt were 1/60, the default 0.25
    // seconds would give 15 moves.
    int steps = std::max(1, static_cast<int>(std::lround(seconds / Engine::App::c_FrameDt)));
    Engine::Input::PointerDown(0, a);
    // A frame follows each input, so the UI sees the press, every move and the release one after
    // another instead of only the last state.
    app.RunFrames(1);
    for (int i = 1; i <= steps; ++i) {
        // Position is computed from the start point instead of being accumulated, so rounding does
        // not build up. With 4 steps the moves land at 1/4, 1/2, 3/4 and the end.
        Engine::Input::PointerMove(0, a + (b - a) * (float(i) / float(steps)));
        app.RunFrames(1);
    }
    Engine::Input::PointerUp(0, b);
    app.RunFrames(1);
    Json r = Json::MakeObject();
    // The moves plus one frame for the press and one for the release: 15 moves report 17 frames.
    r["frames"] = steps + 2;
    return r;
}
// The path of t below root ("SafeArea/Play").
std::string RelativePath(Engine::Transform* root, Engine::Transform* t) {
    // Built from the leaf upwards by putting each parent's name in front. The root's name is left
    // out, and the root itself gives an empty path.
    std::string path;
    for (Engine::Transform* cur = t; cur && cur != root; cur = cur->parent()) {
        if (!path.empty()) path.insert(0, "/");
        path.insert(0, cur->gameObject()->name());
    }
    return path;
}

// Depth first, a parent before its children. An inactive object ends its whole branch, while an
// active one that is no usable button is merely passed over and its children are still visited.
void CollectButtons(UIView* view, Engine::Transform* t, Json& out) {
    Engine::GameObject* go = t->gameObject();
    if (!go->activeSelf()) return;
    auto* selectable = go->GetComponent<Engine::Selectable>();
    // The settings' switches take clicks like buttons.
    const bool isSwitch = go->GetComponent<ToggleButton>() != nullptr;
    // A ToggleButton qualifies by itself, with or without a Selectable beside it.
    if ((selectable && selectable->IsInteractable() && selectable->enabled()) || isSwitch) {
        Json b = Json::MakeObject();
        b["view"] = view->Id();
        b["path"] = RelativePath(view->transform(), t);
        std::string label;
        if (auto* text = go->GetComponentInChildren<Engine::Text>(false)) label = text->plainText();
        b["label"] = label;
        // Icon-only buttons are told apart by their picture.
        std::string pic;
        for (Engine::UIImage* img : go->GetComponentsInChildren<Engine::UIImage>(false))
            if (img->gameObject() != go && img->sprite() && img->sprite()->name.rfind("fa:", 0) == 0) {
                pic = img->sprite()->name;
                break;
            }
        // The first child image whose sprite name starts with "fa:" wins. The button's own image
        // is passed over as it is not a child icon, and the value stays empty if none matches.
        b["icon"] = pic;
        b["screen"] = ScreenRect(go);
        out.push_back(b);
    }
    for (Engine::Transform* c : t->children()) CollectButtons(view, c, out);
}

// An unknown view id is an error, but a known view that is not open gives an empty list.
Json ButtonsCommand(const Json& c) {
    UIManager* ui = UIManager::Instance();
    if (!ui) throw ConsoleError("there is no view manager");
    std::string only = Console::String(c, "view", "");
    if (!only.empty() && !ui->GetView(only)) throw ConsoleError("unknown view '" + only + "'");
    Json list = Json::MakeArray();
    Engine::Canvas::ForceUpdateCanvases();
    for (const std::string& id : ui->OpenedViews()) {
        if (!only.empty() && id != only) continue;
        UIView* v = ui->GetView(id);
        if (!v || !v->IsOpened() || !v->gameObject()->activeInHierarchy()) continue;
        // Starts at the children, so the view's root object is never listed as a button.
        for (Engine::Transform* ch : v->transform()->children()) CollectButtons(v, ch, list);
    }
    Json r = Json::MakeObject();
    r["buttons"] = list;
    return r;
}
// Readable at any time: without a manager, booth or stage the matching fields hold false or an
// empty string.
Json ShowroomCommand(const Json&) {
    UIManager* ui = UIManager::Instance();
    PhotoBooth* booth = ui ? GarageView::BoothOf(ScreenContextOf(*ui)) : nullptr;
    Json r = Json::MakeObject();
    r["active"] = booth != nullptr;
    r["car"] = booth ? booth->ShownTemplate() : "";
    r["silhouette"] = booth ? booth->ShownSilhouette() : false;
    // The garage's own stage, when the garage shows it or the reward screen borrows it.
    const GarageContent* stage = ui ? ScreenContextOf(*ui).garage.Get() : nullptr;
    const RewardView* reward = ui ? ui->GetView<RewardView>(ViewId::Reward) : nullptr;
    const bool lent = reward && reward->ShowsModel();
    // Order matters: the reward screen borrows the garage's stage, so it is asked first. The
    // garage's shown stage comes next, and a booth counts as the arena only when neither applies.
    r["stage"] = lent ? "reward" : stage && stage->Shown() ? "garage" : booth ? "arena" : "";
    r["crate"] = stage ? stage->PreviewTemplate() : "";
    // "turn" is present only while the stage is shown, so a reader must allow for the missing key.
    if (stage && stage->Shown()) r["turn"] = double(stage->TurnAngle());
    return r;
}
} // namespace

// The handlers keep no state and look up the manager on every call, so commands may be registered
// before any view exists.
void UIConsole::Register() {
    Console::Register(
        "showroom", ShowroomCommand,
        "the stand the car is shown on: active, stage (\"garage\": the garage's own stage, \"reward\": that stage "
        "lent to the reward screen, \"arena\": the menu arena's booth), car (the template on it), crate (a weapon "
        "crate on the stage), silhouette, turn (the garage turntable's angle)");
    Console::Register("buttons", ButtonsCommand,
                      "every interactable button of the open views (top view first): view, path, label; "
                      "\"view\" limits it to one view");
    Console::Register("click", ClickCommand,
                      "click a button: view (id) and path (child path in the view); refused when hidden, not "
                      "interactable or covered");
    Console::Register("text", TextCommand, "the plain text (tags removed) and raw text of a label: view and path");
    Console::Register("node", NodeCommand,
                      "whether an element is shown (active with all its parents) and active itself: view and path");
    Console::Register("type", TypeCommand, "type text into the focused text field (seen on the next frame)");
    Console::Register("views", ViewsCommand,
                      "every view with its state (closed, opening, opened, closing), the open ones top first");
    Console::Register(
        "pointer", PointerCommand,
        "pointer down, move or up at canvas coordinates x, y (bottom-left origin); seen on the next frame");
    Console::Register(
        "swipe", SwipeCommand,
        "drag the first pointer from [x, y] to [x, y] (canvas units) over seconds, then release; advances time");
}
