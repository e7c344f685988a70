/*
 * Collects input events as they arrive and turns them, once per frame, into values the game can
 * poll. HandlePlatformEvent translates SDL events into the same static setters that scripts call.
 * Those fill pending edge flags, a pointer queue and scroll and text buffers, which NewFrame moves
 * into what the getters return. Gamepad axes, the connected flag and the position of a hovering
 * mouse skip that step and change at once. The state is shared by the static methods without
 * locks, so events and NewFrame have to run on one thread.
 */
#include "engine/input/Input.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <map>
#include <set>

#include "engine/core/Log.h"
#include "engine/platform/Window.h"
#ifdef __EMSCRIPTEN__
#include "engine/platform/web/WebPlatform.h"
#endif

namespace Engine {
namespace {
// Held / went down / went up, with events collected between frames.
template <size_t N>
struct EdgeSet {
    // The first three arrays are the frame's answer and change only in NewFrame and Reset. The
    // last three belong to the event side: state is the latest known position of the key, the
    // pending flags are edges since the last frame.
    std::array<bool, N> down{}, pressed{}, released{}, pendingDown{}, pendingUp{}, state{};
    void Set(size_t i, bool d) {
        if (i >= N) return;
        // Only a change of state counts as an edge, so repeated downs or ups from the source add
        // nothing.
        if (d && !state[i]) pendingDown[i] = true;
        if (!d && state[i]) pendingUp[i] = true;
        state[i] = d;
    }
    void NewFrame() {
        for (size_t i = 0; i < N; ++i) {
            pressed[i] = pendingDown[i];
            // A press wins over a release in the same frame. A held key let go and pressed again
            // between frames therefore shows a new press, and that release is not reported.
            released[i] = pendingUp[i] && !pendingDown[i];
            // pendingDown keeps a key that is already up again visible as held for one frame. Down
            // and up before frame 1 gives pressed and down in frame 1, then released and not down
            // in frame 2.
            down[i] = state[i] || pendingDown[i];
            // Down and up in the same frame: seen held now, released on the next frame.
            bool carryUp = pendingDown[i] && pendingUp[i] && !state[i];
            pendingDown[i] = false;
            pendingUp[i] = carryUp;
            if (carryUp) state[i] = false;
        }
    }
    void Reset() { down = pressed = released = pendingDown = pendingUp = state = {}; }
};

// Key::Count has to stay the last enumerator, since it sizes both the key state and the name
// table.
constexpr size_t N = static_cast<size_t>(Key::Count);
EdgeSet<N> g_keys;
// Keys pressed by TapKey whose release NewFrame still has to send.
std::vector<Key> g_tapRelease;

// Indexed by Key, so the order must follow the enum exactly. A name missing at the end would leave
// a null pointer that KeyFromName then compares with.
const char* c_Names[N] = {"None",        "Escape",
                          "Return",      "Space",
                          "Backspace",   "Tab",
                          "Up",          "Down",
                          "Left",        "Right",
                          "A",           "B",
                          "C",           "D",
                          "E",           "F",
                          "G",           "H",
                          "I",           "J",
                          "K",           "L",
                          "M",           "N",
                          "O",           "P",
                          "Q",           "R",
                          "S",           "T",
                          "U",           "V",
                          "W",           "X",
                          "Y",           "Z",
                          "0",           "1",
                          "2",           "3",
                          "4",           "5",
                          "6",           "7",
                          "8",           "9",
                          "F1",          "F2",
                          "F3",          "F4",
                          "F5",          "F6",
                          "F7",          "F8",
                          "F9",          "F10",
                          "F11",         "F12",
                          "LeftShift",   "RightShift",
                          "LeftControl", "RightControl",
                          "LeftAlt",     "RightAlt",
                          "Delete",      "Home",
                          "End"};

// ---------------------------------------------------------------- pointers
enum class PEv { Down, Move, Up, Cancel };
struct PointerEvent {
    PEv type;
    int id;
    glm::vec2 pos;
};
struct PointerState {
    bool held = false;
    glm::vec2 pos{0.0f};
};
std::deque<PointerEvent> g_pointerQueue;
// Runs ahead of g_touches: it changes as soon as an event arrives, while g_touches waits for
// NewFrame. The press and release filters need this newer view.
std::map<int, PointerState> g_pointerState; // latest event state, for filtering
std::vector<Touch> g_touches;               // this frame
std::map<int, glm::vec2> g_lastPos;         // per finger, for deltas
glm::vec2 g_mousePos{0.0f};
bool g_mouseSeen = false; // a pointer has given the mouse a place
// Wheel movement adds up in the pending value and is readable for one frame from the other.
glm::vec2 g_scrollPending{0.0f}, g_scrollFrame{0.0f};
bool g_firstDown = false, g_firstUp = false, g_firstHeld = false;

// ---------------------------------------------------------------- text
bool g_textActive = false;
std::string g_textPending, g_textFrame;

// ---------------------------------------------------------------- gamepad
constexpr size_t NB = static_cast<size_t>(GamepadButton::Count);
EdgeSet<NB> g_pad;
std::array<float, static_cast<size_t>(GamepadAxis::Count)> g_axes{};
bool g_padConnected = false;
// Owned here: opened by GamepadAdded, closed by GamepadRemoved. Null while no real pad is open,
// even if a script has set g_padConnected.
SDL_GameController* g_controller = nullptr;
bool g_devicesInited = false;

// SDL fingers to our ids: the first finger down gets 0, so touch screens and mice agree.
std::map<SDL_FingerID, int> g_fingerIds;
// Gives a finger the lowest free id and keeps it until the finger lifts. With ids 0 and 1 down,
// lifting 0 frees it, so the next finger becomes 0 again and drives the mouse getters.
int AllocFinger(SDL_FingerID f) {
    auto it = g_fingerIds.find(f);
    if (it != g_fingerIds.end()) return it->second;
    std::set<int> used;
    for (auto& [k, v] : g_fingerIds) used.insert(v);
    // A held mouse button owns id 0 without an entry in g_fingerIds, so a finger landing meanwhile
    // has to take another id or the two would merge into one touch.
    if (g_pointerState[0].held) used.insert(0);
    int id = 0;
    while (used.count(id)) ++id;
    g_fingerIds[f] = id;
    return id;
}

Key MapKey(SDL_Keycode k) {
    // The letter, digit and function key ranges rely on both SDL's codes and the Key enum running
    // without gaps. 'c' is SDLK_a + 2 and becomes Key::A + 2, which is Key::C.
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Num0) + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (k - SDLK_F1));
    switch (k) {
    case SDLK_ESCAPE:
    // The Android back button acts as Escape.
    case SDLK_AC_BACK: return Key::Escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Return;
    case SDLK_SPACE: return Key::Space;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_TAB: return Key::Tab;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_LSHIFT: return Key::LeftShift;
    case SDLK_RSHIFT: return Key::RightShift;
    case SDLK_LCTRL: return Key::LeftControl;
    case SDLK_RCTRL: return Key::RightControl;
    case SDLK_LALT: return Key::LeftAlt;
    case SDLK_RALT: return Key::RightAlt;
    case SDLK_DELETE: return Key::Delete;
    case SDLK_HOME: return Key::Home;
    case SDLK_END: return Key::End;
    // Unmapped keys become None, which SetKeyState drops.
    default: return Key::None;
    }
}

