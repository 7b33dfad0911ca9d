// A whole round through the game's pages, pressed as a player would (the `ui` actions take the
// real input path): play from the home page, win, go on to the next level, lose it, restart,
// and go home; checked through the trace and the final "ui" block.
#include "ScenarioFixture.h"

using nlohmann::json;

namespace {

const char* const kHomePlay = "Pages/HomePage/Safe/Tabs/LevelsTab/PlayButton";
const char* const kReplay = "Pages/InGamePage/Safe/Replay";
const char* const kInGameHome = "Pages/InGamePage/Safe/Home";
const char* const kContinue = "Pages/WinPage/Safe/Card/Continue";
const char* const kLoseRestart = "Pages/LosePage/Safe/Card/Restart";

json Level(int moves, int blueToClear) {
    json level = InlineLevel(json::array({{{"cardData", {{"type", "Default"}, {"value", "Blue"}}},
                                           {"targetAmount", blueToClear}}}),
                             moves);
    return level;
}

// Three blue cards in a row under the screen's centre, named with `tag`.
std::vector<json> Row(const std::string& tag, double at) {
    std::vector<json> out;
    for (int i = 0; i < 3; ++i)
        out.push_back({{"at", at}, {"place", Card(tag + std::to_string(i), "Default", "Blue", float(i - 1), 10)}});
    return out;
}


std::vector<std::string> ClickedButtons(const Trace& t) {
    std::vector<std::string> out;
    for (auto& e : t.Events("Button.Clicked")) out.push_back(e["button"]);
    return out;
}

json Round(double until, const std::string& winContinue = kContinue) {
    json actions = json::array();
    auto add = [&](std::vector<json> more) {
        for (auto& a : more) actions.push_back(a);
    };
    actions.push_back({{"at", 0.5}, {"ui", kHomePlay}});
    add(Row("a", 0.6));
    actions.push_back({{"at", 3.8}, {"tap", "a1"}});        // the level is won: the win clear runs
    actions.push_back({{"at", 4.6}, {"ui", kReplay}});      // held during the win clear
    actions.push_back({{"at", 4.7}, {"ui", kInGameHome}});  // held too
    actions.push_back({{"at", 7.5}, {"ui", winContinue}});
    add(Row("b", 7.7));
    actions.push_back({{"at", 11.0}, {"tap", "b1"}});  // the only move: not enough, the level is lost
    actions.push_back({{"at", 13.0}, {"ui", kLoseRestart}});
    actions.push_back({{"at", 16.5}, {"ui", kInGameHome}});
    return {{"levels", {{"A", Level(3, 3)}, {"B", Level(1, 6)}}},
            {"catalogue", {"A", "B"}},
            {"physics", {{"gravity", {0, 0}}}},
            {"actions", actions},
            {"until", until}};
}

TEST(RoundThroughPages, PlayWinContinueLoseRestartAndGoHome) {
    Trace t = RunScenario(Round(18.5));
    ASSERT_EQ(t.exitCode, 0);
    EXPECT_EQ(t.States(), (std::vector<std::string>{"Home", "InGame", "EndWin", "InGame", "EndLose", "InGame", "Home"}));
    // Every press reached its button through the input path, except the two held during the
    // win clear.
    EXPECT_EQ(ClickedButtons(t), (std::vector<std::string>{kHomePlay, kContinue, kLoseRestart, kInGameHome}));
    EXPECT_EQ(t.Count("HomeLevelSelector.ClickedPlayButton"), 1);
    EXPECT_EQ(t.Count("EndGameContinueButton.Clicked"), 1);
    EXPECT_EQ(t.Count("EndGameRestartButton.Clicked"), 1);
    EXPECT_EQ(t.Count("GoHomeButton.Clicked"), 1);
    EXPECT_EQ(t.Count("InGameRestartButton.Clicked"), 0);
    // Loads: the start-up level, A played, B on continue, B again on restart.
    std::vector<std::string> loads;
    for (auto& e : t.Events("LevelManager.OnLoadLevelData")) loads.push_back(e.value("level", ""));
    EXPECT_EQ(loads, (std::vector<std::string>{"A", "A", "B", "B"}));
    // Three plays, three starts: the level loaded behind the home page is not one.
    std::vector<std::string> started;
    for (auto& e : t.Events("Analytics.LevelStarted")) started.push_back(e["levelKey"]);
    EXPECT_EQ(started, (std::vector<std::string>{"0_A", "1_B", "1_B"}));
    EXPECT_TRUE(t.Logs("error").empty()) << t.Logs("error")[0];
    EXPECT_EQ(t.Count("LevelController.LevelClearEnd"), 1);
    EXPECT_EQ(t.Count("LevelController.LevelFail"), 1);

    const json& ui = t.Final()["ui"];
    EXPECT_EQ(t.Final()["state"], "Home");
    EXPECT_EQ(ui["pages"], json::array({"Home", "LevelsTab"}));  // the home page and its level list tab
    EXPECT_EQ(ui["stars"], 0);
}

TEST(RoundThroughPages, HomeAfterTheLastLevelIsWonFocusesItWithoutAnError) {
    // A catalogue of one level: won, the win page offers home, and the list keeps that level.
    json s = Round(10.0);
    s["catalogue"] = {"A"};
    Trace t = RunScenario(s);
    ASSERT_EQ(t.exitCode, 0);
    EXPECT_EQ(ClickedButtons(t), (std::vector<std::string>{kHomePlay, kContinue}));
    EXPECT_EQ(t.Final()["state"], "Home");
    EXPECT_TRUE(t.Logs("error").empty()) << t.Logs("error")[0];
    EXPECT_EQ(t.Final()["ui"]["labels"]["Pages/HomePage/Safe/Tabs/LevelsTab/PlayButton/Label"], "Play level 1");
}

TEST(RoundThroughPages, APressJustAfterContinueLandsOnTheNextLevelsIntroNotOnItsBoard) {
    // An impatient player presses again right after Continue, where a card of the next level
    // already stands: the next level's dimmed intro takes the press, no move is spent.
    json s = Round(9.0);
    s["actions"].push_back({{"at", 7.55}, {"place", Card("c0", "Default", "Green", -1, 10)}});
    s["actions"].push_back({{"at", 7.55}, {"place", Card("c1", "Default", "Green", 0, 10)}});
    s["actions"].push_back({{"at", 7.55}, {"place", Card("c2", "Default", "Green", 1, 10)}});
    s["actions"].push_back({{"at", 7.8}, {"tap", "c1"}});
    Trace t = RunScenario(s);
    ASSERT_EQ(t.exitCode, 0);
    ASSERT_EQ(t.Final()["level"], "B");
    EXPECT_EQ(t.Final()["moves"], 1);
    EXPECT_EQ(t.Count("LevelController.OnCardMatchPostAnimation"), 1);  // only level A's win
}

TEST(RoundThroughPages, AClassNameAlsoFindsItsDerivedClasses) {
    // The win page's button is a continue-or-home button, which is a continue button.
    Trace t = RunScenario(Round(9.0, "EndGameContinueButton"));
    ASSERT_EQ(t.exitCode, 0);
    EXPECT_EQ(t.Count("EndGameContinueButton.Clicked"), 1);
    EXPECT_EQ(ClickedButtons(t), (std::vector<std::string>{kHomePlay, kContinue}));
    EXPECT_TRUE(t.Logs("warning").empty());
}

TEST(RoundThroughPages, TheWinPageShowsTheLevelFromOneItsMovesAndStars) {
    // Stop on the win page: A won with 2 moves left, two stars lit.
    Trace t = RunScenario(Round(7.4));
    ASSERT_EQ(t.exitCode, 0);
    EXPECT_EQ(t.Final()["state"], "EndWin");
    const json& ui = t.Final()["ui"];
    EXPECT_EQ(ui["pages"], json::array({"EndWin"}));
    EXPECT_EQ(ui["labels"]["Pages/WinPage/Safe/Card/Title"], "Level 1 cleared!");
    EXPECT_EQ(ui["labels"]["Pages/WinPage/Safe/Card/MovesLeft"], "Moves left: 2");
    EXPECT_EQ(ui["labels"]["Pages/WinPage/Safe/Card/Continue/Label"], "Continue");
    EXPECT_EQ(ui["stars"], 2);
    EXPECT_EQ(ui["buttons"][kContinue], true);
    // The in-game page is gone, its buttons with it.
    EXPECT_FALSE(ui["buttons"].contains(kReplay));
}

TEST(RoundThroughPages, TheLosePageOffersARestart) {
    Trace t = RunScenario(Round(12.8));
    ASSERT_EQ(t.exitCode, 0);
    EXPECT_EQ(t.Final()["state"], "EndLose");
    const json& ui = t.Final()["ui"];
    EXPECT_EQ(ui["pages"], json::array({"EndLose"}));
    EXPECT_EQ(ui["labels"]["Pages/LosePage/Safe/Card/Title"], "Out of moves");
    EXPECT_EQ(ui["buttons"][kLoseRestart], true);
}

}  // namespace
