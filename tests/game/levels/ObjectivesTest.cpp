/*
 * Tests how matched cards are counted against a level's objectives. The fixture fills an objective
 * list, a controller is made over it, and UpdateObjectives takes a match, lowers the remaining
 * amounts and then raises the static OnUpdate event. The controller works on the caller's list and
 * resets the amounts when constructed, so a second controller wipes the progress of the first.
 */
#include <gtest/gtest.h>

#include "cards/CardMatchData.h"
#include "game/cards/CardTestScene.h"
#include "levels/ObjectivesController.h"

namespace {
class ObjectivesTest : public CardTestScene {
protected:
    // The order of calls matters, since a card goes to the first entry in the list that matches
    // it.
    std::shared_ptr<Objective> Add(CardValue value, CardType type, int target) {
        objectives.push_back(std::make_shared<Objective>(CardData(value, type), target));
        return objectives.back();
    }
    CardMatchData Match(std::initializer_list<CardBase*> cards) {
        CardMatchData match = CardMatchData::New();
        for (CardBase* card : cards) match.Add(card);
        return match;
    }

    ObjectiveList objectives;
};
}  // namespace

TEST_F(ObjectivesTest, EachCardCountsForTheFirstMatchingObjectiveOnly) {
    auto blue = Add(CardValue::Blue, CardType::Default, 3);
    auto any = Add(CardValue::None, CardType::Default, 10);
    ObjectivesController controller(objectives);
    EXPECT_EQ(&controller._objectives, &objectives);

    std::vector<int> seen;  // what listeners read when told
    Orbel::Subscription listening = ObjectivesController::OnUpdate.Subscribe([&](ObjectivesController* c) {
        EXPECT_EQ(c, &controller);
        seen.push_back(blue->Remaining());
    });
    controller.UpdateObjectives(Match({Blue(0), Blue(2), Blue(4), Blue(6), Blue(8)}));
    // 3 - 5 = -2: the two surplus blues do not spill over into the second objective.
    EXPECT_EQ(blue->Remaining(), -2);  // not clamped
    EXPECT_EQ(any->Remaining(), 10);
    EXPECT_EQ(seen, std::vector<int>{-2});  // once, after every card was counted

    // Red does not match the blue objective, so it falls through to the one with value None, which
    // takes it regardless of colour: 10 - 1 = 9.
    controller.UpdateObjectives(Match({Place(CardType::Default, CardValue::Red, {0, 0, 5})}));
    EXPECT_EQ(any->Remaining(), 9);
    controller.UpdateObjectives(Match({}));
    EXPECT_EQ(seen.size(), 3u);  // also when nothing changed
    listening.Reset();

    EXPECT_FALSE(controller.AreAllObjectivesMet());
    EXPECT_TRUE(controller.IsObjectiveMet(CardData(CardValue::Blue, CardType::Default)));
    // Red falls under the None objective, which still has 9 to go; a bomb has no objective here,
    // and that reads as not met.
    EXPECT_FALSE(controller.IsObjectiveMet(CardData(CardValue::Red, CardType::Default)));
    EXPECT_FALSE(controller.IsObjectiveMet(CardData(CardValue::Special, CardType::Bomb)));
    // Starts out non-null so that the failed lookup is seen to clear it.
    Objective* found = blue.get();
    EXPECT_FALSE(controller.GetObjective(CardData(CardValue::Special, CardType::Bomb), found));
    EXPECT_EQ(found, nullptr);

    // A new controller (a reload) starts every objective again.
    ObjectivesController reloaded(objectives);
    EXPECT_EQ(blue->Remaining(), 3);
    EXPECT_EQ(any->Remaining(), 10);
}

TEST_F(ObjectivesTest, LockAndKeyBothCount) {
    auto locks = Add(CardValue::None, CardType::Lock, 1);
    auto keys = Add(CardValue::None, CardType::Key, 1);
    ObjectivesController controller(objectives);
    controller.UpdateObjectives(Match({Place(CardType::Lock, CardValue::Blue, {0, 0, 0}),
                                       Place(CardType::Key, CardValue::Blue, {3, 0, 0})}));
    EXPECT_EQ(locks->Remaining(), 0);
    EXPECT_EQ(keys->Remaining(), 0);
    EXPECT_TRUE(controller.AreAllObjectivesMet());
}

TEST_F(ObjectivesTest, ALevelWithoutObjectivesIsMetAtOnce) {
    // The list is empty, so nothing is outstanding even before the first update.
    ObjectivesController controller(objectives);
    EXPECT_TRUE(controller.AreAllObjectivesMet());
}