// Window coordinates (points, top-left origin) to drawable pixels with a bottom-left origin.
glm::vec2 WindowToScreen(float x, float y) {
    Window* w = Window::Current();
    // Without a native window there is nothing to scale by, so the coordinates pass through
    // unflipped.
    if (!w || !w->NativeHandle()) return {x, y};
    int ww = 0, wh = 0;
    SDL_GetWindowSize(static_cast<SDL_Window*>(w->NativeHandle()), &ww, &wh);
    // The two sizes differ on high-density displays. With a window 800 points wide and 1600 pixels
    // of width, x = 100 becomes 200 before the canvas offset is taken off.
    float sx = ww > 0 ? float(w->Width()) / float(ww) : 1.0f;
    float sy = wh > 0 ? float(w->Height()) / float(wh) : 1.0f;
    // Relative to the letterboxed canvas rectangle, which is the game's screen.
    Window::Rect r = w->CanvasRect();
    // The flip uses the full window height, and only then is the canvas offset subtracted, so r.y
    // counts from the bottom. Points in the letterbox bars come out negative or beyond the canvas
    // size; they are not clamped.
    return {x * sx - float(r.x), float(w->Height()) - y * sy - float(r.y)};
}
glm::vec2 FingerToScreen(float nx, float ny) {
    Window* w = Window::Current();
    if (!w) return {nx, ny};
    Window::Rect r = w->CanvasRect();
    // SDL gives finger positions as fractions of the window, so no point-to-pixel scale is needed.
    // At height 1000 with r.y = 50, ny = 0.25 gives 750 - 50 = 700.
    return {nx * float(w->Width()) - float(r.x), float(w->Height()) * (1.0f - ny) - float(r.y)};
}

