// Interface cost as screens fill: draw calls with 200 and 2,000 elements (labels, panels and
// icons sharing the atlas, plus a recycling list of 1,000 levels in its mask: the draws must not
// grow), the CPU time of an interface frame at both sizes, heap allocations per frame in a
// steady frame and while the list scrolls and rebinds its views (the goal is none), and what
// one moved element costs a frame against a frame in which nothing changed.
//
// Writes $HUDDLE_BENCH_OUT/ui.json (default: next to this program). Draw calls and frame times
// come from a real window (a private Xvfb when no display is set); without one they come from
// painting the batch headless, and the report says so.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/platform/Platform.h"
#include "engine/platform/VirtualDisplay.h"
#include "engine/render/Renderer.h"
#include "engine/render/UIAtlas.h"
#include "engine/render/UIBatch.h"
#include "engine/render/UIPainter.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RecyclingList.h"
#include "engine/ui/InterfaceLayoutSystem.h"
#include "engine/ui/Screen.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"

using namespace Orbel;
using namespace Orbel::UI;

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

RectTransform* Place(Scene& scene, Transform* parent, float x, float y, float w, float h) {
    GameObject* go = scene.CreateGameObject("Element", parent);
    auto* rt = go->AddComponent<RectTransform>();
    rt->SetAnchors({0, 0}, {0, 0});
    rt->SetAnchoredPosition({x, y});
    rt->SetSizeDelta({w, h});
    return rt;
}

// A screen of `elements` graphics: rows of cells, each a rounded panel, an icon and a number,
// over a scrolled list of 30 rows inside its mask. Returns the list and one cell to move.
// A level cell of the recycling list: a pill with the level's number and its stars, rebound
// as it scrolls (text and sprites change, as in the game's level list).
class LevelCell : public CellView {
public:
    Text* number = nullptr;
    Image* stars[3] = {};
    void Bind(int index) {
        number->SetText("Level " + std::to_string(index + 1));
        for (int s = 0; s < 3; ++s) stars[s]->SetSprite(s < index % 4 ? "star_on" : "star_off");
    }
};

class Levels : public IRecyclingListDataSource {
public:
    Levels() {
        cell.name = "LevelCell";
        cell.build = [](Scene& scene, Transform* parent) {
            GameObject* go = scene.CreateGameObject("LevelCell", parent);
            go->AddComponent<RectTransform>();
            go->AddComponent<Image>()->SetShape(ShapeKind::Pill);
            auto* view = go->AddComponent<LevelCell>();
            auto* label = Place(scene, go->transform(), 120, 27, 220, 50);
            label->SetAnchors({0, 0}, {0, 0});
            view->number = label->gameObject()->AddComponent<Text>();
            for (int s = 0; s < 3; ++s) {
                auto* star = Place(scene, go->transform(), 400 + 50.0f * s, 27, 44, 44);
                view->stars[s] = star->gameObject()->AddComponent<Image>();
            }
            return go;
        };
    }
    int GetNumberOfCells(RecyclingList&) override { return 1000; }
    float GetCellViewSize(RecyclingList&, int) override { return 60; }
    CellView* GetCellView(RecyclingList& list, int dataIndex, int) override {
        auto* view = dynamic_cast<LevelCell*>(list.GetCellView(cell));
        if (view) view->Bind(dataIndex);
        return view;
    }
    Template cell;
};

struct Screenful {
    ScrollRect* scroll = nullptr;
    RecyclingList* list = nullptr;
    RectTransform* moved = nullptr;
};

