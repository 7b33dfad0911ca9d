// The home screen driven like a player would, through the real input path: scroll the level
// list away and back, pick level 1, play it, win, go home (level 2 is then chosen), and open
// the leaderboard tab (its onboarding shows, the bubble the win raised goes).
#include "ScenarioFixture.h"

using nlohmann::json;

namespace {

constexpr const char* HOME = "Pages/HomePage";
constexpr const char* WIN_HOME = "Pages/WinPage/Safe/Card/Home";

json Catalogue(int count, json& levels) {
    json names = json::array();
    for (int i = 0; i < count; ++i) {
        const std::string name = "H" + std::to_string(i);
        levels[name] = InlineLevel(
            json::array({{{"cardData", {{"type", "Default"}, {"value", "Blue"}}}, {"targetAmount", 3}}}), 5);
        names.push_back(name);
    }
    return names;
}

json At(double t, json action) {
    action["at"] = t;
    return action;
}

json Drag(double t, float fromY, float toY, double seconds) {
    return At(t, {{"drag", {{"from", {360, fromY}}, {"to", {360, toY}}, {"seconds", seconds}}}});
}

}  // namespace

TEST(HomeScenario, ScrollPickPlayWinComeHomeAndOpenTheLeaderboard) {
    json levels = json::object();
    json catalogue = Catalogue(12, levels);
    const std::string bar = std::string(HOME) + "/Safe/TabBar/";
    json actions = json::array({
        // A finger pulls the list down: the later levels come into view and level 1 leaves it.
        Drag(0.5, 900, 400, 0.25),
        At(2.0, {{"ui", "HomeCellView"}, {"level", 0}}),
        // Pushed back up: the list springs back to its end, level 1 at the bottom.
        Drag(2.2, 400, 960, 0.25),
        At(4.0, {{"ui", "HomeCellView"}, {"level", 0}}),
        At(4.3, {{"ui", "text:Play level 1"}}),
        At(4.8, {{"place", Card("b0", "Default", "Blue", -1, 10)}}),
        At(4.8, {{"place", Card("b1", "Default", "Blue", 0, 10)}}),
        At(4.8, {{"place", Card("b2", "Default", "Blue", 1, 10)}}),
        At(7.5, {{"tap", "b1"}}),
        At(12.0, {{"ui", WIN_HOME}}),
        At(13.5, {{"ui", bar + "TabRanking"}}),
    });
    Trace t = RunScenario({{"levels", levels},
                           {"catalogue", catalogue},
                           {"physics", {{"gravity", {0, 0}}}},
                           {"actions", actions},
                           {"until", 15.0}});
    ASSERT_EQ(t.exitCode, 0);

    // Scrolled away, level 1's cell was out of view; back at the end, it was there to tap.
    std::vector<std::string> warnings = t.Logs("warning");
    ASSERT_EQ(std::count(warnings.begin(), warnings.end(),
                         "Scenario: no visible interface element 'HomeCellView' for level 0; its tap is skipped."),
              1);
    std::vector<json> clicks = t.Events("Button.Clicked");
    ASSERT_GE(clicks.size(), 3u);
    EXPECT_EQ(clicks[0]["button"].get<std::string>().rfind(std::string(HOME) + "/Safe/Tabs/LevelsTab/List", 0), 0u)
        << clicks[0];

    // The play button played level 1, which was won.
    ASSERT_EQ(t.Count("HomeLevelSelector.ClickedPlayButton"), 1);
    EXPECT_EQ(t.Events("HomeLevelSelector.ClickedPlayButton")[0]["level"], "H0");
    EXPECT_EQ(t.Count("LevelController.LevelClearEnd"), 1);
    std::vector<std::string> states;
    for (auto& e : t.Events("GameManager.GameStateChanged")) states.push_back(e["state"]);
    EXPECT_EQ(states, (std::vector<std::string>{"Home", "InGame", "EndWin", "Home"}));

    // Home again: the ranking tab is open over the list, its onboarding up.
    ASSERT_EQ(t.Count("UIPageSlide.ShowPage"), 1);
    EXPECT_EQ(t.Events("UIPageSlide.ShowPage")[0]["page"], "RankingTab");
    const json& ui = t.Final()["ui"];
    std::vector<std::string> pages = ui["pages"];
    EXPECT_NE(std::find(pages.begin(), pages.end(), "Home"), pages.end());
    EXPECT_NE(std::find(pages.begin(), pages.end(), "RankingTab"), pages.end());
    EXPECT_NE(std::find(pages.begin(), pages.end(), "Onboarding"), pages.end());
    EXPECT_EQ(std::find(pages.begin(), pages.end(), "LevelsTab"), pages.end());
    EXPECT_EQ(t.Final()["prefs"].value("DidShowLeaderboardOnboarding", 0), 1);
}

