#pragma once
// Input as the game reads it, per frame: keys, pointers/touches, a gamepad and typed text.
// Fed by the window's SDL events or by scripted input (tests, the automation console); both
// go through the same queue, so a scripted tap behaves exactly like a real one.
//
// Pointers: screen pixels, origin at the bottom-left, y up. The mouse is the first touch
// (finger id 0) while its left button is held; real touch screens give one touch per finger.
// A pointer that goes down and up within one frame is seen down in one frame and up in the
// next, so no press is ever lost.
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace Engine {

enum class Key {
    None,
    Escape,
    Return,
    Space,
    Backspace,
    Tab,
    Up,
    Down,
    Left,
    Right,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Num0,
    Num1,
    Num2,
    Num3,
    Num4,
    Num5,
    Num6,
    Num7,
    Num8,
    Num9,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    LeftShift,
    RightShift,
    LeftControl,
    RightControl,
    LeftAlt,
    RightAlt,
    Delete,
    Home,
    End,
    Count
};

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    glm::vec2 position{0.0f};      // pixels, bottom-left origin
    glm::vec2 deltaPosition{0.0f}; // since the last frame
    TouchPhase phase = TouchPhase::Began;
};

enum class GamepadButton {
    A,
    B,
    X,
    Y,
    Back,
    Start,
    LeftShoulder,
    RightShoulder,
    DPadUp,
    DPadDown,
    DPadLeft,
    DPadRight,
    LeftStick,
    RightStick,
    Count
};
// Sticks in [-1, 1] with y up; triggers in [0, 1].
enum class GamepadAxis { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };

class Input {
public:
    // ------------------------------------------------------------------ keys
    static bool GetKey(Key key);
    static bool GetKeyDown(Key key);
    static bool GetKeyUp(Key key);
    // Event side: a key went down or up (window events, scripts).
    static void SetKeyState(Key key, bool down);
    // Scripted press: down now, released on the next frame.
    static void TapKey(Key key);
    // Scripted hold that stays until released.
    static void HoldKey(Key key, bool down) { SetKeyState(key, down); }
    static Key KeyFromName(const std::string& name);
    static const char* KeyName(Key key);

    // ------------------------------------------------------------------ pointers
    static int touchCount();
    static Touch GetTouch(int index);
    // The touch with that finger id this frame, or nullptr.
    static const Touch* FindTouch(int fingerId);
    // 0: the first touch (the mouse's left button on desktop).
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    // Last known position of the first pointer, also while hovering.
    static glm::vec2 mousePosition();
    // Whether the mouse (or the first pointer) has been anywhere yet: a headless run that
    // never moves it has no mouse to hover with.
    static bool mousePresent();
    // Event side (pixels, bottom-left origin).
    static void PointerDown(int fingerId, glm::vec2 position);
    static void PointerMove(int fingerId, glm::vec2 position);
    static void PointerUp(int fingerId, glm::vec2 position);
    static void PointerCancel(int fingerId);
    static bool IsPointerHeld(int fingerId);
    // Mouse wheel movement during the last frame (x right, y up = away from the player).
    static glm::vec2 mouseScrollDelta();
    static void Scroll(glm::vec2 delta);

    // ------------------------------------------------------------------ text
    // Asks the platform for typed text (shows the on-screen keyboard where there is one).
    static void StartTextInput();
    static void StopTextInput();
    static bool IsTextInputActive();
    // UTF-8 text typed during the last frame.
    static const std::string& inputString();
    // Event side: text typed (window or script); seen in the next frame.
    static void TypeText(const std::string& utf8);

    // ------------------------------------------------------------------ gamepad
    static bool GamepadConnected();
    static float GetAxis(GamepadAxis axis);
    static bool GetButton(GamepadButton button);
    static bool GetButtonDown(GamepadButton button);
    static bool GetButtonUp(GamepadButton button);
    // Event side (scripts and the window's controller events).
    static void SetGamepadConnected(bool connected);
    static void SetGamepadButton(GamepadButton button, bool down);
    static void SetGamepadAxis(GamepadAxis axis, float value);
    // Rumble on the connected pad (low and high frequency motors 0..1); no-op without one.
    static void RumbleGamepad(float low, float high, float seconds);
    // The device's own vibration motor (a phone's, through the browser) for seconds; false
    // where there is none (desktop).
    static bool VibrateDevice(float seconds);
    static float c_StickDeadZone;

    // ------------------------------------------------------------------ frame
    // Called once at the start of every frame: turns the queued events into this frame's state.
    static void NewFrame();
    static void Reset();
    // Window side: opens game controllers (once) and reads one SDL event (as void*).
    static void InitPlatformDevices();
    static void HandlePlatformEvent(const void* sdlEvent);
};

} // namespace Engine
