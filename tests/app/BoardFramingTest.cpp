// The board camera's framing in the real game: the screen the board was framed for keeps its
// look, and on a notched phone whose interface leaves the board less room the play field still
// sits between the in-game panel and the buttons.
#include "ui/BoardFraming.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assembly/Game.h"
#include "app/RunFolder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "levels/LevelDataContainer.h"
#include "ui/HomeLevelSelector.h"
#include "ui/ObjectivesUI.h"

using namespace Orbel;

namespace {

struct Case {
    Vector2Int screen;
    UI::SafeAreaInsets insets;
    bool framedAsTheScreen;  // the framing the board was authored for, untouched
};

TEST(BoardFraming, ThePlayFieldStaysBetweenThePanelAndTheButtons) {
    TemporaryDataFolder data("huddle-framing");
    ASSERT_FALSE(data.path.empty());
    Log::SetConsole(false);
    DataFolderScope scope(data.path);
    UI::SafeAreaInsets none{};
    UI::SafeAreaInsets notch{};
    notch.top = 88;
    notch.bottom = 68;
    UI::SafeAreaInsets tallNotch{};
    tallNotch.top = 141;
    tallNotch.bottom = 102;
    for (const Case& c : {Case{{720, 1280}, none, true}, Case{{1080, 2340}, none, true},
                          Case{{750, 1334}, notch, false}, Case{{1170, 2532}, tallNotch, false}}) {
        SCOPED_TRACE(std::to_string(c.screen.x) + "x" + std::to_string(c.screen.y) + " insets " +
                     std::to_string(c.insets.top) + "," + std::to_string(c.insets.bottom));
        GameOptions options;
        options.screenSize = c.screen;
        std::string error;
        std::unique_ptr<Game> game = Game::Create(options, error);
        ASSERT_TRUE(game) << error;
        UI::Screen::Of(game->scene()).SetInsetsOverride(c.insets);
        HomeLevelSelector::ClickedPlayButton.Raise(game->catalogue()->GetLevelData(0));
        for (int i = 0; i < 180; ++i) game->Tick();
        Camera* camera = game->camera();
        BoardFraming* framing = camera->gameObject()->GetComponent<BoardFraming>();
        ASSERT_TRUE(framing && framing->panel);
        if (c.framedAsTheScreen) {
            EXPECT_EQ(camera->framedMin(), Vector2(0));
            EXPECT_EQ(camera->framedSize(), Vector2(1));
        }
        Vector2 lo, hi;
        ASSERT_TRUE(framing->FieldOnScreen(*camera, lo, hi));
        const float panelBottom = framing->panel->RestingScreenRect().yMin();
        float buttonsTop = 0;
        for (UI::Image* button : {framing->panel->homeButton, framing->panel->replayButton})
            buttonsTop = std::max(
                buttonsTop, button->gameObject()->GetComponent<UI::RectTransform>()->screenRect().yMax());
        EXPECT_LE(hi.y, panelBottom + 0.5f) << "the field runs under the panel";
        EXPECT_GE(lo.y, buttonsTop - 0.5f) << "the field runs under the buttons";
        EXPECT_LE(panelBottom, c.screen.y - c.insets.top) << "the panel keeps inside the safe area";
        // A tap goes through the framing the board is drawn with: the ray through the field's
        // centre lands on the board at the point that shows there.
        const Ray ray = camera->ScreenPointToRay((lo + hi) * 0.5f);
        const Vector3 onBoard = ray.GetPoint(-ray.origin.y / ray.direction.y);
        const Vector3 back = camera->WorldToScreenPoint(onBoard);
        EXPECT_NEAR(back.x, (lo.x + hi.x) * 0.5f, 0.5f);
        EXPECT_NEAR(back.y, (lo.y + hi.y) * 0.5f, 0.5f);
    }
}

}  // namespace
