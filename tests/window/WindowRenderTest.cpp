// The game on screen: a real window on an X server (a private Xvfb when none is set) renders a
// board, and the pictures are checked: not blank, the board's card colours there, a tapped group
// gone once its animation has played. Then the huddle binary itself: `play` in a window under
// xvfb-run, and with no display at all.
#include <gtest/gtest.h>

#include <algorithm>

#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>
#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "assembly/Game.h"
#include "cards/CardBase.h"
#include "cards/CardPool.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/input/TapInput.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/Platform.h"
#include "engine/platform/VirtualDisplay.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderScale.h"
#include "engine/render/Renderer.h"
#include "foundation/GameSettings.h"
#include "levels/LevelDataContainer.h"
#include "play/LevelController.h"
#include "ui/HomeLevelSelector.h"
#include "ui/ObjectivesUI.h"

using namespace Orbel;
namespace fs = std::filesystem;

namespace {

struct TemporaryFolder {
    std::string path;
    TemporaryFolder() {
        std::string pattern = (fs::temp_directory_path() / "huddle-window-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (::mkdtemp(buffer.data())) path = buffer.data();
    }
    ~TemporaryFolder() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // rows top first
    bool Load(const std::string& path) {
        int channels = 0;
        unsigned char* data = stbi_load(path.c_str(), &width, &height, &channels, 3);
        if (!data) return false;
        rgb.assign(data, data + static_cast<size_t>(width) * height * 3);
        stbi_image_free(data);
        return true;
    }
    // Pixel at a camera screen point (origin bottom-left, as Camera gives them); points off the
    // picture read its nearest edge.
    const uint8_t* At(int x, int yFromBottom) const {
        x = std::clamp(x, 0, width - 1);
        yFromBottom = std::clamp(yFromBottom, 0, height - 1);
        return &rgb[(static_cast<size_t>(height - 1 - yFromBottom) * width + x) * 3];
    }
};

// Colours in the picture, to 5 bits a channel.
size_t DistinctColours(const Picture& p) {
    std::set<uint32_t> distinct;
    for (size_t i = 0; i + 2 < p.rgb.size(); i += 3)
        distinct.insert((p.rgb[i] >> 3) << 10 | (p.rgb[i + 1] >> 3) << 5 | (p.rgb[i + 2] >> 3));
    return distinct.size();
}

struct Hsv {
    float h, s, v;
};
Hsv ToHsv(float r, float g, float b) {
    float mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
    float h = 0;
    if (d > 1e-6f) {
        if (mx == r)
            h = 60 * std::fmod((g - b) / d + 6, 6.0f);
        else if (mx == g)
            h = 60 * ((b - r) / d + 2);
        else
            h = 60 * ((r - g) / d + 4);
    }
    return {h, mx > 0 ? d / mx : 0, mx};
}

// Whether a rendered pixel shows a card painted `colour`: lighting changes how bright a colour
// looks, and tints it a little, but keeps its hue and most of its saturation.
bool Shows(const uint8_t* px, Color colour) {
    Hsv want = ToHsv(colour.r, colour.g, colour.b);
    Hsv got = ToHsv(px[0] / 255.0f, px[1] / 255.0f, px[2] / 255.0f);
    float dh = std::abs(got.h - want.h);
    dh = std::min(dh, 360 - dh);
    return dh < 15 && got.s > std::max(0.3f, 0.65f * want.s) && got.v > 0.3f;
}

int CountShowing(const Picture& p, Color colour, Vector2 centre, int radius) {
    int n = 0;
    for (int y = static_cast<int>(centre.y) - radius; y <= static_cast<int>(centre.y) + radius; ++y)
        for (int x = static_cast<int>(centre.x) - radius; x <= static_cast<int>(centre.x) + radius; ++x)
            if (x >= 0 && y >= 0 && x < p.width && y < p.height && Shows(p.At(x, y), colour)) ++n;
    return n;
}

struct RunResult {
    int exitCode = -1;
    std::string output;
};

RunResult RunCommand(const std::string& command) {
    RunResult result;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return result;
    std::array<char, 512> buffer{};
    while (fgets(buffer.data(), buffer.size(), pipe)) result.output += buffer.data();
    int status = ::pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

bool OnPath(const std::string& program) {
    return RunCommand("command -v " + program + " >/dev/null").exitCode == 0;
}

}  // namespace

class WindowRenderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        display = new VirtualDisplay();
        displayReady = display->Ensure(displayProblem);
    }
    static void TearDownTestSuite() {
        delete display;
        display = nullptr;
    }
    void SetUp() override {
        if (!displayReady) GTEST_SKIP() << "No display server could be started (" << displayProblem << ")";
        previousDataPath = Application::DataPath();
        Application::SetDataPath(data.path);
        Prefs::Open(data.path);
        Prefs::SetSyncWrites(false);
    }
    void TearDown() override {
        if (!displayReady) return;
        game.reset();
        platform.reset();
        Prefs::SetSyncWrites(true);
        Application::SetDataPath(previousDataPath);
        Prefs::Open(previousDataPath);
    }

