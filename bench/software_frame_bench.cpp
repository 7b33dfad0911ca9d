// What a frame of the game costs where there is no GPU to hide it: the game's first level in
// play, drawn in a real window (under Xvfb when there is no display, so GL is the software
// rasteriser), measured in one run and written to $HUDDLE_BENCH_OUT/software_frame.json:
//
//   frame_over_fullscreen_pass   drawing one game frame (Render until GL has finished) over
//                                one full-screen textured pass at the same size in the same GL
//                                context: how many screens' worth of fill a frame costs (goal ≤ 4)
//   frame_cpu_over_fullscreen_pass_cpu
//                                the same in processor time of every thread (steadier on a
//                                busy machine; a frame's serial parts do not show in it)
//   frames_per_second_software   whole frames a second: game tick, drawing and the swap onto
//                                the window (goal ≥ 60)
//   passes_ms                    the drawing split by pass (GL finished after each), medians;
//                                passes_cpu_ms the processor time of each (every thread)
//   gather_ms, interface_paint_ms
//                                the game thread's own share: collecting the renderers and
//                                particles into batches, painting the interface
//
// Timings are medians of interleaved rounds, which keeps a busy machine's noise out of the
// ratio. HUDDLE_BENCH_SIZE=WxH measures another window size (720x1280 by default), for a look;
// the report's goals are for the default.
#include <sys/resource.h>
#include <sys/time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "assembly/Game.h"
#include "app/RunFolder.h"
#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "engine/platform/VirtualDisplay.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/UIBatch.h"
#include "levels/GameManager.h"
#include "levels/LevelData.h"
#include "levels/LevelManager.h"
#include "ui/HomeLevelSelector.h"

