// The level numbers the player reads: in play and on the end pages they name the level being
// played; the home page names how far the player has come, and moves on as soon as a win is
// kept.
#include "ScenarioFixture.h"

using nlohmann::json;

namespace {

const char* const kInGameLabel = "Pages/InGamePage/Safe/Objectives/LevelTab/Label";
const char* const kHomeLabel = "Pages/HomePage/Safe/Tabs/LevelsTab/Progress/Label";
const char* const kHomeStrip = "Pages/HomePage/Safe/Tabs/LevelsTab/Progress/Steps/Step";
const char* const kLoseStrip = "Pages/LosePage/Safe/Card/Progress/Steps/Step";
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

std::string Label(const Trace& t, const std::string& path) {
    return t.Final()["ui"]["labels"].value(path, std::string("(not shown)"));
}

}  // namespace

TEST(LevelNumbers, AnEarlierLevelReplayedIsNamedByItsOwnNumberInPlayAndOnTheLosePage) {
    // Six levels passed; the player goes back to the second one.
    Trace playing = RunScenario(Catalogue(6, 1, json::array({{{"at", 0.5}, {"play", 1}}}), 1.0));
    ASSERT_EQ(playing.exitCode, 0);
    EXPECT_EQ(Label(playing, kInGameLabel), "Level 2");

    // Its only move clears three green cards, not the blue ones asked for: lost. The lose
    // page's strip is the block around level 2 (1 to 5), not the one around level 7.
    json lose = json::array({{{"at", 0.5}, {"play", 1}}});
    for (int i = 0; i < 3; ++i)
        lose.push_back({{"at", 0.6}, {"place", Card("g" + std::to_string(i), "Default", "Green", float(i - 1), 10)}});
    lose.push_back({{"at", 4.0}, {"tap", "g1"}});
    Trace lost = RunScenario(Catalogue(6, 1, lose, 7.0));
    ASSERT_EQ(lost.exitCode, 0);
    ASSERT_EQ(lost.Final()["state"], "EndLose");
    EXPECT_EQ(Label(lost, std::string(kLoseStrip) + "0/Number"), "1");
    EXPECT_EQ(Label(lost, std::string(kLoseStrip) + "4/Number"), "5");
}

TEST(LevelNumbers, TheHomePageShowsTheFurthestLevelAndMovesOnAtOnceAfterAWin) {
    // Two levels passed: home reads level 3. The third level is played and won, the win page
    // names it, and home then reads level 4 without another level being loaded.
    json actions = json::array({{{"at", 0.5}, {"play", 2}}});
    AddRow(actions, 0.6, 4.0);
    actions.push_back({{"at", 9.0}, {"ui", kWinHome}});

    Trace atStart = RunScenario(Catalogue(2, 5, json::array(), 0.3));
    ASSERT_EQ(atStart.exitCode, 0);
    EXPECT_EQ(Label(atStart, kHomeLabel), "Level 3");
    EXPECT_EQ(Label(atStart, std::string(kHomeStrip) + "2/Number"), "3");

    Trace onWinPage = RunScenario(Catalogue(2, 5, actions, 8.5));
    ASSERT_EQ(onWinPage.Final()["state"], "EndWin");
    EXPECT_EQ(Label(onWinPage, kWinTitle), "Level 3 cleared!");

    Trace home = RunScenario(Catalogue(2, 5, actions, 10.5));
    ASSERT_EQ(home.exitCode, 0);
    ASSERT_EQ(home.Final()["state"], "Home");
    EXPECT_EQ(home.Count("LevelManager.OnLoadLevelData"), 2);  // the start-up load and the play
    EXPECT_EQ(home.Final()["prefs"]["GlobalLevelIndex"], 3);
    EXPECT_EQ(Label(home, kHomeLabel), "Level 4");
    EXPECT_EQ(Label(home, std::string(kHomeStrip) + "3/Number"), "4");
}
