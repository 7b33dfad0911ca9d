#pragma once
// The run-time objectives of the level being played: counts the cards of every finished match
// against the level's objectives and answers whether all are met (the win condition).
#include <memory>
#include <vector>

#include "engine/core/Event.h"
#include "levels/Objective.h"
#include "session/GameSession.h"

class CardMatchData;

using ObjectiveList = std::vector<std::shared_ptr<Objective>>;

class ObjectivesController {
public:
    // Raised after every count of a match, also when no count changed.
    static inline SessionEvent<ObjectivesController*> OnUpdate;

    // Keeps the level's own list and resets every objective to its target.
    explicit ObjectivesController(ObjectiveList& objectives);
    ObjectivesController(const ObjectivesController&) = delete;
    ObjectivesController& operator=(const ObjectivesController&) = delete;

    // The level's objectives, in authored order (the objectives display reads them).
    ObjectiveList& _objectives;

    // Each card of the match lowers the first objective it fully contains, at most one.
    // Remaining is not clamped: clearing more than needed takes it below zero.
    void UpdateObjectives(const CardMatchData& cardMatchData);
    // True when every objective is down to 0 or below; true for a level without objectives.
    bool AreAllObjectivesMet() const;
    bool IsObjectiveMet(CardData cardData) const;
    // The first objective, in list order, whose flags cardData fully contains.
    bool GetObjective(CardData cardData, Objective*& objective) const;

private:
    void CountCard(CardData cardData);
};
