/*
 * Maps a level's unlock flag and star count to preference keys built from its name, reading and
 * writing the store directly with no copy in memory.
 */
#include "levels/LevelDataBase.h"

#include "engine/core/Prefs.h"
#include "levels/PreferenceKeys.h"

std::string LevelDataBase::PreferenceKeyPrefix() const {
    // Built afresh on each call, so after SetName the level uses other keys and its earlier
    // progress stays under the old ones.
    return std::string(PreferenceKeys::LEVEL_PREFIX) + _name + "_";
}

std::string LevelDataBase::PreferenceUnlockedKey() const {
    return PreferenceKeyPrefix() + PreferenceKeys::LEVEL_UNLOCKED_SUFFIX;
}

std::string LevelDataBase::PreferenceStarCountKey() const {
    return PreferenceKeyPrefix() + PreferenceKeys::LEVEL_STAR_COUNT_SUFFIX;
}

bool LevelDataBase::Unlocked() const {
    return Orbel::Prefs::GetInt(PreferenceUnlockedKey(), 0) == 1;
}

void LevelDataBase::SetUnlocked(bool unlocked) {
    Orbel::Prefs::SetInt(PreferenceUnlockedKey(), unlocked ? 1 : 0);
}

int LevelDataBase::StarCount() const {
    return Orbel::Prefs::GetInt(PreferenceStarCountKey(), 0);
}

void LevelDataBase::SetStarCount(int starCount) {
    Orbel::Prefs::SetInt(PreferenceStarCountKey(), starCount);
}
