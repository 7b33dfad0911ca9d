/*
 * Grows explosive cards in, merges touching pairs, times the wait before a card may go off and
 * gathers the cards it clears. OnInitialize starts the grow-in, and its end marks the card fully
 * spawned; until then the physics step goes no further than the base movement. After that each
 * step first serves the explosion wait, if the card is queued, and then looks for a merge partner.
 * Merging shuts out both, and it ends in FinishedMergingMovement, just as the wait ends in
 * ReadyToExplode: listeners decide what follows.
 */
#include "cards/CardExplosive.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Animator.h"
#include "foundation/Helpers.h"
#include "foundation/Maths.h"

using Orbel::Utilities::Helpers;
using Orbel::Utilities::Maths;

thread_local std::array<Orbel::Collider*, CardExplosive::BOMB_SEARCH_BUFFER_SIZE>
    CardExplosive::_bombSearchColliders{};

// Clears what the card's last use may have left behind, such as the bubble hidden by
// PrepareToMerge or a half-served wait.
void CardExplosive::OnInitialize() {
    if (bubble) bubble->SetActive(true);
    _isMerging = false;
    _isWaitingToExplode = false;
    _explosionTimer = 0;
    if (animator) animator->SetBool(AnimatorKey_ReadyToExplode, false);
    DoInitialScaleAnimation();
}

void CardExplosive::DoInitialScaleAnimation() {
    // A card reused before its previous grow-in ended must not be made ready by that old one.
    if (_initialScaleTween.IsActive()) _initialScaleTween.Kill();
    // Read before the scale is zeroed, since it is the size the card grows back to.
    const Orbel::Vector3 scale = transform()->localScale();
    transform()->SetLocalScale(Orbel::Vector3(0));
    Orbel::Sequence sequence = Orbel::Tween::Sequence();
    // The flags turn true only after the growth has finished, so a card still growing can be
    // neither tapped nor merged, and its explosion wait does not run.
    sequence
        .Append(Orbel::Tween::LocalScale(transform(), scale, initialScaleDuration).SetTarget(gameObject()))
        .AppendCallback([self = Orbel::WeakRef<CardExplosive>(this)] {
            if (!self) return;  // the card went with its scene
            self->SetIsInteractable(true);
            self->SetIsFullySpawned(true);
        });
    _initialScaleTween = sequence;
}

void CardExplosive::PrepareToExplode() {
    _explosionTimer = 0;
    _isWaitingToExplode = true;
    if (animator) {
        animator->SetBool(AnimatorKey_ReadyToExplode, true);
        animator->SetBool(AnimatorKey_Running, false);
    }
}

// The timer keeps its value here; PrepareToExplode is what sets it back to zero.
void CardExplosive::CancelExplosion() {
    _isWaitingToExplode = false;
    if (animator) {
        animator->SetBool(AnimatorKey_ReadyToExplode, false);
        animator->SetBool(AnimatorKey_Running, true);
    }
}

// Going kinematic stops the simulation from pulling against the merge tween. The card stays on the
// cards layer, so searches still find it, which is why they have to test IsMerging.
void CardExplosive::PrepareToMerge() {
    _isMerging = true;
    SetIsInteractable(false);
    SetPhysicsState(CardPhysicsState::KinematicWithCollisions);
    if (bubble) bubble->SetActive(false);
}

void CardExplosive::OnPhysicsStep() {
    CardBase::OnPhysicsStep();
    if (!IsFullySpawned()) return;
    // The order of the tests matters: the check also advances the timer, so time counts only while
    // the card is queued and not merging. Listeners run inside Raise, and the next line reads
    // _isMerging afresh after them.
    if (_isWaitingToExplode && !_isMerging && UpdateAndCheckExplosionCondition()) ReadyToExplode.Raise(this);
    if (!CardTypeMethods::IsMergeable(Data().type) || _isMerging) return;
    if (CardExplosive* partner = SearchMergeCandidate()) StartMerge(partner);
}

// Adds one step to the timer on each call, so it must run once per physics step. Speed is looked
// at only after the wait is served, and moving too fast then delays the explosion without
// restarting the wait.
bool CardExplosive::UpdateAndCheckExplosionCondition() {
    _explosionTimer += Orbel::Time::fixedDeltaTime();
    // Fifty steps of 0.02 s add up to a hair under 1 s in floats; the wait is over when the
    // time has been served, not one step later.
    if (_explosionTimer + TIMER_TOLERANCE < minimumTimeToExplode) return false;
    // A card without a body counts as being at rest.
    const float speed = _rigidbody ? glm::length(_rigidbody->velocity()) : 0.0f;
    return speed <= maxVelocityForExplosionTrigger;
}

// Passing All for the colour leaves only the kind to decide. Cards still growing or already
// merging are dropped, and an empty list returns before the closest one is asked for.
CardExplosive* CardExplosive::SearchMergeCandidate() {
    std::vector<CardExplosive*> candidates;
    for (CardBase* card : GetNeighbours(CardData(CardValue::All, Data().type))) {
        auto* explosive = dynamic_cast<CardExplosive*>(card);
        if (!explosive || !explosive->IsFullySpawned() || explosive->IsMerging()) continue;
        candidates.push_back(explosive);
    }
    if (candidates.empty()) return nullptr;
    return Helpers::GetClosest(this, candidates);
}

