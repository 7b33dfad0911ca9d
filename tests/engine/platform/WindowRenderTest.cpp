// The real window and renderer under a display server (a private Xvfb when none is set):
// coloured renderers end up in the screenshot, hidden ones do not, draw calls stay flat as the
// board fills, and text lands on screen. Skipped with a message when no display can be had.
#include <gtest/gtest.h>
#include <unistd.h>
// The test reads the screenshots back with the matching PNG reader.
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/platform/Platform.h"
#include "engine/platform/VirtualDisplay.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "window/DisplayWindow.h"

using namespace Orbel;

namespace {

struct Picture {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    Color At(int x, int y) const {  // x, y from the bottom-left, as screen points are
        size_t i = (static_cast<size_t>(h - 1 - y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
        return {rgba[i] / 255.0f, rgba[i + 1] / 255.0f, rgba[i + 2] / 255.0f};
    }
};

Picture LoadPng(const std::string& path) {
    Picture p;
    int channels = 0;
    unsigned char* data = stbi_load(path.c_str(), &p.w, &p.h, &channels, 4);
    if (data) {
        p.rgba.assign(data, data + static_cast<size_t>(p.w) * p.h * 4);
        stbi_image_free(data);
    }
    return p;
}

// Whether a pixel reads as the given pure hue: its strongest channel clearly above the others.
bool Dominant(Color c, int channel) {
    float v[3] = {c.r, c.g, c.b};
    for (int k = 0; k < 3; ++k)
        if (k != channel && v[channel] < v[k] + 0.15f) return false;
    return true;
}

class WindowRenderTest : public DisplayWindowTest {
protected:
    void SetUp() override { OpenWindow("Huddle render test"); }

