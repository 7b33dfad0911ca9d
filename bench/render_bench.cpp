// Renderer cost as the board fills: draw calls per frame at 150 and 1,000 cards (the goal is
// the same count: instancing keeps it flat) and milliseconds per rendered frame, both the CPU
// time of building and submitting the frame and the whole frame with presentation.
// Writes $HUDDLE_BENCH_OUT/render.json (default: next to this program). Without a display
// (and no Xvfb to start) it says so, writes {"skipped": reason} and exits cleanly.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>

#include "BenchSupport.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/platform/Platform.h"
#include "engine/platform/VirtualDisplay.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"

using namespace Orbel;

namespace {

std::unique_ptr<Platform> g_platform;
nlohmann::json g_results = nlohmann::json::object();

// A board like the game's: floor, walls, and cards made of a body, two eyes and two feet.
void BuildBoard(Scene& scene, int cards) {
    auto* cam = scene.CreateGameObject("Main Camera");
    cam->SetTag("MainCamera");
    cam->transform()->SetPosition({0, 26, -6});
    cam->transform()->SetRotation(Math::LookRotation(Vector3(0, 0, 11) - Vector3(0, 26, -6)));
    cam->AddComponent<Camera>();
    auto add = [&](Transform* parent, const char* mesh, Vector3 at, Vector3 scale, Color c) {
        auto* go = scene.CreateGameObject(mesh, parent);
        go->transform()->SetLocalPosition(at);
        go->transform()->SetLocalScale(scale);
        return go->AddComponent<MeshRenderer>(mesh, std::vector<Material>{Material(c), Material(c)});
    };
    add(nullptr, "plane", {0, 0, 11}, {14, 1, 24}, {0.93f, 0.86f, 0.74f})->SetCastShadows(false);
    add(nullptr, "box", {-7.2f, 0.5f, 11}, {0.4f, 1, 24}, {0.85f, 0.78f, 0.95f});
    add(nullptr, "box", {7.2f, 0.5f, 11}, {0.4f, 1, 24}, {0.85f, 0.78f, 0.95f});
    const Color colours[] = {{0.95f, 0.35f, 0.38f},
                             {0.35f, 0.80f, 0.45f},
                             {0.30f, 0.55f, 0.95f},
                             {0.98f, 0.80f, 0.30f},
                             {0.70f, 0.45f, 0.92f}};
    const int perRow = 32;
    for (int i = 0; i < cards; ++i) {
        auto* card = scene.CreateGameObject("card");
        float x = -6.5f + 13.0f * static_cast<float>(i % perRow) / (perRow - 1);
        float z = 0.5f + 0.55f * static_cast<float>(i / perRow);
        card->transform()->SetPosition({x, 0, z});
        card->transform()->SetLocalScale(Vector3(0.4f));
        Transform* t = card->transform();
        add(t, "capsule", {0, 1, 0}, Vector3(1), colours[i % 5]);
        add(t, "sphere", {-0.2f, 1.4f, 0.42f}, Vector3(0.22f), Color::White())->SetCastShadows(false);
        add(t, "sphere", {0.2f, 1.4f, 0.42f}, Vector3(0.22f), Color::White())->SetCastShadows(false);
        add(t, "sphere", {-0.25f, 0.1f, 0.1f}, Vector3(0.3f, 0.2f, 0.4f), colours[i % 5])
            ->SetCastShadows(false);
        add(t, "sphere", {0.25f, 0.1f, 0.1f}, Vector3(0.3f, 0.2f, 0.4f), colours[i % 5])
            ->SetCastShadows(false);
    }
}

void BM_RenderBoard(benchmark::State& state) {
    const int cards = static_cast<int>(state.range(0));
    Scene scene;
    BuildBoard(scene, cards);
    Renderer* renderer = g_platform->renderer();
    g_platform->Run(scene, 2);  // warm up: buffers sized, shaders used once
    double cpuSeconds = 0, drawSeconds = 0, presentSeconds = 0, gatherMs = 0;
    int frames = 0;
    using Clock = std::chrono::steady_clock;
    auto seconds = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double>(b - a).count();
    };
    for (auto _ : state) {
        // Idle GL first, so the CPU figure holds only this frame's own work.
        renderer->Finish();
        auto t0 = Clock::now();
        renderer->Render(scene, Camera::Main(), g_platform->DrawableSize());
        auto t1 = Clock::now();
        renderer->Finish();
        auto t2 = Clock::now();
        g_platform->Present(scene);  // the real frame: drawn again and shown
        auto t3 = Clock::now();
        cpuSeconds += seconds(t0, t1);
        drawSeconds += seconds(t1, t2);
        presentSeconds += seconds(t2, t3);
        gatherMs += renderer->lastFrameStats().gatherMs;
        ++frames;
    }
    const RenderStats& stats = renderer->lastFrameStats();
    state.counters["drawCalls"] = stats.drawCalls;
    state.counters["renderers"] = stats.instances;
    state.counters["cpuMsPerFrame"] = frames ? cpuSeconds * 1000 / frames : 0;
    state.counters["drawMs"] = frames ? drawSeconds * 1000 / frames : 0;
    state.counters["gatherMs"] = frames ? gatherMs / frames : 0;
    auto perFrameMs = [&](double total) { return frames ? total * 1000 / frames : 0.0; };
    g_results[std::to_string(cards)] = {
        {"cards", cards},
        {"renderers", stats.instances},
        {"drawCalls", stats.drawCalls},
        // Building and submitting the frame on the CPU (scene walk, batches, GL calls).
        {"cpuMsPerFrame", perFrameMs(cpuSeconds)},
        // Of which: walking the scene and filling the batches (our own code, no GL).
        {"gatherMsPerFrame", frames ? gatherMs / frames : 0},
        // Waiting for GL to finish drawing it (on a software GL this is CPU time too).
        {"drawMsPerFrame", perFrameMs(drawSeconds)},
        // A whole shown frame: drawn again and swapped onto the window.
        {"presentedFrameMs", perFrameMs(presentSeconds)},
    };
}
BENCHMARK(BM_RenderBoard)->Arg(150)->Arg(1000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    auto out = BenchOutputPath(argv[0], "render");
    auto write = [&](const nlohmann::json& j) {
        std::ofstream f(out);
        f << j.dump(2) << "\n";
        std::cout << "render figures written to " << out.string() << "\n";
    };

    VirtualDisplay display;
    std::string why;
    if (!display.Ensure(why)) {
        std::cout << "render benchmark skipped: " << why << "\n";
        write({{"skipped", why}});
        return 0;
    }
    PlatformSettings settings;
    settings.title = "Huddle render benchmark";
    settings.paced = false;
    settings.vsync = false;
    g_platform = Platform::Create(settings);
    if (g_platform->IsHeadless()) {
        why = "a display exists but gives no OpenGL 3.3 window";
        std::cout << "render benchmark skipped: " << why << "\n";
        write({{"skipped", why}});
        return 0;
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    nlohmann::json report = {{"benchmark", "render"}, {"boards", g_results}};
    if (g_results.contains("150") && g_results.contains("1000")) {
        int few = g_results["150"]["drawCalls"], many = g_results["1000"]["drawCalls"];
        report["drawCallsAt150"] = few;
        report["drawCallsAt1000"] = many;
        report["drawCallRatio1000to150"] = few ? static_cast<double>(many) / few : 0.0;
        report["drawCallsFlat"] = few == many;
        report["cpuMsPerFrameAt150"] = g_results["150"]["cpuMsPerFrame"];
        report["cpuMsPerFrameAt1000"] = g_results["1000"]["cpuMsPerFrame"];
        report["gatherMsPerFrameAt150"] = g_results["150"]["gatherMsPerFrame"];
        report["gatherMsPerFrameAt1000"] = g_results["1000"]["gatherMsPerFrame"];
    }
    write(report);
    g_platform.reset();
    return 0;
}