using namespace Orbel;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int FRAMES = 240;         // whole frames timed
constexpr int ROUNDS = 60;          // interleaved game-frame / reference-pass drawings
constexpr int PROFILED_FRAMES = 40;  // frames drawn with GL finished after each pass

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// User and system CPU seconds the whole process (the rasteriser's threads too) has used, or
// with `who` RUSAGE_THREAD the calling thread alone.
double CpuSeconds(int who = RUSAGE_SELF) {
    rusage u{};
    getrusage(who, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

}  // namespace

int main(int, char** argv) {
    auto out = BenchOutputPath(argv[0], "software_frame");
    auto write = [&](const nlohmann::json& j) {
        std::ofstream f(out);
        f << j.dump(2) << "\n";
        std::cout << "software frame figures written to " << out.string() << "\n";
    };
    Log::SetConsole(true, false);

    VirtualDisplay display;
    std::string why;
    if (!display.Ensure(why)) {
        std::cout << "software frame benchmark skipped: " << why << "\n";
        write({{"skipped", why}});
        return 0;
    }
    TemporaryDataFolder data("huddle-bench-frame");
    DataFolderScope dataScope(data.path);
    StartFreshRun(1);

    PlatformSettings settings;
    settings.title = "Huddle software frame benchmark";
    if (const char* size = std::getenv("HUDDLE_BENCH_SIZE"); size && *size)
        std::sscanf(size, "%dx%d", &settings.windowSize.x, &settings.windowSize.y);
    settings.paced = false;
    settings.vsync = false;
    settings.fixedFrameSeconds = 1.0f / 60.0f;
    std::unique_ptr<Platform> platform = Platform::Create(settings);
    if (platform->IsHeadless()) {
        why = "a display exists but gives no OpenGL 3.3 window";
        std::cout << "software frame benchmark skipped: " << why << "\n";
        write({{"skipped", why}});
        return 0;
    }
    Renderer* renderer = platform->renderer();
    const Vector2Int size = platform->DrawableSize();

    GameOptions options;
    options.screenSize = size;
    std::string error;
    std::unique_ptr<Game> game = Game::Create(options, error);
    if (!game) {
        std::cerr << "software frame benchmark: " << error << "\n";
        return 1;
    }
    game->Tick();
    HomeLevelSelector::ClickedPlayButton.Raise(LevelManager::CurrentLevelData());
    // Past the level's intro, the cards settled on the board: the level in play.
    game->Advance(4.0);
    if (GameManager::CurrentState() != GameState::InGame) {
        std::cerr << "software frame benchmark: the level did not start\n";
        return 1;
    }
    Scene& scene = game->scene();
    for (int i = 0; i < 10; ++i) platform->RunFrame(scene);  // warm up: atlas, buffers, shaders

    // Whole frames, as the player gets them.
    std::vector<double> frameMs;
    const double cpuBefore = CpuSeconds(), mainBefore = CpuSeconds(RUSAGE_THREAD);
    const auto wallBefore = Clock::now();
    for (int i = 0; i < FRAMES; ++i) {
        auto t0 = Clock::now();
        platform->RunFrame(scene);
        renderer->Finish();
        frameMs.push_back(Ms(t0, Clock::now()));
    }
    const double wallSeconds = Ms(wallBefore, Clock::now()) / 1000;
    const double cpuSeconds = CpuSeconds() - cpuBefore;
    const double mainSeconds = CpuSeconds(RUSAGE_THREAD) - mainBefore;
    const RenderStats frameStats = renderer->lastFrameStats();

    // The drawing alone against the reference pass, interleaved.
    std::vector<double> drawMs, referenceMs, referenceCpuMs, drawCpuMs;
    for (int i = 0; i < ROUNDS; ++i) {
        renderer->Finish();
        auto t0 = Clock::now();
        const double cpu0 = CpuSeconds();
        renderer->DrawReferencePass(size);
        renderer->Finish();
        referenceCpuMs.push_back(1000 * (CpuSeconds() - cpu0));
        auto t1 = Clock::now();
        const double cpu1 = CpuSeconds();
        renderer->Render(scene, Camera::Main(), size);
        renderer->Finish();
        auto t2 = Clock::now();
        drawCpuMs.push_back(1000 * (CpuSeconds() - cpu1));
        referenceMs.push_back(Ms(t0, t1));
        drawMs.push_back(Ms(t1, t2));
    }

    // Where the drawing goes, pass by pass.
    const bool wasProfiling = renderer->profilePasses();
    renderer->SetProfilePasses(true);
    constexpr int PASSES = static_cast<int>(RenderPass::Count);
    std::vector<std::vector<double>> passes(PASSES), passesCpu(PASSES);
    std::vector<double> gatherMs, interfacePaintMs;
    for (int i = 0; i < PROFILED_FRAMES; ++i) {
        renderer->Render(scene, Camera::Main(), size);
        const RenderStats& s = renderer->lastFrameStats();
        gatherMs.push_back(s.gatherMs + s.particleMs);
        interfacePaintMs.push_back(s.interfaceMs);
        for (int p = 0; p < PASSES; ++p) {
            passes[p].push_back(renderer->lastFrameStats().passMs[p]);
            passesCpu[p].push_back(renderer->lastFrameStats().passCpuMs[p]);
        }
    }
    renderer->SetProfilePasses(wasProfiling);
    nlohmann::json passesMs = nlohmann::json::object(), passesCpuMs = nlohmann::json::object();
    for (int p = 0; p < PASSES; ++p) {
        passesMs[RenderPassName(static_cast<RenderPass>(p))] = Median(passes[p]);
        passesCpuMs[RenderPassName(static_cast<RenderPass>(p))] = Median(passesCpu[p]);
    }

    // How many screens' worth of pixels the interface's quads cover.
    double interfaceArea = 0;
    const auto& uiVertices = renderer->interfaceBatch().vertices();
    for (size_t i = 0; i + 3 < uiVertices.size(); i += 4) interfaceArea += UIBatch::QuadPixels(&uiVertices[i]);
    const double frame = Median(frameMs), draw = Median(drawMs), reference = Median(referenceMs);
    nlohmann::json report = {
        {"benchmark", "software_frame"},
        {"width", size.x},
        {"height", size.y},
        {"level", LevelManager::CurrentLevelData() ? LevelManager::CurrentLevelData()->name() : ""},
        {"frame_over_fullscreen_pass", reference > 0 ? draw / reference : 0.0},
        {"frame_over_fullscreen_pass_goal", 4.0},
        {"frames_per_second_software", frame > 0 ? 1000.0 / frame : 0.0},
        {"frames_per_second_software_goal", 60.0},
        {"frame_ms", frame},
        {"draw_ms", draw},
        {"fullscreen_pass_ms", reference},
        // That pass's processor time on every thread, to read beside passes_cpu_ms.
        {"fullscreen_pass_cpu_ms", Median(referenceCpuMs)},
        // The same ratio in processor time (every thread): the fill work a frame costs, which a
        // busy machine's scheduling moves far less than it moves the wall times.
        {"frame_cpu_over_fullscreen_pass_cpu",
         Median(referenceCpuMs) > 0 ? Median(drawCpuMs) / Median(referenceCpuMs) : 0.0},
        {"draw_cpu_ms", Median(drawCpuMs)},
        {"cpu_seconds_per_frame", cpuSeconds / FRAMES},
        // Of which the game's own thread (the tick, and GL's vertex work and set-up, which a
        // software GL does on the calling thread): the part no number of cores shortens.
        {"main_thread_cpu_seconds_per_frame", mainSeconds / FRAMES},
        {"wall_seconds_per_frame", wallSeconds / FRAMES},
        {"draw_calls", frameStats.drawCalls},
        {"interface_draw_calls", frameStats.interfaceDrawCalls},
        {"vertices", frameStats.vertices},
        {"interface_quads", frameStats.interfaceQuads},
        {"interface_screens_covered", interfaceArea / (static_cast<double>(size.x) * size.y)},
        {"instances", frameStats.instances},
        // The game thread's own share of the drawing: collecting the renderers and particles
        // into batches, and painting the interface into its batch.
        {"gather_ms", Median(gatherMs)},
        {"interface_paint_ms", Median(interfacePaintMs)},
        {"passes_ms", passesMs},
        {"passes_cpu_ms", passesCpuMs},
    };
    std::cout << report.dump(2) << "\n";
    write(report);
    game.reset();
    platform.reset();
    return 0;
}
