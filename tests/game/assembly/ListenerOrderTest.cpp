// The order of the game's flow is written in the flow's own calls, never left to the order in
// which listeners happened to subscribe: every listener of the game's events only shows or
// reports what happened. So the game played with every event's listeners called last first ends
// each step exactly where it ends with them called in order. A listener that needs another one
// of the same event to have run first (a page reading progress its recorder had not written yet,
// a state change before the level it starts was loaded) makes this test fail: such a step belongs
// in the flow's own calls.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "assembly/Game.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/ui/InterfaceQuery.h"
#include "engine/ui/Text.h"
#include "game/levels/LevelsTestSupport.h"
#include "levels/GameManager.h"
#include "levels/LevelDataContainer.h"
#include "levels/LevelManager.h"
#include "play/LevelController.h"
#include "session/GameSession.h"
#include "ui/Buttons.h"
#include "ui/HomeLevelSelector.h"
#include "ui/UIManager.h"

using namespace Orbel;

namespace {

class ListenerOrderTest : public levels_test::DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        Log::SetConsole(false);
    }
    void TearDown() override {
        GameSession::listenersLastFirst = false;
        Log::SetConsole(true);
        DataFolderTest::TearDown();
    }

    // What the player sees and what is kept, after one step.
    static std::string Summary(Game& game) {
        std::string s = "state " + std::string(ToString(GameManager::CurrentState()));
        LevelData* level = LevelManager::CurrentLevelData();
        s += " level " + std::to_string(level ? game.levelManager()->GetIndex(level) : -1);
        s += level ? " moves " + std::to_string(level->RemainingMoveCount()) : "";
        if (auto* page = UI::UIManager::CurrentPage())
            s += " page " + std::string(ToString(page->GameState()));
        for (const auto& [key, value] : Prefs::All()) s += " " + key + "=" + std::to_string(value);
        std::vector<UI::Text*> labels;
        UI::InterfaceQuery::VisibleLabels(game.scene(), labels);
        for (UI::Text* label : labels) s += " \"" + label->text() + "\"";
        return s;
    }

    // A round through the game: the level list's play, a win, continue, a loss, restart, the
    // in-game restart, home, and play again; the summary after each step's pages have settled.
    std::vector<std::string> Round(bool lastFirst) {
        GameSession::listenersLastFirst = lastFirst;
        Prefs::DeleteAll();
        std::string error;
        auto game = Game::Create(GameOptions{}, error);
        EXPECT_NE(game, nullptr) << error;
        if (!game) return {};
        Scene& scene = game->scene();
        auto settle = [&] { scene.Advance(4.0, 0.025f); };
        settle();
        const std::vector<std::pair<const char*, std::function<void()>>> steps = {
            {"play", [&] { HomeLevelSelector::ClickedPlayButton.Raise(LevelManager::CurrentLevelData()); }},
            {"win", [&] { game->levelController()->Win(); }},
            {"continue", [&] { EndGameContinueButton::Clicked.Raise(); }},
            {"lose", [&] { game->levelController()->Lose(); }},
            {"restart", [&] { EndGameRestartButton::Clicked.Raise(); }},
            {"restart in play", [&] { InGameRestartButton::Clicked.Raise(); }},
            {"home", [&] { GoHomeButton::Clicked.Raise(); }},
            {"play again",
             [&] { HomeLevelSelector::ClickedPlayButton.Raise(LevelManager::CurrentLevelData()); }},
        };
        std::vector<std::string> seen{"start " + Summary(*game)};
        for (const auto& [name, step] : steps) {
            step();
            settle();
            seen.push_back(std::string(name) + " " + Summary(*game));
        }
        game.reset();
        GameSession::listenersLastFirst = false;
        return seen;
    }
};

}  // namespace

TEST_F(ListenerOrderTest, EveryStepEndsTheSameWithTheListenersCalledLastFirst) {
    const auto inOrder = Round(false);
    const auto lastFirst = Round(true);
    ASSERT_EQ(inOrder.size(), lastFirst.size());
    for (size_t i = 0; i < inOrder.size(); ++i) EXPECT_EQ(lastFirst[i], inOrder[i]);
}
