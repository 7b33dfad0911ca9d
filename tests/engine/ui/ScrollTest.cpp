// The scroll view (drag, fling, elastic ends) and the recycling list on it: at most the views
// that fit plus two, no allocation while scrolling, reload, refresh and clamped jumps.
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "bench/BenchSupport.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RecyclingList.h"
#include "engine/ui/ScrollRect.h"

using namespace Orbel;
using namespace Orbel::UI;

namespace {

class NumberCell : public CellView {
public:
    int refreshes = 0;
    void RefreshCellView() override { ++refreshes; }
};

// A list of `count` rows of 100 units.
class Rows : public IRecyclingListDataSource {
public:
    explicit Rows(int count) : count(count) {
        cell.name = "Row";
        cell.build = [](Scene& scene, Transform* parent) {
            GameObject* go = scene.CreateGameObject("Row", parent);
            go->AddComponent<RectTransform>();
            go->AddComponent<Image>();
            go->AddComponent<NumberCell>();
            return go;
        };
    }
    int GetNumberOfCells(RecyclingList&) override { return count; }
    float GetCellViewSize(RecyclingList&, int) override { return 100; }
    CellView* GetCellView(RecyclingList& list, int dataIndex, int) override {
        ++binds;
        lastBound = dataIndex;
        return list.GetCellView(cell);
    }
    int count;
    int binds = 0;
    int lastBound = -1;
    Template cell;
};

class ScrollTest : public UiTest {
protected:
    // A 400 x 450 viewport in the middle of the screen with its content anchored at the top.
    ScrollTest() {
        RectTransform* viewport = Element("List", {0, 0}, {400, 450});
        viewport->gameObject()->AddComponent<RectMask>();
        viewport->gameObject()->AddComponent<Image>()->SetColor(Color::Clear());
        GameObject* contentObject = scene.CreateGameObject("Content", viewport->transform());
        content = contentObject->AddComponent<RectTransform>();
        content->SetAnchors({0, 1}, {1, 1});
        content->SetPivot({0.5f, 1});
        content->SetSizeDelta({0, 1000});
        scroll = viewport->gameObject()->AddComponent<ScrollRect>();
        scroll->content = content;
    }
    // A finger drag from `from` by `by` over `frames` frames, one move per frame.
    void Drag(Vector2 from, Vector2 by, int frames, bool release = true) {
        EventSystem::PointerDown(9, from, scene.time().time);
        for (int i = 1; i <= frames; ++i) {
            EventSystem::PointerMove(9, from + by * (static_cast<float>(i) / frames));
            Frames(1);
        }
        if (release) EventSystem::PointerUp(9, from + by);
    }
    RectTransform* content = nullptr;
    ScrollRect* scroll = nullptr;
};

}  // namespace

TEST_F(ScrollTest, DragMovesTheContentAndAFlingCoastsToAStop) {
    Button* row = MakeButton("Row0", {0, -50}, {400, 100}, content->gameObject());
    row->GetComponent<RectTransform>()->SetAnchors({0.5f, 1}, {0.5f, 1});
    // Dragging up by 200 pixels (after the tap distance) scrolls the content up and the row's
    // press is cancelled: no click.
    Drag(kCentre + Vector2(0, 100), {0, 200}, 10, false);
    EXPECT_FALSE(row->isPressed());
    float dragged = content->anchoredPosition().y;
    // Moves of 20 pixels: the drag begins on the second (40 > 29) and follows from there.
    EXPECT_NEAR(dragged, 200 - 40, 1e-3f);
    EventSystem::PointerUp(9, kCentre + Vector2(0, 300));
    EXPECT_TRUE(clicks.empty());
    EXPECT_GT(scroll->velocity().y, 100);

    // The fling carries on, slowing down, and stops by itself.
    Frames(10);
    float coasted = content->anchoredPosition().y;
    EXPECT_GT(coasted, dragged);
    Frames(300);
    EXPECT_EQ(scroll->velocity(), Vector2(0));
    float rest = content->anchoredPosition().y;
    EXPECT_LE(rest, 1000 - 450 + 1e-3f) << "never left past the end";
    Frames(10);
    EXPECT_EQ(content->anchoredPosition().y, rest);

    // Touching the list stops a fling at once.
    scroll->SetVelocity({0, -2000});
    Frames(2);
    EventSystem::PointerDown(9, kCentre, scene.time().time);
    EXPECT_EQ(scroll->velocity(), Vector2(0));
    EventSystem::PointerCancel(9);
}

TEST_F(ScrollTest, OverscrollStretchesWithResistanceAndSpringsBack) {
    // Pulling down past the top: the content follows less than the finger.
    Drag(kCentre, {0, -329}, 10, false);
    float pulled = content->anchoredPosition().y;
    EXPECT_LT(pulled, 0);
    EXPECT_GT(pulled, -300) << "rubber band: less than the finger's 300";
    EXPECT_NEAR(scroll->overscroll().y, pulled, 1e-3f);
    EventSystem::PointerUp(9, kCentre + Vector2(0, -329));
    // Released, it springs back to the top and settles there exactly.
    Frames(60);
    EXPECT_NEAR(content->anchoredPosition().y, 0, 1e-3f);
    EXPECT_EQ(scroll->velocity(), Vector2(0));
    EXPECT_EQ(scroll->overscroll(), Vector2(0));

    // A fling past the bottom end overshoots, then settles on the end.
    scroll->SetContentPosition({0, 500});
    scroll->SetVelocity({0, 3000});
    float furthest = 0;
    for (int i = 0; i < 120; ++i) {
        Frames(1);
        furthest = std::max(furthest, content->anchoredPosition().y);
    }
    EXPECT_GT(furthest, 550.5f);
    EXPECT_NEAR(content->anchoredPosition().y, 550, 1e-3f);

    // Clamped lists never leave their range.
    scroll->movementType = MovementType::Clamped;
    scroll->SetVelocity({0, 3000});
    for (int i = 0; i < 30; ++i) {
        Frames(1);
        EXPECT_LE(content->anchoredPosition().y, 550 + 1e-3f);
    }
}

