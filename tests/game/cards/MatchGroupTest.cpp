// Default cards' match groups and the match data that carries them.
#include <algorithm>

#include "CardTestScene.h"
#include "cards/CardBox.h"
#include "cards/CardDefault.h"
#include "cards/CardExplosive.h"
#include "cards/CardMatchData.h"

namespace {

using Orbel::LogLevel;
using Orbel::Vector3;
using MatchGroup = CardTestScene;

// Cards 1.4 apart touch (search reach 1.0 plus the other's radius 0.5); 2.8 apart they do not.
constexpr float Touch = 1.4f;

// The cards stand at 0, 1.4 and 2.8, so the end ones meet only through the middle one. The group
// begins with the card it was asked of and runs outwards, which is why starting at c reverses it.
TEST_F(MatchGroup, FloodFillIsBreadthFirstFromTheTappedCard) {
    CardBase* a = Blue(0);
    CardBase* b = Blue(Touch);
    CardBase* c = Blue(2 * Touch);
    EXPECT_EQ(a->CreateMatchGroup(), (std::vector<CardBase*>{a, b, c}));
    EXPECT_EQ(c->CreateMatchGroup(), (std::vector<CardBase*>{c, b, a}));

    // A card with no neighbours still yields a group holding itself, not an empty one.
    CardBase* lonely = Blue(20);
    EXPECT_EQ(lonely->CreateMatchGroup(), std::vector<CardBase*>{lonely});
}

TEST_F(MatchGroup, OtherColoursAndHardBoxesBlockSimpleBoxesJoinWithoutPassingOn) {
    // blue A — red — blue B: the red card stops the fill.
    CardBase* a = Blue(0);
    Place(CardType::Default, CardValue::Red, {Touch, 0, 0});
    // This blue is 2.8 from the first, beyond direct reach, so the only way to it would lead
    // through the red card.
    Blue(2 * Touch);
    EXPECT_EQ(a->CreateMatchGroup(), std::vector<CardBase*>{a});

    // blue C — simple box — blue D, and a hard box next to C.
    CardBase* c = Blue(0, 10);
    CardBase* box = Place(CardType::SimpleBox, CardValue::None, {Touch, 0, 10});
    CardBase* d = Blue(2 * Touch, 10);
    // The hard box is 1.4 from C, as near as the simple one, so its absence from the group is due
    // to its kind and not to distance.
    Place(CardType::HardBox, CardValue::None, {0, 0, 10 + Touch});
    EXPECT_EQ(c->CreateMatchGroup(), (std::vector<CardBase*>{c, box}))
        << "the box joins but passes nothing on";
    // The same box appears in the groups of both C and D: making a group does not claim its
    // members.
    EXPECT_EQ(d->CreateMatchGroup(), (std::vector<CardBase*>{d, box}));

    // A box of another colour stays out.
    CardBase* e = Blue(0, 20);
    Place(CardType::SimpleBox, CardValue::Green, {Touch, 0, 20});
    EXPECT_EQ(e->CreateMatchGroup(), std::vector<CardBase*>{e});
}

TEST_F(MatchGroup, MatchDataFilesByKindInFirstSeenOrder) {
    CardBase* tapped = Blue(0);
    CardBase* b1 = Blue(Touch);
    CardBase* x = Place(CardType::SimpleBox, CardValue::None, {0, 0, Touch});
    CardBase* b2 = Blue(2 * Touch);

    CardMatchData match = CardMatchData::New();
    // Obtained while the match is still empty, yet it lists four cards below.
    auto all = match.AllCards();  // read when walked, not when obtained
    CardMatchData copy = match;
    // Adding through the copy and reading through the original shows that copies share one map.
    // The cards arrive as Default, Default, SimpleBox, Default, but are listed kind by kind: the
    // three blues in the order they were added, then the box.
    for (CardBase* card : {tapped, b1, x, b2}) copy.Add(card);
    match.Add(b1);  // twice: one entry

    EXPECT_EQ(all.ToList(), (std::vector<CardBase*>{tapped, b1, b2, x}));
    EXPECT_EQ(match.GetTypeCount(CardType::Default), 3);
    EXPECT_EQ(match.GetTypeCount(CardType::SimpleBox), 1);
    EXPECT_EQ(match.GetTypeCount(CardType::Groupable), 0) << "a key look-up, not a flag test";
    EXPECT_EQ(match.TotalCardCount(), 4);
    ASSERT_EQ(match.Map()->Count(), 2);
    EXPECT_EQ(match.Map()->Entries()[0].first, CardType::Default);
    EXPECT_EQ(match.Map()->Entries()[1].first, CardType::SimpleBox);
    EXPECT_TRUE(match.ExplosiveCards().ToList().empty());
    EXPECT_EQ(match.NonExplosiveCards().ToList(), all.ToList());

    // The predicate picks kinds by key, and the template argument sets the pointer type of the
    // result.
    const std::vector<CardBox*> boxes =
        match.GetCards<CardBox>([](CardType t) { return t == CardType::SimpleBox; }).ToList();
    EXPECT_EQ(boxes, std::vector<CardBox*>{static_cast<CardBox*>(x)});
}

TEST_F(MatchGroup, ExplosiveAndCastFailuresInMatchData) {
    auto* cleaner = Place<CardExplosive>(CardType::HorizontalCleaner, CardValue::Special, {5, 0, 5});
    CardBase* blue = Blue(0);
    CardMatchData match = CardMatchData::New();
    match.Add(blue);
    match.Add(cleaner);
    EXPECT_EQ(match.ExplosiveCards().ToList(), std::vector<CardExplosive*>{cleaner});
    EXPECT_EQ(match.NonExplosiveCards().ToList(), std::vector<CardBase*>{blue});

    // Asking for default cards across every kind reaches the cleaner, which is not one.
    log.Clear();
    // The predicate accepts both kinds, so the cleaner is tried as a CardDefault too. It is left
    // out of the result with one logged error, and no null takes its place.
    const auto defaults = match.GetCards<CardDefault>([](CardType) { return true; }).ToList();
    EXPECT_EQ(defaults, std::vector<CardDefault*>{static_cast<CardDefault*>(blue)});
    ASSERT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_NE(log.Texts(LogLevel::Error)[0].find("is not a CardDefault"), std::string::npos);

    // A default-constructed match differs from one made by New() in having no map. Reading it must
    // still give zero and an empty list.
    CardMatchData empty;  // no map yet
    EXPECT_EQ(empty.TotalCardCount(), 0);
    EXPECT_TRUE(empty.AllCards().ToList().empty());
}

TEST_F(MatchGroup, ExplodeGrowsTheCardByItsExplosionScale) {
    auto* card = dynamic_cast<CardDefault*>(Blue(0));
    Orbel::Tween grow = card->DoMatchAnimationAndDespawn();
    EXPECT_TRUE(grow.IsActive());
    EXPECT_FLOAT_EQ(grow.Duration(), 0.25f);
    // Going 0.05 s past the 0.25 s tween makes sure that the final scale is reached.
    scene.Advance(0.3);
    EXPECT_NEAR(card->transform()->localScale().x, 1.25f, 1e-5f);
    EXPECT_TRUE(card->gameObject()->activeSelf()) << "the level despawns it, not the card";
}

}  // namespace
