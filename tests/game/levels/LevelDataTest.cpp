/*
 * Checks how a level turns its JSON definition into a repeatable run of cards, and how its spawn
 * caps, move count, objectives and stored progress behave across restarts. Most tests parse a
 * level with MakeLevel, call Initialize to rewind the generator and clear the counts of the last
 * play, then draw cards or spend moves. A draw changes both the level's generator and the spawn
 * count of the chosen entry, so comparisons depend on where Initialize stands among the draws.
 * Where the choice itself is tested, a second generator in the same state predicts it.
 */
#include <gtest/gtest.h>

#include "LevelsTestSupport.h"
#include "engine/core/Log.h"
#include "levels/LevelData.h"

using namespace levels_test;
using Orbel::LogCapture;
using Orbel::LogLevel;

namespace {
// Has to match the text GetRandomCardData logs when no entry can be chosen, because the log lines
// are counted by it.
constexpr const char* kNoCard = "Couldn't get a random card data.";

// The weights sum to 175 until the key has spawned twice; after that only 100 + 50 = 150 take
// part.
const char* kThreeColours = R"({
    "seed": 7,
    "cardSpawnDatas": [
        {"cardData": {"type": "Default", "value": "Blue"}, "spawnChance": 100},
        {"cardData": {"type": "Default", "value": "Red"}, "spawnChance": 50},
        {"cardData": {"type": "Key", "value": "Yellow"}, "spawnChance": 25, "maxSpawnCount": 2}
    ]})";

// Each call moves the level's generator and spawn counts on. A failed draw is reported but still
// appended, so the result has `count` elements either way.
std::vector<CardData> Draw(LevelData& level, int count) {
    std::vector<CardData> out;
    for (int i = 0; i < count; ++i) {
        CardData data;
        EXPECT_TRUE(level.GetRandomCardData(data));
        out.push_back(data);
    }
    return out;
}
}  // namespace

class LevelDataTest : public DataFolderTest {};

TEST_F(LevelDataTest, EveryLoadReplaysTheSameDraws) {
    LevelAssetLoader loader;
    auto level = MakeLevel(loader, "Replay", kThreeColours);
    level->Initialize();
    auto first = Draw(*level, 60);
    // Positions are drawn from the same generator between kinds; they must replay as well.
    double position = level->Random()->NextDouble();
    // Both the generator and the spawn counts must go back. If only the generator did, the yellow
    // key would still be at its cap of 2 and the second run would differ.
    level->Initialize();
    auto second = Draw(*level, 60);
    EXPECT_EQ(first, second);
    EXPECT_EQ(position, level->Random()->NextDouble());
    // The capped key appears exactly twice in each play.
    EXPECT_EQ(std::count(first.begin(), first.end(), CardData(CardValue::Yellow, CardType::Key)), 2);
}

TEST_F(LevelDataTest, WeightsAreWalkedInListOrderWithOneDrawPerChoice) {
    // With weights 100 and 300, draws 0-99 choose the first entry and 100-399 the second.
    LevelAssetLoader loader;
    auto level = MakeLevel(loader, "Walk", R"({"seed": 3, "cardSpawnDatas": [
        {"cardData": {"type": "Default", "value": "Blue"}, "spawnChance": 100},
        {"cardData": {"type": "Default", "value": "Red"}, "spawnChance": 300}]})");
    level->Initialize();
    // Seeded like the level, so it yields the numbers the level is about to use. It stays in step
    // only while each choice takes one draw; an extra one would shift every later comparison.
    Orbel::Random reference(3);
    int blues = 0;
    for (int i = 0; i < 400; ++i) {
        // The upper bound is the sum of the weights, 100 + 300, and is itself excluded. A draw of
        // 99 still means blue and 100 is the first red.
        int r = reference.Next(0, 400);
        CardData data;
        ASSERT_TRUE(level->GetRandomCardData(data));
        EXPECT_EQ(data.value, r < 100 ? CardValue::Blue : CardValue::Red) << "draw " << r;
        blues += data.value == CardValue::Blue;
    }
    // Makes sure this seed reached both entries; otherwise the boundary between them would not
    // have been exercised.
    EXPECT_GT(blues, 0);
    EXPECT_LT(blues, 400);
}

