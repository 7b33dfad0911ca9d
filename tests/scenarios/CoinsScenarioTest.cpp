// Coins as a player meets them: the wallet on the home page and on the win page (counting up as
// the won coins land), and the lose page's offer to keep playing the same board for coins.
#include "ScenarioFixture.h"

#include "ui/UIEndLoseController.h"

using nlohmann::json;

namespace {

// The text of the one visible label whose path ends with `suffix` ("" when none or several).
std::string Label(const Trace& t, const std::string& suffix) {
    std::string found;
    int count = 0;
    for (auto& [path, text] : t.Final()["ui"]["labels"].items())
        if (path.size() >= suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0) {
            found = text.get<std::string>();
            ++count;
        }
    return count == 1 ? found : "";
}

json Row(const std::string& prefix, const std::string& colour, float z) {
    json cards = json::array();
    for (int i = 0; i < 3; ++i) cards.push_back(Card(prefix + std::to_string(i), "Default", colour, i - 1.0f, z));
    return cards;
}

json Join(json a, const json& b) {
    for (auto& c : b) a.push_back(c);
    return a;
}


}  // namespace

TEST(CoinsScenario, TheWalletShowsTheKeptCoinsOnTheWinPageOnceTheyLandAndAtHome) {
    json s = Scenario(InlineLevel(BlueObjective(3), 2), Row("b", "Blue", 10), json::array({{{"at", 4.0}, {"tap", "b1"}}}),
                      10.0);
    s["prefs"] = {{"Coins", 7}};
    Trace won = RunScenario(s);
    ASSERT_EQ(won.exitCode, 0);
    ASSERT_EQ(won.Final()["state"], "EndWin");
    const int kept = won.Final()["prefs"]["Coins"].get<int>();
    EXPECT_GT(kept, 7);
    EXPECT_EQ(Label(won, "WinPage/Safe/Card/Wallet/Amount"), std::to_string(kept));

    s["actions"].push_back({{"at", 10.0}, {"ui", "Pages/WinPage/Safe/Card/Home"}});
    s["until"] = 11.5;
    Trace home = RunScenario(s);
    ASSERT_EQ(home.Final()["state"], "Home");
    EXPECT_EQ(Label(home, "HomePage/Safe/Header/Wallet/Amount"), std::to_string(kept));
}

TEST(CoinsScenario, KeepPlayingGoesOnWithTheSameBoardForItsPrice) {
    // One move: the first row is a loss with 7 blue still to clear. Keep playing (25 coins,
    // 20 the price): the second row is still there and pops.
    json cards = Join(Row("b", "Blue", 12), Row("c", "Blue", 6));
    json actions = json::array({{{"at", 4.0}, {"tap", "b1"}},
                                {{"at", 6.0}, {"ui", "KeepPlayingButton"}},
                                {{"at", 7.0}, {"tap", "c1"}}});
    json s = Scenario(InlineLevel(BlueObjective(10), 1), cards, actions, 8.0);
    s["prefs"] = {{"Coins", 25}};
    Trace t = RunScenario(s);
    ASSERT_EQ(t.exitCode, 0);
    EXPECT_EQ(t.States(), (std::vector<std::string>{"Home", "InGame", "EndLose", "InGame"}));
    auto matches = t.Events("LevelController.OnCardMatchPostAnimation");
    ASSERT_EQ(matches.size(), 2u) << "the board was not kept";
    EXPECT_EQ(matches[1]["count"], 3);
    EXPECT_EQ(t.Final()["moves"], 4);
    EXPECT_EQ(t.Final()["prefs"]["Coins"], 5);
    EXPECT_EQ(t.Count("LevelManager.OnLoadLevelData"), 2) << "the start-up load and the play, nothing more";
}

TEST(CoinsScenario, TheLosePageSaysHowCloseItWasAndOffersToKeepPlayingOnlyWhenTheWalletPays) {
    json s = Scenario(InlineLevel(BlueObjective(4), 1), Row("b", "Blue", 12), json::array({{{"at", 4.0}, {"tap", "b1"}}}),
                      6.0);
    s["prefs"] = {{"Coins", 5}};
    Trace t = RunScenario(s);
    ASSERT_EQ(t.Final()["state"], "EndLose");
    EXPECT_EQ(Label(t, "LosePage/Safe/Card/Hint"), "So close! Only 1 left to clear.");
    EXPECT_EQ(Label(t, "LosePage/Safe/Card/KeepPlaying/Label"), "Keep playing: +5 moves");
    EXPECT_EQ(Label(t, "LosePage/Safe/Card/KeepPlaying/Price/Amount"), "20");
    EXPECT_EQ(t.Final()["ui"]["buttons"].value("Pages/LosePage/Safe/Card/KeepPlaying", true), false);
    EXPECT_EQ(t.Final()["ui"]["buttons"].value("Pages/LosePage/Safe/Card/Restart", false), true);
}

TEST(CoinsScenario, TheLoseWordsFollowTheProgressMade) {
    struct Case {
        int left, target;
        const char* words;
    };
    for (Case c : {Case{40, 40, "40 left to clear. Tap the biggest groups of the goal colours first."},
                   Case{30, 40, "30 left to clear. Tap the biggest groups of the goal colours first."},
                   Case{20, 40, "Good going: 20 left. Bigger groups of a goal colour clear more."},
                   Case{10, 40, "So close! Only 10 left to clear."},
                   Case{5, 100, "So close! Only 5 left to clear."},
                   Case{1, 3, "So close! Only 1 left to clear."}})
        EXPECT_EQ(UIEndLoseController::HintFor(c.left, c.target), c.words) << c.left << " of " << c.target;
}

TEST(CoinsScenario, ALevelKeptGoingCanStillBeWon) {
    // Lost with 3 of 6 blue cleared; kept going, the second row clears the rest: a win.
    json cards = Join(Row("b", "Blue", 12), Row("c", "Blue", 6));
    json actions = json::array({{{"at", 4.0}, {"tap", "b1"}},
                                {{"at", 6.0}, {"ui", "KeepPlayingButton"}},
                                {{"at", 7.0}, {"tap", "c1"}}});
    json s = Scenario(InlineLevel(BlueObjective(6), 1), cards, actions, 10.0);
    s["prefs"] = {{"Coins", 25}};
    Trace t = RunScenario(s);
    ASSERT_EQ(t.exitCode, 0);
    EXPECT_EQ(t.States(), (std::vector<std::string>{"Home", "InGame", "EndLose", "InGame", "EndWin"}));
}
