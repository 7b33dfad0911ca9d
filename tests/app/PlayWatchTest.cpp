// `play --watch`, headless: a level file changed under a running game is played from its new
// contents at the next press of the in-game restart button (or at once on the reload key); a
// change the validator refuses is shown over the board while the last good version plays on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "app/PlayWatch.h"
#include "app/RunFolder.h"
#include "app/ShellRun.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "cards/CardPool.h"
#include "cards/CardTemplates.h"
#include "levels/GameManager.h"
#include "levels/LevelManager.h"
#include "play/LevelEnvironments.h"
#include "ui/Buttons.h"

namespace fs = std::filesystem;
using nlohmann::json;
using namespace Orbel;

namespace {

class PlayWatchTest : public ::testing::Test {
public:
    void SetUp() override {
        root = shell_run::MakeFolder("huddle-watch");
        ASSERT_FALSE(root.empty());
        Application::SetAssetsPath(HUDDLE_SOURCE_ASSETS_DIR);
        data = std::make_unique<TemporaryDataFolder>("huddle-watch-data");
        scope = std::make_unique<DataFolderScope>(data->path);
        StartFreshRun(1);
        level = json::parse(shell_run::Read(fs::path(HUDDLE_SOURCE_ASSETS_DIR) / "levels" / "Level05.json"));
        draft = (root / "Draft.json").string();
    }
    void TearDown() override {
        game.reset();
        scope.reset();
        data.reset();
        Application::SetAssetsPath(HUDDLE_SOURCE_ASSETS_DIR);
        fs::remove_all(root);
    }

    // The file rewritten: a new size or time, as an editor's save gives.
    static void Write(const std::string& file, const std::string& text) {
        std::ofstream(file, std::ios::trunc) << text;
        fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(2));
    }
    void WriteDraft(int moves) {
        level["maxMoveCount"] = moves;
        Write(draft, level.dump(2));
    }

    void Play(int frames) {
        for (int i = 0; i < frames; ++i) {
            if (auto next = watch->Frame(*game)) game = std::move(next);
            game->Tick();
        }
    }
    // The in-game restart button pressed as a finger presses it.
    void PressRestart() {
        InGameRestartButton* restart = nullptr;
        for (auto* b : game->interfaceRoot()->GetComponentsInChildren<InGameRestartButton>()) restart = b;
        ASSERT_NE(restart, nullptr);
        const Vector2 at = restart->gameObject()->GetComponent<UI::RectTransform>()->screenCenter();
        Input::QueueEvent({Input::MouseId, PointerPhase::Began, at, 0}, &game->scene());
        Input::QueueEvent({Input::MouseId, PointerPhase::Ended, at, 0}, &game->scene());
        Play(30);
    }
    int Moves() {
        Scene::CurrentScope current(game->scene());
        LevelData* playing = LevelManager::CurrentLevelData();
        return playing ? playing->RemainingMoveCount() : -1;
    }
    // The text of the problem panel over the board; empty when there is none.
    std::string Shown() {
        for (UI::Text* text : game->scene().FindObjectsOfType<UI::Text>())
            if (text->gameObject()->name() == "Message" && text->gameObject()->GetComponentInParent<UI::Canvas>() &&
                text->gameObject()->transform()->parent()->gameObject()->name() == "Panel")
                return text->text();
        return "";
    }
    void StartWatching(std::shared_ptr<LevelDataContainer> catalogue = nullptr, int index = 0) {
        watch = std::make_unique<PlayWatch>(draft, GameOptions{});
        std::string error;
        game = watch->Start(std::move(catalogue), index, error);
        ASSERT_NE(game, nullptr) << error;
        Play(30);
    }

    fs::path root;
    std::unique_ptr<TemporaryDataFolder> data;
    std::unique_ptr<DataFolderScope> scope;
    json level;
    std::string draft;
    std::unique_ptr<PlayWatch> watch;
    std::unique_ptr<Game> game;
};