    Camera* AddBoardCamera() {
        auto* go = scene.CreateGameObject("Main Camera");
        go->SetTag("MainCamera");
        go->transform()->SetPosition({0, 16, -7});
        go->transform()->SetRotation(Math::LookRotation(Vector3(0, 0, 3) - Vector3(0, 16, -7)));
        return go->AddComponent<Camera>();
    }
    MeshRenderer* Add(const char* mesh, Vector3 at, Color color, Vector3 scale = Vector3(1)) {
        auto* go = scene.CreateGameObject(mesh);
        go->transform()->SetPosition(at);
        go->transform()->SetLocalScale(scale);
        return go->AddComponent<MeshRenderer>(mesh, std::vector<Material>{Material(color)});
    }
};

}  // namespace

TEST_F(WindowRenderTest, ScreenshotShowsTheColouredRenderersAndNotTheHiddenOne) {
    Camera* cam = AddBoardCamera();
    Add("plane", {0, 0, 3}, Color(0.93f, 0.86f, 0.74f), {14, 1, 20})->SetCastShadows(false);
    struct Piece {
        const char* mesh;
        Vector3 at;
        int channel;  // 0 red, 1 green, 2 blue
    } pieces[] = {{"capsule", {-3, 1, 2}, 0}, {"sphere", {0, 0.8f, 2}, 1}, {"box", {3, 0.6f, 2}, 2}};
    const Color hues[] = {Color(0.92f, 0.22f, 0.25f), Color(0.25f, 0.80f, 0.35f), Color(0.22f, 0.42f, 0.95f)};
    for (const Piece& p : pieces) Add(p.mesh, p.at, hues[p.channel], Vector3(1.4f));
    // A disabled renderer and a renderer on an inactive object: neither may show.
    Add("torus", {0, 0.3f, 7}, Color(0.9f, 0.1f, 0.9f), Vector3(3))->SetEnabled(false);
    Add("cylinder", {-3, 1, 7}, Color(0.9f, 0.1f, 0.9f), Vector3(1.5f))->gameObject()->SetActive(false);

    EXPECT_EQ(platform->Run(scene, 3), 3);
    EXPECT_EQ(platform->DrawableSize(), Camera::ScreenSize());
    auto path = (std::filesystem::temp_directory_path() /
                 ("huddle_render_test_" + std::to_string(::getpid()) + ".png"))
                    .string();
    ASSERT_TRUE(platform->SaveScreenshot(scene, path));
    Picture pic = LoadPng(path);
    if (!std::getenv("HUDDLE_KEEP_SCREENSHOT")) std::filesystem::remove(path);
    ASSERT_EQ(pic.w, platform->DrawableSize().x);
    ASSERT_EQ(pic.h, platform->DrawableSize().y);

    // Not blank: many different colours across the frame.
    std::set<uint32_t> distinct;
    for (size_t i = 0; i + 3 < pic.rgba.size(); i += 4 * 97)
        distinct.insert(pic.rgba[i] << 16 | pic.rgba[i + 1] << 8 | pic.rgba[i + 2]);
    EXPECT_GT(distinct.size(), 50u);

    for (const Piece& p : pieces) {
        SCOPED_TRACE(p.mesh);
        Vector3 s = cam->WorldToScreenPoint(p.at);
        ASSERT_GT(s.z, 0);
        EXPECT_TRUE(Dominant(pic.At(static_cast<int>(s.x), static_cast<int>(s.y)), p.channel));
    }
    for (Vector3 hiddenAt : {Vector3(0, 0.3f, 7), Vector3(-3, 1, 7)}) {
        Vector3 s = cam->WorldToScreenPoint(hiddenAt);
        Color c = pic.At(static_cast<int>(s.x), static_cast<int>(s.y));
        EXPECT_FALSE(c.r > c.g + 0.2f && c.b > c.g + 0.2f)
            << "hidden renderer drawn at " << s.x << "," << s.y;
    }
    // Soft shadows darken the floor: the same frame without them is brighter.
    auto brightness = [&] {
        std::vector<uint8_t> rgba;
        platform->renderer()->Render(scene, cam, platform->DrawableSize());
        EXPECT_TRUE(platform->renderer()->ReadPixels(platform->DrawableSize(), rgba));
        double sum = 0;
        for (uint8_t v : rgba) sum += v;
        return sum;
    };
    double withShadows = brightness();
    EXPECT_EQ(platform->renderer()->lastFrameStats().shadows, 3);
    for (MeshRenderer* r : scene.FindObjectsOfType<MeshRenderer>()) r->SetCastShadows(false);
    EXPECT_LT(withShadows, brightness());
}

TEST_F(WindowRenderTest, DrawCallsDoNotGrowWithTheNumberOfCards) {
    AddBoardCamera();
    Add("plane", {0, 0, 3}, Color(0.93f, 0.86f, 0.74f), {14, 1, 20});
    const Color colours[] = {
        {0.9f, 0.3f, 0.3f}, {0.3f, 0.8f, 0.4f}, {0.3f, 0.5f, 0.9f}, {0.95f, 0.8f, 0.3f}, {0.7f, 0.4f, 0.9f}};
    int made = 0;
    auto fill = [&](int count) {
        for (; made < count; ++made) {
            float x = static_cast<float>(made % 25) * 0.5f - 6, z = static_cast<float>(made / 25) * 0.5f - 6;
            Add("capsule", {x, 0.5f, z}, colours[made % 5], Vector3(0.4f));
            Add("sphere", {x, 0.9f, z + 0.2f}, Color::White(), Vector3(0.12f))
                ->SetCastShadows(false);  // an eye
        }
    };
    fill(150);
    platform->Run(scene, 1);
    RenderStats few = platform->renderer()->lastFrameStats();
    fill(1000);
    platform->Run(scene, 1);
    RenderStats many = platform->renderer()->lastFrameStats();
    EXPECT_EQ(few.instances, 1 + 2 * 150);
    EXPECT_EQ(many.instances, 1 + 2 * 1000);
    EXPECT_EQ(many.shadows, 1000);
    // Draws follow the kinds of mesh on screen and the details they are drawn at, never the
    // number of cards: backdrop, shadows, the plane, and capsules and spheres at each detail.
    const int bound = 3 + 2 * static_cast<int>(Mesh::Details().size());
    EXPECT_LE(few.drawCalls, bound);
    EXPECT_LE(many.drawCalls, bound);
}

TEST_F(WindowRenderTest, TextIsDrawnWhereItIsAsked) {
    Renderer* r = platform->renderer();
    Vector2 size = r->MeasureText("HUDDLE", 96);
    ASSERT_GT(size.x, 100);
    r->DrawText("HUDDLE", {100, 600}, 96, Color(1, 1, 1));
    platform->Present(scene);  // no camera: backdrop and text only
    // Present swapped the frame; draw again and read it before presenting.
    r->DrawText("HUDDLE", {100, 600}, 96, Color(1, 1, 1));
    r->Render(scene, nullptr, platform->DrawableSize());
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(r->ReadPixels(platform->DrawableSize(), rgba));
    Picture pic{platform->DrawableSize().x, platform->DrawableSize().y, rgba};
    int white = 0, whiteElsewhere = 0;
    for (int y = 0; y < pic.h; y += 2)
        for (int x = 0; x < pic.w; x += 2) {
            Color c = pic.At(x, y);
            bool isWhite = c.r > 0.95f && c.g > 0.95f && c.b > 0.95f;
            bool inside = x >= 100 && x <= 100 + size.x && y >= 600 && y <= 600 + size.y;
            (inside ? white : whiteElsewhere) += isWhite ? 1 : 0;
        }
    EXPECT_GT(white, 200);
    EXPECT_EQ(whiteElsewhere, 0);
}

TEST_F(WindowRenderTest, UnknownMeshOrLookIsReportedOnceAndTheRestStillDraws) {
    AddBoardCamera();
    Add("sphere", {0, 1, 3}, Color(0.3f, 0.8f, 0.4f));
    Add("teapot", {2, 1, 3}, Color(0.9f, 0.3f, 0.3f));
    Add("box", {-2, 1, 3}, Color(0.3f, 0.4f, 0.9f))->materials()[0].SetLook("chrome");
    LogCapture log;
    platform->Run(scene, 3);
    EXPECT_EQ(log.Count(LogLevel::Error, "Unknown mesh 'teapot' on 'teapot'; it is not drawn."), 1);
    EXPECT_EQ(log.Count(LogLevel::Error, "Unknown look 'chrome' on 'box'; it is drawn lit."), 1);
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
    EXPECT_EQ(platform->renderer()->lastFrameStats().instances, 2);
}

// Back faces are culled: a mirrored object (negative scale turns its winding inside out) and a
// small one (drawn at a coarse detail) must still show their outside.
TEST_F(WindowRenderTest, MirroredAndSmallObjectsStillShowTheirOutside) {
    Camera* cam = AddBoardCamera();
    Add("plane", {0, 0, 3}, Color(0.93f, 0.86f, 0.74f), {14, 1, 20})->SetCastShadows(false);
    struct Piece {
        const char* mesh;
        Vector3 at, scale;
    } pieces[] = {
        {"capsule", {-3, 1, 1}, {-1.4f, 1.4f, 1.4f}}, {"sphere", {0, 0.8f, 1}, {1.4f, -1.4f, 1.4f}},
        {"box", {3, 0.6f, 1}, {1.4f, 1.4f, -1.4f}},   {"cylinder", {-3, 1, 5}, {-1.4f, 1.4f, 1.4f}},
        {"sphere", {0, 0.2f, 5}, Vector3(0.35f)},     {"torus", {3, 0.3f, 5}, {-3, 3, 3}},
    };
    const Color blue(0.22f, 0.42f, 0.95f);
    for (const Piece& p : pieces) Add(p.mesh, p.at, blue, p.scale)->SetCastShadows(false);
    platform->Run(scene, 2);
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(platform->renderer()->ReadPixels(platform->DrawableSize(), rgba));
    Picture pic{platform->DrawableSize().x, platform->DrawableSize().y, rgba};
    for (const Piece& p : pieces) {
        SCOPED_TRACE(p.mesh);
        // The torus has a hole in the middle: look at its ring.
        Vector3 at = p.at + (std::string(p.mesh) == "torus" ? Vector3(1.35f, 0, 0) : Vector3(0));
        Vector3 s = cam->WorldToScreenPoint(at);
        EXPECT_TRUE(Dominant(pic.At(static_cast<int>(s.x), static_cast<int>(s.y)), 2));
    }
}

// Spheres and capsules are ray-cast on a quad each; drawn as meshes instead they must look the
// same but for the polygons of their outlines: an eye sunk halfway into a squashed body shows
// the part outside it only, a stretched and turned capsule and a squashed mirrored sphere keep
// their shapes and shading, and every outline is smoothed.
TEST_F(WindowRenderTest, RayCastShapesLookLikeTheirMeshes) {
    Camera* cam = AddBoardCamera();
    Add("plane", {0, 0, 3}, Color(0.93f, 0.86f, 0.74f), {14, 1, 20})->SetCastShadows(false);
    const Color red(0.92f, 0.22f, 0.25f), white(0.95f, 0.95f, 0.95f), blue(0.22f, 0.42f, 0.95f);
    Add("capsule", {-2, 1.2f, 2}, red, {2.2f, 1.0f, 1.8f});
    MeshRenderer* eye = Add("sphere", {-2, 1.6f, 1.2f}, white, Vector3(1.0f));
    Add("sphere", {2.5f, 0.8f, 1}, blue, {-2.4f, 0.8f, 1.6f});
    MeshRenderer* lying = Add("capsule", {1, 0.6f, 5}, white, {0.8f, 2.0f, 0.8f});
    lying->transform()->SetRotation(Math::Euler(Vector3(80, 30, 0)));
    Renderer* r = platform->renderer();
    const Vector2Int size = platform->DrawableSize();
    auto draw = [&](bool rayCast) {
        r->SetRayCastShapes(rayCast);
        r->Render(scene, cam, size);
        std::vector<uint8_t> rgba;
        EXPECT_TRUE(r->ReadPixels(size, rgba));
        return Picture{size.x, size.y, rgba};
    };
    const Picture meshes = draw(false);
    EXPECT_EQ(r->lastFrameStats().rayCastInstances, 0);
    const Picture rayCast = draw(true);
    EXPECT_EQ(r->lastFrameStats().rayCastInstances, 4);
    r->SetRayCastShapes(true);

    // Pixels that differ by much lie only along outlines and where the eye meets the body (the
    // meshes' polygons stray from the true shapes by up to a pixel): about 200 here, where the
    // quad's own depth in place of the shape's gives 800 and a wrong fit or normal thousands.
    int differing = 0, blended = 0;
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            Color a = meshes.At(x, y), b = rayCast.At(x, y);
            if (std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}) > 0.2f) ++differing;
        }
    EXPECT_LT(differing, 400);
    // The eye's front shows (a wrong depth shows it whole or hides it, and that
    // changes many pixels above).
    Vector3 front = cam->WorldToScreenPoint(eye->transform()->position() + Vector3(0, 0, -0.45f));
    Color c = rayCast.At(static_cast<int>(front.x), static_cast<int>(front.y));
    EXPECT_TRUE(c.g > 0.6f && c.b > 0.6f) << "the eye is hidden in the body: " << c.r << ", " << c.g << ", " << c.b;
    // Smoothed outlines: along a row through the blue sphere, the edge passes through
    // in-between colours rather than stepping from floor to blue.
    Vector3 centre = cam->WorldToScreenPoint({2.5f, 0.8f, 1});
    for (int x = static_cast<int>(centre.x); x < size.x - 1; ++x) {
        Color p = rayCast.At(x, static_cast<int>(centre.y));
        if (p.b > p.r + 0.1f && p.b < p.r + 0.5f) ++blended;
        if (p.r > p.b) break;  // the floor
    }
    EXPECT_GE(blended, 1) << "the sphere's outline is not smoothed";
    // HUDDLE_KEEP_SCREENSHOT=folder keeps both pictures for a look.
    if (const char* keep = std::getenv("HUDDLE_KEEP_SCREENSHOT"); keep && *keep == '/') {
        for (bool on : {false, true}) {
            r->SetRayCastShapes(on);
            platform->SaveScreenshot(scene, std::string(keep) + (on ? "/ray-cast.png" : "/meshes.png"));
        }
    }
}
