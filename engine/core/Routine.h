#pragma once
// Timed routines: C++20 coroutines owned by a component. A routine runs at once up to its
// first co_await, then is resumed by the scene every frame its wait is over:
//   Routine Blink() { while (true) { Toggle(); co_await WaitForSeconds(0.5f); } }
//   StartRoutine(Blink());
// Game-time waits stretch under slow motion and stop under pause; real-time waits do not.
// A routine stops when its owner is disabled or destroyed.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

namespace Engine {

enum class WaitKind { None, GameTime, RealTime, NextFrame, EndOfFrame, Until, Routine };

struct RoutineWait {
    WaitKind kind = WaitKind::None;
    double until = 0.0;  // deadline for the timed waits
    long long frame = 0; // frame the wait began (NextFrame)
    std::function<bool()> predicate;
    uint64_t routineId = 0; // Routine: the routine waited for
};

class Routine {
public:
    struct promise_type {
        RoutineWait wait;
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : m_handle(h) {}
    Routine(Routine&& o) noexcept : m_handle(o.m_handle) { o.m_handle = nullptr; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (m_handle) m_handle.destroy();
            m_handle = o.m_handle;
            o.m_handle = nullptr;
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (m_handle) m_handle.destroy();
    }
    Handle Release() {
        Handle h = m_handle;
        m_handle = nullptr;
        return h;
    }

private:
    Handle m_handle;
};

// Identifies a started routine, for StopRoutine and for awaiting it.
struct RoutineId {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

namespace detail {
// What a wait function hands to co_await: the wait, moved into the routine's promise when the
// routine suspends. It owns its wait by value. GCC 12 destroys some temporaries of a co_await
// expression twice (a closure with owning captures passed to WaitUntil among them), which no
// awaiter layout can make safe; the build therefore uses Clang (scripts/build.sh) and the top
// CMakeLists.txt refuses older GCC.
struct [[nodiscard("a wait does nothing unless it is co_awaited")]] WaitAwaiter {
    RoutineWait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) { h.promise().wait = std::move(wait); }
    void await_resume() const noexcept {}
};
} // namespace detail

// Waits this many seconds of game time (scaled; stops under pause).
[[nodiscard]] detail::WaitAwaiter WaitForSeconds(float seconds);
// Waits this many seconds of real time (ignores the time scale).
[[nodiscard]] detail::WaitAwaiter WaitForSecondsRealtime(float seconds);
// Resumes in the next frame, after Update.
[[nodiscard]] detail::WaitAwaiter NextFrame();
// Resumes at the end of this frame, after rendering.
[[nodiscard]] detail::WaitAwaiter EndOfFrame();
// Checked every frame after Update; resumes once the predicate is true.
[[nodiscard]] detail::WaitAwaiter WaitUntil(std::function<bool()> predicate);
[[nodiscard]] detail::WaitAwaiter WaitWhile(std::function<bool()> predicate);
// Resumes when the given routine has finished or was stopped.
[[nodiscard]] detail::WaitAwaiter WaitForRoutine(RoutineId id);

} // namespace Engine
