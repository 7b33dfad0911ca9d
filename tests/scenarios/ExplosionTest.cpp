// Explosions, the explosion queue, merges and the lock-and-key hand-off, through scenarios.
#include "ScenarioFixture.h"

using nlohmann::json;

namespace {
// Time of the event's first occurrence, or -1 when it never came. Tests that subtract such times
// first assert that the starting one is above 0, so a missing event is not taken for a moment.
double FirstTime(const Trace& t, const std::string& event) {
    auto e = t.Events(event);
    return e.empty() ? -1 : e.front()["t"].get<double>();
}
}  // namespace

TEST(Explosions, CleanerWhoseLineHoldsABombLosesOnlyAfterTheBombHasGoneOff) {
    // The cleaner and the bomb share z 8, so the blast reaches the bomb; the blue card at z 16 is
    // out of line. With 50 blue to clear and a single move, the tap can only end in a loss.
    json cards = json::array({Card("h", "HorizontalCleaner", "Special", -3, 8),
                              Card("bomb", "Bomb", "Special", 3, 8), Card("far", "Default", "Blue", 0, 16)});
    Trace t = RunScenario(Scenario(InlineLevel(json::array({ObjectiveOf("Default", "Blue", 50)}), 1), cards,
                                   json::array({{{"at", 4.0}, {"tap", "h"}}}), 8.0));
    auto prepares = t.Events("LevelController.OnPrepareToDespawnCard");
    // Two prepares, cleaner then bomb: the far card was not touched.
    ASSERT_EQ(prepares.size(), 2u);
    EXPECT_EQ(prepares[0]["card"]["id"], "h");
    EXPECT_EQ(prepares[1]["card"]["id"], "bomb");
    auto fail = t.Events("LevelController.LevelFail");
    ASSERT_EQ(fail.size(), 1u);
    // The bomb waited its full minimum time after being queued, then the loss followed it.
    EXPECT_GE(prepares[1]["t"].get<double>() - prepares[0]["t"].get<double>(), 1.0);
    // The loss has its own wait of about 0.75 s, counted here from after the bomb, so 0.7 leaves a
    // little slack.
    EXPECT_GT(fail[0]["t"].get<double>(), prepares[1]["t"].get<double>() + 0.7);
    EXPECT_EQ(t.Final()["state"], "EndLose");
}

TEST(Explosions, TapsAreIgnoredWhileAnExplosiveIsQueued) {
    // The blue row at z 14 is a valid group of three outside the cleaner's line, so only the
    // queued bomb can be the reason its tap fails.
    json cards = json::array({Card("h", "HorizontalCleaner", "Special", -3, 8),
                              Card("bomb", "Bomb", "Special", 3, 8), Card("b0", "Default", "Blue", -1, 14),
                              Card("b1", "Default", "Blue", 0, 14), Card("b2", "Default", "Blue", 1, 14)});
    Trace t =
        RunScenario(Scenario(InlineLevel(json::array({ObjectiveOf("Default", "Blue", 50)}), 5), cards,
                             json::array({{{"at", 4.0}, {"tap", "h"}}, {{"at", 4.6}, {"tap", "b1"}}}), 5.0));
    // Both clicks are reported; being refused shows in the moves, which go from 5 to 4 and not to
    // 3.
    EXPECT_EQ(t.Count("PlayerController.OnClickedCard"), 2);
    EXPECT_EQ(t.Final()["moves"], 4);  // only the cleaner's tap was taken
    EXPECT_EQ(t.Final()["queue"].size(), 1u);
    EXPECT_EQ(t.Final()["queue"][0]["id"], "bomb");
}