int ButtonIndex(int sdlButton) {
    switch (sdlButton) {
    case SDL_CONTROLLER_BUTTON_A: return int(GamepadButton::A);
    case SDL_CONTROLLER_BUTTON_B: return int(GamepadButton::B);
    case SDL_CONTROLLER_BUTTON_X: return int(GamepadButton::X);
    case SDL_CONTROLLER_BUTTON_Y: return int(GamepadButton::Y);
    case SDL_CONTROLLER_BUTTON_BACK: return int(GamepadButton::Back);
    case SDL_CONTROLLER_BUTTON_START: return int(GamepadButton::Start);
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return int(GamepadButton::LeftShoulder);
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return int(GamepadButton::RightShoulder);
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return int(GamepadButton::DPadUp);
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return int(GamepadButton::DPadDown);
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return int(GamepadButton::DPadLeft);
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return int(GamepadButton::DPadRight);
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return int(GamepadButton::LeftStick);
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return int(GamepadButton::RightStick);
    // A button with no counterpart here; HandlePlatformEvent skips negative results.
    default: return -1;
    }
}
} // namespace

// Applied when an axis value arrives, so a change affects later events and not values already
// stored. Triggers use it too.
float Input::c_StickDeadZone = 0.15f;

// ---------------------------------------------------------------- keys
bool Input::GetKey(Key k) { return g_keys.down[static_cast<size_t>(k)]; }
// True for the one frame in which the press is reported. Like the other key getters it indexes
// directly, so k must be below Key::Count.
bool Input::GetKeyDown(Key k) { return g_keys.pressed[static_cast<size_t>(k)]; }
bool Input::GetKeyUp(Key k) { return g_keys.released[static_cast<size_t>(k)]; }
void Input::SetKeyState(Key k, bool down) {
    // None is what every unmapped key turns into; storing it would make unrelated keys share one
    // state.
    if (k == Key::None) return;
    g_keys.Set(static_cast<size_t>(k), down);
}
// The release is sent by the next NewFrame, after that frame has taken the press. On a key already
// held no new press is recorded, but the release still lets it go.
void Input::TapKey(Key k) {
    SetKeyState(k, true);
    g_tapRelease.push_back(k);
}
// Matching is exact and case-sensitive. Digits go by "0" to "9", not by their enum names, and an
// unknown name gives None.
Key Input::KeyFromName(const std::string& name) {
    for (size_t i = 1; i < N; ++i)
        if (name == c_Names[i]) return static_cast<Key>(i);
    if (name == "Enter") return Key::Return;
    if (name == "Back") return Key::Escape;
    return Key::None;
}
const char* Input::KeyName(Key k) { return c_Names[static_cast<size_t>(k)]; }

