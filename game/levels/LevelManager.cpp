#include "levels/LevelManager.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "levels/CoinWallet.h"
#include "levels/GameManager.h"
#include "levels/LevelStars.h"
#include "levels/PreferenceKeys.h"

void LevelManager::SetCurrentLevelData(LevelData* levelData) {
    std::shared_ptr<LevelData>& current = GameSession::Current().currentLevelData;
    if (!levelData) {
        current.reset();
        return;
    }
    // Catalogue levels are shared: hold on to them so the current level outlives its loader.
    // A level owned elsewhere is referred to without being owned.
    current = levelData->weak_from_this().lock();
    if (!current) current = std::shared_ptr<LevelData>(std::shared_ptr<LevelData>(), levelData);
}

int LevelManager::GlobalLevelIndex() {
    return Orbel::Prefs::GetInt(PreferenceKeys::GLOBAL_LEVEL_INDEX, 0);
}
void LevelManager::SetGlobalLevelIndex(int value) {
    Orbel::Prefs::SetInt(PreferenceKeys::GLOBAL_LEVEL_INDEX, value);
}
int LevelManager::LastLoadedLevelIndex() {
    return Orbel::Prefs::GetInt(PreferenceKeys::LAST_LOADED_LEVEL_INDEX, 0);
}
void LevelManager::SetLastLoadedLevelIndex(int value) {
    Orbel::Prefs::SetInt(PreferenceKeys::LAST_LOADED_LEVEL_INDEX, value);
}

void LevelManager::Awake() {
    SingletonComponent<LevelManager>::Awake();
    _registered = IsRegisteredInstance();
    if (!_registered) return;
    OpenFirstLevel();
}

void LevelManager::OpenFirstLevel() {
    // The first level is always open, at every start.
    if (LevelData* first = uniqueLevels ? uniqueLevels->GetLevelData(0) : nullptr)
        first->SetUnlocked(true);
    else
        Orbel::Log::Error("Orbel: LevelManager has no level in its catalogue; no level can be played.");
}

void LevelManager::StartAgain() {
    if (!_registered) return;
    OpenFirstLevel();
    Start();
}

void LevelManager::Start() {
    if (!_registered) return;
    // The last played level is built behind the home screen; a new player gets level 0, and a
    // player who won the last played level gets the next one (the home page offers it after a
    // win, and must offer the same after the game was closed and opened again). A saved
    // index outside the catalogue (a catalogue that shrank in an update) or on a level that is
    // still locked (an edited or restored preference file) falls back to the nearest unlocked
    // level, with one warning: the home page must never offer a locked level to play.
    int index = LastLoadedLevelIndex();
    if (uniqueLevels && Orbel::Prefs::GetInt(PreferenceKeys::LAST_LOADED_LEVEL_CLEARED, 0) != 0 &&
        index >= 0 && index < uniqueLevels->GetLastIndex())
        ++index;
    if (uniqueLevels && uniqueLevels->Count() > 0) {
        const int nearest = NearestUnlockedIndex(*uniqueLevels, index);
        if (nearest != index) {
            const char* why = uniqueLevels->GetLevelData(index) ? "is locked" : "is not in the catalogue";
            Orbel::Log::Warning("Orbel: the last played level {0} {1}; level {2} is loaded instead.", index,
                                why, nearest);
            index = nearest;
        }
    }
    LoadLevel(uniqueLevels ? uniqueLevels->GetLevelData(index) : nullptr);
}

int LevelManager::NearestUnlockedIndex(const LevelDataContainer& catalogue, int index) {
    const int last = catalogue.GetLastIndex();
    if (last < 0) return index;
    const int start = std::clamp(index, 0, last);
    // Outwards from the saved place, the earlier level first at equal distance.
    for (int d = 0; d <= last; ++d)
        for (int candidate : {start - d, start + d})
            if (LevelData* level = catalogue.GetLevelData(candidate); level && level->Unlocked())
                return candidate;
    return 0;  // nothing unlocked at all: the first level (always opened at start)
}

void LevelManager::OnDestroy() {
    if (_registered) GameSession::Of(scene()).currentLevelData.reset();
}

