// The match pipeline end to end: taps through the real tap path, events in order, timings.
#include "ScenarioFixture.h"

using nlohmann::json;

namespace {

// The ids count up from zero and the cards stand one unit apart, so Row("b", "Blue", 5, -2, 8)
// gives b0 to b4 at x = -2, -1, 0, 1, 2, all at depth 8. The taps below name cards by these ids.
json Row(const std::string& prefix, const std::string& colour, int count, float x0, float z) {
    json cards = json::array();
    for (int i = 0; i < count; ++i)
        cards.push_back(Card(prefix + std::to_string(i), "Default", colour, x0 + i * 1.0f, z));
    return cards;
}

}  // namespace

TEST(MatchPipeline, FiveCardMatchLeavesAHorizontalCleanerAndFourRandomCards) {
    Trace t = RunScenario(Scenario(InlineLevel(BlueObjective(50), 10), Row("b", "Blue", 5, -2, 8),
                                   json::array({{{"at", 4.0}, {"tap", "b2"}}}), 5.0));
    ASSERT_EQ(t.exitCode, 0);
    EXPECT_EQ(t.Count("LevelController.OnDespawnCard"), 5);
    EXPECT_EQ(t.Board("HorizontalCleaner"), 1);
    EXPECT_EQ(t.Board("Default"), 4);  // the four random replacements (red)
    EXPECT_EQ(t.Final()["moves"], 9);
    EXPECT_EQ(t.Final()["objectives"][0]["remaining"], 45);
}

TEST(MatchPipeline, TwoCardGroupOnlyWobbles) {
    Trace t = RunScenario(Scenario(InlineLevel(BlueObjective(50), 10), Row("b", "Blue", 2, 0, 8),
                                   json::array({{{"at", 4.0}, {"tap", "b0"}}}), 5.0));
    EXPECT_EQ(t.Count("PlayerController.OnClickedCard"), 1);
    // Only the load's full move count; no move spent, nothing despawned or counted.
    EXPECT_EQ(t.Count("LevelData.MoveCountUpdated"), 2);
    EXPECT_EQ(t.Count("LevelController.OnDespawnCard"), 0);
    EXPECT_EQ(t.Count("ObjectivesController.OnUpdate"), 0);
    EXPECT_EQ(t.Board("Default"), 2);
    // The player hears that the tap was taken: a soft wobble, in the same frame as the tap.
    std::vector<json> sounds;
    for (auto& e : t.Events("GameSounds.Played"))
        if (e["t"].get<double>() >= 4.0) sounds.push_back(e);  // the tap, not the play button's click
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0]["sound"], "wobble");
    EXPECT_LT(sounds[0]["volume"].get<double>(), 0.75);
    EXPECT_EQ(sounds[0]["t"], t.Events("PlayerController.OnClickedCard")[0]["t"]);
}

TEST(MatchPipeline, AcceptedTapRaisesItsEventsInOrder) {
    json cards = Row("b", "Blue", 3, -1, 8);
    cards.push_back(Card("box", "SimpleBox", "None", -1, 9));
    Trace t = RunScenario(Scenario(InlineLevel(BlueObjective(50), 10), cards,
                                   json::array({{{"at", 4.0}, {"tap", "b1"}}}), 5.0));
    std::vector<std::string> names = t.EventNames(4.0);
    std::vector<std::string> expected = {"PlayerController.OnClickedCard",
                                         "LevelData.MoveCountUpdated",
                                         "LevelController.OnDespawnCard",
                                         "LevelController.OnDespawnCard",
                                         "LevelController.OnDespawnCard",
                                         "LevelController.OnDespawnCard",
                                         "LevelController.OnCardMatchPostAnimation",
                                         "GameSounds.Played",  // the pop
                                         "ObjectivesController.OnUpdate"};
    EXPECT_EQ(names, expected);
    auto despawns = t.Events("LevelController.OnDespawnCard");
    ASSERT_EQ(despawns.size(), 4u);
    EXPECT_NEAR(despawns[0]["t"].get<double>() - 4.0, 0.25, 0.02);
    EXPECT_EQ(despawns[3]["card"]["id"], "box");  // default cards first, then the box
    EXPECT_EQ(t.Board("Default"), 4);             // four random replacements
    EXPECT_EQ(t.Board("SimpleBox"), 0);
}

TEST(MatchPipeline, PlacedCardsKeepTheirIdsThroughTheirMatchAndLoseThemWhenRespawned) {
    Trace t = RunScenario(Scenario(InlineLevel(BlueObjective(50), 10), Row("b", "Blue", 3, -1, 8),
                                   json::array({{{"at", 4.0}, {"tap", "b1"}}, {{"at", 5.0}, {"tap", "b1"}}}), 5.5));
    ASSERT_EQ(t.exitCode, 0);
    auto post = t.Events("LevelController.OnCardMatchPostAnimation");
    ASSERT_EQ(post.size(), 1u);
    EXPECT_EQ(post[0]["card"]["id"], "b1");  // after every card of the match went back to the pool
    std::vector<json> despawned;
    for (auto& e : t.Events("LevelController.OnDespawnCard")) despawned.push_back(e["card"]["id"]);
    EXPECT_EQ(despawned, (std::vector<json>{"b1", "b0", "b2"}));  // the tapped card first
    // The pooled bodies came back as the replacements: the late tap on the old id reaches none.
    EXPECT_EQ(t.Count("PlayerController.OnClickedCard"), 1);
    ASSERT_EQ(t.Logs("warning").size(), 1u);
    EXPECT_NE(t.Logs("warning")[0].find("'\"b1\"' is not on the board"), std::string::npos) << t.Logs("warning")[0];
}