TEST_F(LevelDataTest, CapsAndZeroWeights) {
    LevelAssetLoader loader;
    auto level = MakeLevel(loader, "Caps", R"({"seed": 11, "cardSpawnDatas": [
        {"cardData": {"type": "Lock", "value": "Blue"}, "spawnChance": 1000, "maxSpawnCount": 3},
        {"cardData": {"type": "Default", "value": "Green"}, "spawnChance": 0},
        {"cardData": {"type": "Default", "value": "Red"}, "spawnChance": 1}]})");
    level->Initialize();
    // Once the heavy lock is capped its weight leaves the sum and every later draw is red.
    auto draws = Draw(*level, 50);
    int locks = 0;
    for (auto& d : draws) {
        EXPECT_NE(d.value, CardValue::Green);
        locks += d.type == CardType::Lock;
    }
    // Exactly three, so the cap is reached but not passed.
    EXPECT_EQ(locks, 3);
    EXPECT_EQ(level->CardSpawnDatas()[0]->CurrentSpawnCount(), 3);
    // The 50 draws less the 3 locks. An entry without a cap is counted as well.
    EXPECT_EQ(level->CardSpawnDatas()[2]->CurrentSpawnCount(), 47);

    level->Initialize();
    EXPECT_EQ(level->CardSpawnDatas()[0]->CurrentSpawnCount(), 0);
}

TEST_F(LevelDataTest, NothingToChooseLogsTwiceAndStillDrawsOnce) {
    LevelAssetLoader loader;
    auto capped = MakeLevel(loader, "Capped", R"({"seed": 5, "cardSpawnDatas": [
        {"cardData": {"type": "Default", "value": "Blue"}, "maxSpawnCount": 1}]})");
    auto weightless = MakeLevel(loader, "Weightless", R"({"seed": 5, "cardSpawnDatas": [
        {"cardData": {"type": "Default", "value": "Blue"}, "spawnChance": 0}]})");

    // Two ways to have nothing to choose from: an entry that has used up its cap, and an entry
    // whose weight is 0.
    for (auto* level : {capped.get(), weightless.get()}) {
        SCOPED_TRACE(level->name());
        level->Initialize();
        CardData data;
        // Uses up the single allowed spawn, so that the measured call below finds the entry at its
        // cap.
        if (level == capped.get()) {
            ASSERT_TRUE(level->GetRandomCardData(data));
        }
        // A copy taken after the set-up draw, so it starts from the state the failing call will
        // see.
        Orbel::Random reference = *level->Random();
        LogCapture log;
        // Filled with a real card first, to show that a failed call resets the output instead of
        // leaving it alone.
        data = CardData(CardValue::Red, CardType::Default);
        EXPECT_FALSE(level->GetRandomCardData(data));
        EXPECT_EQ(data, CardData());
        EXPECT_EQ(log.Count(LogLevel::Error, kNoCard), 2);
        EXPECT_EQ(log.Lines().size(), 2u);
        // Exactly one draw was taken from the level's generator.
        reference.NextUInt();
        EXPECT_EQ(reference.State(), level->Random()->State());
    }
}

TEST_F(LevelDataTest, SharedSpawnEntryIsResetByEveryLevelThatListsIt) {
    // Weight 100 and a cap of 2, which the two draws on level A use up.
    auto shared =
        std::make_shared<CardSpawnData>(CardData(CardValue::Blue, CardType::Default), 100, 2, "Blues");
    LevelAssetLoader loader;
    auto a = MakeLevel(loader, "A", "{}");
    auto b = MakeLevel(loader, "B", "{}");
    // Built by hand here; the loader shares named entries the same way (see the loader tests).
    // The list is reached through a member pointer taken inside a derived class: casting the level
    // to a type it is not would be undefined behaviour.
    struct Access : LevelData {
        static void Add(LevelData& level, std::shared_ptr<CardSpawnData> entry) {
            constexpr auto list = &Access::cardSpawnDatas;
            (level.*list).push_back(std::move(entry));
        }
    };
    Access::Add(*a, shared);
    Access::Add(*b, shared);
    a->Initialize();
    Draw(*a, 2);
    EXPECT_EQ(shared->CurrentSpawnCount(), 2);
    // The count lives in the entry, not in the level, so starting B also wipes what A has spawned.
    b->Initialize();
    EXPECT_EQ(shared->CurrentSpawnCount(), 0);
}

TEST_F(LevelDataTest, CardDataOfSpecialCards) {
    struct Case {
        CardType type;
        bool allowed;
    };
    // Types are flags, and one forbidden flag refuses the whole combination: Bomb alone passes,
    // Bomb with Key does not.
    const Case cases[] = {
        {CardType::Bomb, true},
        {CardType::HorizontalCleaner, true},
        {CardType::HorizontalCleaner | CardType::PlusCleaner, true},
        {CardType::None, true},
        {CardType::Default, false},
        {CardType::Lock, false},
        {CardType::Bomb | CardType::Key, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToString(c.type));
        LogCapture log;
        // Starts as an ordinary blue card, so both outcomes have to overwrite it.
        CardData data(CardValue::Blue, CardType::Default);
        EXPECT_EQ(LevelData::GetCardData(c.type, data), c.allowed);
        if (c.allowed) {
            EXPECT_EQ(data, CardData(CardValue::Special, c.type));
            EXPECT_TRUE(log.Lines().empty());
        } else {
            EXPECT_EQ(data, CardData());
            EXPECT_EQ(log.Count(LogLevel::Error,
                                "CardType '" + ToString(c.type) + "' is not allowed to be spawned manually."),
                      1);
        }
    }
}