TEST(HomeScenario, ComingHomeAfterAWinChoosesTheNextLevel) {
    json levels = json::object();
    json catalogue = Catalogue(4, levels);
    json actions = json::array({
        At(0.3, {{"ui", "text:Play level 1"}}),
        At(0.8, {{"place", Card("b0", "Default", "Blue", -1, 10)}}),
        At(0.8, {{"place", Card("b1", "Default", "Blue", 0, 10)}}),
        At(0.8, {{"place", Card("b2", "Default", "Blue", 1, 10)}}),
        At(3.5, {{"tap", "b1"}}),
        At(8.0, {{"ui", WIN_HOME}}),
    });
    Trace t = RunScenario({{"levels", levels},
                           {"catalogue", catalogue},
                           {"physics", {{"gravity", {0, 0}}}},
                           {"actions", actions},
                           {"until", 9.5}});
    ASSERT_EQ(t.exitCode, 0);
    const json& labels = t.Final()["ui"]["labels"];
    EXPECT_EQ(labels.value(std::string(HOME) + "/Safe/Tabs/LevelsTab/PlayButton/Label", ""), "Play level 2");
    // The won level and the next one show their numbers; the others stay locked.
    const std::string cells = std::string(HOME) + "/Safe/Tabs/LevelsTab/List/Content/";
    EXPECT_EQ(labels.value(cells + "Level1/Number", ""), "1");
    EXPECT_EQ(labels.value(cells + "Level2/Number", ""), "2");
    EXPECT_FALSE(labels.contains(cells + "Level3/Number"));
}

TEST(HomeScenario, ASavedLastLevelThatIsLockedFallsBackToTheNearestUnlockedOne) {
    // An edited preference file: the last level is far past the catalogue's end, and only the
    // first level is open. The home page offers level 1, and its play button plays it.
    json levels = json::object();
    json catalogue = Catalogue(4, levels);
    const std::string play = std::string(HOME) + "/Safe/Tabs/LevelsTab/PlayButton";
    Trace t = RunScenario({{"levels", levels},
                           {"catalogue", catalogue},
                           {"prefs", {{"LastLoadedLevelIndex", 99}}},
                           {"physics", {{"gravity", {0, 0}}}},
                           {"actions", json::array({At(0.5, {{"ui", play}})})},
                           {"until", 1.5}});
    ASSERT_EQ(t.exitCode, 0);
    ASSERT_EQ(t.Logs("warning").size(), 1u);
    EXPECT_NE(t.Logs("warning")[0].find("level 0 is loaded instead"), std::string::npos) << t.Logs("warning")[0];
    auto played = t.Events("HomeLevelSelector.ClickedPlayButton");
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0]["level"], "H0");
    EXPECT_EQ(t.Final()["state"], "InGame");
    EXPECT_EQ(t.Final()["level"], "H0");
    EXPECT_EQ(t.Final()["prefs"]["LastLoadedLevelIndex"], 0);

    // Three levels open, the saved one locked past them: the nearest open one, level 3 (index 2).
    Trace near = RunScenario({{"levels", levels},
                              {"catalogue", catalogue},
                              {"prefs",
                               {{"LastLoadedLevelIndex", 3},
                                {"ProgressionData_H1__Unlocked", 1},
                                {"ProgressionData_H2__Unlocked", 1}}},
                              {"actions", json::array()},
                              {"until", 0.5}});
    ASSERT_EQ(near.exitCode, 0);
    EXPECT_EQ(near.Final()["level"], "H2");
    EXPECT_EQ(near.Final()["ui"]["labels"].value(play + "/Label", ""), "Play level 3");
}