// ---------------------------------------------------------------- pointers
int Input::touchCount() { return static_cast<int>(g_touches.size()); }
Touch Input::GetTouch(int index) {
    // The default Touch has finger id 0 and phase Began, so it looks like a real press. Callers
    // should check the index against touchCount first.
    if (index < 0 || index >= touchCount()) return {};
    return g_touches[static_cast<size_t>(index)];
}
// The pointer leads into g_touches and must not be kept past the next NewFrame or Reset, which
// change that vector.
const Touch* Input::FindTouch(int fingerId) {
    for (auto& t : g_touches)
        if (t.fingerId == fingerId) return &t;
    return nullptr;
}
// Only button 0 exists here; other numbers are false in all three getters.
bool Input::GetMouseButton(int b) { return b == 0 && g_firstHeld; }
bool Input::GetMouseButtonDown(int b) { return b == 0 && g_firstDown; }
bool Input::GetMouseButtonUp(int b) { return b == 0 && g_firstUp; }
glm::vec2 Input::mousePosition() { return g_mousePos; }
bool Input::mousePresent() { return g_mouseSeen; }

void Input::PointerDown(int id, glm::vec2 p) {
    PointerState& s = g_pointerState[id];
    // A second press without a release is queued as a move, so a touch never begins twice. The
    // choice reads s.held and so has to come before it is set.
    g_pointerQueue.push_back({s.held ? PEv::Move : PEv::Down, id, p});
    s.held = true;
    s.pos = p;
}
void Input::PointerMove(int id, glm::vec2 p) {
    g_pointerState[id].pos = p;
    // Queued even when the pointer is not held: for id 0 NewFrame then still updates the mouse
    // position, which lets a script hover.
    g_pointerQueue.push_back({PEv::Move, id, p});
}
void Input::PointerUp(int id, glm::vec2 p) {
    PointerState& s = g_pointerState[id];
    if (!s.held) return; // a release without a press
    s.held = false;
    s.pos = p;
    g_pointerQueue.push_back({PEv::Up, id, p});
}
void Input::PointerCancel(int id) {
    PointerState& s = g_pointerState[id];
    if (!s.held) return;
    s.held = false;
    // A cancel brings no position, so the last known one is used and the touch ends where it was.
    g_pointerQueue.push_back({PEv::Cancel, id, s.pos});
}
glm::vec2 Input::mouseScrollDelta() { return g_scrollFrame; }
void Input::Scroll(glm::vec2 d) { g_scrollPending += d; }

// Answers from the event side, so it is true right after PointerDown, before NewFrame has shown
// the touch. Using find avoids adding an entry for an unknown id.
bool Input::IsPointerHeld(int id) {
    auto it = g_pointerState.find(id);
    return it != g_pointerState.end() && it->second.held;
}

// ---------------------------------------------------------------- text
void Input::StartTextInput() {
    g_textActive = true;
    // The flag is set regardless, so text fields also work in a run without SDL video, where only
    // TypeText supplies characters.
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StartTextInput();
}
void Input::StopTextInput() {
    g_textActive = false;
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StopTextInput();
}
bool Input::IsTextInputActive() { return g_textActive; }
// The reference stays valid, but its content is replaced by each NewFrame; copy it to keep it
// longer.
const std::string& Input::inputString() { return g_textFrame; }
void Input::TypeText(const std::string& utf8) { g_textPending += utf8; }