    // A hidden window of `size`, unpaced, that chooses its board's render scale when asked;
    // false where it gives no GL.
    bool OpenWindow(Vector2Int size, bool chooseRenderScale = false) {
        PlatformSettings settings;
        settings.windowSize = size;
        settings.hidden = true;
        settings.paced = false;
        settings.vsync = false;
        settings.chooseRenderScale = chooseRenderScale;
        platform = Platform::Create(settings);
        return !platform->IsHeadless();
    }

    // A hidden window and the game in it, the level at `levelIndex` being played; the window
    // chooses its board's render scale when asked.
    bool Start(int levelIndex, bool chooseRenderScale = false) {
        if (!OpenWindow({360, 640}, chooseRenderScale)) return false;
        GameOptions options;
        options.screenSize = platform->DrawableSize();
        std::string error;
        game = Game::Create(options, error);
        EXPECT_NE(game, nullptr) << error;
        if (!game) return false;
        game->Tick();
        LevelData* level = game->catalogue()->GetLevelData(levelIndex);
        EXPECT_NE(level, nullptr);
        HomeLevelSelector::ClickedPlayButton.Raise(level);
        return level != nullptr;
    }

    Picture Shoot(const std::string& name) {
        Picture picture;
        // HUDDLE_SCREENSHOTS=folder keeps the pictures for a look.
        const char* keep = std::getenv("HUDDLE_SCREENSHOTS");
        std::string path = (fs::path(keep && *keep ? keep : data.path) / (name + ".png")).string();
        EXPECT_TRUE(platform->SaveScreenshot(game->scene(), path));
        EXPECT_TRUE(picture.Load(path)) << "the screenshot " << path << " is not a readable PNG";
        return picture;
    }

    Vector2 ScreenPoint(const CardBase* card) const {
        Vector3 p = game->camera()->WorldToScreenPoint(card->transform()->position() + Vector3(0, 1.0f, 0));
        return {p.x, p.y};
    }

    // The same moment drawn at `scale`, with or without the interface (RGBA, top row first).
    std::vector<uint8_t> DrawAtScale(float scale, bool interface, float& drawnAt) {
        Renderer* r = platform->renderer();
        r->SetRenderScale(scale);
        r->SetDrawInterface(interface);
        r->Render(game->scene(), nullptr, platform->DrawableSize());
        drawnAt = r->lastFrameStats().renderScale;
        std::vector<uint8_t> rgba;
        EXPECT_TRUE(r->ReadPixels(platform->DrawableSize(), rgba));
        r->SetDrawInterface(true);
        r->SetRenderScale(1);
        return rgba;
    }

    static inline VirtualDisplay* display = nullptr;
    static inline bool displayReady = false;
    static inline std::string displayProblem;

    TemporaryFolder data;
    std::string previousDataPath;
    std::unique_ptr<Platform> platform;
    std::unique_ptr<Game> game;
};

TEST_F(WindowRenderTest, BoardShowsItsColoursAndATappedGroupLeavesTheScreen) {
    if (!Start(0)) GTEST_SKIP() << "The display gives no OpenGL 3.3 window";
    game->Advance(5.0);  // cards spawned and settled in their pile
    ASSERT_GT(game->levelController()->Cards().size(), 20u);

    Picture before = Shoot("before");
    ASSERT_EQ(before.width, platform->DrawableSize().x);

    // Not blank: a real picture has many colours and light and shade.
    EXPECT_GT(DistinctColours(before), 200u);

    // Every colour on the board shows in the picture, in the settings' colours.
    const GameSettings* settings = GameSettings::Instance();
    ASSERT_NE(settings, nullptr);
    std::set<CardValue> colours;
    for (CardBase* card : game->levelController()->Cards())
        if (card->Data().type == CardType::Default) colours.insert(card->Data().value);
    EXPECT_GE(colours.size(), 3u);
    const int pixels = before.width * before.height;
    for (CardValue value : colours) {
        Color colour = settings->ValueToRealColor(value);
        int n = CountShowing(before, colour, {before.width / 2.0f, before.height / 2.0f},
                             before.width + before.height);
        EXPECT_GT(n, pixels / 200) << ToString(value) << " cards are on the board but hardly on screen";
    }

    // The biggest group of three or more that is fully on screen.
    std::vector<CardBase*> group;
    for (CardBase* card : game->levelController()->Cards()) {
        if (card->Data().type != CardType::Default || !card->IsInteractable()) continue;
        std::vector<CardBase*> g = card->CreateMatchGroup();
        bool visible = true;
        for (CardBase* c : g) {
            Vector2 p = ScreenPoint(c);
            visible = visible && c->Data().type == CardType::Default && p.x > 20 && p.y > 20 &&
                      p.x < before.width - 20 && p.y < before.height - 20;
        }
        if (visible && g.size() >= 3 && g.size() > group.size()) group = g;
    }
    ASSERT_GE(group.size(), 3u) << "no group of three to tap on this board";
    const Color colour = settings->ValueToRealColor(group.front()->Data().value);
    const int radius = 6;
    std::vector<Vector2> points;
    int shownBefore = 0;
    for (CardBase* c : group) {
        points.push_back(ScreenPoint(c));
        shownBefore += CountShowing(before, colour, points.back(), radius);
    }
    const int window = (2 * radius + 1) * (2 * radius + 1) * static_cast<int>(group.size());
    ASSERT_GT(shownBefore, window / 2) << "the group's colour should cover its cards before the tap";

    // Cards go back to the pool and come out again as the replacements, so what counts is that
    // every card of the group was handed back.
    std::set<CardBase*> waiting(group.begin(), group.end());
    Orbel::Subscription handle = LevelController::OnDespawnCard.Subscribe([&](CardBase* card) { waiting.erase(card); });
    TapInput::InjectTap(points.front());
    int frames = 0;
    for (; !waiting.empty() && frames < 180; ++frames) game->Tick();
    handle.Reset();
    ASSERT_TRUE(waiting.empty()) << waiting.size() << " cards of the tapped group are still there after 3 s";
    EXPECT_GT(frames, 10) << "the group plays its animation before it goes";

    Picture after = Shoot("after");
    int shownAfter = 0;
    for (Vector2 p : points) shownAfter += CountShowing(after, colour, p, radius);
    EXPECT_LT(shownAfter, shownBefore / 3) << "the tapped group's colour stays where its cards stood ("
                                           << shownBefore << " pixels before, " << shownAfter << " after)";
}

