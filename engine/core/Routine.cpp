/*
 * Builds the wait records that a routine hands over at co_await. Timed waits store an absolute
 * deadline, computed when the wait function is called, and frame waits store the current frame
 * number. Nothing here resumes a routine; that is decided from the record.
 */
#include "engine/core/Routine.h"

#include <exception>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace Engine {

// Rethrows the active exception to learn its type, logs it and swallows it, so the routine ends at
// its final suspend point and the resumer sees no exception.
void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("[Routine] stopped by an exception: ") + e.what());
    } catch (...) {
        Log::Error("[Routine] stopped by an unknown exception");
    }
}

detail::WaitAwaiter WaitForSeconds(float seconds) {
    RoutineWait w;
    w.kind = WaitKind::GameTime;
    w.until = Time::time + static_cast<double>(seconds);
    return {std::move(w)};
}

detail::WaitAwaiter WaitForSecondsRealtime(float seconds) {
    RoutineWait w;
    w.kind = WaitKind::RealTime;
    w.until = Time::unscaledTime + static_cast<double>(seconds);
    return {std::move(w)};
}

detail::WaitAwaiter NextFrame() {
    RoutineWait w;
    w.kind = WaitKind::NextFrame;
    w.frame = Time::frameCount;
    return {std::move(w)};
}

detail::WaitAwaiter EndOfFrame() {
    RoutineWait w;
    w.kind = WaitKind::EndOfFrame;
    w.frame = Time::frameCount;
    return {std::move(w)};
}

detail::WaitAwaiter WaitUntil(std::function<bool()> predicate) {
    RoutineWait w;
    w.kind = WaitKind::Until;
    w.predicate = std::move(predicate);
    return {std::move(w)};
}

detail::WaitAwaiter WaitWhile(std::function<bool()> predicate) {
    // The predicate is moved into the closure, so it lives as long as the wait does.
    return WaitUntil([p = std::move(predicate)] { return !p(); });
}

detail::WaitAwaiter WaitForRoutine(RoutineId id) {
    RoutineWait w;
    w.kind = WaitKind::Routine;
    w.routineId = id.id;
    return {std::move(w)};
}

} // namespace Engine