Screenful Build(Scene& scene, int elements) {
    Screenful s;
    GameObject* root = scene.CreateGameObject("Canvas");
    root->AddComponent<RectTransform>();
    root->AddComponent<Canvas>();
    Transform* t = root->transform();

    GameObject* view = Place(scene, t, 360, 160, 680, 300)->gameObject();
    view->AddComponent<Image>()->SetShape(ShapeKind::RoundedRect);
    view->AddComponent<RectMask>();
    s.scroll = view->AddComponent<ScrollRect>();
    auto* content = Place(scene, view->transform(), 0, 0, 680, 0);
    content->SetAnchors({0, 1}, {1, 1});
    content->SetPivot({0.5f, 1});
    s.scroll->content = content;
    s.list = view->AddComponent<RecyclingList>();
    static Levels levels;  // outlives every scene of the run
    s.list->SetDataSource(&levels);
    s.list->ReloadData();

    // The rest of the elements as cells of three graphics each, in a grid above the list.
    const int cells = std::max(1, (elements - 30) / 3);
    const int columns = 20;
    const float cw = 700.0f / columns;
    const int rows = (cells + columns - 1) / columns;
    const float ch = std::min(40.0f, 820.0f / static_cast<float>(rows));
    const char* icons[] = {"star_on", "coin", "lock", "checkmark"};
    for (int i = 0; i < cells; ++i) {
        float x = 10 + cw * (static_cast<float>(i % columns) + 0.5f);
        float y = 1260 - ch * (static_cast<float>(i / columns) + 0.5f);
        auto* cell = Place(scene, t, x, y, cw - 2, ch - 2);
        auto* panel = cell->gameObject()->AddComponent<Image>();
        panel->SetShape(ShapeKind::RoundedRect);
        panel->SetCornerRadius(6);
        panel->SetColor({0.45f, 0.41f, 1.0f, 1});
        auto* icon = Place(scene, cell->transform(), cw * 0.3f, ch * 0.5f, ch * 0.6f, ch * 0.6f);
        icon->gameObject()->AddComponent<Image>()->SetSprite(icons[i % 4]);
        auto* number = Place(scene, cell->transform(), cw * 0.7f, ch * 0.5f, cw * 0.5f, ch * 0.8f);
        auto* text = number->gameObject()->AddComponent<Text>();
        text->SetText(std::to_string(i % 100));
        text->SetFontSize(std::max(10.0f, ch * 0.4f));
        if (i == cells / 2) s.moved = cell;
    }
    return s;
}

struct FrameFigures {
    int drawCalls = 0;
    int quads = 0;
    double cpuMsPerFrame = 0;
};

// Frame figures of one screenful: in the window when there is one, else painted headless.
FrameFigures MeasureFrames(Platform* platform, int elements) {
    Scene scene;
    UI::Screen::Of(scene).SetSize(platform ? platform->DrawableSize() : Vector2Int(720, 1280));
    Screenful s = Build(scene, elements);
    UIAtlas atlas;
    UIBatch batch;
    UIPainter painter;
    const Vector2Int size = platform ? platform->DrawableSize() : Vector2Int(720, 1280);
    Renderer* renderer = platform ? platform->renderer() : nullptr;
    auto frame = [&] {
        scene.Tick(1.0f / 60);
        if (renderer)
            renderer->Render(scene, nullptr, size);
        else
            painter.Paint(&scene, size, atlas, batch);
    };
    for (int i = 0; i < 10; ++i) frame();  // warm: atlas filled, buffers grown
    std::vector<double> times;
    for (int i = 0; i < 120; ++i) {
        if (renderer) renderer->Finish();  // idle GL, so the time is this frame's own work
        auto t0 = Clock::now();
        frame();
        times.push_back(Ms(t0, Clock::now()));
    }
    if (renderer) renderer->Finish();
    FrameFigures f;
    f.cpuMsPerFrame = Median(times);
    if (renderer) {
        f.drawCalls = renderer->lastFrameStats().interfaceDrawCalls;
        f.quads = renderer->lastFrameStats().interfaceQuads;
    } else {
        f.drawCalls = static_cast<int>(batch.commands().size());
        f.quads = batch.quadCount();
    }
    (void)s;
    return f;
}

// Allocations per frame: steady, then with the list scrolling every frame.
nlohmann::json MeasureAllocations(Platform* platform) {
    Scene scene;
    UI::Screen::Of(scene).SetSize(platform ? platform->DrawableSize() : Vector2Int(720, 1280));
    Screenful s = Build(scene, 2000);
    UIAtlas atlas;
    UIBatch batch;
    UIPainter painter;
    const Vector2Int size = platform ? platform->DrawableSize() : Vector2Int(720, 1280);
    Renderer* renderer = platform ? platform->renderer() : nullptr;
    auto frame = [&] {
        scene.Tick(1.0f / 60);
        if (renderer)
            renderer->Render(scene, nullptr, size);
        else
            painter.Paint(&scene, size, atlas, batch);
    };
    const float range = s.list->ScrollSize();
    // Warm over the whole scroll range so every row has been on screen once (and every glyph
    // the rows use is in the atlas).
    for (int i = 0; i <= 400; ++i) {
        s.list->SetScrollPosition(range * static_cast<float>(i) / 400);
        frame();
    }
    // And one jump from the end to the middle: every view leaves at once, which sizes the
    // list's own bookkeeping for it (a one-time growth, not a per-frame cost).
    s.list->SetScrollPosition(range * 0.45f);
    frame();
    const int frames = 120;
    long long before = g_allocations.load();
    for (int i = 0; i < frames; ++i) frame();
    const double steady = static_cast<double>(g_allocations.load() - before) / frames;
    before = g_allocations.load();
    for (int i = 0; i < frames; ++i) {
        // Back and forth across a tenth of the list: views leave, return to the pool and are
        // rebound to other levels every few frames.
        s.list->SetScrollPosition(range * (0.45f + 0.05f * std::sin(static_cast<float>(i) * 0.1f)));
        frame();
    }
    const double scrolling = static_cast<double>(g_allocations.load() - before) / frames;
    return {{"steady", steady}, {"scrolling", scrolling}, {"worst", std::max(steady, scrolling)}};
}