// The floor and walls are drawn once into a kept picture that later frames copy: the screen
// must show what drawing them every frame shows, and a wall that changes colour or moves must
// be drawn anew at once.
TEST_F(WindowRenderTest, KeptPictureOfFloorAndWallsMatchesDrawingThemAndFollowsTheirChanges) {
    if (!Start(0)) GTEST_SKIP() << "The display gives no OpenGL 3.3 window";
    game->Advance(5.0);
    Renderer* renderer = platform->renderer();
    ASSERT_NE(renderer, nullptr);
    // One sample a pixel, as the renderers drawn every frame have: the same picture either way.
    renderer->SetStillSamples(1);
    const Vector2Int size = platform->DrawableSize();
    auto draw = [&](bool keep) {
        renderer->SetKeepStillLayer(keep);
        renderer->Render(game->scene(), game->camera(), size);
        std::vector<uint8_t> rgba;
        EXPECT_TRUE(renderer->ReadPixels(size, rgba));
        return rgba;
    };
    // Pixels that differ by more than a few levels: a kept picture may place an edge pixel
    // on the other side of a line (a framebuffer of our own rasterises rows the other way up
    // from the window), never more.
    auto differing = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        size_t n = 0;
        for (size_t i = 0; i + 3 < std::min(a.size(), b.size()); i += 4)
            for (size_t k = 0; k < 3; ++k)
                if (std::abs(int(a[i + k]) - int(b[i + k])) > 12) {
                    ++n;
                    break;
                }
        return n;
    };
    const size_t allowed = static_cast<size_t>(size.x) * size.y / 500;

    GameObject* wall = game->scene().Find("LeftWall");
    ASSERT_NE(wall, nullptr);
    auto* wallRenderer = wall->GetComponent<MeshRenderer>();
    ASSERT_NE(wallRenderer, nullptr);
    ASSERT_TRUE(wallRenderer->still());
    const Vector3 at = game->camera()->WorldToScreenPoint(wall->transform()->position() + Vector3(0, 0.5f, 0));
    auto pixelAt = [&](const std::vector<uint8_t>& rgba) {
        const size_t row = static_cast<size_t>(size.y - 1 - static_cast<int>(at.y));
        return &rgba[(row * size.x + static_cast<size_t>(at.x)) * 4];
    };

    std::vector<uint8_t> drawn = draw(false);
    EXPECT_FALSE(renderer->lastFrameStats().stillLayerRedrawn);
    std::vector<uint8_t> kept = draw(true);
    EXPECT_TRUE(renderer->lastFrameStats().stillLayerRedrawn);
    EXPECT_GE(renderer->lastFrameStats().stillInstances, 5);  // the floor and four walls
    EXPECT_LE(differing(kept, drawn), allowed);
    std::vector<uint8_t> again = draw(true);
    EXPECT_FALSE(renderer->lastFrameStats().stillLayerRedrawn) << "nothing still changed, yet it was redrawn";
    EXPECT_EQ(differing(again, kept), 0u);

    // A red wall: redrawn, and red where it stands.
    wallRenderer->material()->SetColor(Color(0.9f, 0.1f, 0.1f));
    kept = draw(true);
    EXPECT_TRUE(renderer->lastFrameStats().stillLayerRedrawn);
    const uint8_t* px = pixelAt(kept);
    EXPECT_GT(px[0], 2 * px[2]) << "the wall was painted red but the kept picture shows " << int(px[0]) << ","
                                << int(px[1]) << "," << int(px[2]);
    EXPECT_LE(differing(kept, draw(false)), allowed);

    // The wall moved out of the picture: the floor's edge shows where it stood.
    wall->transform()->SetLocalPosition(wall->transform()->localPosition() + Vector3(-40, 0, 0));
    kept = draw(true);
    EXPECT_TRUE(renderer->lastFrameStats().stillLayerRedrawn);
    px = pixelAt(kept);
    EXPECT_FALSE(px[0] > 2 * px[2]) << "the moved wall is still in the kept picture";
    EXPECT_LE(differing(kept, draw(false)), allowed);

    // A wall switched off leaves the picture as well.
    const int withWall = renderer->lastFrameStats().stillInstances;
    wall->SetActive(false);
    draw(true);
    EXPECT_TRUE(renderer->lastFrameStats().stillLayerRedrawn);
    EXPECT_EQ(renderer->lastFrameStats().stillInstances, withWall - 1);
}