// ---------------------------------------------------------------- gamepad
bool Input::GamepadConnected() { return g_padConnected; }
float Input::GetAxis(GamepadAxis a) { return g_axes[static_cast<size_t>(a)]; }
bool Input::GetButton(GamepadButton b) { return g_pad.down[static_cast<size_t>(b)]; }
bool Input::GetButtonDown(GamepadButton b) { return g_pad.pressed[static_cast<size_t>(b)]; }
bool Input::GetButtonUp(GamepadButton b) { return g_pad.released[static_cast<size_t>(b)]; }
void Input::SetGamepadConnected(bool c) {
    g_padConnected = c;
    if (!c) {
        // Releasing through Set, not Reset, lets buttons held at the moment of unplugging report
        // GetButtonUp in the next frame instead of just vanishing.
        for (size_t i = 0; i < NB; ++i) g_pad.Set(i, false);
        g_axes = {};
    }
}
void Input::SetGamepadButton(GamepadButton b, bool down) { g_pad.Set(static_cast<size_t>(b), down); }
void Input::SetGamepadAxis(GamepadAxis a, float v) {
    size_t i = static_cast<size_t>(a);
    if (i >= g_axes.size()) return;
    bool trigger = a == GamepadAxis::LeftTrigger || a == GamepadAxis::RightTrigger;
    v = std::clamp(v, trigger ? 0.0f : -1.0f, 1.0f);
    // Small values snap to zero and the rest is not rescaled: with the default zone 0.14 becomes 0
    // while 0.16 stays 0.16.
    if (std::fabs(v) < c_StickDeadZone) v = 0.0f;
    g_axes[i] = v;
}
void Input::RumbleGamepad(float low, float high, float seconds) {
    if (!g_controller) return;
    // Maps 0..1 to the 16-bit motor range, cutting off the fraction: 0.5 gives 32767. The clamp
    // keeps larger inputs from overflowing the cast.
    auto m = [](float f) { return static_cast<Uint16>(std::clamp(f, 0.0f, 1.0f) * 65535.0f); };
    SDL_GameControllerRumble(g_controller, m(low), m(high), static_cast<Uint32>(std::max(0.0f, seconds) * 1000.0f));
}

bool Input::VibrateDevice(float seconds) {
#ifdef __EMSCRIPTEN__
    return Web::Vibrate(seconds);
#else
    (void)seconds;
    return false;
#endif
}

