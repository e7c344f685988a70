#include "engine/input/Input.h"

#include <array>
#include <vector>

namespace Engine {
namespace {
constexpr size_t N = static_cast<size_t>(Key::Count);
std::array<bool, N> g_down{};    // held now
std::array<bool, N> g_pressed{}; // went down this frame
std::array<bool, N> g_released{};
std::array<bool, N> g_pendingDown{};
std::array<bool, N> g_pendingUp{};
std::array<bool, N> g_state{};   // latest event state
std::vector<Key> g_tapRelease;

const char* c_Names[N] = {
    "None", "Escape", "Return", "Space", "Backspace", "Tab", "Up", "Down", "Left", "Right",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T",
    "U", "V", "W", "X", "Y", "Z", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "LeftShift", "RightShift", "LeftControl", "RightControl", "LeftAlt", "RightAlt"};
} // namespace

bool Input::GetKey(Key k) { return g_down[static_cast<size_t>(k)]; }
bool Input::GetKeyDown(Key k) { return g_pressed[static_cast<size_t>(k)]; }
bool Input::GetKeyUp(Key k) { return g_released[static_cast<size_t>(k)]; }

void Input::SetKeyState(Key k, bool down) {
    size_t i = static_cast<size_t>(k);
    if (k == Key::None || i >= N) return;
    if (down && !g_state[i]) g_pendingDown[i] = true;
    if (!down && g_state[i]) g_pendingUp[i] = true;
    g_state[i] = down;
}

void Input::TapKey(Key k) {
    SetKeyState(k, true);
    g_tapRelease.push_back(k);
}

void Input::NewFrame() {
    for (size_t i = 0; i < N; ++i) {
        g_pressed[i] = g_pendingDown[i];
        g_released[i] = g_pendingUp[i] && !g_pendingDown[i];
        g_down[i] = g_state[i] || g_pendingDown[i];
        g_pendingDown[i] = g_pendingUp[i] = false;
    }
    // A tap is held for exactly this frame and released on the next.
    for (Key k : g_tapRelease) SetKeyState(k, false);
    g_tapRelease.clear();
}

void Input::Reset() {
    g_down = g_pressed = g_released = g_pendingDown = g_pendingUp = g_state = {};
    g_tapRelease.clear();
}

Key Input::KeyFromName(const std::string& name) {
    for (size_t i = 1; i < N; ++i)
        if (name == c_Names[i]) return static_cast<Key>(i);
    if (name == "Enter") return Key::Return;
    if (name == "Back") return Key::Escape;
    return Key::None;
}

const char* Input::KeyName(Key k) { return c_Names[static_cast<size_t>(k)]; }

} // namespace Engine
