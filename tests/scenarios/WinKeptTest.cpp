// A win is kept the moment it is decided: its stars (the ones the win page shows, the level
// keeping the best of all its wins), the next level unlocked, the counter and its coins; the
// closing sweep and the win page only show it.
#include "ScenarioFixture.h"

using nlohmann::json;

namespace {

// Levels A and B asking for three blue cards; A is played from the home page at 0.5 s and won by
// its first move at 4 s (decided at 4.25 s, when the match's animation ends).
json WonOnItsFirstMove(int moves, double until, json prefs = json::object()) {
    json actions = json::array({{{"at", 0.5}, {"play", 0}}});
    for (int i = 0; i < 3; ++i)
        actions.push_back({{"at", 0.6}, {"place", Card("b" + std::to_string(i), "Default", "Blue", float(i - 1), 10)}});
    actions.push_back({{"at", 4.0}, {"tap", "b1"}});
    return {{"levels", {{"A", InlineLevel(BlueObjective(3), moves)}, {"B", InlineLevel(BlueObjective(3), moves)}}},
            {"catalogue", {"A", "B"}},
            {"prefs", prefs},
            {"physics", {{"gravity", {0, 0}}}},
            {"actions", actions},
            {"until", until}};
}

}  // namespace

TEST(WinKept, AGameStoppedDuringTheSweepKeepsTheWinAndItsCoins) {
    Trace t = RunScenario(WonOnItsFirstMove(5, 5.0));
    ASSERT_EQ(t.exitCode, 0);
    ASSERT_EQ(t.Count("LevelController.LevelClearStart"), 1);
    ASSERT_EQ(t.Count("LevelController.LevelClearEnd"), 0) << "stopped during the sweep";
    const json& prefs = t.Final()["prefs"];
    EXPECT_EQ(prefs.value("ProgressionData_A__StarCount", 0), 3);  // four moves left
    EXPECT_EQ(prefs.value("ProgressionData_B__Unlocked", 0), 1);
    EXPECT_EQ(prefs.value("GlobalLevelIndex", 0), 1);
    EXPECT_GT(prefs.value("Coins", 0), 0);
}

TEST(WinKept, TheWinPageShowsTheCoinsAlreadyKeptArrivingAndAddsNoMore) {
    Trace sweep = RunScenario(WonOnItsFirstMove(5, 5.0));
    Trace page = RunScenario(WonOnItsFirstMove(5, 9.0));
    ASSERT_EQ(page.Final()["state"], "EndWin");
    EXPECT_EQ(page.Final()["prefs"].value("Coins", 0), sweep.Final()["prefs"].value("Coins", -1));
}

TEST(WinKept, TheLevelKeepsTheStarsTheWinPageShowedOrBetterOnesItHadBefore) {
    struct Case {
        int moves;        // the level's moves: one is spent on the win
        int storedStars;  // from an earlier win (-1: never won)
        int shown;        // on the win page
        int kept;
    };
    for (const Case& c : {Case{2, -1, 2, 2}, Case{1, -1, 1, 1}, Case{2, 1, 2, 2}, Case{2, 3, 2, 3}, Case{9, 2, 3, 3}}) {
        json prefs = json::object();
        if (c.storedStars >= 0) prefs["ProgressionData_A__StarCount"] = c.storedStars;
        // The win page at 8.75 s: entered at 6.75 s, its three stars have popped in by 8.65 s.
        Trace t = RunScenario(WonOnItsFirstMove(c.moves, 8.75, prefs));
        ASSERT_EQ(t.Final()["state"], "EndWin") << c.moves << " moves";
        EXPECT_EQ(t.Final()["ui"]["stars"], c.shown) << c.moves << " moves, stored " << c.storedStars;
        EXPECT_EQ(t.Final()["prefs"].value("ProgressionData_A__StarCount", 0), c.kept)
            << c.moves << " moves, stored " << c.storedStars;
    }
}

TEST(WinKept, ATapDuringTheSweepSpendsNoMoveOfTheWinAlreadyKept) {
    json s = WonOnItsFirstMove(3, 8.75);
    for (int i = 0; i < 3; ++i)
        s["actions"].push_back(
            {{"at", 0.6}, {"place", Card("g" + std::to_string(i), "Default", "Green", float(i - 1), 14)}});
    s["actions"].push_back({{"at", 5.5}, {"tap", "g1"}});
    Trace t = RunScenario(s);
    ASSERT_EQ(t.Final()["state"], "EndWin");
    EXPECT_EQ(t.Count("LevelController.OnCardMatchPostAnimation"), 1);
    EXPECT_EQ(t.Final()["moves"], 2);
    EXPECT_EQ(t.Final()["ui"]["stars"], 2);
    EXPECT_EQ(t.Final()["prefs"].value("ProgressionData_A__StarCount", 0), 2);
}
