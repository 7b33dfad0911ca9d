#pragma once
// Every key the game keeps in the preference store, and the values each may hold. All values
// are integers; an absent key reads as its default (0 unless said otherwise). The per-level
// unlock flag and star count are built from the level's asset name (see LevelDataBase).
namespace PreferenceKeys {

constexpr const char* LEVEL_PREFIX = "ProgressionData_";
constexpr const char* LEVEL_UNLOCKED_SUFFIX = "_Unlocked";      // 0 or 1
constexpr const char* LEVEL_STAR_COUNT_SUFFIX = "_StarCount";   // 0 to 3
constexpr const char* GLOBAL_LEVEL_INDEX = "GlobalLevelIndex";  // levels passed, 0 up
constexpr const char* LAST_LOADED_LEVEL_INDEX = "LastLoadedLevelIndex";  // a catalogue index, 0 up
// 1 once the last loaded level was won, until another level is loaded: the game then comes
// back on the next level, as the home page does after a win.
constexpr const char* LAST_LOADED_LEVEL_CLEARED = "LastLoadedLevelCleared";  // 0 or 1
constexpr const char* DID_SHOW_DRAW_CARD_TUTORIAL = "DidShowDrawCardTutorial";  // 0 or 1
constexpr const char* DID_SHOW_LEADERBOARD_ONBOARDING = "DidShowLeaderboardOnboarding";  // 0 or 1
constexpr const char* COINS = "Coins";                          // 0 up, saturating
constexpr const char* SOUND_ON = "SoundOn";                     // 0 or 1, default 1
constexpr const char* COLOUR_ASSIST = "ColourAssist";           // 0 or 1: shapes beside the colours
constexpr const char* LEADERBOARD_PLAYER_RANK = "LeaderboardPlayerRank";  // 1 to 5000, default 5000
constexpr int LEADERBOARD_PLAYER_COUNT = 5000;

// Hands the preference store the range of every key above; a stored value outside its range
// then reads as the key's default (with one warning). Called before the store is read.
void DeclareRanges();

}  // namespace PreferenceKeys
