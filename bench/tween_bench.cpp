// Cost of the tween update with the game's full load: 1,024 tweens running at once (the
// capacity the game sets), as single tweens of every kind and as 256 sequences of four, plus
// restarting 1,024 kept punches every frame. Reports the time per tween update, the ratio of a
// plain scale tween to a hand-written loop doing the same interpolation on the same transforms, and the
// allocations per frame counted through operator new (goal: 0). Writes $HUDDLE_BENCH_OUT/tween.json (default:
// next to this program).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <nlohmann/json.hpp>
#include <vector>

#include "BenchSupport.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/tween/Tween.h"
#include "engine/ui/InterfaceTweens.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/RectTransform.h"

void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}

using namespace Orbel;

namespace {

constexpr int Tweens = 1024;
constexpr float Frame = 1.0f / 60;
nlohmann::json g_results = nlohmann::json::object();

struct Board {
    Scene scene;
    std::vector<Transform*> objects;
    std::vector<UI::RectTransform*> rects;
    Board() {
        Log::SetConsole(false);
        Tween::SetCapacity(1024, 256);
        for (int i = 0; i < Tweens; ++i) {
            GameObject* go = scene.CreateGameObject("card");
            go->transform()->SetLocalPosition({static_cast<float>(i % 32), 0, static_cast<float>(i / 32)});
            objects.push_back(go->transform());
            rects.push_back(go->AddComponent<UI::RectTransform>());
        }
    }
};

// One tween of each kind the game plays, in turn, looping back and forth without end.
Tween MakeTween(Board& b, int i) {
    Transform* t = b.objects[i];
    Vector3 p = t->localPosition();
    switch (i % 8) {
        case 0:
            return Tween::LocalScale(t, 1.25f, 0.25f).SetLoops(-1, LoopType::Yoyo);
        case 1:
            return Tween::Position(t, p + Vector3(0, 0, 1), 0.5f)
                .SetEase(Ease::InOutQuad)
                .SetLoops(-1, LoopType::Yoyo);
        case 2:
            return Tween::PunchScale(t, Vector3(0.25f), 0.25f, 10, 1).SetLoops(-1);
        case 3:
            return Tween::ShakePosition(t, 0.7f, 0.3f, 20, 90).SetLoops(-1);
        case 4:
            return Tween::Path(t,
                               {p + Vector3(2, 0, 1), p, p + Vector3(1, 0, 1), p + Vector3(4, 0, 0),
                                p + Vector3(3, 0, 1), p + Vector3(4, 0, 0)},
                               1.0f, PathType::CubicBezier, 5)
                .SetLoops(-1, LoopType::Yoyo);
        case 5:
            return Tween::LocalRotateBy(t, {0, 720, 0}, 1.0f).SetEase(Ease::OutSine).SetLoops(-1);
        case 6:
            return Orbel::UI::Tweens::AnchoredPosition(b.rects[i], {0, -700}, 0.75f)
                .SetEase(Ease::OutBack)
                .SetLoops(-1, LoopType::Yoyo);
        default:
            return Orbel::UI::Tweens::SizeDelta(b.rects[i], {300, 120}, 0.25f).SetLoops(-1, LoopType::Yoyo);
    }
}

struct Figures {
    double nsPerTween = 0;
    double allocationsPerFrame = 0;
};

// Runs the benchmark loop over manager updates and returns its figures.
Figures Measure(benchmark::State& state, Board& b, int tweensPerFrame, void (*extra)(Board&) = nullptr) {
    TweenManager& m = b.scene.GetOrAddSystem<TweenManager>();
    for (int i = 0; i < 120; ++i) b.scene.Tick(Frame);  // warm up: every tween started and looping
    long long frames = 0;
    long long before = g_allocations.load();
    double seconds = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        if (extra) extra(b);
        m.Update(Frame);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++frames;
    }
    long long allocations = g_allocations.load() - before;
    // The whole frame loop too (scene tick with the tweens inside it), over a few seconds of play.
    long long beforeTicks = g_allocations.load();
    for (int i = 0; i < 300; ++i) b.scene.Tick(Frame);
    long long tickAllocations = g_allocations.load() - beforeTicks;

    Figures f;
    f.nsPerTween = frames ? seconds * 1e9 / static_cast<double>(frames * tweensPerFrame) : 0;
    f.allocationsPerFrame = frames ? static_cast<double>(allocations) / static_cast<double>(frames) : 0;
    state.counters["nsPerTween"] = f.nsPerTween;
    state.counters["allocsPerFrame"] = f.allocationsPerFrame;
    state.counters["allocsPerTick"] = static_cast<double>(tickAllocations) / 300.0;
    return f;
}

void BM_RunningTweens(benchmark::State& state) {
    Board b;
    std::vector<Tween> tweens;
    for (int i = 0; i < Tweens; ++i) tweens.push_back(MakeTween(b, i));
    Figures f = Measure(state, b, Tweens);
    g_results["runningTweens"] = {{"tweens", Tweens},
                                  {"nsPerTweenUpdate", f.nsPerTween},
                                  {"allocationsPerFrame", f.allocationsPerFrame}};
}
BENCHMARK(BM_RunningTweens)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

