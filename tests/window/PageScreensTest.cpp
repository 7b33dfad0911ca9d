// The game's pages on screen: a real window renders the in-game page during its intro and in
// play, the moves banner, the win page with three stars and the lose page, and the pictures
// are checked where it matters (the stars lit, the buttons drawn). HUDDLE_SCREENSHOTS=folder
// keeps the pictures; HUDDLE_SCREEN=WxH picks the window size (720x1280 by default).
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "assembly/Game.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/platform/Platform.h"
#include "engine/platform/VirtualDisplay.h"
#include "engine/render/Renderer.h"
#include "engine/ui/RectTransform.h"
#include "levels/LevelManager.h"
#include "play/LevelController.h"
#include "ui/Buttons.h"
#include "ui/HomeLevelSelector.h"
#include "ui/UIEndWinController.h"
#include "ui/UIManager.h"

using namespace Orbel;
namespace fs = std::filesystem;

namespace {

struct Shot {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    // Share of the pixels in a square around a screen point (from the bottom left) that are
    // the lit star's gold.
    float GoldAround(Vector2 centre, int radius) const {
        int gold = 0, all = 0;
        for (int y = int(centre.y) - radius; y <= int(centre.y) + radius; ++y)
            for (int x = int(centre.x) - radius; x <= int(centre.x) + radius; ++x) {
                if (x < 0 || y < 0 || x >= width || y >= height) continue;
                const uint8_t* p = &rgb[(size_t(height - 1 - y) * width + x) * 3];
                ++all;
                if (p[0] > 220 && p[1] > 150 && p[1] < 225 && p[2] < 110) ++gold;
            }
        return all ? float(gold) / all : 0;
    }
};

class PageScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        static VirtualDisplay display;
        std::string problem;
        if (!display.Ensure(problem)) GTEST_SKIP() << "No display server could be started (" << problem << ")";
        folder = (fs::temp_directory_path() / ("huddle-pages-" + std::to_string(::getpid()))).string();
        fs::create_directories(folder);
        Application::SetDataPath(folder);
        Prefs::Open(folder);
        Prefs::SetSyncWrites(false);
        Log::SetConsole(false);
        PlatformSettings settings;
        settings.windowSize = {720, 1280};
        if (const char* size = std::getenv("HUDDLE_SCREEN"); size && *size)
            std::sscanf(size, "%dx%d", &settings.windowSize.x, &settings.windowSize.y);
        settings.hidden = true;
        settings.paced = false;
        settings.vsync = false;
        Configure(settings);
        platform = Platform::Create(settings);
        if (platform->IsHeadless()) GTEST_SKIP() << "The display gives no OpenGL 3.3 window";
        GameOptions options;
        options.screenSize = platform->DrawableSize();
        std::string error;
        game = Game::Create(options, error);
        ASSERT_NE(game, nullptr) << error;
        game->Tick();
    }
    // What a test changes in the window's settings before it opens.
    virtual void Configure(PlatformSettings&) {}
    void TearDown() override {
        game.reset();
        platform.reset();
        Log::SetConsole(true);
        Prefs::SetSyncWrites(true);
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    void Seconds(double s) {
        for (int i = 0; i < int(s * 60 + 0.5); ++i) game->Tick();
    }
    Shot Take(const std::string& name) {
        const char* keep = std::getenv("HUDDLE_SCREENSHOTS");
        std::string size = std::to_string(platform->DrawableSize().x) + "x" + std::to_string(platform->DrawableSize().y);
        std::string path = (fs::path(keep && *keep ? keep : folder) / (name + "-" + size + ".png")).string();
        Shot shot;
        EXPECT_TRUE(platform->SaveScreenshot(game->scene(), path));
        int channels = 0;
        unsigned char* data = stbi_load(path.c_str(), &shot.width, &shot.height, &channels, 3);
        EXPECT_NE(data, nullptr) << path;
        if (data) {
            shot.rgb.assign(data, data + size_t(shot.width) * shot.height * 3);
            stbi_image_free(data);
        }
        return shot;
    }

    std::string folder;
    std::unique_ptr<Platform> platform;
    std::unique_ptr<Game> game;
};

TEST_F(PageScreensTest, EveryPageOfARoundIsDrawn) {
    Take("home");
    HomeLevelSelector::ClickedPlayButton.Raise(LevelManager::CurrentLevelData());
    Seconds(1.2);
    Take("ingame-intro");
    Seconds(2.3);
    Take("ingame-play");
    LevelManager::CurrentLevelData()->SetMoveCount(5);
    Seconds(0.9);
    Take("ingame-moves-warning");

    // A win with moves to spare: three stars, each lit in turn.
    Seconds(2);
    LevelController::LevelClearEnd.Raise();
    Seconds(2.5);
    Shot win = Take("win-three-stars");
    UI::UIGameStatePage* page = nullptr;
    game->uiManager()->GetPage(GameState::EndWin, page);
    auto* controller = page->gameObject()->GetComponentInChildren<UIEndWinController>();
    ASSERT_NE(controller, nullptr);
    for (UIStar* star : controller->starControllers) {
        Vector2 at = star->gameObject()->GetComponent<UI::RectTransform>()->screenCenter();
        EXPECT_GT(win.GoldAround(at, int(win.width * 0.03f)), 0.5f) << star->gameObject()->name() << " is not lit";
    }

    // The lose page, after the restart.
    page->gameObject()->GetComponentInChildren<EndGameRestartButton>()->button()->Click();
    Seconds(3.5);
    LevelManager::CurrentLevelData()->SetMoveCount(0);
    LevelController::LevelFail.Raise();
    Seconds(1.5);
    Shot lose = Take("lose");
    EXPECT_EQ(UI::UIManager::CurrentPage()->GameState(), GameState::EndLose);
    // No star lit on the lose page.
    EXPECT_LT(lose.GoldAround({lose.width * 0.5f, lose.height * 0.5f}, int(lose.width * 0.2f)), 0.05f);
}

// A window that draws only what changed: the home page, once its animations have played out,
// costs no frames at all (its board breathes behind an opaque backdrop that hides it), and the
// first thing that moves is drawn again at once.
class StillFramesTest : public PageScreensTest {
protected:
    void Configure(PlatformSettings& settings) override {
        settings.fixedFrameSeconds = 1.0f / 60.0f;
        settings.drawOnlyChanges = true;
    }
    // Frames drawn over `seconds` of frames.
    int DrawnOver(double seconds) {
        const int before = platform->framesDrawn();
        for (int i = 0; i < int(seconds * 60 + 0.5); ++i) platform->RunFrame(game->scene());
        return platform->framesDrawn() - before;
    }
};

TEST_F(StillFramesTest, AStillHomePageDrawsNothingAndTheNextChangeIsDrawn) {
    EXPECT_GT(DrawnOver(0.5), 0) << "the home page coming in is drawn";
    int settledAfter = -1;
    for (int second = 0; second < 30 && settledAfter < 0; ++second)
        if (DrawnOver(1.0) == 0) settledAfter = second;
    ASSERT_GE(settledAfter, 0) << "the home page never came to rest: something on it changes every frame";
    EXPECT_EQ(DrawnOver(2.0), 0);
    EXPECT_TRUE(platform->renderer()->lastFrameStats().skipped);

    // Play: the page switch and the level's intro are drawn, every frame of them.
    HomeLevelSelector::ClickedPlayButton.Raise(LevelManager::CurrentLevelData());
    EXPECT_GE(DrawnOver(0.5), 25);
}

}  // namespace
