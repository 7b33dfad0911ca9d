// The level numbers the player reads: in play and on the win page they name the level being
// played; the home page names how far the player has come, and moves on as soon as a win is
// kept.
#include "ScenarioFixture.h"

using nlohmann::json;

namespace {

const char* const kInGameLabel = "Pages/InGamePage/Safe/Objectives/LevelTab/Label";
const char* const kHomeLabel = "Pages/HomePage/Safe/Tabs/LevelsTab/Progress/Label";
const char* const kHomeStrip = "Pages/HomePage/Safe/Tabs/LevelsTab/Progress/Steps/Step";
const char* const kWinTitle = "Pages/WinPage/Safe/Card/Title";
const char* const kWinHome = "Pages/WinPage/Safe/Card/Home";

// Eight levels asking for three blue cards in `moves` moves; the player has passed the first
// `passed` of them.
json Catalogue(int passed, int moves, json actions, double until) {
    json levels = json::object();
    json names = json::array();
    json prefs = {{"GlobalLevelIndex", passed}};
    for (int i = 0; i < 8; ++i) {
        const std::string name = "N" + std::to_string(i);
        levels[name] = InlineLevel(BlueObjective(3), moves);
        names.push_back(name);
        if (i <= passed) prefs["ProgressionData_" + name + "__Unlocked"] = 1;
    }
    return {{"levels", levels}, {"catalogue", names},         {"prefs", prefs},
            {"physics", {{"gravity", {0, 0}}}}, {"actions", actions}, {"until", until}};
}

// Three blue cards in a row, and a tap on the middle one at `tapAt`.
void AddRow(json& actions, double placeAt, double tapAt) {
    for (int i = 0; i < 3; ++i)
        actions.push_back(
            {{"at", placeAt}, {"place", Card("b" + std::to_string(i), "Default", "Blue", float(i - 1), 10)}});
    actions.push_back({{"at", tapAt}, {"tap", "b1"}});
}

std::string LabelText(const Trace& t, const std::string& path) {
    return t.Final()["ui"]["labels"].value(path, std::string("(not shown)"));
}

}  // namespace

TEST(LevelNumbers, AnEarlierLevelReplayedIsNamedByItsOwnNumberInPlayAndOnTheWinPage) {
    // Six levels passed; the player goes back to the second one and wins it again.
    json actions = json::array({{{"at", 0.5}, {"play", 1}}});
    AddRow(actions, 0.6, 4.0);
    Trace playing = RunScenario(Catalogue(6, 5, actions, 1.0));
    ASSERT_EQ(playing.exitCode, 0);
    EXPECT_EQ(LabelText(playing, kInGameLabel), "Level 2");
    Trace won = RunScenario(Catalogue(6, 5, actions, 8.5));
    ASSERT_EQ(won.Final()["state"], "EndWin");
    EXPECT_EQ(LabelText(won, kWinTitle), "Level 2 cleared!");
}

TEST(LevelNumbers, TheHomePageShowsTheFurthestLevelAndMovesOnAtOnceAfterAWin) {
    // Two levels passed: home reads level 3. The third level is played and won, the win page
    // names it, and home then reads level 4 without another level being loaded.
    json actions = json::array({{{"at", 0.5}, {"play", 2}}});
    AddRow(actions, 0.6, 4.0);
    actions.push_back({{"at", 9.0}, {"ui", kWinHome}});

    Trace atStart = RunScenario(Catalogue(2, 5, json::array(), 0.3));
    ASSERT_EQ(atStart.exitCode, 0);
    EXPECT_EQ(LabelText(atStart, kHomeLabel), "Level 3");
    EXPECT_EQ(LabelText(atStart, std::string(kHomeStrip) + "2/Number"), "3");

    Trace onWinPage = RunScenario(Catalogue(2, 5, actions, 8.5));
    ASSERT_EQ(onWinPage.Final()["state"], "EndWin");
    EXPECT_EQ(LabelText(onWinPage, kWinTitle), "Level 3 cleared!");

    Trace home = RunScenario(Catalogue(2, 5, actions, 10.5));
    ASSERT_EQ(home.exitCode, 0);
    ASSERT_EQ(home.Final()["state"], "Home");
    EXPECT_EQ(home.Count("LevelManager.OnLoadLevelData"), 2);  // the start-up load and the play
    EXPECT_EQ(home.Final()["prefs"]["GlobalLevelIndex"], 3);
    EXPECT_EQ(LabelText(home, kHomeLabel), "Level 4");
    EXPECT_EQ(LabelText(home, std::string(kHomeStrip) + "3/Number"), "4");
}
