// Painting the interface tree headless: what each element becomes in the batch, draws that
// follow atlas pages and masks rather than elements, groups and masks applied, and frames that
// allocate nothing once warm, also while a list scrolls.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "bench/BenchSupport.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/UIAtlas.h"
#include "engine/render/UIBatch.h"
#include "engine/render/UIPainter.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"

using namespace Orbel;
using namespace Orbel::UI;

namespace {

void AddBatchQuads(UIBatch& batch, int count, int page) {
    for (int i = 0; i < count; ++i) {
        Vector2 min(static_cast<float>(i % 40) * 10, static_cast<float>(i / 40) * 10);
        batch.AddRect(min, min + Vector2(8), page, {0, 0}, {1, 1}, Color::White());
    }
}

struct Painted : ::testing::Test {
    Scene scene;
    UIAtlas atlas{1024, 2};
    UIBatch batch;
    UIPainter painter;
    GameObject* root = nullptr;

    void SetUp() override {
        root = scene.CreateGameObject("Canvas");
        root->AddComponent<RectTransform>();
        root->AddComponent<Canvas>();
    }

    // A child of `parent` (the canvas when none): its centre at (x, y) from the canvas's
    // bottom-left corner, in canvas units.
    GameObject* Element(const std::string& name, float x, float y, float w, float h,
                        GameObject* parent = nullptr) {
        GameObject* go = scene.CreateGameObject(name, (parent ? parent : root)->transform());
        auto* rt = go->AddComponent<RectTransform>();
        rt->SetAnchors({0, 0}, {0, 0});
        rt->SetAnchoredPosition({x, y});
        rt->SetSizeDelta({w, h});
        return go;
    }
    Image* Panel(const std::string& name, float x, float y, float w, float h, GameObject* parent = nullptr) {
        auto* image = Element(name, x, y, w, h, parent)->AddComponent<Image>();
        image->SetShape(ShapeKind::RoundedRect);
        image->SetCornerRadius(10);
        return image;
    }
    Text* Label(const std::string& name, const std::string& text, float x, float y,
                GameObject* parent = nullptr) {
        auto* label = Element(name, x, y, 300, 60, parent)->AddComponent<Text>();
        label->SetText(text);
        label->SetFontSize(28);
        return label;
    }
    void Paint() { painter.Paint(&scene, {720, 1280}, atlas, batch); }
};

}  // namespace

TEST_F(Painted, ShapesAndIconsBecomeOneQuadEachWithTheirShapeInScreenPixels) {
    Screen::Of(scene).SetSize({1440, 2560});  // twice the reference: 2 pixels per canvas unit
    Image* pill = Panel("Pill", 100, 100, 200, 60);
    pill->SetShape(ShapeKind::Pill);
    Image* ring = Panel("Ring", 400, 100, 80, 80);
    ring->SetShape(ShapeKind::Ring);
    ring->SetBorderWidth(6);
    Image* icon = Element("Star", 600, 100, 64, 64)->AddComponent<Image>();
    icon->SetSprite("star_on");
    painter.Paint(&scene, {1440, 2560}, atlas, batch);

    ASSERT_EQ(batch.quadCount(), 3);
    const auto& v = batch.vertices();
    // Pill: 400 × 120 pixels centred at (200, 200); its radius is half its height.
    EXPECT_FLOAT_EQ(v[0].x, 0);
    EXPECT_FLOAT_EQ(v[0].y, 140);
    EXPECT_FLOAT_EQ(v[2].x, 400);
    EXPECT_FLOAT_EQ(v[0].halfW, 200);
    EXPECT_FLOAT_EQ(v[0].radius, 60);
    EXPECT_EQ(v[0].shape, static_cast<float>(UIShape::RoundedRect));
    // Ring: its thickness scales with the canvas.
    EXPECT_EQ(v[4].shape, static_cast<float>(UIShape::Ring));
    EXPECT_FLOAT_EQ(v[4].border, 12);
    // Icon: rasterised for its 128 drawn pixels, from the atlas.
    const UIAtlasRegion& star = atlas.Icon("star_on", 128);
    EXPECT_EQ(star.size, Vector2Int(128, 128));
    EXPECT_FLOAT_EQ(v[9].u, star.uvMin.x);
    EXPECT_FLOAT_EQ(v[9].v, star.uvMin.y);
    EXPECT_EQ(painter.stats().images, 3);
}