TEST_F(LevelDataTest, MoveCountGoesBelowZeroAndIsAnnounced) {
    LevelAssetLoader loader;
    auto level = MakeLevel(loader, "Moves", R"({"maxMoveCount": 1})");
    std::vector<int> announced;
    // The event is static and not tied to one level; the handler writes to the local vector, so
    // the subscription must not outlive it.
    Orbel::Subscription listening = LevelData::MoveCountUpdated.Subscribe([&](int moves) { announced.push_back(moves); });
    level->Initialize();
    EXPECT_TRUE(level->HasMovesLeft());
    level->DecrementMoveCount();
    EXPECT_FALSE(level->HasMovesLeft());
    level->DecrementMoveCount();
    // The count is not held at 0, and a negative count still reads as no moves left.
    EXPECT_EQ(level->RemainingMoveCount(), -1);
    EXPECT_FALSE(level->HasMovesLeft());
    level->Initialize();
    listening.Reset();
    // 1 from the first Initialize, 0 and -1 from the two decrements, 1 from the second Initialize.
    EXPECT_EQ(announced, (std::vector<int>{1, 0, -1, 1}));
}

TEST_F(LevelDataTest, ProgressKeysUseTheAssetNameWithTwoUnderscores) {
    LevelData level("L1");
    EXPECT_EQ(level.PreferenceUnlockedKey(), "ProgressionData_L1__Unlocked");
    EXPECT_EQ(level.PreferenceStarCountKey(), "ProgressionData_L1__StarCount");

    EXPECT_FALSE(level.Unlocked());
    EXPECT_EQ(level.StarCount(), 0);
    level.SetUnlocked(true);
    level.SetStarCount(3);
    EXPECT_EQ(Orbel::Prefs::GetInt("ProgressionData_L1__Unlocked"), 1);
    EXPECT_EQ(Orbel::Prefs::GetInt("ProgressionData_L1__StarCount"), 3);
    // Only exactly 1 reads as unlocked.
    Orbel::Prefs::SetInt("ProgressionData_L1__Unlocked", 2);
    EXPECT_FALSE(level.Unlocked());
    level.SetUnlocked(false);
    // The fallback of -5 shows that locking stores a 0 and does not just remove the key.
    EXPECT_EQ(Orbel::Prefs::GetInt("ProgressionData_L1__Unlocked", -5), 0);
    // Progress survives a restart of the game.
    Orbel::Prefs::Open(dataFolder);
    EXPECT_EQ(level.StarCount(), 3);
}

// A copy of a level's definition plays alone: the same draws and objectives from a start, and
// nothing played on it (moves, spawn counts, objectives) reaches the level it was copied from.
TEST_F(LevelDataTest, ACopiedDefinitionPlaysTheSameAndOnItsOwn) {
    LevelAssetLoader loader;
    auto level = MakeLevel(loader, "Original", R"({
        "seed": 7, "maxMoveCount": 9, "boardCardCount": 40, "mirror": true,
        "cardSpawnDatas": [
            {"cardData": {"type": "Default", "value": "Blue"}, "spawnChance": 100},
            {"cardData": {"type": "Key", "value": "Yellow"}, "spawnChance": 25, "maxSpawnCount": 2}
        ],
        "objectives": [{"cardData": {"type": "Default", "value": "Blue"}, "targetAmount": 12}]})");
    std::shared_ptr<LevelData> copy = level->CopyDefinition();
    EXPECT_EQ(copy->name(), level->name());
    EXPECT_EQ(copy->MaxMoveCount(), 9);
    EXPECT_EQ(copy->BoardCardCount(), 40);
    EXPECT_TRUE(copy->Mirror());
    level->Initialize();
    copy->Initialize();
    // Each side has its own generator and counts, so it does not matter which is drawn first.
    EXPECT_EQ(Draw(*copy, 40), Draw(*level, 40));

    // Only the original is restarted, so its counts stand at their starting values while the copy
    // is played on.
    level->Initialize();
    copy->DecrementMoveCount();
    copy->Objectives()[0]->DecrementRemaining(5);
    Draw(*copy, 40);
    EXPECT_EQ(level->RemainingMoveCount(), 9);
    EXPECT_EQ(level->Objectives()[0]->Remaining(), 12);
    EXPECT_EQ(level->CardSpawnDatas()[1]->CurrentSpawnCount(), 0);
    EXPECT_NE(copy->Objectives()[0], level->Objectives()[0]);
}
