// The interface on screen, in a real window (a private Xvfb when no display is set): shapes
// keep their outlines (rounded corners, a ring's hole, a filled amount), a mask clips, a group
// at half alpha blends, icons and labels land where they were placed, and the gallery draws
// every element in runs of draws that share a program, each program drawing its quads as the
// one with every part would. Skipped with a message when no display can be had.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Gallery.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/platform/Platform.h"
#include "engine/platform/VirtualDisplay.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "window/DisplayWindow.h"

using namespace Orbel;
using namespace Orbel::UI;

namespace {

class InterfaceDrawTest : public DisplayWindowTest {
protected:
    void SetUp() override {
        OpenWindow("Huddle interface test");
        if (IsSkipped()) return;
        // At the reference size a canvas unit is a pixel, so positions below are pixels.
        ASSERT_EQ(platform->DrawableSize(), Vector2Int(720, 1280));
        canvas = scene.CreateGameObject("Canvas");
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>();
        Element("White", 360, 640, 720, 1280)->AddComponent<Image>()->SetColor(Color::White());
    }

    GameObject* Element(const std::string& name, float x, float y, float w, float h,
                        GameObject* parent = nullptr) {
        GameObject* go = scene.CreateGameObject(name, (parent ? parent : canvas)->transform());
        auto* rt = go->AddComponent<RectTransform>();
        rt->SetAnchors({0, 0}, {0, 0});
        rt->SetAnchoredPosition({x, y});
        rt->SetSizeDelta({w, h});
        return go;
    }
    Image* Shape(const std::string& name, ShapeKind kind, Color color, float x, float y, float w, float h,
                 GameObject* parent = nullptr) {
        auto* image = Element(name, x, y, w, h, parent)->AddComponent<Image>();
        image->SetShape(kind);
        image->SetColor(color);
        return image;
    }

    // Renders a frame and reads it back (rows bottom first here, as screen points are).
    void Draw() {
        platform->Run(scene, 2);
        Renderer* r = platform->renderer();
        r->Render(scene, nullptr, platform->DrawableSize());
        stats = r->lastFrameStats();
        std::vector<uint8_t> top;
        ASSERT_TRUE(r->ReadPixels(platform->DrawableSize(), top));
        pixels = top;
        size = platform->DrawableSize();
    }
    Color At(int x, int y) const {
        size_t i =
            (static_cast<size_t>(size.y - 1 - y) * static_cast<size_t>(size.x) + static_cast<size_t>(x)) * 4;
        return {pixels[i] / 255.0f, pixels[i + 1] / 255.0f, pixels[i + 2] / 255.0f};
    }
    static bool Near(Color a, Color b, float tolerance = 0.06f) {
        return std::abs(a.r - b.r) < tolerance && std::abs(a.g - b.g) < tolerance &&
               std::abs(a.b - b.b) < tolerance;
    }

    GameObject* canvas = nullptr;
    RenderStats stats;
    std::vector<uint8_t> pixels;
    Vector2Int size{0};
};

const Color kRed{0.9f, 0.1f, 0.1f};
const Color kBlue{0.1f, 0.2f, 0.9f};
const Color kGreen{0.1f, 0.8f, 0.2f};
const Color kMagenta{0.9f, 0.1f, 0.9f};
const Color kWhite{1, 1, 1};

}  // namespace