TEST_F(Painted, DrawsStayOneWhateverTheNumberOfElements) {
    for (int count : {200, 2000}) {
        SCOPED_TRACE(count);
        for (int i = 0; i < count; ++i) {
            if (i % 2)
                Panel("Panel", static_cast<float>(i % 30) * 24, static_cast<float>(i / 30) * 18, 20, 14);
            else
                Label("Label", std::to_string(i), static_cast<float>(i % 30) * 24,
                      static_cast<float>(i / 30) * 18);
        }
        Paint();
        EXPECT_GE(batch.quadCount(), count);
        EXPECT_EQ(batch.commands().size(), 1u);
        for (Transform* child : std::vector<Transform*>(root->transform()->children()))
            scene.Destroy(child->gameObject());
        scene.Tick(1.0f / 60);
    }
}

TEST_F(Painted, AMaskCutsTheRunAndHidesWhatLiesOutside) {
    Panel("Before", 100, 1000, 100, 100);
    GameObject* view = Element("View", 360, 600, 400, 300);
    view->AddComponent<Image>();
    view->AddComponent<RectMask>();
    // Seen through: the view's picture under it is drawn whole.
    Panel("Inside", 200, 150, 100, 100, view)->SetColor({1, 1, 1, 0.5f});
    Panel("FarOutside", 200, 900, 100, 100, view);  // scrolled out of the view
    Panel("After", 600, 1000, 100, 100);
    Paint();
    // Before + the view's own picture (unmasked), the masked child, then After.
    ASSERT_EQ(batch.commands().size(), 3u);
    EXPECT_FALSE(batch.commands()[0].clipped);
    EXPECT_TRUE(batch.commands()[1].clipped);
    EXPECT_EQ(batch.commands()[1].indexCount, 6);  // the far one was culled
    EXPECT_EQ(batch.commands()[1].clip[0], 160);
    EXPECT_EQ(batch.commands()[1].clip[1], 450);
    EXPECT_EQ(batch.commands()[1].clip[2], 400);
    EXPECT_EQ(batch.commands()[1].clip[3], 300);
    EXPECT_FALSE(batch.commands()[2].clipped);
    EXPECT_EQ(batch.quadCount(), 4);
}

TEST_F(Painted, GroupsTintsAndButtonStatesMultiplyIntoTheColour) {
    GameObject* half = Element("Half", 360, 640, 400, 400);
    half->AddComponent<CanvasGroup>()->SetAlpha(0.5f);
    Image* image = Panel("Tinted", 200, 200, 100, 100, half);
    image->SetColor({1, 0.5f, 0, 0.8f});
    image->SetStateTint({0.5f, 1, 1, 1});
    Image* gone = Panel("Invisible", 100, 100, 50, 50);
    gone->SetAlpha(0);
    Paint();
    ASSERT_EQ(batch.quadCount(), 1);
    const UIVertex& v = batch.vertices()[0];
    EXPECT_EQ(v.color[0], 128);
    EXPECT_EQ(v.color[1], 128);
    EXPECT_EQ(v.color[2], 0);
    EXPECT_EQ(v.color[3], 102);  // 0.8 × 0.5
}

TEST_F(Painted, ShadowsGoUnderTheirShapesAndIcons) {
    Image* panel = Panel("Panel", 200, 200, 100, 60);
    panel->SetColor({1, 1, 1, 0.9f});  // the shadow shows through it: drawn whole
    panel->SetShadow({0, 0, 0, 0.4f}, {0, -6}, 10);
    Image* icon = Element("Coin", 500, 200, 64, 64)->AddComponent<Image>();
    icon->SetSprite("coin");
    icon->SetShadow({0, 0, 0, 0.5f}, {3, -3});
    Paint();
    ASSERT_EQ(batch.quadCount(), 4);
    const auto& v = batch.vertices();
    // The panel's shadow: first, blurred, grown by its softness each way and dropped 6 units.
    EXPECT_EQ(v[0].shape, static_cast<float>(UIShape::Shadow));
    EXPECT_FLOAT_EQ(v[0].softness, 10);
    EXPECT_FLOAT_EQ(v[0].radius, 10);
    EXPECT_FLOAT_EQ(v[0].x, 150 - 10);
    EXPECT_FLOAT_EQ(v[0].y, 170 - 10 - 6);
    EXPECT_FLOAT_EQ(v[2].x, 250 + 10);
    EXPECT_EQ(v[0].color[3], 102);
    EXPECT_EQ(v[4].shape, static_cast<float>(UIShape::RoundedRect));
    // The icon's shadow is the icon itself, darkened and moved.
    EXPECT_FLOAT_EQ(v[8].u, v[12].u);
    EXPECT_FLOAT_EQ(v[8].x - v[12].x, 3);
    EXPECT_EQ(v[8].color[0], 0);
    EXPECT_EQ(v[12].color[0], 255);
}