TEST_F(PlayWatchTest, AChangedLevelPlaysAtTheNextRestartAndABrokenOneIsShownWhileTheLastGoodPlays) {
    WriteDraft(7);
    StartWatching();
    {
        Scene::CurrentScope current(game->scene());
        EXPECT_EQ(GameManager::CurrentState(), GameState::InGame) << "the level plays at once";
    }
    EXPECT_EQ(Moves(), 7);
    EXPECT_EQ(Shown(), "");

    // Changed while it plays: nothing moves until the restart.
    WriteDraft(9);
    Play(30);
    EXPECT_EQ(Moves(), 7);
    Game* before = game.get();
    PressRestart();
    EXPECT_NE(game.get(), before) << "the game is built again from the files";
    EXPECT_EQ(Moves(), 9);
    EXPECT_EQ(Shown(), "");

    // A restart with nothing changed is the game's own restart.
    before = game.get();
    PressRestart();
    EXPECT_EQ(game.get(), before);

    // Broken in each way a designer breaks a file: the validator's words are shown, and the last
    // good version (9 moves) plays on, from the start of the level.
    struct Break {
        const char* what;
        std::function<std::string()> text;
        const char* shown;
    };
    const Break breaks[] = {
        {"JSON cut short", [&] { return level.dump(2).substr(0, 200); }, "line"},
        {"no objectives", [&] {
             json broken = level;
             broken["objectives"] = json::array();
             return broken.dump(2);
         }, "objectives: is empty"},
        {"an environment that is not there", [&] {
             json broken = level;
             broken["levelEnvironmentTemplate"] = "NoSuchBoard";
             return broken.dump(2);
         }, "levelEnvironmentTemplate"},
    };
    for (const Break& b : breaks) {
        SCOPED_TRACE(b.what);
        Write(draft, b.text());
        LogCapture log;
        PressRestart();
        EXPECT_NE(Shown().find(draft), std::string::npos) << Shown();
        EXPECT_NE(Shown().find(b.shown), std::string::npos) << Shown();
        EXPECT_EQ(watch->shownProblem(), Shown());
        EXPECT_EQ(Moves(), 9);
        EXPECT_EQ(log.Count(LogLevel::Error), 1) << "the problem is said once on the console too";
        // Played on, tapped and restarted under the problem: still shown, no second report.
        LogCapture again;
        PressRestart();
        EXPECT_NE(Shown().find(b.shown), std::string::npos) << Shown();
        EXPECT_EQ(again.Count(LogLevel::Error), 0);
    }

    // Mended: the reload key plays it at once, and the panel is gone.
    WriteDraft(11);
    watch->KeyPressed("R");
    Play(2);
    EXPECT_EQ(Moves(), 11);
    EXPECT_EQ(Shown(), "");
    // The key reloads even unchanged files, and other keys do nothing.
    before = game.get();
    watch->KeyPressed("Q");
    Play(2);
    EXPECT_EQ(game.get(), before);
    watch->KeyPressed("R");
    Play(2);
    EXPECT_NE(game.get(), before);
    EXPECT_EQ(Moves(), 11);
}

// The files the game is built from beside the level: an environment and a card template changed
// in a copy of the assets are built into the board at the next restart.
TEST_F(PlayWatchTest, AChangedEnvironmentAndCardTemplateAreBuiltAtTheNextRestart) {
    const fs::path assets = root / "assets";
    fs::copy(HUDDLE_SOURCE_ASSETS_DIR, assets, fs::copy_options::recursive);
    Application::SetAssetsPath(assets.string());
    const std::string board = level.value("levelEnvironmentTemplate", "");
    ASSERT_FALSE(board.empty());
    WriteDraft(7);
    StartWatching();
    const fs::path file = assets / "environments" / (board + ".json");
    json environment = json::parse(shell_run::Read(file));
    ASSERT_TRUE(environment.contains("floor"));
    environment["floor"]["color"] = json::array({0.1, 0.9, 0.2});
    Write(file.string(), environment.dump(2));
    const fs::path card = assets / "cards" / "default.json";
    json character = json::parse(shell_run::Read(card));
    character["card"]["matchAnimationDuration"] = 0.4;  // nothing that moves the board as it spawns
    Write(card.string(), character.dump(2));
    PressRestart();
    EXPECT_EQ(Shown(), "");
    const EnvironmentData* built = game->environments().Data(board);
    ASSERT_NE(built, nullptr);
    EXPECT_NEAR(built->floor.color.g, 0.9f, 1e-4);
    const CardTemplate* made = game->cardPool()->LoadedTemplate(CardType::Default);
    ASSERT_NE(made, nullptr);
    EXPECT_FLOAT_EQ(made->data.matchAnimationDuration, 0.4f);
}

}  // namespace