// Both cards are marked as merging before anything moves, so when the partner's own step comes it
// cannot start a second merge of the same pair.
void CardExplosive::StartMerge(CardExplosive* other) {
    if (!other || other == this) return;
    if (!IsFullySpawned() || !other->IsFullySpawned() || _isMerging || other->IsMerging()) return;
    PrepareToMerge();
    other->PrepareToMerge();
    // The height is set to 0, so the pair meets on the board's plane whatever height the two cards
    // had.
    const Orbel::Vector3 meetingPoint = Maths::ReplaceY(Helpers::MiddlePosition(this, other), 0.0f);
    Orbel::Sequence sequence = Orbel::Tween::Sequence();
    // Owned by the card, so a level load that takes the card off the board stops it too.
    sequence.SetOwner(this);
    // Join runs the two moves side by side, so both cards arrive after mergeDuration. If either
    // card is gone by then, the event is not raised.
    sequence.Append(Orbel::Tween::Position(transform(), meetingPoint, mergeDuration).SetTarget(gameObject()))
        .Join(Orbel::Tween::Position(other->transform(), meetingPoint, mergeDuration)
                  .SetTarget(other->gameObject()))
        .OnComplete(
            [self = Orbel::WeakRef<CardExplosive>(this), partner = Orbel::WeakRef<CardExplosive>(other)] {
                if (self && partner) FinishedMergingMovement.Raise(self.Get(), partner.Get());
            });
}

std::vector<CardBase*> CardExplosive::CreateMatchGroup() {
    switch (Data().type) {
        case CardType::HorizontalCleaner:
            return GetLineGroup(true);
        case CardType::PlusCleaner: {
            std::vector<CardBase*> group = GetLineGroup(true);
            // Both lines begin with this card and may share others near the crossing; the search
            // keeps each card in the group once.
            for (CardBase* card : GetLineGroup(false))
                if (std::find(group.begin(), group.end(), card) == group.end()) group.push_back(card);
            return group;
        }
        case CardType::Bomb:
            return GetBombGroup();
        // Any other kind yields an empty group, without even the card itself.
        default:
            return {};
    }
}

// Sweeps a sphere from 35 units on one side to 35 on the other: a cleaner at x = 2 covers x from
// -33 to 37. The group is seeded with this card, so it belongs whatever the sweep finds, and the
// duplicate test keeps the sweep from adding it again.
std::vector<CardBase*> CardExplosive::GetLineGroup(bool horizontal) {
    std::vector<CardBase*> group{this};
    const Orbel::Vector3 position = transform()->position();
    const Orbel::Vector3 origin = horizontal ? Maths::OffsetX(position, -LINE_HALF_LENGTH)
                                             : Maths::OffsetZ(position, -LINE_HALF_LENGTH);
    const Orbel::Vector3 direction = horizontal ? Orbel::Vector3(1, 0, 0) : Orbel::Vector3(0, 0, 1);
    // One list kept for every sweep, so a cleaner's line allocates only its group.
    thread_local std::vector<Orbel::RaycastHit> hits;
    Orbel::Physics::SphereCastAll(origin, lineGroupRadius, direction, 2 * LINE_HALF_LENGTH, LAYER_MASK_CARDS,
                                  hits);
    for (const Orbel::RaycastHit& hit : hits) {
        CardBase* card = CardOf(hit.collider);
        if (!card || !CardTypeMethods::CanBeClearedFromExplosion(card->Data().type)) continue;
        if (std::find(group.begin(), group.end(), card) == group.end()) group.push_back(card);
    }
    return group;
}

// Takes cards whose colliders reach within bombRadius of the card's position, from at most 256
// colliders. Unlike a line, the group is not seeded with this card: it is in only when the overlap
// finds it and its kind can be cleared.
std::vector<CardBase*> CardExplosive::GetBombGroup() {
    std::vector<CardBase*> group;
    const int count = Orbel::Physics::OverlapSphereNonAlloc(transform()->position(), bombRadius,
                                                            _bombSearchColliders, LAYER_MASK_CARDS);
    for (int i = 0; i < count; ++i) {
        Orbel::Collider* collider = _bombSearchColliders[static_cast<size_t>(i)];
        CardBase* card = CardOf(collider);
        if (!card || !CardTypeMethods::CanBeClearedFromExplosion(card->Data().type)) continue;
        if (std::find(group.begin(), group.end(), card) == group.end()) group.push_back(card);
    }
    return group;
}

// Nothing is animated here; the returned sequence only lets matchAnimationDuration pass, so the
// caller has a completion to wait for.
Orbel::Tween CardExplosive::DoMatchAnimationAndDespawn() {
    Orbel::Log::Info("Starting explosion at timer: {0}", _explosionTimer);
    Orbel::Sequence wait = Orbel::Tween::Sequence();
    wait.AppendInterval(matchAnimationDuration);
    return wait;
}
