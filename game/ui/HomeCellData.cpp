/*
 * Looks progress up in Prefs on each call; an unstored level is locked with zero stars.
 */
#include "ui/HomeCellData.h"

#include "engine/core/Prefs.h"

bool HomeCellData::IsUnlocked() const {
    return Orbel::Prefs::GetInt(unlockedKey, 0) == 1;
}

int HomeCellData::StarCount() const {
    return Orbel::Prefs::GetInt(starCountKey, 0);
}