// Under an opaque shape only the frame of its shadow (or of the element drawn right before it)
// that can show is drawn: pieces of the one quad (same shading at every pixel), covering each
// pixel at most once, leaving out only pixels the shape paints over at full coverage.
TEST_F(Painted, OpaqueShapesDrawOnlyTheShowingFrameOfTheirShadow) {
    struct Case {
        ShapeKind shape;
        float w, h, border;
    };
    const Case cases[] = {{ShapeKind::RoundedRect, 100, 60, 0},
                          {ShapeKind::RoundedRect, 300, 200, 4},
                          {ShapeKind::None, 120, 80, 0},
                          {ShapeKind::Circle, 90, 90, 3}};
    Image* last = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.shape));
        if (last) last->gameObject()->SetActive(false);
        Image* panel = Panel("Panel", 300, 300, c.w, c.h);
        panel->SetShape(c.shape);
        panel->SetBorderColor({0.2f, 0.2f, 0.2f, 0.5f});
        panel->SetBorderWidth(c.border);
        last = panel;
        panel->SetShadow({0, 0, 0, 0.4f}, {0, -6}, 10);
        Paint();
        const auto& v = batch.vertices();
        const int pieces = batch.quadCount() - 1;
        ASSERT_GE(pieces, 4);
        ASSERT_LE(pieces, 8);
        // Every piece carries the whole shadow's shading: its size, and its own pixels measured
        // from the shadow's centre.
        const Vector2 centre(300, 300 - 6), half(c.w * 0.5f + 10, c.h * 0.5f + 10);
        for (int q = 0; q < pieces; ++q) {
            for (int k = 0; k < 4; ++k) {
                const UIVertex& p = v[static_cast<size_t>(q * 4 + k)];
                EXPECT_EQ(p.shape, static_cast<float>(UIShape::Shadow));
                EXPECT_FLOAT_EQ(p.halfW, half.x);
                EXPECT_FLOAT_EQ(p.halfH, half.y);
                EXPECT_NEAR(p.localX, p.x - centre.x, 1e-3);
                EXPECT_NEAR(p.localY, p.y - centre.y, 1e-3);
            }
        }
        // Pixel by pixel over the shadow's square: covered once, or left to the shape where it
        // is solid (well inside its outline and its border).
        const float radius = c.shape == ShapeKind::RoundedRect ? 10 : c.shape == ShapeKind::Circle ? c.w / 2 : 0;
        int left = 0;
        for (float y = centre.y - half.y + 0.5f; y < centre.y + half.y; y += 1) {
            for (float x = centre.x - half.x + 0.5f; x < centre.x + half.x; x += 1) {
                int covered = 0;
                for (int q = 0; q < pieces; ++q) {
                    const UIVertex& a = v[static_cast<size_t>(q * 4)];
                    const UIVertex& b = v[static_cast<size_t>(q * 4 + 2)];
                    covered += x > a.x && x < b.x && y > a.y && y < b.y;
                }
                ASSERT_LE(covered, 1) << x << "," << y;
                if (covered) continue;
                ++left;
                // Distance to the shape's outline, as the shader measures it.
                const float qx = std::fabs(x - 300) - c.w / 2 + radius, qy = std::fabs(y - 300) - c.h / 2 + radius;
                const float d = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) +
                                std::min(std::max(qx, qy), 0.0f) - radius;
                ASSERT_LT(d + c.border, -1.5f) << x << "," << y;
            }
        }
        EXPECT_GT(left, 0.3f * c.w * c.h);  // most of what lies under the shape is left out
        EXPECT_EQ(v[static_cast<size_t>(pieces * 4)].color[3], 255);  // the shape itself, last
    }
    // An element under the face drawn right before it: the same frame.
    last->gameObject()->SetActive(false);
    Image* under = Panel("Under", 300, 294, 100, 60);
    under->SetColor({0, 0, 0, 0.35f});
    last = Panel("Face", 300, 300, 100, 60);
    Paint();
    // The face reaches above it: the frame has no top row.
    ASSERT_EQ(batch.quadCount(), 5 + 1);
    for (int k = 0; k < 5 * 4; ++k) {
        const UIVertex& p = batch.vertices()[static_cast<size_t>(k)];
        EXPECT_EQ(p.shape, static_cast<float>(UIShape::RoundedRect));
        EXPECT_NEAR(p.localX, p.x - 300, 1e-3);
        EXPECT_NEAR(p.localY, p.y - 294, 1e-3);
    }
    under->gameObject()->SetActive(false);

    // A translucent shape lets the shadow through: one quad, as before.
    last->gameObject()->SetActive(false);
    Image* panel = Panel("Glass", 300, 300, 100, 60);
    panel->SetColor({1, 1, 1, 0.5f});
    panel->SetShadow({0, 0, 0, 0.4f}, {0, -6}, 10);
    Paint();
    EXPECT_EQ(batch.quadCount(), 2);
}

