// The board drawn at a render scale below 1, in a real window: the smaller picture is stretched
// over the whole screen and shows the same board, the interface over it keeps every one of its
// pixels, and a window that asks for it draws at the scale its chooser picks while one that
// does not (screenshots, tests) stays at full scale.
#include <gtest/gtest.h>
#include <unistd.h>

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
#include "engine/render/RenderScale.h"
#include "engine/render/Renderer.h"
#include "levels/LevelDataContainer.h"
#include "ui/HomeLevelSelector.h"
#include "ui/ObjectivesUI.h"

using namespace Orbel;
namespace fs = std::filesystem;

namespace {

class ScaledSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        static VirtualDisplay display;
        std::string problem;
        if (!display.Ensure(problem)) GTEST_SKIP() << "No display server could be started (" << problem << ")";
        std::string pattern = (fs::temp_directory_path() / "huddle-scaled-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        ASSERT_NE(::mkdtemp(buffer.data()), nullptr);
        folder = buffer.data();
        previousDataPath = Application::DataPath();
        Application::SetDataPath(folder);
        Prefs::Open(folder);
        Prefs::SetSyncWrites(false);
        Log::SetConsole(false);
    }
    void TearDown() override {
        game.reset();
        platform.reset();
        Log::SetConsole(true);
        if (folder.empty()) return;
        Prefs::SetSyncWrites(true);
        Application::SetDataPath(previousDataPath);
        Prefs::Open(previousDataPath);
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    // A hidden window playing level 1, its cards settled.
    bool Start(bool chooseRenderScale) {
        PlatformSettings settings;
        settings.windowSize = {360, 640};
        settings.hidden = true;
        settings.paced = false;
        settings.vsync = false;
        settings.chooseRenderScale = chooseRenderScale;
        platform = Platform::Create(settings);
        if (platform->IsHeadless()) return false;
        GameOptions options;
        options.screenSize = platform->DrawableSize();
        std::string error;
        game = Game::Create(options, error);
        EXPECT_NE(game, nullptr) << error;
        if (!game) return false;
        game->Tick();
        HomeLevelSelector::ClickedPlayButton.Raise(game->catalogue()->GetLevelData(0));
        game->Advance(4.0);
        return true;
    }

    // The same moment drawn at `scale`, with or without the interface (RGBA, top row first).
    std::vector<uint8_t> Draw(float scale, bool interface) {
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

    std::string folder, previousDataPath;
    std::unique_ptr<Platform> platform;
    std::unique_ptr<Game> game;
    float drawnAt = 0;
};

}  // namespace

TEST_F(ScaledSceneTest, TheSmallerBoardCoversTheScreenAndTheInterfaceKeepsItsPixels) {
    if (!Start(false)) GTEST_SKIP() << "The display gives no OpenGL 3.3 window";
    const Vector2Int size = platform->DrawableSize();
    const std::vector<uint8_t> board = Draw(1, false);
    EXPECT_FLOAT_EQ(drawnAt, 1.0f);
    const std::vector<uint8_t> smallBoard = Draw(0.67f, false);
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
    const std::vector<uint8_t> full = Draw(1, true), small = Draw(0.67f, true);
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

TEST_F(ScaledSceneTest, AWindowThatDoesNotAskStaysAtFullScale) {
    if (!Start(false)) GTEST_SKIP() << "The display gives no OpenGL 3.3 window";
    EXPECT_EQ(platform->renderScaleChooser(), nullptr);
    platform->Run(game->scene(), 3);
    EXPECT_FLOAT_EQ(platform->renderer()->lastFrameStats().renderScale, 1.0f);
}

TEST_F(ScaledSceneTest, AWindowThatAsksDrawsAtTheScaleItsChooserPicks) {
    if (!Start(true)) GTEST_SKIP() << "The display gives no OpenGL 3.3 window";
    RenderScaleChooser* chooser = platform->renderScaleChooser();
    ASSERT_NE(chooser, nullptr);
    platform->Run(game->scene(), 3);
    chooser->StartAt(0.67f);
    platform->Run(game->scene(), 1);
    EXPECT_LT(chooser->scale(), 1.0f);
    EXPECT_FLOAT_EQ(platform->renderer()->lastFrameStats().renderScale, chooser->scale());
}