// The kept picture drawn with four samples a pixel against one: the two differ along the walls'
// edges (the slanted sides, the tops against the inner faces, the joints with the floor), and
// only there.
TEST_F(WindowRenderTest, KeptPictureOfFloorAndWallsIsMultisampledSoOnlyTheirEdgesChange) {
    if (!Start(0)) GTEST_SKIP() << "The display gives no OpenGL 3.3 window";
    game->Advance(5.0);
    Renderer* renderer = platform->renderer();
    ASSERT_NE(renderer, nullptr);
    const Vector2Int size = platform->DrawableSize();
    auto draw = [&](int samples) {
        renderer->SetStillSamples(samples);
        renderer->Render(game->scene(), game->camera(), size);
        EXPECT_TRUE(renderer->lastFrameStats().stillLayerRedrawn);
        std::vector<uint8_t> rgba;
        EXPECT_TRUE(renderer->ReadPixels(size, rgba));
        return rgba;
    };
    const std::vector<uint8_t> single = draw(1);
    EXPECT_EQ(renderer->lastFrameStats().stillLayerSamples, 1);
    LogCapture log;
    const std::vector<uint8_t> sampled = draw(4);
    // A GL without multisampled framebuffers says so once and keeps one sample.
    if (log.Contains("The floor and walls are kept with one sample a pixel"))
        GTEST_SKIP() << "GL gives no multisampled framebuffer";
    EXPECT_EQ(renderer->lastFrameStats().stillLayerSamples, 4);

    auto channelGap = [](const uint8_t* a, const uint8_t* b) {
        int gap = 0;
        for (int k = 0; k < 3; ++k) gap = std::max(gap, std::abs(int(a[k]) - int(b[k])));
        return gap;
    };
    auto at = [&](const std::vector<uint8_t>& rgba, int x, int y) {
        x = std::clamp(x, 0, size.x - 1);
        y = std::clamp(y, 0, size.y - 1);
        return &rgba[(static_cast<size_t>(y) * size.x + x) * 4];
    };
    // An edge of the one-sample picture: a pixel within two of a step in colour (as large as a
    // change counted below: a one-pixel seam where two walls overlap is one too).
    auto nearEdge = [&](int x, int y) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (channelGap(at(single, x + dx, y + dy), at(single, x + dx + 1, y + dy)) > 12 ||
                    channelGap(at(single, x + dx, y + dy), at(single, x + dx, y + dy + 1)) > 12)
                    return true;
        return false;
    };
    int changed = 0, awayFromEdges = 0;
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            if (channelGap(at(single, x, y), at(sampled, x, y)) > 12) {
                ++changed;
                if (!nearEdge(x, y)) ++awayFromEdges;
            }
    // The walls' edges run the height of the board: hundreds of pixels at this size.
    EXPECT_GT(changed, 300) << "the kept picture looks the same with four samples as with one";
    EXPECT_EQ(awayFromEdges, 0) << "pixels away from any edge changed with the samples";
    // Unchanged while nothing moves, and the same as drawn.
    renderer->Render(game->scene(), game->camera(), size);
    EXPECT_FALSE(renderer->lastFrameStats().stillLayerRedrawn);
    std::vector<uint8_t> again;
    ASSERT_TRUE(renderer->ReadPixels(size, again));
    int differing = 0;
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) differing += channelGap(at(again, x, y), at(sampled, x, y)) > 0 ? 1 : 0;
    EXPECT_EQ(differing, 0);
}