TEST_F(Painted, LabelsDrawEveryInkedGlyphWithShadowAndOutlineUnderneath) {
    Text* plain = Label("Plain", "Ab c", 360, 900);
    Paint();
    EXPECT_EQ(batch.quadCount(), 3);  // the space has no ink
    EXPECT_EQ(painter.stats().texts, 1);

    plain->SetShadow({0, 0, 0, 0.5f}, {2, -2});
    plain->SetOutline({0, 0, 1, 1}, 2);
    plain->SetColor({1, 0, 0, 1});
    Paint();
    ASSERT_EQ(batch.quadCount(), 9);
    const auto& v = batch.vertices();
    EXPECT_EQ(v[0].color[3], 128);            // shadow first
    EXPECT_EQ(v[3 * 4].color[2], 255);        // then the outline
    EXPECT_EQ(v[6 * 4].color[0], 255);        // then the letters
    EXPECT_FLOAT_EQ(v[0].x - v[6 * 4].x, 2);  // the shadow's offset, in pixels here
    // Outlined glyphs are larger than the plain ones by the outline on each side.
    EXPECT_NEAR((v[3 * 4 + 2].x - v[3 * 4].x) - (v[6 * 4 + 2].x - v[6 * 4].x), 4, 1.01f);
}

TEST_F(Painted, AScrollingListPaintsWithoutAllocating) {
    GameObject* view = Element("View", 360, 640, 400, 600);
    view->AddComponent<Image>();
    view->AddComponent<RectMask>();
    auto* scroll = view->AddComponent<ScrollRect>();
    GameObject* content = scene.CreateGameObject("Content", view->transform());
    auto* contentRect = content->AddComponent<RectTransform>();
    contentRect->SetAnchors({0, 1}, {1, 1});
    contentRect->SetPivot({0.5f, 1});
    contentRect->SetSizeDelta({0, 100 * 80});
    scroll->content = contentRect;
    for (int i = 0; i < 100; ++i) {
        GameObject* row = scene.CreateGameObject("Row", content->transform());
        auto* rt = row->AddComponent<RectTransform>();
        rt->SetAnchors({0, 1}, {1, 1});
        rt->SetPivot({0.5f, 1});
        rt->SetAnchoredPosition({0, -80.0f * i});
        rt->SetSizeDelta({-20, 70});
        row->AddComponent<Image>()->SetShape(ShapeKind::RoundedRect);
        Label("Number", "Level " + std::to_string(i + 1), 100, 35, row);
    }
    // Warm up over the whole range, so every glyph is in the atlas.
    for (int i = 0; i <= 100; ++i) {
        scroll->SetContentPosition({0, 80.0f * i});
        Paint();
    }
    const long long before = g_allocations.load();
    for (int i = 0; i < 60; ++i) {
        scroll->SetContentPosition({0, 37.0f * i});
        Paint();
    }
    Paint();
    EXPECT_EQ(g_allocations.load() - before, 0);
    EXPECT_LE(batch.commands().size(), 2u);
}

TEST(UIBatch, BuildingTheSameFrameAgainAllocatesNothing) {
    UIBatch batch;
    auto frame = [&] {
        batch.Begin({720, 1280});
        AddBatchQuads(batch, 500, 0);
        batch.SetClip(true, {0, 0}, {300, 300});
        AddBatchQuads(batch, 500, 0);
        batch.SetClip(false);
        AddBatchQuads(batch, 100, 1);
    };
    frame();
    const long long before = g_allocations.load();
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(g_allocations.load() - before, 0);
    EXPECT_EQ(batch.commands().size(), 3u);
}