void LevelManager::LoadLevel(LevelData* levelData) {
    if (!levelData) {
        Orbel::Log::Error("Orbel: LoadLevel, LevelData parameter is null!");
        return;
    }
    Orbel::Log::Info("Orbel: Loading level {0}", levelData->name());
    levelData->Initialize();
    SetCurrentLevelData(levelData);
    _winRecorded = false;
    SetLastLoadedLevelIndex(GetIndex(levelData));
    if (Orbel::Prefs::HasKey(PreferenceKeys::LAST_LOADED_LEVEL_CLEARED))
        Orbel::Prefs::DeleteKey(PreferenceKeys::LAST_LOADED_LEVEL_CLEARED);
    OnLoadLevelData.In(scene()).Raise(levelData);
}

bool LevelManager::TryLoadingLevel(const LevelDataContainer* container, int index) {
    LevelData* level = container ? container->GetLevelData(index) : nullptr;
    if (!level) return false;
    LoadLevel(level);
    return true;
}

int LevelManager::GetIndex(const LevelData* levelData) const {
    return uniqueLevels ? uniqueLevels->GetIndex(levelData) : -1;
}

int LevelManager::GetPlayerStarAmount() const {
    int stars = 0;
    if (!uniqueLevels) return stars;
    for (const auto& level : uniqueLevels->LevelDatas())
        if (level) stars += level->StarCount();
    return stars;
}

void LevelManager::UnlockTutorialLevels() {
    if (!uniqueLevels) return;
    for (int i = 0; i < TUTORIAL_LEVEL_COUNT; ++i)
        if (LevelData* level = uniqueLevels->GetLevelData(i)) level->SetUnlocked(true);
}

void LevelManager::OnClickedPlayButton(LevelData* levelData) {
    LoadLevel(levelData);
}

void LevelManager::RestartGameButtonOnClicked() {
    LoadLevel(CurrentLevelData());
}

void LevelManager::EndGameRestartButtonClicked() {
    LoadLevel(CurrentLevelData());
}

void LevelManager::EndGameContinueButtonClicked() {
    if (LevelData* current = CurrentLevelData())
        TryLoadingLevel(uniqueLevels.get(), GetIndex(current) + 1);
    else
        TryLoadingLevel(uniqueLevels.get(), GlobalLevelIndex());
}

bool LevelManager::CanAffordKeepPlaying() const {
    return CoinWallet::Coins() >= keepPlayingPrice;
}

bool LevelManager::KeepPlayingButtonClicked() {
    LevelData* level = CurrentLevelData();
    GameManager* game = GameManager::Instance();
    if (!level || !game || GameManager::CurrentState() != GameState::EndLose) {
        Orbel::Log::Warning("Cannot keep playing in state '{0}': only a lost level goes on.",
                            GameManager::CurrentState());
        return false;
    }
    // The coins and the return to play are written together.
    Orbel::Prefs::Batch batch;
    if (!CoinWallet::TrySpend(keepPlayingPrice)) {
        Orbel::Log::Warning("Cannot keep playing: it takes {0} coins and the wallet holds {1}.", keepPlayingPrice,
                            CoinWallet::Coins());
        return false;
    }
    // The board stays as the last move left it; only the moves are topped up, and running out
    // of them again is an ordinary loss.
    level->SetMoveCount(std::max(0, level->RemainingMoveCount()) + keepPlayingMoves);
    KeptPlaying.Raise(keepPlayingMoves, keepPlayingPrice);
    game->SetGameState(GameState::InGame);
    return true;
}

void LevelManager::RecordWin(LevelData* current) {
    if (!current || _winRecorded) return;
    _winRecorded = true;
    // The stars the win page shows for this win; a level keeps the best it was ever won with
    // (a save from before holds what it holds).
    const int stars = LevelStars::ForMovesLeft(current->RemainingMoveCount());
    if (current->StarCount() < stars) current->SetStarCount(stars);
    int index = GetIndex(current);
    if (index >= 0 && uniqueLevels->GetLastIndex() >= index + 1)
        uniqueLevels->GetLevelData(index + 1)->SetUnlocked(true);
    if (index >= GlobalLevelIndex()) Orbel::Prefs::AddInt(PreferenceKeys::GLOBAL_LEVEL_INDEX, 1);
    if (index >= 0 && index == LastLoadedLevelIndex())
        Orbel::Prefs::SetInt(PreferenceKeys::LAST_LOADED_LEVEL_CLEARED, 1);
}
