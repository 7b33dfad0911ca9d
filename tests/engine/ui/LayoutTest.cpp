// Rect transforms resolved against their parents, the portrait scaler, the safe area, and
// recomputation only of what changed.
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/core/Transform.h"
#include "engine/ui/InterfaceLayoutSystem.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/SafeArea.h"

using namespace Orbel;
using namespace Orbel::UI;

namespace {

struct ScreenCase {
    const char* name;
    Vector2Int size;
    SafeAreaInsets insets;
    float scale;  // expected canvas scale (the whole 720 x 1280 reference always fits)
};

const ScreenCase kScreens[] = {
    {"phone 720x1280", {720, 1280}, {}, 1.0f},
    {"tall phone 1080x2340 with a notch", {1080, 2340}, {132, 102, 0, 0}, 1.5f},
    {"tablet 1536x2048", {1536, 2048}, {}, 1.6f},
};

}  // namespace

TEST_F(UiTest, LayoutOnPhonesAndTabletsKeepsTheReferenceLayoutInsideTheSafeArea) {
    for (const ScreenCase& c : kScreens) {
        SCOPED_TRACE(c.name);
        Screen::Of(scene).SetSize(c.size);
        Screen::Of(scene).SetInsetsOverride(c.insets);
        GameObject* page = scene.CreateGameObject(std::string("Page ") + c.name, root->transform());
        page->AddComponent<RectTransform>()->Stretch();
        GameObject* safeObject = scene.CreateGameObject("Safe", page->transform());
        auto* safe = safeObject->AddComponent<RectTransform>();
        safeObject->AddComponent<SafeArea>();
        // A title at the top of the safe area and a bar along its bottom.
        RectTransform* title = Element("Title", {0, -40}, {600, 100}, safeObject);
        title->SetAnchors({0.5f, 1}, {0.5f, 1});
        title->SetPivot({0.5f, 1});
        RectTransform* bar = Element("Bar", {0, 0}, {0, 160}, safeObject);
        bar->SetAnchors({0, 0}, {1, 0});
        bar->SetPivot({0.5f, 0});

        EXPECT_FLOAT_EQ(canvas->scaleFactor(), c.scale);
        auto* canvasRect = root->GetComponent<RectTransform>();
        EXPECT_VEC2_NEAR(canvasRect->size(), Vector2(c.size) / c.scale, 1e-3f);
        // The reference rectangle fits: at least 720 x 1280 canvas units on every screen.
        EXPECT_GE(canvasRect->size().x, 720 - 1e-3f);
        EXPECT_GE(canvasRect->size().y, 1280 - 1e-3f);

        Rect safeRect = Screen::Of(scene).safeArea();
        Rect s = safe->screenRect();
        EXPECT_NEAR(s.yMax(), static_cast<float>(c.size.y) - c.insets.top, 1e-2f);
        EXPECT_NEAR(s.yMin(), c.insets.bottom, 1e-2f);
        EXPECT_NEAR(s.width, safeRect.width, 1e-2f);

        Rect t = title->screenRect();
        EXPECT_NEAR(t.yMax(), s.yMax() - 40 * c.scale, 1e-2f);
        EXPECT_NEAR(t.width, 600 * c.scale, 1e-2f);
        EXPECT_NEAR(t.center().x, static_cast<float>(c.size.x) / 2, 1e-2f);
        Rect b = bar->screenRect();
        EXPECT_NEAR(b.yMin(), c.insets.bottom, 1e-2f);
        EXPECT_NEAR(b.height, 160 * c.scale, 1e-2f);
        EXPECT_NEAR(b.width, static_cast<float>(c.size.x), 1e-2f);
        scene.Destroy(page);
        Frames(1);
    }
}

TEST_F(UiTest, AnchorsPivotScaleAndRotationPlaceTheCorners) {
    // Stretched across the lower half, 20 units in from each side.
    RectTransform* half = Element("Half", {0, 0}, {-40, -40});
    half->SetAnchors({0, 0}, {1, 0.5f});
    EXPECT_VEC2_NEAR(half->size(), Vector2(680, 600), 1e-3f);
    EXPECT_VEC2_NEAR(half->screenCenter(), Vector2(360, 320), 1e-3f);

    // A child pinned to the parent's top-right corner by its own top-right pivot.
    RectTransform* badge = Element("Badge", {0, 0}, {100, 50}, half->gameObject());
    badge->SetAnchors({1, 1}, {1, 1});
    badge->SetPivot({1, 1});
    Rect b = badge->screenRect();
    EXPECT_VEC2_NEAR(b.max(), Vector2(700, 620), 1e-3f);

    // Scale and turn about the pivot (a quarter turn counter-clockwise).
    RectTransform* card = Element("Card", {100, 0}, {200, 100});
    card->SetLocalScale({2, 2});
    card->SetLocalRotation(90);
    Vector2 corners[4];
    card->GetWorldCorners(corners);
    // Bottom-left (-100, -50) scaled to (-200, -100) and turned to (100, -200) around (460, 640).
    EXPECT_VEC2_NEAR(corners[0], Vector2(560, 440), 1e-3f);
    EXPECT_TRUE(card->ContainsScreenPoint({460, 800}));   // 160 above the pivot: inside (long side)
    EXPECT_FALSE(card->ContainsScreenPoint({700, 640}));  // 240 to the right: outside (short side)
    // The transform sits at the pivot in interface world space (screen pixels).
    EXPECT_VEC2_NEAR(Vector2(card->transform()->position()), Vector2(460, 640), 1e-3f);
}

