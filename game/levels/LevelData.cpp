/*
 * Builds a level's play state from its authored values, copies those values into independent
 * levels, and answers draws, objective updates and move counts during play. Initialize must run
 * before cards can be drawn or a win reported, and a fresh copy needs its own Initialize too.
 * Failed draws are logged and hand back a default card.
 */
#include "levels/LevelData.h"

#include "engine/core/Log.h"

LevelData::~LevelData() = default;

void LevelData::Initialize() {
    _random = std::make_unique<Orbel::Random>(seed);
    _spawnChanceData = std::make_unique<SpawnChanceData>(cardSpawnDatas);
    _objectivesController = std::make_unique<::ObjectivesController>(objectives);
    // Comes last because it raises MoveCountUpdated: listeners run when the generator, spawn
    // chances and objectives are already the new ones.
    SetMoveCount(maxMoveCount);
}

std::shared_ptr<LevelData> LevelData::CopyDefinition() const {
    auto copy = std::make_shared<LevelData>(name());
    CopyDefinitionTo(*copy);
    return copy;
}

// A field added to the definition must be copied here too, or copies keep its default. Entries are
// cloned, since levels may share them, and null entries keep their place.
void LevelData::CopyDefinitionTo(LevelData& copy) const {
    copy.seed = seed;
    copy.cardSpawnDatas.clear();
    for (const auto& entry : cardSpawnDatas)
        copy.cardSpawnDatas.push_back(entry ? std::make_shared<CardSpawnData>(*entry) : nullptr);
    copy.objectives.clear();
    for (const auto& objective : objectives)
        copy.objectives.push_back(objective ? std::make_shared<Objective>(*objective) : nullptr);
    copy.boardCardCount = boardCardCount;
    copy.mirror = mirror;
    copy.delayBeforeInitialSpawn = delayBeforeInitialSpawn;
    copy.levelEnvironmentTemplate = levelEnvironmentTemplate;
    copy.maxMoveCount = maxMoveCount;
}

std::shared_ptr<LevelData> LevelDataGrid::CopyDefinition() const {
    auto copy = std::make_shared<LevelDataGrid>(name());
    CopyDefinitionTo(*copy);
    copy->width = width;
    copy->height = height;
    return copy;
}

bool LevelData::GetRandomCardData(CardData& cardData) {
    if (!_spawnChanceData || !_random) {
        // Asked before the level was loaded: nothing to draw from.
        Orbel::Log::Error("Couldn't get a random card data.");
        cardData = CardData();
        return false;
    }
    // Reseeding with the same value repeats the sequence, as draws take their randomness from this
    // generator.
    if (_spawnChanceData->GetRandomCardData(*_random, cardData)) return true;
    Orbel::Log::Error("Couldn't get a random card data.");
    cardData = CardData();
    return false;
}

// Uses no generator, so making an explosive leaves the sequence of random draws untouched.
bool LevelData::GetCardData(CardType cardType, CardData& cardData) {
    if (!CardTypeMethods::IsExplosive(cardType)) {
        Orbel::Log::Error("CardType '{0}' is not allowed to be spawned manually.", cardType);
        cardData = CardData();
        return false;
    }
    cardData = CardData(CardValue::Special, cardType);
    return true;
}

void LevelData::UpdateObjectives(const CardMatchData& cardMatchData) {
    if (_objectivesController) _objectivesController->UpdateObjectives(cardMatchData);
}

bool LevelData::CheckWinCondition() const {
    return _objectivesController && _objectivesController->AreAllObjectivesMet();
}

void LevelData::SetMoveCount(int moveCount) {
    // Stored before the event, so a listener that reads RemainingMoveCount gets the new value.
    _remainingMoveCount = moveCount;
    MoveCountUpdated.Raise(moveCount);
}
