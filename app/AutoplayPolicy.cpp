/*
 * Turns the cards on a level's board into tap candidates and picks one by policy. ChooseTap
 * gathers the candidates afresh on each call, filters them into a pool, then draws first a group
 * and then a card of that group from the caller's random source. SuggestTap makes the same choice
 * greedily with a fixed seed and turns the card into a point to tap.
 */
#include "app/AutoplayPolicy.h"

#include <algorithm>
#include <unordered_set>

#include "assembly/Game.h"
#include "cards/CardBase.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "play/LevelController.h"

using namespace Orbel;

// The match is exact and case-sensitive. On an unknown name policy keeps the value it came in
// with.
bool TryParseAutoplayPolicy(const std::string& name, AutoplayPolicy& policy) {
    if (name == "greedy") {
        policy = AutoplayPolicy::Greedy;
        return true;
    }
    if (name == "random") {
        policy = AutoplayPolicy::Random;
        return true;
    }
    return false;
}

const char* ToString(AutoplayPolicy policy) {
    return policy == AutoplayPolicy::Greedy ? "greedy" : "random";
}

bool IsCardOnBoard(const CardBase* card) {
    return card && !card->IsDestroyed() && card->gameObject()->activeInHierarchy();
}

namespace {

int CountDefaults(const std::vector<CardBase*>& group) {
    return static_cast<int>(std::count_if(
        group.begin(), group.end(), [](const CardBase* c) { return c->Data().type == CardType::Default; }));
}

struct Candidate {
    std::vector<CardBase*> targets;  // the cards of the group a tap may land on
    int defaults = 0;
    bool explosive = false;
};

// Every tappable group on the board: one per connected same-colour group of default cards (any
// of its default cards starts the same match) and one per interactable explosive.
std::vector<Candidate> FindCandidates(const LevelController& level) {
    std::vector<Candidate> out;
    std::unordered_set<const CardBase*> seen;
    for (CardBase* card : level.Cards()) {
        if (!IsCardOnBoard(card) || !card->IsInteractable()) continue;
        if (card->Data().type == CardType::Default) {
            if (seen.count(card)) continue;
            Candidate c;
            // Counted members go into seen, so a group of five gives one candidate with defaults
            // 5, not five candidates that would favour large groups in a random pick.
            for (CardBase* member : card->CreateMatchGroup()) {
                if (member->Data().type != CardType::Default) continue;
                ++c.defaults;
                seen.insert(member);
                if (member->IsInteractable()) c.targets.push_back(member);
            }
            // Pick needs at least one target, and card itself has already passed the interactable
            // check.
            if (c.targets.empty()) c.targets.push_back(card);
            out.push_back(std::move(c));
        } else if (card->IsExplosive()) {
            Candidate c;
            c.explosive = true;
            c.defaults = CountDefaults(card->CreateMatchGroup());
            c.targets.push_back(card);
            out.push_back(std::move(c));
        }
    }
    return out;
}

// The list must not be empty, since there would be no valid index to draw; ChooseTap returns
// before this when its pool is empty.
template <typename T>
const T& Pick(Random& rng, const std::vector<T>& items) {
    return items[static_cast<size_t>(rng.Next(static_cast<int32_t>(items.size())))];
}

}  // namespace

CardBase* ChooseTap(const LevelController& level, AutoplayPolicy policy, Random& rng) {
    std::vector<Candidate> candidates = FindCandidates(level);
    const int minMatch = level.minMatchCount;
    // The pool points into candidates, so that vector must not change from here on.
    std::vector<const Candidate*> pool;
    if (policy == AutoplayPolicy::Random) {
        for (const Candidate& c : candidates)
            if (c.explosive || c.defaults >= minMatch) pool.push_back(&c);
    } else {
        // The largest group by its default cards, an explosive's blast counted like a tapped
        // group; explosives alone when no group of default cards is large enough to match.
        bool anyGroup = false;
        // With minMatch 3, groups of 5 and 2 and an explosive reaching 7, best is 7 and the
        // explosive is tapped. With groups of 2 only, an explosive reaching 0 still qualifies,
        // because best starts at -1.
        for (const Candidate& c : candidates) anyGroup = anyGroup || (!c.explosive && c.defaults >= minMatch);
        auto eligible = [&](const Candidate& c) {
            return c.explosive || (anyGroup && c.defaults >= minMatch);
        };
        int best = -1;
        for (const Candidate& c : candidates)
            if (eligible(c)) best = std::max(best, c.defaults);
        for (const Candidate& c : candidates)
            if (eligible(c) && c.defaults == best) pool.push_back(&c);
    }
    if (pool.empty()) return nullptr;
    const Candidate* chosen = Pick(rng, pool);
    return Pick(rng, chosen->targets);
}

bool SuggestTap(const Game& game, Orbel::Vector2& point) {
    const LevelController* level = game.levelController();
    if (!level || level->IsClearingLevelAfterWin()) return false;
    // A new source with the same seed on each call keeps ties from being broken differently from
    // one call to the next.
    Random rng(1);
    CardBase* target = ChooseTap(*level, AutoplayPolicy::Greedy, rng);
    if (!target) return false;
    point = game.TapPointOf(target);
    return true;
}
