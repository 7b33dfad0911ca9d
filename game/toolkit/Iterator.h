#pragma once
// Timed iteration: a routine that calls a callback once per item, spread over frames so that
// the long-run rate follows WaitTimePerIteration (a wait shorter than a frame runs several
// callbacks in one frame). Start it like any routine:
//
//   component->StartRoutine(Iterator::IterateCount(10, IteratorSettings(0.05f), [](int i) { … }));
//
// Items: pass a list by value and the routine keeps its own copy; pass a pointer to a list and
// the routine walks that list (it must outlive the routine); a null pointer logs
// "Cannot iterate over null IEnumerable" and ends without calling onEnd. A missing callback logs
// "onIteration parameter is null. No point of iterating without a callback." and ends the same
// way. Each call makes an independent routine; starting two runs both.
#include <functional>
#include <ranges>
#include <type_traits>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"

struct IteratorSettings {
    float WaitTimePerIteration = 0;  // seconds between two callbacks
    float DelayBeforeStart = 0;      // seconds
    float DelayOnEnd = 0;            // seconds

    constexpr IteratorSettings() = default;
    constexpr IteratorSettings(float waitTimePerIteration, float delayBeforeStart, float delayOnEnd)
        : WaitTimePerIteration(waitTimePerIteration),
          DelayBeforeStart(delayBeforeStart),
          DelayOnEnd(delayOnEnd) {}
    constexpr explicit IteratorSettings(float waitTimePerIteration)
        : WaitTimePerIteration(waitTimePerIteration) {}
};

class Iterator {
    template <typename R>
    using ItemsOf = std::remove_cvref_t<std::remove_pointer_t<R>>;
    template <typename R>
    using ItemOf = std::ranges::range_value_t<ItemsOf<R>>;

public:
    Iterator() = delete;

    template <typename R>
    using OnIteration = std::type_identity_t<std::function<void(const ItemOf<R>&)>>;
    template <typename R>
    using OnIterationIndexed = std::type_identity_t<std::function<void(const ItemOf<R>&, int)>>;

    template <typename R>
    static Orbel::Routine IterateOn(R enumerable, IteratorSettings settings, OnIteration<R> onIteration,
                                    std::function<void()> onEnd = {}) {
        return Run(std::move(enumerable), settings, std::move(onIteration), std::move(onEnd));
    }
    template <typename R>
    static Orbel::Routine IterateOn(R enumerable, IteratorSettings settings,
                                    OnIterationIndexed<R> onIteration, std::function<void()> onEnd = {}) {
        return Run(std::move(enumerable), settings, Indexed<R>(std::move(onIteration)), std::move(onEnd));
    }
    template <typename R>
    static Orbel::Routine IterateOn(R enumerable, float waitTimePerIteration, OnIteration<R> onIteration,
                                    std::function<void()> onEnd = {}) {
        return Run(std::move(enumerable), IteratorSettings(waitTimePerIteration), std::move(onIteration),
                   std::move(onEnd));
    }
    template <typename R>
    static Orbel::Routine IterateOn(R enumerable, float waitTimePerIteration,
                                    OnIterationIndexed<R> onIteration, std::function<void()> onEnd = {}) {
        return Run(std::move(enumerable), IteratorSettings(waitTimePerIteration),
                   Indexed<R>(std::move(onIteration)), std::move(onEnd));
    }
    // The indices 0 … count - 1 (none for count <= 0: only onEnd runs, after DelayOnEnd).
    static Orbel::Routine IterateCount(int count, IteratorSettings settings,
                                       std::function<void(const int&)> onIteration,
                                       std::function<void()> onEnd = {}) {
        // A list of the indices rather than a view: every standard library we build with has it.
        std::vector<int> indices(static_cast<size_t>(count < 0 ? 0 : count));
        for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<int>(i);
        return Run(std::move(indices), settings, std::move(onIteration), std::move(onEnd));
    }

private:
    template <typename R>
    static std::function<void(const ItemOf<R>&)> Indexed(
        std::function<void(const ItemOf<R>&, int)> onIteration) {
        if (!onIteration) return {};
        return [onIteration = std::move(onIteration), index = 0](const ItemOf<R>& item) mutable {
            onIteration(item, index++);
        };
    }

    // The frame's duration below which the first frame counts as too short: half a frame at the
    // target rate (60 frames per second when none is set).
    static float MinFrameSeconds() {
        const int fps = Orbel::Application::TargetFrameRate();
        return 0.5f / static_cast<float>(fps > 0 ? fps : 60);
    }

    template <typename R>
    static Orbel::Routine Run(R enumerable, IteratorSettings settings,
                              std::function<void(const ItemOf<R>&)> onIteration,
                              std::function<void()> onEnd) {
        if constexpr (std::is_pointer_v<R>) {
            if (!enumerable) {
                Orbel::Log::Error("Cannot iterate over null IEnumerable");
                co_return;
            }
        }
        if (!onIteration) {
            Orbel::Log::Error("onIteration parameter is null. No point of iterating without a callback.");
            co_return;
        }
        if (settings.DelayBeforeStart > 0) co_await Orbel::WaitSeconds(settings.DelayBeforeStart);

        const float minDt = MinFrameSeconds();
        while (Orbel::Time::deltaTime() < minDt) co_await Orbel::NextFrame();

        float budget = 0;
        auto& items = [&]() -> auto& {
            if constexpr (std::is_pointer_v<R>)
                return *enumerable;
            else
                return enumerable;
        }
        ();
        for (const auto& item : items) {
            onIteration(item);
            budget += settings.WaitTimePerIteration;
            float dt = Orbel::Time::deltaTime();
            while (dt <= budget) {
                budget -= dt;
                co_await Orbel::NextFrame();
                // A frame of no duration would pay nothing off the budget and wait forever.
                if (dt <= 0) dt = Orbel::Time::deltaTime();
            }
        }

        if (settings.DelayOnEnd > 0) co_await Orbel::WaitSeconds(settings.DelayOnEnd);
        if (onEnd) onEnd();
    }
};
