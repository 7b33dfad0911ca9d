/*
 * Picks random sets of card values by walking the CardValue members in a fixed order and drawing
 * from the caller's generator.
 */
#include "levels/LevelDataRandomizer.h"

#include <algorithm>
#include <cstdint>

namespace {
// CardValue members in ascending order of their unsigned values (All, every bit, is last).
std::vector<CardValue> MembersByUnsignedValue() {
    std::vector<CardValue> members;
    for (const auto& [value, name] : EnumMembers<CardValue>::values) members.push_back(value);
    // The order decides which draw belongs to which member, so changing it changes the result for
    // a given seed.
    std::sort(members.begin(), members.end(),
              [](CardValue a, CardValue b) { return static_cast<uint32_t>(a) < static_cast<uint32_t>(b); });
    return members;
}

const std::vector<CardValue>& Members() {
    static const std::vector<CardValue> members = MembersByUnsignedValue();
    return members;
}
}  // namespace

void LevelDataRandomizer::SetRandomDrawAmount(LevelData& /*levelData*/, int /*seed*/) {}

void LevelDataRandomizer::AddSmallBoard(LevelData& /*levelData*/) {}

CardValue LevelDataRandomizer::GenerateAllCardValues() {
    // Summed as unsigned 32-bit so that All (-1) wraps the way the flags do.
    uint32_t sum = 0;
    // This is a sum, not an OR: 1 plus 4294967295 wraps to 0.
    for (CardValue value : Members()) sum += static_cast<uint32_t>(value);
    return static_cast<CardValue>(static_cast<int32_t>(sum));
}

CardValue LevelDataRandomizer::GeneratePossibleValues(Orbel::Random& random, CardValue boardPossibleValues,
                                                      double inclusionChance) {
    CardValue result = CardValue::None;
    for (CardValue member : Members()) {
        if (member == CardValue::None) continue;
        // Members wholly on the board are included without using up a draw. A member with bits 3
        // against a board of 1 gives 1, not 3, so it has to be drawn.
        if ((member & boardPossibleValues) == member) {
            result |= member;
            continue;
        }
        if (inclusionChance > random.NextDouble()) result |= member;
    }
    return result;
}

CardValue LevelDataRandomizer::GeneratePossibleValues(Orbel::Random& random, double inclusionChance) {
    CardValue result = CardValue::None;
    for (CardValue member : Members()) {
        if (member == CardValue::None) continue;
        if (inclusionChance > random.NextDouble()) result |= member;
    }
    return result;
}

double LevelDataRandomizer::GetRandomRange(Orbel::Random& random, double minimum, double maximum) {
    // A draw of 0.5 between 2 and 6 gives 4.
    return minimum + (maximum - minimum) * random.NextDouble();
}