TEST_F(InterfaceDrawTest, ShapesKeepTheirOutlinesAtAnyScale) {
    Shape("Panel", ShapeKind::RoundedRect, kRed, 200, 1000, 200, 200)->SetCornerRadius(50);
    Image* ring = Shape("Ring", ShapeKind::Ring, kBlue, 520, 1000, 160, 160);
    ring->SetBorderWidth(20);
    Image* bar = Shape("Bar", ShapeKind::None, kGreen, 360, 800, 400, 60);
    bar->SetFilled(true);
    bar->SetFillAmount(0.5f);
    Image* clock = Shape("Clock", ShapeKind::Circle, kGreen, 100, 500, 120, 120);
    clock->SetFilled(true);
    clock->SetFillMethod(FillMethod::Radial360);
    clock->SetFillAmount(0.25f);  // clockwise from the top: the top-right quarter
    Image* level = Shape("Level", ShapeKind::None, kBlue, 650, 800, 60, 200);
    level->SetFilled(true);
    level->SetFillMethod(FillMethod::Vertical);
    level->SetFillOrigin(1);  // from the top
    level->SetFillAmount(0.5f);
    Image* lifted = Shape("Lifted", ShapeKind::RoundedRect, kRed, 560, 400, 200, 100);
    lifted->SetShadow({0, 0, 0, 0.5f}, {0, -20}, 10);
    Image* bordered = Shape("Bordered", ShapeKind::RoundedRect, kWhite, 360, 640, 300, 100);
    bordered->SetCornerRadius(20);
    bordered->SetBorderWidth(10);
    bordered->SetBorderColor(kBlue);
    Draw();

    EXPECT_TRUE(Near(At(200, 1000), kRed));
    EXPECT_TRUE(Near(At(200, 905), kRed));         // edge midpoints are full
    EXPECT_TRUE(Near(At(105, 905), kWhite));       // the corner is rounded away
    EXPECT_TRUE(Near(At(125, 925), kRed));         // inside the corner's arc
    EXPECT_TRUE(Near(At(520, 1000), kWhite));      // the ring's hole
    EXPECT_TRUE(Near(At(520 + 70, 1000), kBlue));  // its band
    EXPECT_TRUE(Near(At(520, 1000 - 70), kBlue));
    EXPECT_TRUE(Near(At(520 + 60, 1000 + 60), kWhite));  // outside it, in the square's corner
    EXPECT_TRUE(Near(At(160 + 100, 800), kGreen));       // the filled half of the bar
    EXPECT_TRUE(Near(At(160 + 300, 800), kWhite));       // and the rest
    EXPECT_TRUE(Near(At(360, 640), kWhite));             // the bordered panel's inside
    EXPECT_TRUE(Near(At(215, 640), kBlue));              // its border
    EXPECT_TRUE(Near(At(100 + 30, 500 + 30), kGreen));   // radial fill: top-right quarter
    EXPECT_TRUE(Near(At(100 + 30, 500 - 30), kWhite));
    EXPECT_TRUE(Near(At(100 - 30, 500 + 30), kWhite));
    EXPECT_TRUE(Near(At(650, 800 + 50), kBlue));  // vertical fill from the top
    EXPECT_TRUE(Near(At(650, 800 - 50), kWhite));
    // The shadow darkens the page below the lifted panel, most near it, fading out.
    const float nearShadow = At(560, 350 - 12).r, farShadow = At(560, 350 - 28).r, page = At(560, 300).r;
    EXPECT_LT(nearShadow, 0.85f);
    EXPECT_LT(nearShadow, farShadow);
    EXPECT_GT(page, 0.97f);
    // Edges are soft over about a pixel, not blurred: from the panel's edge inwards it is red
    // within two pixels.
    EXPECT_TRUE(Near(At(200, 900 + 2), kRed, 0.15f));
    EXPECT_TRUE(Near(At(200, 900 - 2), kWhite, 0.15f));
}

