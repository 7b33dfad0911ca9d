#pragma once
// Routines: code that waits across frames, written as C++ coroutines.
//
//   Routine Blink(Component* c) {
//       co_await WaitSeconds(0.5f);   // game time
//       co_await NextFrame();
//       co_await WaitUntil([&] { return ready; });
//   }
//   component->StartRoutine(Blink(component));
//
// A routine runs synchronously up to its first wait when started; afterwards the scene resumes
// it once per frame after the tweens, when its wait is over. A routine can also wait for
// another routine to finish (co_await child), which runs the child in its place.
//
// A Routine owns its coroutine frame until it is handed to StartRoutine, which takes it over: the
// scene then frees it when it ends or is stopped (with its owner's disabling or destruction).
// Warning: a routine's parameters and captures live as long as the routine. Pass pointers to
// objects that outlive it (its owner component, which stops it), never references to locals of
// the caller.
#include "engine/core/Coroutine.h"
#include <exception>
#include <functional>
#include <utility>

namespace Orbel {

enum class RoutineWait { None, Seconds, Frame, Until, Child };

class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    // Coroutine machinery: the compiler calls these; game code does not.
    struct promise_type {
        RoutineWait wait = RoutineWait::None;
        double resumeAt = 0;  // game time to resume at (Seconds)
        float seconds = 0;    // requested wait, turned into resumeAt by the runner
        std::function<bool()> until;
        Handle child;   // a nested routine being waited for
        Handle parent;  // set on a child: the routine waiting for it
        std::exception_ptr error;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };

    // An empty routine, or one owning the coroutine `h`. Move-only.
    Routine() = default;
    explicit Routine(Handle h) : _handle(h) {}
    Routine(Routine&& o) noexcept : _handle(std::exchange(o._handle, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            _handle = std::exchange(o._handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    // Whether it still owns a coroutine.
    bool Valid() const { return static_cast<bool>(_handle); }
    // Gives up the coroutine to the caller, who must destroy it (the scene does).
    Handle Release() { return std::exchange(_handle, {}); }

    // Waiting for another routine: the child runs in place of this one until it ends.
    struct ChildAwaiter {
        Handle child;
        bool await_ready() const noexcept { return !child; }
        void await_suspend(std::coroutine_handle<promise_type> self) noexcept {
            self.promise().wait = RoutineWait::Child;
            self.promise().child = child;
            child.promise().parent = self;
        }
        void await_resume() const noexcept {}
    };
    // `co_await Child()` inside a routine runs the child until it ends.
    ChildAwaiter operator co_await() && { return ChildAwaiter{Release()}; }

private:
    void Reset() {
        if (_handle) _handle.destroy();
        _handle = {};
    }
    Handle _handle;
};

namespace detail {
// What WaitSeconds, NextFrame and WaitUntil hand to co_await.
struct WaitAwaiter {
    RoutineWait kind;
    float seconds = 0;
    std::function<bool()> until;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) noexcept {
        h.promise().wait = kind;
        h.promise().seconds = seconds;
        h.promise().until = std::move(until);
    }
    void await_resume() const noexcept {}
};
}  // namespace detail

// Waits this many seconds of game time.
inline detail::WaitAwaiter WaitSeconds(float seconds) {
    return {RoutineWait::Seconds, seconds, {}};
}
// Waits until the next frame.
inline detail::WaitAwaiter NextFrame() {
    return {RoutineWait::Frame, 0, {}};
}
// Waits until the condition holds (tested once per frame).
inline detail::WaitAwaiter WaitUntil(std::function<bool()> condition) {
    return {RoutineWait::Until, 0, std::move(condition)};
}

}  // namespace Orbel
