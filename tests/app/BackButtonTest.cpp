// The phone's Back in the game: a level goes home as the on-screen Home does, and only the home
// page lets the game leave.
#include "app/BackButton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assembly/Game.h"
#include "app/RunFolder.h"
#include "engine/core/Log.h"
#include "levels/GameManager.h"
#include "levels/LevelDataContainer.h"
#include "ui/HomeLevelSelector.h"

namespace {

TEST(BackButton, ALevelGoesHomeAndTheHomePageLetsTheGameLeave) {
    TemporaryDataFolder data("huddle-back");
    ASSERT_FALSE(data.path.empty());
    Orbel::Log::SetConsole(false);
    DataFolderScope scope(data.path);
    {
        std::string error;
        std::unique_ptr<Game> game = Game::Create(GameOptions{}, error);
        ASSERT_TRUE(game) << error;
        for (int i = 0; i < 30; ++i) game->Tick();
        ASSERT_EQ(GameManager::CurrentState(), GameState::Home);
        EXPECT_FALSE(GoBack(*game));
        HomeLevelSelector::ClickedPlayButton.Raise(game->catalogue()->GetLevelData(0));
        // Back while the page still slides in is taken (the game does not leave) and does nothing.
        game->Tick();
        EXPECT_TRUE(GoBack(*game));
        EXPECT_EQ(GameManager::CurrentState(), GameState::InGame);
        for (int i = 0; i < 120; ++i) game->Tick();
        EXPECT_TRUE(GoBack(*game));
        for (int i = 0; i < 30; ++i) game->Tick();
        EXPECT_EQ(GameManager::CurrentState(), GameState::Home);
    }
}

}  // namespace
