#pragma once
// Keys as the game reads them: held, pressed this frame, released this frame. Fed by the
// window's events or by scripted input (tests, the automation console).
#include <string>

namespace Engine {

enum class Key {
    None, Escape, Return, Space, Backspace, Tab, Up, Down, Left, Right,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
    Count
};

class Input {
public:
    static bool GetKey(Key key);
    static bool GetKeyDown(Key key);
    static bool GetKeyUp(Key key);

    // Event side: a key went down or up (window events, scripts).
    static void SetKeyState(Key key, bool down);
    // Scripted press: down now, released on the next frame.
    static void TapKey(Key key);
    // Scripted hold that stays until released.
    static void HoldKey(Key key, bool down) { SetKeyState(key, down); }

    // Called once at the start of every frame: turns this frame's events into edges.
    static void NewFrame();
    static void Reset();

    static Key KeyFromName(const std::string& name);
    static const char* KeyName(Key key);
};

} // namespace Engine
