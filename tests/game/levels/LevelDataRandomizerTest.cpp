/*
 * Checks the randomizer on seeded generators, both for the values it returns and for how many
 * draws it takes. Draws are counted by replaying them on an earlier copy of the generator and
 * comparing states, so the copy must be made before the call being measured.
 */
#include <gtest/gtest.h>

#include "levels/LevelDataRandomizer.h"

namespace {
// Whether `random` has made exactly `draws` real draws since `start`.
bool MadeRealDraws(const Orbel::Random& start, const Orbel::Random& random, int draws) {
    Orbel::Random reference = start;
    for (int i = 0; i < draws; ++i) reference.NextDouble();
    return reference.State() == random.State();
}
}  // namespace

TEST(LevelDataRandomizer, AllCardValuesIsTheSumOfEveryMember) {
    EXPECT_EQ(static_cast<int32_t>(LevelDataRandomizer::GenerateAllCardValues()), 1073742078);
}

TEST(LevelDataRandomizer, BoardColoursComeFreeAndOthersCostOneDrawEach) {
    Orbel::Random random(12);
    const Orbel::Random start = random;
    CardValue board = CardValue::Blue | CardValue::Red;
    EXPECT_EQ(LevelDataRandomizer::GeneratePossibleValues(random, board, 0.0), board);
    // With no board given, ten draws are spent, as checked below; Blue and Red are already on this
    // board, which leaves 10 - 2 = 8.
    EXPECT_TRUE(MadeRealDraws(start, random, 8));

    EXPECT_EQ(LevelDataRandomizer::GeneratePossibleValues(random, board, 1.0), CardValue::All);

    const Orbel::Random before = random;
    EXPECT_EQ(LevelDataRandomizer::GeneratePossibleValues(random, 0.0), CardValue::None);
    EXPECT_TRUE(MadeRealDraws(before, random, 10));
    EXPECT_EQ(LevelDataRandomizer::GeneratePossibleValues(random, 1.0), CardValue::All);
}

TEST(LevelDataRandomizer, RangeStaysInsideItsBounds) {
    Orbel::Random random(99);
    // Both start at the opposite bound, so the closing checks pass only if draws came within 0.1
    // of either end.
    double low = 4, high = 2;
    for (int i = 0; i < 1000; ++i) {
        double v = LevelDataRandomizer::GetRandomRange(random, 2, 4);
        ASSERT_GE(v, 2.0);
        ASSERT_LT(v, 4.0);
        low = std::min(low, v);
        high = std::max(high, v);
    }
    EXPECT_LT(low, 2.1);
    EXPECT_GT(high, 3.9);
}