// One card of every kind up close, the way the game's camera looks down on the board: each
// must stand out from the floor and look unlike the others.
TEST_F(WindowRenderTest, EveryKindOfCardIsDrawnAndLooksItsOwn) {
    if (!OpenWindow({480, 480})) GTEST_SKIP() << "The display gives no OpenGL 3.3 window";

    Scene scene;
    scene.MakeCurrent();
    PhysicsSettings physics;
    physics.gravity = Vector3(0);
    scene.GetOrAddSystem<PhysicsWorld>().SetSettings(physics);
    scene.CreateGameObject("CardPool")->AddComponent<CardPool>();
    GameObject* floor = scene.CreateGameObject("Floor");
    floor->transform()->SetLocalPosition({0, -0.1f, 0});
    floor->transform()->SetLocalScale({12, 0.2f, 12});
    floor->AddComponent<MeshRenderer>("box", std::vector<Material>{Material(Color(0.99f, 0.95f, 0.9f))});
    GameObject* eye = scene.CreateGameObject("MainCamera");
    eye->SetTag(Camera::MainCameraTag);
    const Vector3 target(0, 0.6f, 0), along = Math::Normalized(Vector3(0, -25, 13.5f));
    eye->transform()->SetPosition(target - along * 9.0f);
    eye->transform()->SetRotation(Math::LookRotation(along));
    Camera* camera = eye->AddComponent<Camera>();
    camera->SetFieldOfView(40);
    Camera::SetScreenSize(platform->DrawableSize());

    struct Kind {
        CardType type;
        CardValue value;
    };
    const std::vector<Kind> kinds = {{CardType::Default, CardValue::Blue},
                                     {CardType::Default, CardValue::Orange},
                                     {CardType::HorizontalCleaner, CardValue::Special},
                                     {CardType::PlusCleaner, CardValue::Special},
                                     {CardType::Bomb, CardValue::Special},
                                     {CardType::SimpleBox, CardValue::None},
                                     {CardType::HardBox, CardValue::None},
                                     {CardType::Lock, CardValue::Special},
                                     {CardType::Key, CardValue::Special}};
    std::vector<CardBase*> cards;
    for (size_t i = 0; i < kinds.size(); ++i) {
        CardBase* card = CardPool::Spawn(kinds[i].type);
        ASSERT_NE(card, nullptr) << ToString(kinds[i].type);
        const float x = (static_cast<float>(i % 3) - 1) * 1.8f, z = (1 - static_cast<float>(i / 3)) * 1.8f;
        card->Initialize(CardData(kinds[i].value, kinds[i].type), {x, 0, z});
        cards.push_back(card);
    }
    for (int i = 0; i < 40; ++i) scene.Tick(1.0f / 60.0f);  // grown in

    const char* keep = std::getenv("HUDDLE_SCREENSHOTS");
    const std::string path = (fs::path(keep && *keep ? keep : data.path) / "gallery.png").string();
    ASSERT_TRUE(platform->SaveScreenshot(scene, path));
    Picture picture;
    ASSERT_TRUE(picture.Load(path));

    auto mean = [&](Vector2 c) {
        Vector3 sum(0);
        int n = 0;
        for (int y = static_cast<int>(c.y) - 8; y <= static_cast<int>(c.y) + 8; ++y)
            for (int x = static_cast<int>(c.x) - 8; x <= static_cast<int>(c.x) + 8; ++x) {
                const uint8_t* px = picture.At(x, y);
                sum += Vector3(px[0], px[1], px[2]);
                ++n;
            }
        return sum / static_cast<float>(n);
    };
    Vector3 world0 = camera->WorldToScreenPoint({0, 0, -3.2f});
    const Vector3 floorColour = mean({world0.x, world0.y});
    std::vector<Vector3> looks;
    for (size_t i = 0; i < cards.size(); ++i) {
        SCOPED_TRACE(ToString(kinds[i].type));
        Vector3 p = camera->WorldToScreenPoint(cards[i]->transform()->position() + Vector3(0, 0.6f, 0));
        ASSERT_TRUE(p.x > 10 && p.y > 10 && p.x < picture.width - 10 && p.y < picture.height - 10);
        looks.push_back(mean({p.x, p.y}));
        EXPECT_GT(glm::length(looks.back() - floorColour), 25.0f) << "hardly stands out from the floor";
    }
    for (size_t i = 0; i < looks.size(); ++i)
        for (size_t j = i + 1; j < looks.size(); ++j)
            EXPECT_GT(glm::length(looks[i] - looks[j]), 12.0f)
                << ToString(kinds[i].type) << " and " << ToString(kinds[j].type) << " look alike";
}