TEST(MatchPipeline, SecondTapDuringTheAnimationCountsNothingTwice) {
    Trace t =
        RunScenario(Scenario(InlineLevel(BlueObjective(50), 10), Row("b", "Blue", 3, -1, 8),
                             json::array({{{"at", 4.0}, {"tap", "b1"}}, {{"at", 4.1}, {"tap", "b0"}}}), 5.0));
    EXPECT_EQ(t.Count("LevelController.OnDespawnCard"), 3);
    EXPECT_EQ(t.Final()["moves"], 9);
    EXPECT_EQ(t.Final()["objectives"][0]["remaining"], 47);
}

TEST(MatchPipeline, LastMoveWinsWhenItMeetsTheLastObjective) {
    Trace t = RunScenario(Scenario(InlineLevel(BlueObjective(3), 1), Row("b", "Blue", 3, -1, 8),
                                   json::array({{{"at", 4.0}, {"tap", "b0"}}}), 8.0));
    EXPECT_EQ(t.Count("LevelController.LevelClearStart"), 1);
    EXPECT_EQ(t.Count("LevelController.LevelFail"), 0);
    auto start = t.Events("LevelController.LevelClearStart");
    auto end = t.Events("LevelController.LevelClearEnd");
    ASSERT_EQ(end.size(), 1u);
    // No explosive on the board: the clear takes two seconds.
    EXPECT_NEAR(end[0]["t"].get<double>() - start[0]["t"].get<double>(), 2.0, 0.05);
    EXPECT_EQ(t.Final()["state"], "EndWin");
    EXPECT_EQ(t.Final()["prefs"]["ProgressionData_T__StarCount"], 1);  // won with no move left
    EXPECT_EQ(t.Count("Analytics.LevelFinished"), 1);
}

TEST(MatchPipeline, LastMoveLossIsAnnouncedAfterThreeQuartersOfASecond) {
    Trace t = RunScenario(Scenario(InlineLevel(BlueObjective(10), 1), Row("b", "Blue", 3, -1, 8),
                                   json::array({{{"at", 4.0}, {"tap", "b0"}}}), 6.0));
    auto post = t.Events("LevelController.OnCardMatchPostAnimation");
    auto fail = t.Events("LevelController.LevelFail");
    ASSERT_EQ(post.size(), 1u);
    ASSERT_EQ(fail.size(), 1u);
    EXPECT_NEAR(fail[0]["t"].get<double>() - post[0]["t"].get<double>(), 0.75, 0.03);
    EXPECT_EQ(t.Final()["state"], "EndLose");
    EXPECT_EQ(t.Count("LevelController.LevelClearStart"), 0);
}

TEST(MatchPipeline, NoMatchStartsOnceTheMovesAreSpent) {
    json cards = Row("b", "Blue", 3, -3, 8);
    for (auto& c : Row("g", "Green", 3, -3, 12)) cards.push_back(c);
    Trace t =
        RunScenario(Scenario(InlineLevel(BlueObjective(10), 1), cards,
                             json::array({{{"at", 4.0}, {"tap", "b0"}}, {{"at", 4.5}, {"tap", "g0"}}}), 6.0));
    EXPECT_EQ(t.Final()["moves"], 0);
    EXPECT_EQ(t.Count("LevelController.LevelFail"), 1);
    EXPECT_EQ(t.Count("LevelController.OnCardMatchPostAnimation"), 1);
}

TEST(MatchPipeline, ATapDuringTheLevelsIntroSkipsItAndSpendsNoMove) {
    // The intro (dimmed board, objectives sliding in) would run 2.95 s from the play at 0.1 s:
    // the tap at 1 s reaches no card and ends it; the next one is a match.
    Trace t = RunScenario(Scenario(InlineLevel(BlueObjective(50), 10), Row("b", "Blue", 3, -1, 8),
                                   json::array({{{"at", 1.0}, {"tap", "b1"}}, {{"at", 1.2}, {"tap", "b1"}}}), 2.0));
    ASSERT_EQ(t.exitCode, 0);
    auto clicked = t.Events("PlayerController.OnClickedCard");
    ASSERT_EQ(clicked.size(), 1u);
    EXPECT_NEAR(clicked[0]["t"].get<double>(), 1.2, 0.02);
    EXPECT_EQ(t.Final()["moves"], 9);
    // Ended, not hidden: the home and replay buttons are up with the panel.
    EXPECT_EQ(t.Final()["ui"]["buttons"]["Pages/InGamePage/Safe/Home"], true);
}