TEST(Explosions, TwoHorizontalCleanersMergeIntoAPlusCleanerAndTwoPlusCleanersIntoABomb) {
    struct Case {
        const char* kind;
        const char* result;
    } cases[] = {{"HorizontalCleaner", "PlusCleaner"}, {"PlusCleaner", "Bomb"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Placed one unit apart, the pair touches and merges by itself, with no tap in the
        // scenario.
        json cards = json::array({Card("a", c.kind, "Special", 0, 8), Card("b", c.kind, "Special", 1.0f, 8)});
        Trace t = RunScenario(Scenario(InlineLevel(json::array({ObjectiveOf("Default", "Blue", 50)}), 5), cards,
                                       json::array(), 1.5));
        EXPECT_EQ(t.Count("CardExplosive.FinishedMergingMovement"), 1);
        EXPECT_EQ(t.Board(c.result), 1);
        EXPECT_EQ(t.Board(c.kind), 0);
        EXPECT_EQ(t.Board("Default"), 1);  // the one random card of the merge
        // The two despawns are the merged pair. No move is spent, so the count below stays at 5.
        EXPECT_EQ(t.Count("LevelController.OnDespawnCard"), 2);
        EXPECT_EQ(t.Final()["moves"], 5);
    }
}

TEST(Explosions, LockAndKeyCountAtTheStartAndLeaveWhenTheAbsorptionEnds) {
    json cards = json::array({Card("lock", "Lock", "Special", 0, 8), Card("key", "Key", "Special", 1.0f, 8),
                              Card("b", "Default", "Blue", -4, 16)});
    // The single blue card cannot meet the goal of 30, which keeps the level open after the lock
    // objective is met and lets the whole absorption be observed.
    json objectives = json::array({ObjectiveOf("Lock", "None", 1), ObjectiveOf("Default", "Blue", 30)});
    Trace t = RunScenario(Scenario(InlineLevel(objectives, 5), cards, json::array(), 3.0));
    double started = FirstTime(t, "CardLockKey.StartedMatching");
    double finished = FirstTime(t, "CardLockKey.FinishedMatching");
    ASSERT_GT(started, 0);
    // The absorption lasts 1.6 s; the tolerance allows for events falling on whole steps.
    EXPECT_NEAR(finished - started, 1.6, 0.03);
    auto updates = t.Events("ObjectivesController.OnUpdate");
    ASSERT_EQ(updates.size(), 1u);
    // The objective counts at the moment the match starts, not 1.6 s later when the cards leave
    // the board.
    EXPECT_DOUBLE_EQ(updates[0]["t"].get<double>(), started);
    EXPECT_EQ(updates[0]["objectives"][0]["remaining"], 0);
    EXPECT_EQ(t.Board("Lock"), 0);
    EXPECT_EQ(t.Board("Key"), 0);
    EXPECT_EQ(t.Count("LevelController.OnDespawnCard"), 2);
    EXPECT_EQ(t.Count("LevelController.LevelClearStart"), 0);  // one objective is still open
}

TEST(Explosions, LockAndKeyMeetingTheLastObjectiveWinWhileTheAbsorptionPlays) {
    // The lock is the sole objective, so the match that starts the absorption also completes the
    // level.
    json cards = json::array({Card("lock", "Lock", "Special", 0, 8), Card("key", "Key", "Special", 1.0f, 8)});
    Trace t = RunScenario(
        Scenario(InlineLevel(json::array({ObjectiveOf("Lock", "None", 1)}), 5), cards, json::array(), 4.0));
    double started = FirstTime(t, "CardLockKey.StartedMatching");
    EXPECT_DOUBLE_EQ(FirstTime(t, "LevelController.LevelClearStart"), started);
    // The win sequence must outlast the absorption, otherwise the end page would come up while the
    // lock and key are still moving.
    EXPECT_LT(FirstTime(t, "CardLockKey.FinishedMatching"), FirstTime(t, "LevelController.LevelClearEnd"));
    EXPECT_EQ(t.Final()["state"], "EndWin");
}

TEST(Explosions, ALevelLoadStopsAMergeThatIsStillMoving) {
    json cards = json::array({Card("a", "HorizontalCleaner", "Special", 0, 8),
                              Card("b", "HorizontalCleaner", "Special", 1.0f, 8)});
    // The cleaners grow in for 0.35 s, then start merging; the restart comes mid-movement.
    Trace t = RunScenario(Scenario(InlineLevel(json::array({ObjectiveOf("Default", "Blue", 50)}), 5), cards,
                                   json::array({{{"at", 0.65}, {"button", "InGameRestart"}}}), 2.0));
    // The same pair finishes its merge within 1.5 s in the merge test above, so a movement that
    // survived the reload would have ended before this run stops at 2.0 s.
    EXPECT_EQ(t.Count("CardExplosive.FinishedMergingMovement"), 0);
    EXPECT_TRUE(t.Logs("error").empty());
    // Neither the old pair, nor a merged cleaner, nor the random card that comes with a merge is
    // left.
    EXPECT_EQ(t.Final()["board"].size(), 0u);
}

TEST(Explosions, AnExplodingCleanerDoesNotMergeWithACleanerThatTouchesIt) {
    json cards = json::array({Card("a", "HorizontalCleaner", "Special", 0, 8)});
    // b is still growing in when a is tapped, and has finished while a's explosion plays.
    json actions = json::array({{{"at", 3.8}, {"place", Card("b", "HorizontalCleaner", "Special", 0, 9.1f)}},
                                {{"at", 4.0}, {"tap", "a"}}});
    Trace t = RunScenario(
        Scenario(InlineLevel(json::array({ObjectiveOf("Default", "Blue", 50)}), 5), cards, actions, 5.5));
    // A merge with a card that is already exploding would try to remove it twice, which would show
    // as this warning.
    for (const std::string& w : t.Logs("warning"))
        EXPECT_EQ(w.find("already despawned"), std::string::npos) << w;
    EXPECT_EQ(t.Count("CardExplosive.FinishedMergingMovement"), 0);
    int aDespawns = 0;
    // Adds 1 for each despawn of a; b is left out because the blast may remove it too.
    for (auto& e : t.Events("LevelController.OnDespawnCard")) aDespawns += e["card"]["id"] == "a";
    EXPECT_EQ(aDespawns, 1);
}

TEST(WinAndLoss, AWinWhileALossIsPendingRaisesNoLevelFail) {
    // The blue row spends the only move without helping the lock objective, which starts the wait
    // for a loss. The key is then placed beside the lock, at x 4 against 3.
    json cards = json::array({Card("b0", "Default", "Blue", -4, 8), Card("b1", "Default", "Blue", -3, 8),
                              Card("b2", "Default", "Blue", -2, 8), Card("lock", "Lock", "Special", 3, 8)});
    // The last move leaves the lock objective open; within the loss's 0.75 s a key reaches the lock.
    json actions = json::array(
        {{{"at", 4.0}, {"tap", "b0"}}, {{"at", 4.5}, {"place", Card("key", "Key", "Special", 4.0f, 8)}}});
    Trace t = RunScenario(
        Scenario(InlineLevel(json::array({ObjectiveOf("Lock", "None", 1)}), 1), cards, actions, 8.0));
    // Exactly one win and no loss: the win must cancel the pending check, and the run goes on to
    // 8.0 s so that a late loss would still be seen.
    EXPECT_EQ(t.Count("LevelController.LevelClearStart"), 1);
    EXPECT_EQ(t.Count("LevelController.LevelFail"), 0);
    EXPECT_EQ(t.Final()["state"], "EndWin");
}

TEST(WinAndLoss, TheWinClearSetsOffTheExplosivesLeftOnTheBoardAndDecidesNothing) {
    // The blue row meets the objective with the last move, and the cleaner at z 14 stays out of
    // it, so it is still on the board when the win begins.
    json cards =
        json::array({Card("b0", "Default", "Blue", -4, 8), Card("b1", "Default", "Blue", -3, 8),
                     Card("b2", "Default", "Blue", -2, 8), Card("h", "HorizontalCleaner", "Special", 2, 14)});
    Trace t = RunScenario(Scenario(InlineLevel(json::array({ObjectiveOf("Default", "Blue", 3)}), 1), cards,
                                   json::array({{{"at", 4.0}, {"tap", "b0"}}}), 11.0));
    double start = FirstTime(t, "LevelController.LevelClearStart");
    // Stays at -1 if the cleaner never goes off, which makes the difference below negative and
    // fails the check.
    double exploded = -1;
    for (auto& e : t.Events("LevelController.OnPrepareToDespawnCard"))
        if (e["card"]["id"] == "h") exploded = e["t"].get<double>();
    double end = FirstTime(t, "LevelController.LevelClearEnd");
    ASSERT_GT(start, 0);
    // The bound is 1.48 s: 0.5 s before queuing plus 1 s of waiting, less 0.02 s for step
    // rounding.
    EXPECT_GE(exploded - start, 0.5 + 1.0 - 0.02);  // queued after 0.5 s, then its full wait
    EXPECT_GE(end - exploded, 1.5);                 // 1 s after the queue empties, then 0.5 s
    // The cleaner goes off with no moves left and the level already decided, which must not be
    // judged as a loss.
    EXPECT_EQ(t.Count("LevelController.LevelFail"), 0);
    EXPECT_EQ(t.Board("HorizontalCleaner"), 0);
    EXPECT_EQ(t.Final()["state"], "EndWin");
}

namespace {

// The last move is spent on a blue row while a chain runs: a cleaner (the first move) caught a
// plus cleaner, whose blast catches a cleaner in the red row. The blue row is tapped while the
// plus cleaner explodes, when the queue is empty for a moment.
json LastMoveDuringAChain(int redsToClear) {
    // The chain is laid out by coordinates: h1 and p share z 10, p and h3 share x 3, and h3 shares
    // z 16 with the reds. Each blast therefore reaches just the next link.
    json cards = json::array({Card("h1", "HorizontalCleaner", "None", -3, 10), Card("p", "PlusCleaner", "None", 3, 10),
                              Card("h3", "HorizontalCleaner", "None", 3, 16)});
    // Reds stand at x -4 to -2 on z 16, blues at x -1 to 1 on z 4, away from every line of the
    // chain, so the blues go by the tap alone.
    for (int i = 0; i < 3; ++i) {
        cards.push_back(Card("r" + std::to_string(i), "Default", "Red", -4.0f + i, 16));
        cards.push_back(Card("b" + std::to_string(i), "Default", "Blue", -1.0f + i, 4));
    }
    // The tap settles the blue goal, so the red one decides the outcome: the board has three reds,
    // which makes 3 reachable and 4 not.
    json objectives = json::array({ObjectiveOf("Default", "Blue", 3), ObjectiveOf("Default", "Red", redsToClear)});
    json level = InlineLevel(objectives, 2, json::array({{{"cardData", {{"type", "Default"}, {"value", "Green"}}}}}));
    // The first tap queues p for at least 1 s, so at 5.35 p has left the queue and is exploding
    // while h3 is not yet queued. A loss check looking at the queue alone would find it empty.
    return Scenario(level, cards, json::array({{{"at", 4.0}, {"tap", "h1"}}, {{"at", 5.35}, {"tap", "b1"}}}), 11.0);
}


}  // namespace

TEST(Explosions, ALastMoveDuringAChainIsNoLossWhenTheChainGoesOnToMeetTheObjectives) {
    Trace t = RunScenario(LastMoveDuringAChain(3));
    ASSERT_EQ(t.exitCode, 0);
    // Confirms that the blue tap was taken and used the last move; otherwise the missing loss
    // would prove nothing.
    ASSERT_EQ(t.Events("LevelData.MoveCountUpdated").back()["moves"], 0);
    EXPECT_EQ(t.Count("LevelController.LevelFail"), 0);
    EXPECT_EQ(t.Count("LevelController.LevelClearStart"), 1);
    EXPECT_EQ(t.States(), (std::vector<std::string>{"Home", "InGame", "EndWin"}));
}

TEST(Explosions, ALastMoveDuringAChainThatMeetsNothingMoreLosesOnceTheChainHasEnded) {
    // Four reds are wanted and three exist, so the chain runs to its end without meeting the goal.
    Trace t = RunScenario(LastMoveDuringAChain(4));
    ASSERT_EQ(t.exitCode, 0);
    auto fail = t.Events("LevelController.LevelFail");
    ASSERT_EQ(fail.size(), 1u);
    auto posts = t.Events("LevelController.OnCardMatchPostAnimation");
    ASSERT_EQ(posts.back()["card"]["id"], "h3");  // the chain's last explosion
    // The 0.75 s are counted from h3, the end of the chain, and not from the blue tap that used
    // the last move.
    EXPECT_NEAR(fail[0]["t"].get<double>() - posts.back()["t"].get<double>(), 0.75, 0.03);
    EXPECT_EQ(t.States(), (std::vector<std::string>{"Home", "InGame", "EndLose"}));
    // A loss raised in the wrong state would be refused with this warning.
    for (const std::string& w : t.Logs("warning")) EXPECT_EQ(w.find("Cannot set GameState"), std::string::npos) << w;
}

TEST(Explosions, ALastMoveWaitsForAKeyStillSlidingTowardItsLock) {
    // Pulled toward the front wall, the key reaches the lock some seconds after the last move.
    json cards = json::array({Card("lock", "Lock", "Special", 3, 3)});
    // The blue row lies at x -4 to -2, clear of the key's path down x 3 to the lock.
    for (int i = 0; i < 3; ++i) cards.push_back(Card("b" + std::to_string(i), "Default", "Blue", -4.0f + i, 3));
    json objectives = json::array({ObjectiveOf("Default", "Blue", 3), ObjectiveOf("Lock", "Special", 1)});
    json s = Scenario(InlineLevel(objectives, 1), cards,
                      json::array({{{"at", 3.5}, {"place", Card("key", "Key", "Special", 3, 10)}},
                                   {{"at", 3.6}, {"tap", "b1"}}}),
                      11.0);
    // Gravity along negative z carries the key from z 10 toward the lock at z 3.
    s["physics"]["gravity"] = {0, -3};
    Trace t = RunScenario(s);
    ASSERT_EQ(t.exitCode, 0);
    ASSERT_EQ(t.Count("CardLockKey.StartedMatching"), 1);
    // The key arrives more than 1 s after the last match, later than the 0.75 s loss wait. A plain
    // timer would have ended the level first, so the loss has to hold off while the key is still
    // moving.
    EXPECT_GT(t.Events("CardLockKey.StartedMatching")[0]["t"].get<double>(),
              t.Events("LevelController.OnCardMatchPostAnimation")[0]["t"].get<double>() + 1.0);
    EXPECT_EQ(t.Count("LevelController.LevelFail"), 0);
    EXPECT_EQ(t.States(), (std::vector<std::string>{"Home", "InGame", "EndWin"}));
}
