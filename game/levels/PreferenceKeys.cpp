#include "levels/PreferenceKeys.h"

#include <limits>
#include <string>

#include "engine/core/Prefs.h"
#include "engine/core/Ranges.h"

namespace PreferenceKeys {

void DeclareRanges() {
    const std::string level = std::string(LEVEL_PREFIX) + "*";
    // A level index never reaches past the longest catalogue, so one more level passed can
    // never overflow it.
    const int lastIndex = Orbel::Ranges::MaxCatalogueLevels;
    Orbel::Prefs::SetRanges({
        {level + LEVEL_UNLOCKED_SUFFIX, 0, 1, 0},
        {level + LEVEL_STAR_COUNT_SUFFIX, 0, 3, 0},
        {GLOBAL_LEVEL_INDEX, 0, lastIndex, 0},
        {LAST_LOADED_LEVEL_INDEX, 0, lastIndex, 0},
        {LAST_LOADED_LEVEL_CLEARED, 0, 1, 0},
        {DID_SHOW_DRAW_CARD_TUTORIAL, 0, 1, 0},
        {DID_SHOW_LEADERBOARD_ONBOARDING, 0, 1, 0},
        {COINS, 0, std::numeric_limits<int>::max(), 0},
        {SOUND_ON, 0, 1, 1},
        {COLOUR_ASSIST, 0, 1, 0},
        {LEADERBOARD_PLAYER_RANK, 1, LEADERBOARD_PLAYER_COUNT, LEADERBOARD_PLAYER_COUNT},
    });
}

}  // namespace PreferenceKeys