TEST_F(UiTest, LayoutIsRecomputedOnlyWhenSomethingChanged) {
    RectTransform* panel = Element("Panel", {0, 0}, {400, 400});
    RectTransform* inner = Element("Inner", {10, 10}, {50, 50}, panel->gameObject());
    RectTransform* other = Element("Other", {0, 300}, {50, 50});
    RectTransform::FlushLayout();
    const uint64_t settled = InterfaceLayoutSystem::Of(scene).recomputeCount();
    Frames(3);
    (void)panel->rect();
    (void)inner->screenRect();
    EXPECT_EQ(InterfaceLayoutSystem::Of(scene).recomputeCount(), settled) << "nothing changed, nothing recomputed";

    panel->SetAnchoredPosition({50, 0});
    EXPECT_VEC2_NEAR(inner->screenCenter(), Vector2(360 + 50 + 10, 650), 1e-3f);
    EXPECT_EQ(InterfaceLayoutSystem::Of(scene).recomputeCount(), settled + 2) << "the panel and its child only";
    (void)other->rect();
    EXPECT_EQ(InterfaceLayoutSystem::Of(scene).recomputeCount(), settled + 2);

    // A scale set on the transform (as a scale tween does) is noticed too.
    panel->transform()->SetLocalScale(Vector3(0.5f));
    EXPECT_NEAR(inner->screenRect().width, 25, 1e-3f);

    // So is a new screen size.
    Screen::Of(scene).SetSize({1080, 1920});
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 1.5f);
    EXPECT_NEAR(other->screenCenter().y, 960 + 300 * 1.5f, 1e-2f);
}

TEST_F(UiTest, MovingTheTransformOrReparentingKeepsTheElementWhereItIsOnScreen) {
    RectTransform* a = Element("A", {-200, 0}, {100, 100});
    RectTransform* b = Element("B", {200, 300}, {100, 100});
    RectTransform* arrow = Element("Arrow", {0, 0}, {20, 20}, a->gameObject());
    EXPECT_VEC2_NEAR(arrow->screenCenter(), Vector2(160, 640), 1e-3f);

    // Re-parented keeping its world placement: it stays put on screen.
    arrow->transform()->SetParent(b->transform());
    EXPECT_VEC2_NEAR(arrow->screenCenter(), Vector2(160, 640), 1e-3f);
    // A zero local position puts its pivot on the new parent's pivot.
    arrow->transform()->SetLocalPosition(Vector3(0));
    EXPECT_VEC2_NEAR(arrow->screenCenter(), Vector2(560, 940), 1e-3f);
    EXPECT_VEC2_NEAR(arrow->anchoredPosition(), Vector2(0, 0), 1e-3f);
}

TEST_F(UiTest, LayoutGroupsSkipInactiveChildrenAndRebuildAtOnce) {
    RectTransform* column = Element("Column", {0, 0}, {300, 600});
    auto* group = column->gameObject()->AddComponent<VerticalLayoutGroup>();
    group->padding = {10, 10, 20, 0};
    group->spacing = 10;
    group->childAlignment = TextAnchor::UpperCenter;
    RectTransform* slots[3];
    for (int i = 0; i < 3; ++i)
        slots[i] = Element("Slot" + std::to_string(i), {0, 0}, {100, 50}, column->gameObject());
    slots[1]->gameObject()->SetActive(false);

    LayoutRebuilder::ForceRebuildLayoutImmediate(column);
    float top = 640 + 300;  // the column's top edge on screen
    EXPECT_NEAR(slots[0]->screenRect().yMax(), top - 20, 1e-3f);
    EXPECT_NEAR(slots[2]->screenRect().yMax(), top - 20 - 50 - 10, 1e-3f)
        << "the inactive slot takes no room";
    EXPECT_NEAR(slots[0]->screenCenter().x, 360, 1e-3f);

    // Switched on again, it is placed at once by an immediate rebuild.
    slots[1]->gameObject()->SetActive(true);
    LayoutRebuilder::ForceRebuildLayoutImmediate(column);
    EXPECT_NEAR(slots[1]->screenRect().yMax(), top - 80, 1e-3f);
    EXPECT_NEAR(slots[2]->screenRect().yMax(), top - 140, 1e-3f);

    // A row that controls and expands its children's widths shares the room out.
    RectTransform* row = Element("Row", {0, -400}, {300, 50});
    auto* rowGroup = row->gameObject()->AddComponent<HorizontalLayoutGroup>();
    rowGroup->childControlWidth = rowGroup->childForceExpandWidth = true;
    rowGroup->spacing = 0;
    RectTransform* left = Element("L", {0, 0}, {0, 50}, row->gameObject());
    RectTransform* right = Element("R", {0, 0}, {0, 50}, row->gameObject());
    RectTransform::FlushLayout();
    EXPECT_NEAR(left->size().x, 150, 1e-3f);
    EXPECT_NEAR(right->screenRect().xMin(), 360, 1e-3f);
}

TEST_F(UiTest, SafeAreaInsetsParseFromTheCommandLineForm) {
    SafeAreaInsets in;
    EXPECT_TRUE(Screen::ParseInsets("132,102", in));
    EXPECT_EQ(in, (SafeAreaInsets{132, 102, 0, 0}));
    EXPECT_TRUE(Screen::ParseInsets("10,20,30,40", in));
    EXPECT_EQ(in, (SafeAreaInsets{10, 20, 30, 40}));
    for (const char* bad : {"", "1", "1,2,3", "a,b", "-1,0", "1,2x"})
        EXPECT_FALSE(Screen::ParseInsets(bad, in)) << bad;
    // Insets larger than the screen leave an empty safe area, never a negative one.
    Screen::Of(scene).SetInsetsOverride(SafeAreaInsets{1000, 1000, 0, 0});
    EXPECT_GE(Screen::Of(scene).safeArea().height, 0);
}
