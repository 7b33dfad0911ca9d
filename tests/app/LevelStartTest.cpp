// A level starts the same whatever the scene played before it: loaded after other levels were
// played (cards recycled by the pool, tweens and routines run, the physics world busy), it
// gives the trace it gives when it is the first thing played.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Autoplay.h"
#include "assembly/Game.h"
#include "app/PlayTrace.h"
#include "app/RunFolder.h"
#include "engine/core/Log.h"
#include "engine/input/TapInput.h"
#include "levels/LevelDataContainer.h"
#include "ui/Buttons.h"
#include "ui/HomeLevelSelector.h"

namespace {

// Plays catalogue level `index` from the play button for `frames` frames, tapping where the
// greedy player would every 50 frames; the trace from the load on, each line with the frame
// counted from the press and without its time stamp.
std::vector<std::string> PlayLevel(Game& game, int index, int frames) {
    PlayTrace trace(game);
    HomeLevelSelector::ClickedPlayButton.Raise(game.catalogue()->GetLevelData(index));
    for (int frame = 0; frame < frames; ++frame) {
        trace.Frame(frame);
        Orbel::Vector2 point;
        if (frame % 50 == 49 && SuggestTap(game, point)) Orbel::TapInput::InjectTap(point);
        game.Tick();
    }
    trace.Board();
    std::vector<std::string> out;
    for (auto& [frame, text] : trace.lines)
        out.push_back(std::to_string(frame) + " " + text.substr(text.find(' ') + 1));
    return out;
}

struct FreshGame {
    TemporaryDataFolder folder{"huddle-level-start"};
    DataFolderScope scope{folder.path};
    std::unique_ptr<Game> game;
    FreshGame() {
        StartFreshRun(1);
        std::string error;
        game = Game::Create(GameOptions{}, error);
        EXPECT_TRUE(game) << error;
        game->Tick();
    }
};

// Levels with plain cards, locks and keys, bombs and boxes; before them, in the other game,
// levels with cleaners and bombs played for frame counts that leave the physics steps out of
// phase with the first game's.
TEST(LevelStart, ALevelAfterOtherLevelsGivesTheTraceItGivesFirst) {
    Orbel::Log::SetConsole(false);
    for (int level : {1, 7, 13}) {
        std::vector<std::string> first, after;
        {
            FreshGame g;
            first = PlayLevel(*g.game, level, 900);
        }
        {
            FreshGame g;
            for (auto [other, frames] : {std::pair{0, 333}, std::pair{8, 519}}) {
                PlayLevel(*g.game, other, frames);
                GoHomeButton::Clicked.Raise();
                for (int i = 0; i < 37; ++i) g.game->Tick();
            }
            after = PlayLevel(*g.game, level, 900);
        }
        ASSERT_GT(first.size(), 30u);
        EXPECT_EQ(first, after) << "level " << level;
    }
    Orbel::Log::SetConsole(true);
}

}  // namespace