// The shapes that move about the board and have corners or round rims of their own (the
// colour-assist discs and symbols, the props' rings) smooth their outlines in the shader: seen
// flat on, each outline has pixels between the shape's colour and the floor's all round, and the
// shape keeps its true area (the pixel its edge grows by is no fatter outline).
TEST_F(WindowRenderTest, DiscsSymbolsAndRingsSmoothTheirOutlines) {
    if (!OpenWindow({480, 160})) GTEST_SKIP() << "The display gives no OpenGL 3.3 window";

    Scene scene;
    scene.MakeCurrent();
    const Color floorColour(0.95f, 0.95f, 0.95f), shapeColour(0.1f, 0.1f, 0.2f);
    GameObject* floor = scene.CreateGameObject("Floor");
    floor->transform()->SetLocalScale({40, 1, 40});
    floor->AddComponent<MeshRenderer>("plane", std::vector<Material>{Material(floorColour, "unlit")});
    // Looking straight down from far away through a narrow view: nearly flat on everywhere.
    GameObject* eye = scene.CreateGameObject("MainCamera");
    eye->SetTag(Camera::MainCameraTag);
    eye->transform()->SetPosition({0, 60, 0});
    eye->transform()->SetRotation(Math::LookRotation({0, -1, 0}, {0, 0, 1}));
    Camera* camera = eye->AddComponent<Camera>();
    camera->SetFieldOfView(2);
    camera->SetFarClipPlane(200);
    Camera::SetScreenSize(platform->DrawableSize());

    struct Shape {
        std::string_view mesh;
        float area;  // of the outline seen from above, in the mesh's units (x by z)
    };
    // A disc (a flat cylinder); the flat symbols (their areas from their outlines); a ring (the
    // torus's tube seen from above: between radii 0.3 and 0.5).
    const std::vector<Shape> shapes = {{"cylinder", 3.14159265f * 0.25f},
                                       {"triangle", 0.4330127f},
                                       {"star", 0.0f},
                                       {"torus", 3.14159265f * (0.25f - 0.09f)}};
    const float size = 0.8f;  // world units across
    std::vector<GameObject*> objects;
    for (size_t i = 0; i < shapes.size(); ++i) {
        GameObject* o = scene.CreateGameObject(std::string(shapes[i].mesh));
        o->transform()->SetLocalPosition({(static_cast<float>(i) - 1.5f) * 1.0f, 0.1f, 0});
        o->transform()->SetLocalScale({size, shapes[i].mesh == "torus" ? size : 0.05f, size});
        o->AddComponent<MeshRenderer>(std::string(shapes[i].mesh), std::vector<Material>{Material(shapeColour, "unlit")})
            ->SetCastShadows(false);
        objects.push_back(o);
    }
    scene.Tick(1.0f / 60.0f);
    const char* keep = std::getenv("HUDDLE_SCREENSHOTS");
    const std::string path = (fs::path(keep && *keep ? keep : data.path) / "outlines.png").string();
    ASSERT_TRUE(platform->SaveScreenshot(scene, path));
    Picture picture;
    ASSERT_TRUE(picture.Load(path));

    const Vector3 a = camera->WorldToScreenPoint({0, 0.1f, 0}), b = camera->WorldToScreenPoint({1, 0.1f, 0});
    const float pixelsPerUnit = std::abs(b.x - a.x);
    ASSERT_GT(pixelsPerUnit, 60.0f);
    for (size_t i = 0; i < shapes.size(); ++i) {
        SCOPED_TRACE(std::string(shapes[i].mesh));
        const Vector3 c = camera->WorldToScreenPoint(objects[i]->transform()->position());
        const int half = static_cast<int>(size * pixelsPerUnit * 0.5f) + 4;
        int between = 0;
        double covered = 0;  // the shape's share of each pixel, from its colour, summed
        for (int y = static_cast<int>(c.y) - half; y <= static_cast<int>(c.y) + half; ++y)
            for (int x = static_cast<int>(c.x) - half; x <= static_cast<int>(c.x) + half; ++x) {
                const float v = picture.At(x, y)[0] / 255.0f;
                const float share = std::clamp((floorColour.r - v) / (floorColour.r - shapeColour.r), 0.0f, 1.0f);
                covered += share;
                if (share > 0.1f && share < 0.9f) ++between;
            }
        // All round: at least one pixel between for every pixel of the outline's height.
        EXPECT_GT(between, static_cast<int>(size * pixelsPerUnit)) << "a hard outline";
        if (shapes[i].area > 0) {
            const double expected = shapes[i].area * size * size * pixelsPerUnit * pixelsPerUnit;
            EXPECT_NEAR(covered, expected, expected * 0.05) << "the smoothed shape is not its true size";
        }
    }
}