void BM_RunningScaleTweens(benchmark::State& state) {
    // The same work as the hand-written loop below: an out-quad scale yoyo on every transform.
    Board b;
    for (int i = 0; i < Tweens; ++i)
        Tween::LocalScale(b.objects[i], 1.25f, 0.25f).SetLoops(-1, LoopType::Yoyo);
    Figures f = Measure(state, b, Tweens);
    g_results["runningScaleTweens"] = {{"tweens", Tweens},
                                       {"nsPerTweenUpdate", f.nsPerTween},
                                       {"allocationsPerFrame", f.allocationsPerFrame}};
}
BENCHMARK(BM_RunningScaleTweens)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

void BM_RunningSequences(benchmark::State& state) {
    // 256 sequences of four tweens: a move joined by a grow, an interval, a shrink, a callback.
    Board b;
    static int callbacks = 0;
    for (int i = 0; i < Tweens / 4; ++i) {
        Transform* t = b.objects[i];
        Sequence s = Tween::Sequence();
        s.Append(Tween::LocalPosition(t, t->localPosition() + Vector3(1, 0, 0), 0.25f))
            .Join(Tween::LocalScale(t, 1.25f, 0.25f).SetEase(Ease::OutBack))
            .AppendInterval(0.1f)
            .Append(Tween::LocalScale(t, 1.0f, 0.25f).SetEase(Ease::InBack))
            .Append(Tween::LocalRotateBy(t, {0, 90, 0}, 0.2f))
            .AppendCallback([] { ++callbacks; })
            .SetLoops(-1, LoopType::Restart);
    }
    Figures f = Measure(state, b, Tweens);
    benchmark::DoNotOptimize(callbacks);
    g_results["runningSequences"] = {{"sequences", Tweens / 4},
                                     {"tweens", Tweens},
                                     {"nsPerTweenUpdate", f.nsPerTween},
                                     {"allocationsPerFrame", f.allocationsPerFrame}};
}
BENCHMARK(BM_RunningSequences)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

std::vector<Tween> g_kept;
void RestartAll(Board&) {
    for (Tween& t : g_kept) t.Restart();
}

void BM_RestartKeptPunches(benchmark::State& state) {
    // The card wobble on every card, restarted every frame (the worst a tapping player can do).
    Board b;
    g_kept.clear();
    for (int i = 0; i < Tweens; ++i)
        g_kept.push_back(
            Tween::PunchScale(b.objects[i], Vector3(0.25f), 0.25f, 10, 1).SetAutoKill(false).Pause());
    RestartAll(b);
    Figures f = Measure(state, b, Tweens, RestartAll);
    g_results["restartKeptPunches"] = {{"tweens", Tweens},
                                       {"nsPerRestartAndUpdate", f.nsPerTween},
                                       {"allocationsPerFrame", f.allocationsPerFrame}};
    g_kept.clear();
}
BENCHMARK(BM_RestartKeptPunches)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

void BM_HandWrittenLoop(benchmark::State& state) {
    // The floor: the same kind of work written by hand (eased scale yoyo on the same transforms).
    Board b;
    std::vector<Vector3> from(Tweens);
    for (int i = 0; i < Tweens; ++i) from[i] = b.objects[i]->localScale();
    double elapsed = 0;
    long long frames = 0;
    double seconds = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        elapsed += Frame;
        for (int i = 0; i < Tweens; ++i) {
            double loop = std::floor(elapsed / 0.25);
            float x = static_cast<float>((elapsed - loop * 0.25) / 0.25);
            if (static_cast<long long>(loop) % 2 == 1) x = 1 - x;
            float e = Easing::Evaluate(Ease::OutQuad, x);
            b.objects[i]->SetLocalScale(from[i] + from[i] * 0.25f * e);
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++frames;
    }
    double ns = frames ? seconds * 1e9 / static_cast<double>(frames * Tweens) : 0;
    state.counters["nsPerTween"] = ns;
    g_results["handWrittenLoop"] = {{"tweens", Tweens}, {"nsPerTweenUpdate", ns}};
}
BENCHMARK(BM_HandWrittenLoop)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    if (g_results.contains("runningScaleTweens") && g_results.contains("handWrittenLoop")) {
        double ours = g_results["runningScaleTweens"]["nsPerTweenUpdate"].get<double>();
        double floor = g_results["handWrittenLoop"]["nsPerTweenUpdate"].get<double>();
        g_results["ratioToHandWrittenLoop"] = floor > 0 ? ours / floor : 0;
    }
    double worst = 0;
    for (const char* key : {"runningTweens", "runningScaleTweens", "runningSequences", "restartKeptPunches"})
        if (g_results.contains(key))
            worst = std::max(worst, g_results[key]["allocationsPerFrame"].get<double>());
    g_results["allocationsPerFrameGoal"] = 0;
    g_results["allocationsPerFrameWorst"] = worst;

    auto out = BenchOutputPath(argv[0], "tween");
    std::ofstream f(out);
    f << g_results.dump(2) << "\n";
    std::cout << "tween figures written to " << out.string() << "\n";
    return 0;
}
