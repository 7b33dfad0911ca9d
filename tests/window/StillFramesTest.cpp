// A window that draws only what changed: the home page, once its animations have played out,
// costs no frames at all, and the first thing that moves (the Play button's page switch, a
// resize) is drawn again at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "assembly/Game.h"
#include "ui/HomeLevelSelector.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/platform/Platform.h"
#include "engine/platform/VirtualDisplay.h"
#include "engine/render/Renderer.h"
#include "levels/LevelManager.h"

using namespace Orbel;
namespace fs = std::filesystem;

namespace {

class StillFramesTest : public ::testing::Test {
protected:
    void SetUp() override {
        static VirtualDisplay display;
        std::string problem;
        if (!display.Ensure(problem))
            GTEST_SKIP() << "No display server could be started (" << problem << ")";
        folder = (fs::temp_directory_path() / ("huddle-still-" + std::to_string(::getpid()))).string();
        fs::create_directories(folder);
        Application::SetDataPath(folder);
        Prefs::Open(folder);
        Prefs::SetSyncWrites(false);
        Log::SetConsole(false);
        PlatformSettings settings;
        settings.windowSize = {360, 640};
        settings.hidden = true;
        settings.paced = false;
        settings.vsync = false;
        settings.fixedFrameSeconds = 1.0f / 60.0f;
        settings.drawOnlyChanges = true;
        platform = Platform::Create(settings);
        if (platform->IsHeadless()) GTEST_SKIP() << "The display gives no OpenGL 3.3 window";
        GameOptions options;
        options.screenSize = platform->DrawableSize();
        std::string error;
        game = Game::Create(options, error);
        ASSERT_NE(game, nullptr) << error;
    }
    void TearDown() override {
        game.reset();
        platform.reset();
        Log::SetConsole(true);
        Prefs::SetSyncWrites(true);
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    // Frames drawn over `seconds` of frames.
    int DrawnOver(double seconds) {
        const int before = platform->framesDrawn();
        for (int i = 0; i < int(seconds * 60 + 0.5); ++i) platform->RunFrame(game->scene());
        return platform->framesDrawn() - before;
    }

    std::string folder;
    std::unique_ptr<Platform> platform;
    std::unique_ptr<Game> game;
};

TEST_F(StillFramesTest, AStillHomePageDrawsNothingAndTheNextChangeIsDrawn) {
    EXPECT_GT(DrawnOver(0.5), 0) << "the home page coming in is drawn";
    // The home page's own animations (the board settling behind it, the list sliding in) end:
    // from then on, seconds go by without a frame drawn.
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