TEST(HuddleBinary, PlaysInAWindowUnderXvfbAndExitsCleanly) {
    if (!OnPath("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed: no display server can be started";
    TemporaryFolder data;
    const std::string xvfb = "xvfb-run -a -s '-screen 0 720x1280x24' ";
    const std::string huddle = std::string("'") + HUDDLE_BINARY + "' --data-dir '" + data.path + "' ";

    RunResult play = RunCommand(xvfb + huddle + "play --frames 40");
    EXPECT_EQ(play.exitCode, 0) << play.output;
    EXPECT_EQ(play.output.find("headless"), std::string::npos) << "a display was there:\n" << play.output;
    // With or without a sound card, the sound library's own complaints never reach the console:
    // at most our one line saying the game plays silently.
    EXPECT_EQ(play.output.find("ALSA lib"), std::string::npos) << play.output;

    const std::string shot = data.path + "/frame.png";
    RunResult screenshot =
        RunCommand(xvfb + huddle + "screenshot --frames 40 --size 360x640 --out '" + shot + "'");
    EXPECT_EQ(screenshot.exitCode, 0) << screenshot.output;
    Picture picture;
    ASSERT_TRUE(picture.Load(shot)) << screenshot.output;
    EXPECT_EQ(picture.width, 360);
    EXPECT_EQ(picture.height, 640);
    EXPECT_GT(DistinctColours(picture), 200u) << "a rendered frame, not a blank one";
}

TEST(HuddleBinary, AScreenshotOpensALevelByNameOrALevelFileAtOnce) {
    if (!OnPath("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed: no display server can be started";
    TemporaryFolder data;
    const std::string xvfb = "xvfb-run -a -s '-screen 0 720x1280x24' ";
    const std::string huddle = std::string("'") + HUDDLE_BINARY + "' --data-dir '" + data.path + "' ";
    const std::string draft = data.path + "/Draft.json";
    std::filesystem::copy_file(std::string(HUDDLE_SOURCE_ASSETS_DIR) + "/levels/Level06.json", draft);
    for (const std::string& level : {std::string("--level Level40"), "--level-file '" + draft + "'"}) {
        SCOPED_TRACE(level);
        const std::string shot = data.path + "/level.png";
        RunResult screenshot =
            RunCommand(xvfb + huddle + "-v screenshot --frames 60 --size 360x640 " + level + " --out '" + shot + "'");
        EXPECT_EQ(screenshot.exitCode, 0) << screenshot.output;
        EXPECT_NE(screenshot.output.find(level == "--level Level40" ? "Loading level Level40" : "Loading level Draft"),
                  std::string::npos)
            << screenshot.output;
        Picture picture;
        EXPECT_TRUE(picture.Load(shot)) << screenshot.output;
        std::filesystem::remove(shot);
    }
}

// `screenshot --watch` stays open after its picture and saves it again after each change of its
// level file: from the new file when the validator finds nothing, with the validator's problem
// drawn over the last good level when it does; stopped from outside, as a designer closes it.
TEST(HuddleBinary, AWatchedScreenshotIsSavedAgainAfterEachChangeOfItsLevelFile) {
    if (!OnPath("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed: no display server can be started";
    TemporaryFolder data;
    const std::string draft = data.path + "/Draft.json", shot = data.path + "/shot.png", log = data.path + "/log.txt",
                      pidFile = data.path + "/pid";
    std::filesystem::copy_file(std::string(HUDDLE_SOURCE_ASSETS_DIR) + "/levels/Level06.json", draft);
    const std::string command = "xvfb-run -a -s '-screen 0 720x1280x24' sh -c 'echo $$ > \"" + pidFile +
                                "\"; exec \"" + HUDDLE_BINARY + "\" --data-dir \"" + data.path +
                                "\" screenshot --watch --frames 30 --size 360x640 --level-file \"" + draft +
                                "\" --out \"" + shot + "\"' > '" + log + "' 2>&1";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // However the test ends, the game is stopped and its display server with it.
    struct Stop {
        pid_t child;
        std::string pidFile;
        ~Stop() {
            std::ifstream in(pidFile);
            pid_t game = 0;
            if (in >> game && game > 0) ::kill(game, SIGTERM);
            int status = 0;
            for (int i = 0; i < 100 && ::waitpid(child, &status, WNOHANG) == 0; ++i) ::usleep(100000);
            if (::waitpid(child, &status, WNOHANG) == 0) {
                ::kill(child, SIGKILL);
                ::waitpid(child, &status, 0);
            }
        }
    } stop{child, pidFile};
    auto read = [&] {
        std::ifstream in(log);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    // Waits (30 s at most) until the log says `text` `count` times.
    auto saw = [&](const std::string& text, int count) {
        for (int i = 0; i < 300; ++i) {
            const std::string now = read();
            int n = 0;
            for (size_t at = now.find(text); at != std::string::npos; at = now.find(text, at + 1)) ++n;
            if (n >= count) return true;
            ::usleep(100000);
        }
        return false;
    };
    auto edit = [&](const std::function<void(nlohmann::json&)>& change) {
        nlohmann::json level = nlohmann::json::parse(std::ifstream(draft));
        change(level);
        std::ofstream(draft, std::ios::trunc) << level.dump(2);
        fs::last_write_time(draft, fs::last_write_time(draft) + std::chrono::seconds(2));
    };
    ASSERT_TRUE(saw("Watching the level's files", 1)) << read();
    Picture first, second, third;
    ASSERT_TRUE(first.Load(shot));

    edit([](nlohmann::json& level) { level["maxMoveCount"] = 3; });
    ASSERT_TRUE(saw("again after 30 frames.", 1)) << read();
    ASSERT_TRUE(second.Load(shot));
    EXPECT_NE(first.rgb, second.rgb) << "the picture of the changed level";

    edit([](nlohmann::json& level) { level["objectives"] = nlohmann::json::array(); });
    ASSERT_TRUE(saw("again after 30 frames, with the problem shown.", 1)) << read();
    EXPECT_NE(read().find("Not reloaded: " + draft + ": objectives: is empty"), std::string::npos) << read();
    ASSERT_TRUE(third.Load(shot));
    EXPECT_NE(second.rgb, third.rgb) << "the problem drawn over the board";
    EXPECT_EQ(read().find("Segmentation"), std::string::npos) << read();
}

TEST(HuddleBinary, AContactSheetDrawsEachLevelInItsCellAndNamesThemOnItsPage) {
    if (!OnPath("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed: no display server can be started";
    TemporaryFolder data;
    const std::string sheet = data.path + "/sheet.png";
    RunResult made = RunCommand("xvfb-run -a -s '-screen 0 720x1280x24' '" + std::string(HUDDLE_BINARY) +
                                "' --data-dir '" + data.path + "' screenshot --contact-sheet '" + sheet +
                                "' --levels 6-8 --size 120x200 --out unused.png");
    ASSERT_EQ(made.exitCode, 0) << made.output;
    Picture picture;
    ASSERT_TRUE(picture.Load(sheet)) << made.output;
    EXPECT_EQ(picture.width, 3 * 120);
    EXPECT_EQ(picture.height, 200);
    // Each cell is a frame of its own level, not a blank or a copy of its neighbour.
    std::vector<size_t> colours;
    for (int cell = 0; cell < 3; ++cell) {
        std::set<uint32_t> seen;
        uint64_t sum = 0;
        for (int y = 0; y < picture.height; ++y)
            for (int x = cell * 120; x < (cell + 1) * 120; ++x) {
                const uint8_t* p = picture.At(x, y);
                seen.insert((uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2]);
                sum += p[0] + p[1] + p[2];
            }
        EXPECT_GT(seen.size(), 100u) << "cell " << cell;
        colours.push_back(sum);
    }
    EXPECT_NE(colours[0], colours[1]);
    EXPECT_NE(colours[1], colours[2]);
    std::ifstream in(data.path + "/sheet.html");
    const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* name : {"Level06", "Level07", "Level08"}) EXPECT_NE(page.find(name), std::string::npos) << page;
    EXPECT_NE(page.find("<img src=\"sheet.png\""), std::string::npos) << page;
}

TEST(HuddleBinary, WithNoDisplayAtAllSaysSoAndPlaysHeadless) {
    TemporaryFolder data;
    RunResult play = RunCommand(std::string("env -u DISPLAY -u WAYLAND_DISPLAY '") + HUDDLE_BINARY +
                                "' --data-dir '" + data.path + "' play --frames 120");
    EXPECT_EQ(play.exitCode, 0) << play.output;
    EXPECT_NE(play.output.find("no display server"), std::string::npos) << play.output;
    EXPECT_NE(play.output.find("running headless"), std::string::npos) << play.output;
}

// The board drawn at a render scale below 1: the smaller picture is stretched over the whole
// screen and shows the same board, the interface over it keeps every one of its pixels, and a
// window that asks for it draws at the scale its chooser picks while one that does not
// (screenshots, tests) stays at full scale.
TEST_F(WindowRenderTest, TheSmallerBoardCoversTheScreenAndTheInterfaceKeepsItsPixels) {
    if (!Start(0)) GTEST_SKIP() << "The display gives no OpenGL 3.3 window";
    game->Advance(4.0);
    const Vector2Int size = platform->DrawableSize();
    float drawnAt = 0;
    const std::vector<uint8_t> board = DrawAtScale(1, false, drawnAt);
    EXPECT_FLOAT_EQ(drawnAt, 1.0f);
    const std::vector<uint8_t> smallBoard = DrawAtScale(0.67f, false, drawnAt);
    EXPECT_FLOAT_EQ(drawnAt, 0.67f);
    ASSERT_EQ(board.size(), smallBoard.size());

    // The same board, softer: close on average everywhere, the screen's last row and column
    // included (the picture reaches every edge), yet really drawn at fewer pixels.
    auto meanDifference = [&](auto inside) {
        double sum = 0;
        int n = 0;
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x) {
                if (!inside(x, y)) continue;
                const size_t i = (static_cast<size_t>(y) * size.x + x) * 4;
                for (int c = 0; c < 3; ++c) sum += std::abs(int(board[i + c]) - int(smallBoard[i + c]));
                n += 3;
            }
        return n ? sum / n : 0.0;
    };
    EXPECT_LT(meanDifference([](int, int) { return true; }), 4.0);
    EXPECT_LT(meanDifference([&](int x, int y) { return x == size.x - 1 || y == 0; }), 8.0);
    EXPECT_LT(meanDifference([&](int x, int y) { return x == 0 || y == size.y - 1; }), 8.0);
    int changed = 0;
    for (size_t i = 0; i < board.size(); ++i) changed += board[i] != smallBoard[i];
    EXPECT_GT(changed, static_cast<int>(board.size() / 50));

    // The in-game panel (opaque, with its text) is the same to the bit at either scale.
    const std::vector<uint8_t> full = DrawAtScale(1, true, drawnAt), small = DrawAtScale(0.67f, true, drawnAt);
    ObjectivesUI* objectives = game->interfaceRoot()->GetComponentInChildren<ObjectivesUI>();
    ASSERT_NE(objectives, nullptr);
    const UI::Rect panel = objectives->RestingScreenRect();
    int compared = 0, differ = 0;
    // Clear of the panel's rounded corners and soft shadow, whose edge blends with the board.
    for (int y = static_cast<int>(panel.min().y) + 24; y < static_cast<int>(panel.max().y) - 24; ++y)
        for (int x = static_cast<int>(panel.min().x) + 24; x < static_cast<int>(panel.max().x) - 24; ++x) {
            if (x < 0 || y < 0 || x >= size.x || y >= size.y) continue;
            const size_t i = (static_cast<size_t>(size.y - 1 - y) * size.x + x) * 4;
            ++compared;
            differ += full[i] != small[i] || full[i + 1] != small[i + 1] || full[i + 2] != small[i + 2];
        }
    EXPECT_GT(compared, 2000);
    EXPECT_EQ(differ, 0) << "the interface is drawn at the board's scale";
}

TEST_F(WindowRenderTest, AWindowThatDoesNotAskStaysAtFullScale) {
    if (!Start(0)) GTEST_SKIP() << "The display gives no OpenGL 3.3 window";
    EXPECT_EQ(platform->renderScaleChooser(), nullptr);
    platform->Run(game->scene(), 3);
    EXPECT_FLOAT_EQ(platform->renderer()->lastFrameStats().renderScale, 1.0f);
}

TEST_F(WindowRenderTest, AWindowThatAsksDrawsAtTheScaleItsChooserPicks) {
    if (!Start(0, true)) GTEST_SKIP() << "The display gives no OpenGL 3.3 window";
    RenderScaleChooser* chooser = platform->renderScaleChooser();
    ASSERT_NE(chooser, nullptr);
    platform->Run(game->scene(), 3);
    chooser->StartAt(0.67f);
    platform->Run(game->scene(), 1);
    EXPECT_LT(chooser->scale(), 1.0f);
    EXPECT_FLOAT_EQ(platform->renderer()->lastFrameStats().renderScale, chooser->scale());
}