// ---------------------------------------------------------------- frame
void Input::NewFrame() {
    g_keys.NewFrame();
    // Runs after the key edges were taken, so these releases are pending for the next frame and a
    // tapped key counts as held in this one.
    for (Key k : g_tapRelease) SetKeyState(k, false);
    g_tapRelease.clear();
    g_pad.NewFrame();

    g_scrollFrame = g_scrollPending;
    g_scrollPending = {0, 0};
    g_textFrame = std::move(g_textPending);
    // A moved-from string has unspecified content, so it has to be emptied before new text is
    // appended.
    g_textPending.clear();

    // Ended touches leave; the rest become stationary until an event moves them.
    std::erase_if(g_touches,
                  [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
    for (auto& t : g_touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {0, 0};
    }
    g_firstDown = g_firstUp = false;
    // Pointers that have already begun or ended a touch in this frame.
    std::set<int> changed;
    std::deque<PointerEvent> later;
    for (const PointerEvent& e : g_pointerQueue) {
        // After a press or release, the pointer's next events belong to the next frame.
        if (changed.count(e.id)) {
            // Once one event of a pointer waits, all its later ones do, which keeps their order.
            // Down, Move, Up in one batch gives Began in the first frame; the second applies the
            // move and ends the touch.
            later.push_back(e);
            continue;
        }
        auto it = std::find_if(g_touches.begin(), g_touches.end(), [&](const Touch& t) { return t.fingerId == e.id; });
        if (e.id == 0) {
            // Set only for events taken in this frame, so the mouse position matches the press or
            // release that is reported with it.
            g_mousePos = e.pos;
            g_mouseSeen = true;
        }
        switch (e.type) {
        case PEv::Down:
            if (it == g_touches.end()) {
                Touch t;
                t.fingerId = e.id;
                t.position = e.pos;
                t.phase = TouchPhase::Began;
                g_touches.push_back(t);
                g_lastPos[e.id] = e.pos;
                if (e.id == 0) g_firstDown = true;
            }
            changed.insert(e.id);
            break;
        case PEv::Move:
            if (it != g_touches.end()) {
                // Deltas add up over several moves in a frame: from x = 10 to 14 to 20 gives 4 + 6
                // = 10.
                it->deltaPosition += e.pos - it->position;
                it->position = e.pos;
                // A move event to the same place leaves the touch Stationary.
                if (it->phase == TouchPhase::Stationary && glm::length(it->deltaPosition) > 0.0f)
                    it->phase = TouchPhase::Moved;
            }
            break;
        case PEv::Up:
        case PEv::Cancel:
            if (it != g_touches.end()) {
                it->deltaPosition += e.pos - it->position;
                it->position = e.pos;
                it->phase = e.type == PEv::Up ? TouchPhase::Ended : TouchPhase::Canceled;
                // A cancelled first touch also counts as a mouse release, so code waiting for
                // GetMouseButtonUp is not left hanging.
                if (e.id == 0) g_firstUp = true;
            }
            changed.insert(e.id);
            break;
        }
    }
    // Deferred events go first in the next frame, ahead of whatever arrives in between.
    g_pointerQueue = std::move(later);
    // Order by finger id makes GetTouch indexes independent of the order in which fingers landed.
    std::sort(g_touches.begin(), g_touches.end(),
              [](const Touch& a, const Touch& b) { return a.fingerId < b.fingerId; });
    // Looked up after the sort, which moves elements and would leave an earlier pointer on the
    // wrong touch.
    const Touch* first = FindTouch(0);
    g_firstHeld = first && first->phase != TouchPhase::Ended && first->phase != TouchPhase::Canceled;
}

void Input::Reset() {
    g_keys.Reset();
    g_tapRelease.clear();
    g_pointerQueue.clear();
    g_pointerState.clear();
    g_touches.clear();
    g_lastPos.clear();
    // A finger still on the screen loses its id here, so its later motion and release are ignored
    // until it presses again.
    g_fingerIds.clear();
    g_mousePos = {0, 0};
    g_mouseSeen = false;
    g_scrollPending = g_scrollFrame = {0, 0};
    g_firstDown = g_firstUp = g_firstHeld = false;
    g_textActive = false;
    g_textPending.clear();
    g_textFrame.clear();
    g_pad.Reset();
    g_axes = {};
    // The controller stays open across a reset, so the flag goes back to the real device and a
    // scripted connection is dropped.
    g_padConnected = g_controller != nullptr;
}

void Input::InitPlatformDevices() {
    if (g_devicesInited) return;
    // Set before the attempt, so a failed start is not tried again on later calls.
    g_devicesInited = true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        Log::Warning(std::string("[Input] No game controller support: ") + SDL_GetError());
        return;
    }
    // Text input starts only when a text field asks for it.
    SDL_StopTextInput();
}

namespace {
// The first gamepad plugged in is the one read; others are left alone.
void GamepadAdded(int deviceIndex) {
    if (g_controller) return;
    g_controller = SDL_GameControllerOpen(deviceIndex);
    // A failed open leaves g_controller null, so the next pad to be added gets its chance.
    if (!g_controller) return;
    Log::Info(std::string("[Input] Gamepad connected: ") +
              (SDL_GameControllerName(g_controller) ? SDL_GameControllerName(g_controller) : "?"));
    Input::SetGamepadConnected(true);
}

// SDL identifies a removed pad by instance id, while an added one comes with a device index, so
// the open pad's instance id is fetched to compare. Removing some other pad changes nothing.
void GamepadRemoved(SDL_JoystickID instance) {
    if (!g_controller || SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(g_controller)) != instance) return;
    SDL_GameControllerClose(g_controller);
    g_controller = nullptr;
    // Also releases held buttons and zeroes the axes, so a stick pushed at the time of unplugging
    // does not stay pushed.
    Input::SetGamepadConnected(false);
    Log::Info("[Input] Gamepad disconnected");
}
} // namespace

