// The home screen's level list on a catalogue of 200 levels (half of them won, so cells show
// stars, numbers and locks): the list built from the real home page document, scrolled over
// its whole length frame after frame, then flung. Figures: the most cell views that ever
// existed against what fits in the viewport plus two, heap allocations per frame while
// scrolling (after one warm pass; the goal is none), and the CPU time of a scrolling frame
// (layout and painting, headless) against a still frame.
//
// Writes $HUDDLE_BENCH_OUT/home.json (default: next to this program).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "app/RunFolder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Scene.h"
#include "engine/render/UIAtlas.h"
#include "engine/render/UIBatch.h"
#include "engine/render/UIPainter.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/PageLoader.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RecyclingList.h"
#include "engine/ui/Screen.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Theme.h"
#include "levels/LevelData.h"
#include "levels/LevelDataContainer.h"
#include "ui/HomeExtras.h"
#include "ui/HomeLevelSelector.h"
#include "ui/InterfaceComponents.h"
#include "ui/LeaderboardPopup.h"
#include "ui/UIManager.h"

using namespace Orbel;
using namespace Orbel::UI;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int LEVELS = 200;

class Catalogue : public LevelDataContainer {
public:
    explicit Catalogue(int count) {
        for (int i = 0; i < count; ++i) levels.push_back(std::make_shared<LevelData>("BenchLevel" + std::to_string(i)));
    }
};

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int, char** argv) {
    auto out = BenchOutputPath(argv[0], "home");
    Log::SetConsole(true, false);
    TemporaryDataFolder data("huddle-bench-home");
    DataFolderScope dataScope(data.path);
    Theme::Load();
    RegisterInterfaceComponents();

    auto catalogue = std::make_shared<Catalogue>(LEVELS);
    for (int i = 0; i < LEVELS / 2; ++i) {
        catalogue->LevelDatas()[i]->SetUnlocked(true);
        catalogue->LevelDatas()[i]->SetStarCount(i % 4);
    }

    Scene scene;
    GameObject* home = nullptr;
    scene.Build([&]() -> GameObject* {
        GameObject* ui = scene.CreateGameObject("Interface");
        ui->AddComponent<RectTransform>();
        ui->AddComponent<Canvas>();
        ui->AddComponent<LeaderboardPopup>();
        home = PageLoader::Load(scene, "pages/home", ui->transform());
        if (home)
            if (auto* selector = home->GetComponentInChildren<HomeLevelSelector>()) selector->uniqueLevels = catalogue;
        return ui;
    });
    if (!home) {
        std::cerr << "the home page document did not build\n";
        return 1;
    }
    auto* selector = home->GetComponentInChildren<HomeLevelSelector>();
    auto* list = home->GetComponentInChildren<RecyclingList>();
    auto* scroll = list->scrollRect();
    UIManager::SetWidth(720);

    UIAtlas atlas;
    UIBatch batch;
    UIPainter painter;
    auto frame = [&] {
        scene.Tick(1.0f / 60);
        painter.Paint(&scene, {720, 1280}, atlas, batch);
    };
    frame();
    selector->UpdateView();  // as the game does on coming home: focus level 1 at the list's end
    frame();

    const float viewLength = scroll->viewRect()->rect().height;
    const float pitch = selector->cellSize + list->spacing;
    const int fit = static_cast<int>(std::ceil(viewLength / pitch));
    const float range = list->ScrollSize();
    int mostViews = list->totalCellViews();

    // One pass over the whole list warms every pool and glyph.
    const int passFrames = 600;
    auto scrollTo = [&](int i) {
        const float t = static_cast<float>(i) / passFrames;
        list->SetScrollPosition(range * (0.5f + 0.5f * std::cos(t * 6.2831853f)));
    };
    for (int i = 0; i <= passFrames; ++i) {
        scrollTo(i);
        frame();
        mostViews = std::max(mostViews, list->totalCellViews());
    }

    std::vector<double> scrollingMs;
    scrollingMs.reserve(passFrames + 1);
    long long before = g_allocations.load();
    for (int i = 0; i <= passFrames; ++i) {
        scrollTo(i);
        auto t0 = Clock::now();
        frame();
        scrollingMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        mostViews = std::max(mostViews, list->totalCellViews());
    }
    const double scrollingAllocations = static_cast<double>(g_allocations.load() - before) / (passFrames + 1);

    // A fling from the top: the scroll view coasts with its own deceleration and springs back.
    list->SetScrollPosition(0);
    frame();
    scroll->SetVelocity({0, 9000});
    before = g_allocations.load();
    const int flingFrames = 240;
    for (int i = 0; i < flingFrames; ++i) {
        frame();
        mostViews = std::max(mostViews, list->totalCellViews());
    }
    const double flingAllocations = static_cast<double>(g_allocations.load() - before) / flingFrames;
    const float flungTo = list->scrollPosition();

    std::vector<double> stillMs;
    stillMs.reserve(200);
    for (int i = 0; i < 200; ++i) {
        auto t0 = Clock::now();
        frame();
        stillMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }

    const double scrollMs = Median(scrollingMs), stillMedian = Median(stillMs);
    nlohmann::json report = {
        {"benchmark", "home"},
        {"measuredIn", "headless (layout and painting of the batch, no GPU)"},
        {"home_levels", LEVELS},
        {"home_cells_fit", fit},
        {"home_cell_views_most", mostViews},
        {"home_cell_views_limit", fit + 2},
        {"home_cell_views_within_limit", mostViews <= fit + 2},
        {"home_allocations_per_frame_scrolling", scrollingAllocations},
        {"home_allocations_per_frame_fling", flingAllocations},
        {"home_fling_distance", flungTo},
        {"home_images_painted", painter.stats().images},
        {"home_labels_painted", painter.stats().texts},
        {"home_frame_ms_scrolling", scrollMs},
        {"home_frame_ms_still", stillMedian},
        {"home_frame_ratio_scrolling_over_still", stillMedian > 0 ? scrollMs / stillMedian : 0.0},
    };
    std::ofstream f(out);
    f << report.dump(2) << "\n";
    std::cout << report.dump(2) << "\n";
    std::cout << "home screen figures written to " << out.string() << "\n";
    return 0;
}