TEST_F(ScrollTest, ARecyclingListOfAThousandHoldsOnlyTheViewsThatFitAndScrollsWithoutAllocating) {
    Rows rows(1000);
    auto* list = scroll->gameObject()->AddComponent<RecyclingList>();
    list->SetDataSource(&rows);
    list->ReloadData();
    const int fit = 5;  // ceil(450 / 100): five rows fill the view, six touch it when between rows
    EXPECT_EQ(list->startDataIndex(), 0);
    EXPECT_EQ(list->endDataIndex(), 4);
    EXPECT_NEAR(content->size().y, 100000, 1e-2f);
    auto* first = dynamic_cast<NumberCell*>(list->GetCellViewAtDataIndex(0));
    ASSERT_NE(first, nullptr);
    EXPECT_NEAR(first->GetComponent<RectTransform>()->screenRect().yMax(), 640 + 225, 1e-3f);

    // Scroll through the whole list, a few rows a frame.
    int most = 0;
    bool tooMany = false;
    auto scrollBy = [&](float units, int frames) {
        for (int i = 0; i < frames; ++i) {
            list->SetScrollPosition(list->scrollPosition() + units);
            Frames(1);
            most = std::max(most, list->totalCellViews());
            if (static_cast<int>(list->activeCellViews().size()) > fit + 1) tooMany = true;
        }
    };
    scrollBy(37, 20);  // warm up: every view the list needs is made here
    const long long before = g_allocations.load();
    scrollBy(37, 400);
    scrollBy(-53, 200);
    const long long allocated = g_allocations.load() - before;
    EXPECT_LE(most, fit + 2);
    EXPECT_FALSE(tooMany) << "only the rows touching the view are shown";
    EXPECT_EQ(allocated, 0) << "scrolling rebinds pooled views and allocates nothing";
    // Every view in view shows a cell that is really in view.
    for (CellView* v : list->activeCellViews()) {
        Rect r = v->GetComponent<RectTransform>()->screenRect();
        EXPECT_TRUE(r.Overlaps({160, 415, 400, 450})) << v->dataIndex;
    }

    // A jump lands the cell's top at the view's top, clamped to the scroll range.
    list->JumpToDataIndex(500);
    EXPECT_NEAR(list->scrollPosition(), 50000, 1e-2f);
    EXPECT_NE(list->GetCellViewAtDataIndex(500), nullptr);
    list->JumpToDataIndex(999);
    EXPECT_NEAR(list->scrollPosition(), list->ScrollSize(), 1e-2f) << "the last cell cannot reach the top";
    EXPECT_NEAR(list->ScrollSize(), 100000 - 450, 1e-2f);
    list->JumpToDataIndex(5000);
    EXPECT_NEAR(list->scrollPosition(), list->ScrollSize(), 1e-2f);
    list->JumpToDataIndex(-3);
    EXPECT_NEAR(list->scrollPosition(), 0, 1e-2f);

    // Refresh re-reads the views in view; reload rebuilds from the data source.
    int refreshesBefore = first->refreshes;
    list->RefreshActiveCellViews();
    int refreshed = 0;
    for (CellView* v : list->activeCellViews()) refreshed += static_cast<NumberCell*>(v)->refreshes > 0;
    EXPECT_EQ(refreshed, static_cast<int>(list->activeCellViews().size()));
    (void)refreshesBefore;
    rows.count = 3;
    list->ReloadData(1);
    EXPECT_EQ(list->numberOfCells(), 3);
    EXPECT_EQ(list->endDataIndex(), 2);
    EXPECT_EQ(list->scrollPosition(), 0) << "three rows fit: nothing to scroll";
    EXPECT_LE(list->totalCellViews(), fit + 2);
}

TEST_F(ScrollTest, ATemplateWithoutACellViewIsOneErrorAndAnEmptyCell) {
    struct Broken : IRecyclingListDataSource {
        Template t{"Plain", [](Scene& s, Transform* p) { return s.CreateGameObject("Plain", p); }};
        int GetNumberOfCells(RecyclingList&) override { return 2; }
        float GetCellViewSize(RecyclingList&, int) override { return 100; }
        CellView* GetCellView(RecyclingList& list, int, int) override { return list.GetCellView(t); }
    } broken;
    auto* list = scroll->gameObject()->AddComponent<RecyclingList>();
    list->SetDataSource(&broken);
    LogCapture log;
    list->ReloadData();
    EXPECT_EQ(log.Count(LogLevel::Error), 1) << "one error for the template, not one per cell";
    EXPECT_TRUE(list->activeCellViews().empty());
}
