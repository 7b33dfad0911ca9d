/*
 * Checks how card kinds, colours and the pair of both behave as sets of bits. Printing and parsing
 * are tested as two halves that must agree, because text printed for a combination is read back
 * in. The remaining tests rest on one rule, that a set matches when its bits are a subset of
 * another, and follow it through to the empty set and the set with every bit on. No scene is
 * needed: the tests work on plain values and share only the list of kinds, which is built once.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "foundation/CardTypes.h"

namespace {

TEST(CardTypes, PrintsFlagSets) {
    struct Case {
        std::string printed;
        std::string expected;
    };
    // A value with a name of its own prints as that name, so 33 is Groupable although it is made
    // of two bits (32 + 1). Other combinations are split into names in ascending order, which puts
    // PlusCleaner before Groupable. When bits are left that no name covers, as in 256 or -1, the
    // plain number is printed. The last rows send the same values through the format library and
    // the log.
    const Case cases[] = {
        {ToString(CardType::None), "None"},
        {ToString(CardType::Bomb), "Bomb"},
        {ToString(static_cast<CardType>(33)), "Groupable"},
        {ToString(CardType::Default | CardType::HorizontalCleaner), "Default, HorizontalCleaner"},
        {ToString(CardType::Groupable | CardType::PlusCleaner), "PlusCleaner, Groupable"},
        {ToString(CardType::Lock | CardType::Key), "Lock, Key"},
        {ToString(static_cast<CardType>(256)), "256"},
        {ToString(static_cast<CardType>(-1)), "-1"},
        {ToString(CardValue::Blue | CardValue::Special), "Blue, Special"},
        {ToString(CardValue::All), "All"},
        {ToString(CardValue::Red | CardValue::Purple), "Red, Purple"},
        {ToString(CardPhysicsState::KinematicWithCollisions), "KinematicWithCollisions"},
        {CardData(CardValue::Red, CardType::Default).ToString(), "Red, Default"},
        {CardData(CardValue::Blue, static_cast<CardType>(33)).ToString(), "Blue, Groupable"},
        {CardData().ToString(), "None, None"},
        {fmt::format("{0} / {1}", CardType::PlusCleaner, CardValue::Cyan), "PlusCleaner / Cyan"},
        {fmt::format("{0}", CardData(CardValue::Green, CardType::Key)), "Green, Key"},
        {Orbel::Log::Format("Spawned {0}", CardType::HardBox), "Spawned HardBox"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.printed, c.expected);
}

TEST(CardTypes, ParsesNamesAndRejectsUnknownOnes) {
    CardType type = CardType::None;
    EXPECT_TRUE(TryParseCardType("SimpleBox", type));
    EXPECT_EQ(type, CardType::SimpleBox);
    // Spaces around the list and after commas are ignored, and the named bits are combined.
    EXPECT_TRUE(TryParseCardType(" Default, HorizontalCleaner ", type));
    EXPECT_EQ(type, CardType::Default | CardType::HorizontalCleaner);

    CardValue value = CardValue::None;
    EXPECT_TRUE(TryParseCardValue("Special", value));
    EXPECT_EQ(value, CardValue::Special);
    EXPECT_TRUE(TryParseCardValue(ToString(CardValue::Blue | CardValue::Special), value));
    EXPECT_EQ(value, CardValue::Blue | CardValue::Special);

    // Set to a value that none of the inputs names, so a partial write would show. "Blue," and
    // "Blue,,Red" begin with a good name and must still leave Red in place. Case counts, shortened
    // names fail, and digits are not accepted although unnamed values print as digits.
    value = CardValue::Red;
    for (std::string_view bad : {"", "blue", "Blu", "Blue,", "Blue,,Red", "3"}) {
        EXPECT_FALSE(TryParseCardValue(bad, value)) << bad;
        EXPECT_EQ(value, CardValue::Red) << "left untouched on failure: " << bad;
    }
    // One unknown name rejects the whole list, even after a valid one.
    EXPECT_FALSE(TryParseCardType("Bomb, Rocket", type));
}

// Colour and type must both contain every bit asked for. Blue with Special contains Blue, but not
// the other way round, and None asks for nothing, so it is met even by empty data.
TEST(CardData, HasFlags) {
    const CardData blueSpecialDefault(CardValue::Blue | CardValue::Special, CardType::Default);
    EXPECT_TRUE(blueSpecialDefault.HasFlags(CardData(CardValue::Blue, CardType::None)));
    EXPECT_FALSE(CardData(CardValue::Blue, CardType::Default)
                     .HasFlags(CardData(CardValue::Blue | CardValue::Special, CardType::None)));
    EXPECT_TRUE(CardData(CardValue::Purple, CardType::Key).HasFlags(CardData()));
    EXPECT_TRUE(CardData().HasFlags(CardData()));
    // Sharing some bits is not enough: Red is only a part of All, and Default does not cover
    // Groupable.
    EXPECT_FALSE(
        CardData(CardValue::Red, CardType::Default).HasFlags(CardData(CardValue::Red, CardType::Groupable)));
    EXPECT_FALSE(
        CardData(CardValue::Red, CardType::Default).HasFlags(CardData(CardValue::All, CardType::None)));
}

TEST(CardData, ConstructorTakesColourFirstAndDefaultsToNone) {
    CardData data(CardValue::Yellow, CardType::Bomb);
    EXPECT_EQ(data.value, CardValue::Yellow);
    EXPECT_EQ(data.type, CardType::Bomb);
    CardData none;
    EXPECT_EQ(none.value, CardValue::None);
    EXPECT_EQ(none.type, CardType::None);
    CardData copy = data;
    // Changing the copy must leave the original a Bomb, so the pair behaves as a plain value.
    copy.type = CardType::Key;
    EXPECT_EQ(data.type, CardType::Bomb);
    EXPECT_NE(copy, data);
}

TEST(CardTypeMethods, SubsetTestsPerKind) {
    struct Row {
        CardType type;
        bool special, mergeable, explosive, clearable;
    };
    // A kind passes when all its bits lie inside the group tested. None has no bits and passes
    // everything; -1 has every bit and passes nothing. Bomb with HorizontalCleaner stays explosive
    // because both parts are, but is not mergeable because Bomb is not.
    const Row rows[] = {
        {CardType::None, true, true, true, true},
        {CardType::Default, false, false, false, true},
        {CardType::HorizontalCleaner, true, true, true, true},
        {CardType::PlusCleaner, true, true, true, true},
        {CardType::Bomb, true, false, true, true},
        {CardType::HardBox, true, false, false, true},
        {CardType::SimpleBox, true, false, false, true},
        {CardType::Groupable, false, false, false, true},
        {CardType::Lock, true, false, false, false},
        {CardType::Key, true, false, false, false},
        {CardType::Bomb | CardType::HorizontalCleaner, true, false, true, true},
        {static_cast<CardType>(-1), false, false, false, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(ToString(r.type));
        EXPECT_EQ(CardTypeMethods::IsSpecial(r.type), r.special);
        EXPECT_EQ(CardTypeMethods::IsMergeable(r.type), r.mergeable);
        EXPECT_EQ(CardTypeMethods::IsExplosive(r.type), r.explosive);
        EXPECT_EQ(CardTypeMethods::CanBeClearedFromExplosion(r.type), r.clearable);
    }
}

TEST(CardTypeMethods, AllTypesIsBuiltOnceInAscendingOrder) {
    const std::vector<CardType>& first = CardTypeMethods::AllTypes();
    const std::vector<CardType>& second = CardTypeMethods::AllTypes();
    // Equal addresses, not just equal contents, show that callers are handed one shared list and
    // that the second call did not rebuild it.
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(first.data(), second.data());
    const std::vector<CardType> expected = {
        CardType::None, CardType::Default, CardType::HorizontalCleaner, CardType::PlusCleaner,
        CardType::Bomb, CardType::HardBox, CardType::SimpleBox,         CardType::Groupable,
        CardType::Lock, CardType::Key};
    EXPECT_EQ(first, expected);
}

}  // namespace