void Input::HandlePlatformEvent(const void* raw) {
    const SDL_Event& e = *static_cast<const SDL_Event*>(raw);
    switch (e.type) {
    case SDL_KEYDOWN:
        // Key repeat from the system must not count as new presses; only erasing in an active text
        // field uses it.
        if (!e.key.repeat)
            SetKeyState(MapKey(e.key.keysym.sym), true);
        else if (g_textActive && e.key.keysym.sym == SDLK_BACKSPACE)
            TapKey(Key::Backspace); // held erase repeats
        break;
    case SDL_KEYUP: SetKeyState(MapKey(e.key.keysym.sym), false); break;
    case SDL_MOUSEBUTTONDOWN:
        // SDL also makes mouse events out of touches. They are skipped because the finger events
        // below already report the same contact.
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
            PointerDown(0, WindowToScreen(float(e.button.x), float(e.button.y)));
        break;
    case SDL_MOUSEBUTTONUP:
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
            PointerUp(0, WindowToScreen(float(e.button.x), float(e.button.y)));
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID) {
            glm::vec2 p = WindowToScreen(float(e.motion.x), float(e.motion.y));
            // While held, motion goes through the queue to stay in order with press and release.
            // Hovering has no touch to update, so the position is written straight away.
            if (IsPointerHeld(0))
                PointerMove(0, p);
            else {
                g_mousePos = p;
                g_mouseSeen = true;
            }
        }
        break;
    case SDL_MOUSEWHEEL:
        if (e.wheel.which != SDL_TOUCH_MOUSEID) {
            // With flipped scrolling SDL reports reversed signs; this restores the usual
            // direction.
            float dir = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            Scroll(glm::vec2(float(e.wheel.x), float(e.wheel.y)) * dir);
        }
        break;
    case SDL_FINGERDOWN: PointerDown(AllocFinger(e.tfinger.fingerId), FingerToScreen(e.tfinger.x, e.tfinger.y)); break;
    case SDL_FINGERMOTION: {
        auto it = g_fingerIds.find(e.tfinger.fingerId);
        // Motion of a finger without an id, such as one that was down during Reset, is ignored.
        if (it != g_fingerIds.end()) PointerMove(it->second, FingerToScreen(e.tfinger.x, e.tfinger.y));
        break;
    }
    case SDL_FINGERUP: {
        auto it = g_fingerIds.find(e.tfinger.fingerId);
        if (it != g_fingerIds.end()) {
            PointerUp(it->second, FingerToScreen(e.tfinger.x, e.tfinger.y));
            // Frees the id for the next finger, after PointerUp has used it. If a new finger takes
            // it within the same frame, its press waits in the queue until the old touch has
            // ended.
            g_fingerIds.erase(it);
        }
        break;
    }
    case SDL_TEXTINPUT:
        if (g_textActive) TypeText(e.text.text);
        break;
    case SDL_CONTROLLERDEVICEADDED: GamepadAdded(e.cdevice.which); break;
    case SDL_CONTROLLERDEVICEREMOVED: GamepadRemoved(e.cdevice.which); break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        int b = ButtonIndex(e.cbutton.button);
        if (b >= 0) SetGamepadButton(static_cast<GamepadButton>(b), e.type == SDL_CONTROLLERBUTTONDOWN);
        break;
    }
    case SDL_CONTROLLERAXISMOTION: {
        // SDL's range is -32768 to 32767, so full negative comes out slightly below -1 and
        // SetGamepadAxis clamps it.
        float v = float(e.caxis.value) / 32767.0f;
        switch (e.caxis.axis) {
        case SDL_CONTROLLER_AXIS_LEFTX: SetGamepadAxis(GamepadAxis::LeftX, v); break;
        // SDL counts stick y downwards, so the sign is turned to make up positive.
        case SDL_CONTROLLER_AXIS_LEFTY: SetGamepadAxis(GamepadAxis::LeftY, -v); break;
        case SDL_CONTROLLER_AXIS_RIGHTX: SetGamepadAxis(GamepadAxis::RightX, v); break;
        case SDL_CONTROLLER_AXIS_RIGHTY: SetGamepadAxis(GamepadAxis::RightY, -v); break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: SetGamepadAxis(GamepadAxis::LeftTrigger, v); break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: SetGamepadAxis(GamepadAxis::RightTrigger, v); break;
        default: break;
        }
        break;
    }
    default: break;
    }
}

} // namespace Engine
