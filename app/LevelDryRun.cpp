/*
 * Plays a level untouched in a throwaway data folder and puts into words what its objectives
 * counted meanwhile. A run sets up the folder, the seed and the log capture before building a
 * game, raises the play button's event, ticks fixed frames and then compares each objective's
 * remaining amount with its target. The cheap check on locks and keys reads only the level's spawn
 * entries and two flags, so it can be asked without building a game.
 */
#include "app/LevelDryRun.h"

#include <algorithm>

#include "assembly/Game.h"
#include "app/RunFolder.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "levels/GameManager.h"
#include "levels/CardSpawnData.h"
#include "levels/LevelData.h"
#include "levels/LevelDataContainer.h"
#include "levels/LevelManager.h"
#include "levels/Objective.h"
#include "levels/ObjectivesController.h"
#include "ui/HomeLevelSelector.h"
#include "ui/ObjectivesUI.h"

using namespace Orbel;

namespace {

// Gives null for None, Special and combined flags, so a caller must test the result before using
// it.
const char* ColourWord(CardValue value) {
    switch (value) {
        case CardValue::Blue: return "blue";
        case CardValue::Yellow: return "yellow";
        case CardValue::Pink: return "pink";
        case CardValue::Green: return "green";
        case CardValue::Cyan: return "cyan";
        case CardValue::Orange: return "orange";
        case CardValue::Red: return "red";
        case CardValue::Purple: return "purple";
        default: return nullptr;
    }
}

const char* KindWord(CardType type) {
    switch (type) {
        case CardType::Default: return "cards";
        case CardType::HorizontalCleaner: return "line cleaners";
        case CardType::PlusCleaner: return "cross cleaners";
        case CardType::Bomb: return "bombs";
        case CardType::HardBox: return "hard boxes";
        case CardType::SimpleBox: return "simple boxes";
        case CardType::Lock: return "locks";
        case CardType::Key: return "keys";
        default: return nullptr;
    }
}

}  // namespace

// Blue with type None gives "blue cards", a Lock with value None gives "locks", and a blue Lock
// gives "blue locks".
std::string DescribeCards(CardData data) {
    const char* kind = data.type == CardType::None ? "cards" : KindWord(data.type);
    const char* colour = ColourWord(data.value);
    if (kind && (colour || data.value == CardValue::None || data.value == CardValue::Special))
        return colour ? std::string(colour) + " " + kind : std::string(kind);
    // A combination of flags: say them as the level file does.
    return data.ToString() + " cards";
}

// With done 2 and target 2 on locks this reads "2 of the 2 locks it asks for are opened before the
// first move"; the verb's number follows done, not target.
std::string DryRunObjective::Describe() const {
    const std::string what = DescribeCards(cardData);
    const char* verb = cardData.type == CardType::Lock ? "opened" : "cleared";
    std::string text = std::to_string(done) + " of the " + std::to_string(target) + " " + what + " it asks for " +
                       (done == 1 ? "is " : "are ") + verb + " before the first move";
    if (cardData.type == CardType::Lock || cardData.type == CardType::Key)
        text += " (keys touch locks while the board spawns: move them apart, or change the level's seed or "
                "its spawn counts)";
    return text;
}

// Both a lock and a key are needed, and either may come from the flags or from a spawn entry. An
// entry with no chance of spawning counts for neither.
bool LevelDryRun::CanCountBeforeFirstMove(const LevelData& level, bool environmentLocks, bool environmentKeys) {
    bool locks = environmentLocks, keys = environmentKeys;
    for (const auto& entry : level.CardSpawnDatas()) {
        if (!entry || entry->SpawnChance() <= 0) continue;
        locks = locks || entry->GetCardData().type == CardType::Lock;
        keys = keys || entry->GetCardData().type == CardType::Key;
    }
    return locks && keys;
}

int LevelDryRun::ObjectiveSlots() {
    TemporaryDataFolder folder("huddle-dry-run");
    if (folder.path.empty()) return -1;
    // Locals are destroyed in reverse order, so the game goes first, while the scope and the
    // folder it was built under still exist.
    DataFolderScope scope(folder.path);
    Prefs::Batch oneWrite;
    StartFreshRun(0);
    LogCapture quiet;
    std::string error;
    std::unique_ptr<Game> game = Game::Create(GameOptions{}, error);
    if (!game) return -1;
    auto* panel = game->scene().FindObjectOfType<ObjectivesUI>(true);
    return panel ? static_cast<int>(panel->objectiveUIs.size()) : -1;
}

DryRunResult LevelDryRun::Run(const std::shared_ptr<LevelData>& level) {
    DryRunResult result;
    if (!level) {
        result.error = "no level";
        return result;
    }
    TemporaryDataFolder folder("huddle-dry-run");
    if (folder.path.empty()) {
        result.error = "no temporary data folder could be made";
        return result;
    }
    DataFolderScope scope(folder.path);
    Prefs::Batch oneWrite;
    // Seeding from the level before the game is built is what makes the answer repeatable.
    StartFreshRun(level->Seed());
    // The game's own lines while the board settles are not the validator's findings.
    LogCapture quiet;

    GameOptions options;
    // The catalogue shares the caller's level object instead of copying it, so the objectives read
    // after the run are the ones the game counted on.
    options.catalogue = std::make_shared<LevelDataContainer>(std::vector<std::shared_ptr<LevelData>>{level});
    std::unique_ptr<Game> game = Game::Create(options, result.error);
    if (!game) return result;
    constexpr float FRAME = 1.0f / 60.0f;
    game->Tick(FRAME);
    HomeLevelSelector::ClickedPlayButton.Raise(level.get());
    // The state is read straight after the event, with no tick between, so the level must start
    // within the raise itself.
    if (GameManager::CurrentState() != GameState::InGame || LevelManager::CurrentLevelData() != level.get()) {
        result.error = "the play button did not start the level";
        return result;
    }
    result.played = true;
    if (auto* panel = game->scene().FindObjectOfType<ObjectivesUI>(true))
        result.objectiveSlots = static_cast<int>(panel->objectiveUIs.size());
    const double watch = level->DelayBeforeInitialSpawn() + SETTLE_SECONDS;
    // Adding 0.5 makes the cast round to the nearest frame: a delay of 1.5 gives 4.5 seconds,
    // hence 270 frames.
    const int frames = static_cast<int>(watch * 60.0 + 0.5);
    for (int f = 0; f < frames; ++f) game->Tick(FRAME);
    result.seconds = frames / 60.0;

    const auto& objectives = level->Objectives();
    // A level without objectives must not count as won merely because the loop finds nothing
    // unmet.
    bool allMet = !objectives.empty();
    for (size_t i = 0; i < objectives.size(); ++i) {
        const Objective* objective = objectives[i].get();
        if (!objective) continue;
        const int done = objective->targetAmount - objective->Remaining();
        // This comes before the skip below: an untouched objective, say 5 remaining of 5, is left
        // out of the list but still rules out a win.
        if (objective->Remaining() > 0) allMet = false;
        if (done <= 0 || objective->targetAmount <= 0) continue;
        // The index is the place in the level's own list, so it stays right when earlier
        // objectives are skipped. The amount is capped at the target, should more have been
        // counted.
        result.counted.push_back({static_cast<int>(i), objective->cardData, objective->targetAmount,
                                  std::min(done, objective->targetAmount)});
    }
    result.won = allMet || GameManager::CurrentState() == GameState::EndWin;
    game.reset();
    return result;
}
