/*
 * Counts matched cards down on the level's shared Objective objects. UpdateObjectives passes each
 * card through CountCard to GetObjective, which picks the one objective to lower. The two queries
 * read those same counts, and null list entries are skipped throughout.
 */
#include "levels/ObjectivesController.h"

#include "cards/CardBase.h"
#include "cards/CardMatchData.h"

ObjectivesController::ObjectivesController(ObjectiveList& objectives) : _objectives(objectives) {
    for (const auto& objective : _objectives)
        if (objective) objective->Restart();
}

void ObjectivesController::UpdateObjectives(const CardMatchData& cardMatchData) {
    for (CardBase* card : cardMatchData.AllCards())
        if (card) CountCard(card->Data());
    OnUpdate.Raise(this);
}

void ObjectivesController::CountCard(CardData cardData) {
    Objective* objective = nullptr;
    if (GetObjective(cardData, objective)) objective->DecrementRemaining(1);
}

bool ObjectivesController::AreAllObjectivesMet() const {
    for (const auto& objective : _objectives)
        if (objective && objective->Remaining() > 0) return false;
    return true;
}

bool ObjectivesController::IsObjectiveMet(CardData cardData) const {
    Objective* objective = nullptr;
    // Also false when no objective covers the card.
    return GetObjective(cardData, objective) && objective->Remaining() <= 0;
}

bool ObjectivesController::GetObjective(CardData cardData, Objective*& objective) const {
    for (const auto& candidate : _objectives) {
        // Remaining is not consulted, so a met objective still takes the card: with (None, Blue)
        // before (Default, None), a blue default card lowers only the first.
        if (candidate && cardData.HasFlags(candidate->cardData)) {
            objective = candidate.get();
            return true;
        }
    }
    objective = nullptr;
    return false;
}
