#pragma once
// Every key the game keeps in the preference store. All values are integers; an absent key
// reads as 0. The per-level unlock flag and star count are built from the level's asset name
// (see LevelDataBase).
namespace PreferenceKeys {

constexpr const char* LEVEL_PREFIX = "ProgressionData_";
constexpr const char* LEVEL_UNLOCKED_SUFFIX = "_Unlocked";
constexpr const char* LEVEL_STAR_COUNT_SUFFIX = "_StarCount";
constexpr const char* GLOBAL_LEVEL_INDEX = "GlobalLevelIndex";
constexpr const char* LAST_LOADED_LEVEL_INDEX = "LastLoadedLevelIndex";
constexpr const char* DID_SHOW_DRAW_CARD_TUTORIAL = "DidShowDrawCardTutorial";
constexpr const char* DID_SHOW_LEADERBOARD_ONBOARDING = "DidShowLeaderboardOnboarding";

}  // namespace PreferenceKeys