// An interface frame (layout and painting) with one element moved, against one with nothing
// changed. Headless: it is the CPU side only.
nlohmann::json MeasureLayoutChange() {
    Scene scene;
    Screenful s = Build(scene, 2000);
    UIAtlas atlas;
    UIBatch batch;
    UIPainter painter;
    UI::InterfaceLayoutSystem& layout = UI::InterfaceLayoutSystem::Of(scene);
    auto frame = [&] {
        layout.Flush();
        painter.Paint(&scene, {720, 1280}, atlas, batch);
    };
    for (int i = 0; i < 10; ++i) frame();
    const Vector2 home = s.moved->anchoredPosition();
    std::vector<double> unchanged, changed, layoutUnchanged, layoutChanged;
    uint64_t recomputedUnchanged = 0, recomputedChanged = 0;
    for (int i = 0; i < 200; ++i) {
        uint64_t r0 = layout.recomputeCount();
        auto t0 = Clock::now();
        layout.Flush();
        auto t1 = Clock::now();
        painter.Paint(&scene, {720, 1280}, atlas, batch);
        auto t2 = Clock::now();
        recomputedUnchanged += layout.recomputeCount() - r0;
        unchanged.push_back(Ms(t0, t2));
        layoutUnchanged.push_back(Ms(t0, t1));

        s.moved->SetAnchoredPosition(home + Vector2(static_cast<float>(i % 2 ? 3 : -3), 0));
        r0 = layout.recomputeCount();
        t0 = Clock::now();
        layout.Flush();
        t1 = Clock::now();
        painter.Paint(&scene, {720, 1280}, atlas, batch);
        t2 = Clock::now();
        recomputedChanged += layout.recomputeCount() - r0;
        changed.push_back(Ms(t0, t2));
        layoutChanged.push_back(Ms(t0, t1));
    }
    const double u = Median(unchanged), c = Median(changed);
    return {{"frameMsUnchanged", u},
            {"frameMsOneChanged", c},
            {"ratio", u > 0 ? c / u : 0.0},
            {"layoutMsUnchanged", Median(layoutUnchanged)},
            {"layoutMsOneChanged", Median(layoutChanged)},
            {"placementsRecomputedPerUnchangedFrame", static_cast<double>(recomputedUnchanged) / 200},
            {"placementsRecomputedPerChangedFrame", static_cast<double>(recomputedChanged) / 200}};
}

}  // namespace

int main(int, char** argv) {
    auto out = BenchOutputPath(argv[0], "ui");
    Log::SetConsole(true, false);
    VirtualDisplay display;
    std::string why;
    std::unique_ptr<Platform> platform;
    if (display.Ensure(why)) {
        PlatformSettings settings;
        settings.title = "Huddle interface benchmark";
        settings.paced = false;
        settings.vsync = false;
        platform = Platform::Create(settings);
        if (platform->IsHeadless()) {
            why = "a display exists but gives no OpenGL 3.3 window";
            platform.reset();
        }
    }
    Platform* window = platform.get();

    FrameFigures few = MeasureFrames(window, 200);
    FrameFigures many = MeasureFrames(window, 2000);
    nlohmann::json allocations = MeasureAllocations(window);
    nlohmann::json layout = MeasureLayoutChange();

    nlohmann::json report = {
        {"benchmark", "ui"},
        {"measuredIn", window ? "window" : "headless (" + why + ")"},
        {"ui_draw_calls_200", few.drawCalls},
        {"ui_draw_calls_2000", many.drawCalls},
        {"ui_quads_200", few.quads},
        {"ui_quads_2000", many.quads},
        {"ui_cpu_ms_per_frame_200", few.cpuMsPerFrame},
        {"ui_cpu_ms_per_frame_2000", many.cpuMsPerFrame},
        {"ui_cpu_ratio_2000_over_200", few.cpuMsPerFrame > 0 ? many.cpuMsPerFrame / few.cpuMsPerFrame : 0.0},
        {"ui_allocations_per_frame", allocations["worst"]},
        {"ui_allocations", allocations},
        {"ui_layout_ratio_changed_over_unchanged", layout["ratio"]},
        {"ui_layout", layout},
    };
    std::ofstream f(out);
    f << report.dump(2) << "\n";
    std::cout << report.dump(2) << "\n";
    std::cout << "interface figures written to " << out.string() << "\n";
    platform.reset();
    return 0;
}