TEST_F(InterfaceDrawTest, AMaskClipsAndAGroupAtHalfAlphaBlends) {
    GameObject* half = Element("Half", 200, 300, 200, 200);
    half->AddComponent<CanvasGroup>()->SetAlpha(0.5f);
    Shape("Black", ShapeKind::None, {0, 0, 0}, 100, 100, 200, 200, half);
    GameObject* view = Element("View", 500, 300, 200, 100);
    view->AddComponent<RectMask>();
    Shape("Wide", ShapeKind::None, kMagenta, 100, 50, 400, 60, view);  // wider than the view
    Draw();

    Color grey = At(200, 300);
    EXPECT_NEAR(grey.r, 0.5f, 0.05f);
    EXPECT_NEAR(grey.g, 0.5f, 0.05f);
    EXPECT_TRUE(Near(At(500, 300), kMagenta));
    EXPECT_TRUE(Near(At(405, 300), kMagenta));
    EXPECT_TRUE(Near(At(395, 300), kWhite));  // past the view's left edge (400)
    EXPECT_TRUE(Near(At(610, 300), kWhite));  // and its right edge (600)
    // Everything before the mask is one draw, the masked run another.
    EXPECT_EQ(stats.interfaceDrawCalls, 2);
}

TEST_F(InterfaceDrawTest, IconsAndLabelsLandWhereTheyArePlaced) {
    Image* star = Element("Star", 150, 250, 120, 120)->AddComponent<Image>();
    star->SetSprite("star_on");
    Text* label = Element("Label", 480, 250, 300, 100)->AddComponent<Text>();
    label->SetText("HHH");
    label->SetFontSize(60);
    label->SetColor({0, 0, 0});
    Draw();

    Color gold = At(150, 250);
    EXPECT_GT(gold.r, 0.9f);
    EXPECT_GT(gold.g, 0.6f);
    EXPECT_LT(gold.b, 0.4f);
    EXPECT_TRUE(Near(At(150 - 58, 250 + 58), kWhite));  // the star's point leaves the corner empty
    int ink = 0, stray = 0;
    for (int y = 150; y < 350; ++y)
        for (int x = 300; x < 700; ++x) {
            bool dark = At(x, y).r < 0.3f;
            bool inside = x >= 330 && x < 630 && y >= 200 && y < 300;
            (inside ? ink : stray) += dark ? 1 : 0;
        }
    EXPECT_GT(ink, 1500);  // three bold letters' worth
    EXPECT_EQ(stray, 0);
}

TEST_F(InterfaceDrawTest, TheGalleryDrawsEveryElementInAFewDrawsWithoutErrors) {
    std::vector<std::string> problems;
    int sink = Log::AddSink([&](const LogLine& line) {
        if (line.level != LogLevel::Info) problems.push_back(line.text);
    });
    scene.Destroy(canvas);
    BuildGallery(scene);
    Draw();
    Log::RemoveSink(sink);
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_GT(stats.interfaceQuads, 300);
    // The whole screen, the scrolled list's mask included, in runs of quads that share a
    // program, not a draw for each element.
    EXPECT_LE(stats.interfaceDrawCalls, stats.interfaceQuads / 8);
}

// Pictures and glyphs, shapes, and the clockwise fill go through programs of their own: every
// element of the gallery comes out as the program with every part draws it, to the bit.
TEST_F(InterfaceDrawTest, EachProgramDrawsItsQuadsAsTheOneWithEveryPart) {
    scene.Destroy(canvas);
    BuildGallery(scene);
    Draw();
    Renderer* r = platform->renderer();
    std::vector<uint8_t> split, one;
    r->Render(scene, nullptr, size);
    const int splitDraws = r->lastFrameStats().interfaceDrawCalls;
    ASSERT_TRUE(r->ReadPixels(size, split));
    r->SetInterfaceOneProgram(true);
    r->Render(scene, nullptr, size);
    const int oneDraws = r->lastFrameStats().interfaceDrawCalls;
    ASSERT_TRUE(r->ReadPixels(size, one));
    r->SetInterfaceOneProgram(false);
    EXPECT_GT(splitDraws, oneDraws);  // the programs were split
    ASSERT_EQ(split.size(), one.size());
    size_t differing = 0;
    for (size_t i = 0; i < split.size(); ++i) differing += split[i] != one[i] ? 1 : 0;
    EXPECT_EQ(differing, 0u);
}
