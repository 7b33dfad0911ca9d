/*
 * Sets cards up, steps their motion and answers which cards touch them. Awake runs first: it
 * caches the rigid body and capsule and builds the wobble that later calls replay. Initialize then
 * puts a new or reused card back to its starting name, flags, pose and physics state before
 * handing over to its kind through OnInitialize. From there OnPhysicsStep reads the body's
 * velocity and feeds it to the speed cap, the animator and the turn. Neighbour searches go through
 * one buffer per thread and turn the colliders found back into cards with CardOf.
 */
#include "cards/CardBase.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "cards/CardPool.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Animator.h"
#include "foundation/GameSettings.h"

const int CardBase::AnimatorKey_Velocity = Orbel::Animator::StringToHash("Velocity");
const int CardBase::AnimatorKey_TransitionOffset = Orbel::Animator::StringToHash("TransitionOffset");
const int CardBase::AnimatorKey_Running = Orbel::Animator::StringToHash("Running");
const int CardBase::AnimatorKey_ReadyToExplode = Orbel::Animator::StringToHash("ReadyToExplode");

thread_local std::array<Orbel::Collider*, CardBase::NEIGHBOUR_SEARCH_BUFFER_SIZE>
    CardBase::_neighbourSearchColliders{};

CardBase::~CardBase() {
    // The wobble is kept alive between taps; it goes with the card.
    if (_matchFailTween.IsActive()) _matchFailTween.Kill();
}

// A card lacking its body or capsule is only logged, so the other methods test these pointers:
// without a body the physics step does nothing, and without a capsule the neighbour search returns
// an empty list.
void CardBase::Awake() {
    _rigidbody = GetComponent<Orbel::Rigidbody>();
    if (_rigidbody)
        _rigidbody->SetConstraints(Orbel::Rigidbody::BoardConstraints);
    else
        Orbel::Log::Error("Card '{0}' has no rigid body.", gameObject()->name());
    _capsuleCollider = GetComponent<Orbel::CapsuleCollider>();
    if (!_capsuleCollider) Orbel::Log::Error("Card '{0}' has no capsule collider.", gameObject()->name());
    // Queries that find the collider read the card from it instead of searching the object's
    // components (the card itself would always be found there, so it is not asked first).
    if (_capsuleCollider && !_capsuleCollider->QueryOwner(&ClassName))
        _capsuleCollider->SetQueryOwner(this, &ClassName);

    // Built once and left paused. Auto-kill is off because DoMatchFailAnimation restarts this same
    // tween for every failed tap, which needs it to outlive its first run.
    _matchFailTween = Orbel::Tween::PunchScale(transform(), Orbel::Vector3(0.25f), 0.25f, 10, 1)
                          .SetAutoKill(false)
                          .SetTarget(gameObject())
                          .Pause();
}

// The data must already be set, because the name is made from it. OnInitialize comes last so that
// a kind can change whatever was set here; an explosive, for example, starts its grow-in from
// there.
void CardBase::Initialize() {
    gameObject()->SetName(PrettyName());
    SetIsInteractable(IsInteractableOnInit());
    SetIsFullySpawned(IsFullySpawnedOnInit());
    const Orbel::Quaternion rest = Orbel::Math::Euler(defaultRotation);
    // Body and transform both get the pose, as in SetPosition, so neither is left holding the one
    // from the card's last use.
    if (_rigidbody) _rigidbody->SetRotation(rest);
    transform()->SetRotation(rest);

    if (useGlobalMaxVelocity) {
        GameSettings* settings = GameSettings::Instance();
        // Without the settings asset the card keeps its own cap rather than stopping dead.
        _maxVelocity = settings ? settings->MaxVelocity : maxVelocity;
    } else {
        _maxVelocity = maxVelocity;
    }

    SetPhysicsState(initialPhysicsState);
    // A reused card would otherwise start with the speed and spin it had when it was last on the
    // board.
    ResetVelocity();
    if (IsAnimated() && animator)
        animator->SetFloat(AnimatorKey_TransitionOffset, Orbel::SharedRandom::Range(0.0f, 1.0f));
    OnInitialize();
}

// Data and position go in first: Initialize reads the data for the name and leaves the position
// alone.
void CardBase::Initialize(CardData cardData, Orbel::Vector3 position) {
    data = cardData;
    SetPosition(position);
    Initialize();
}

void CardBase::SetPosition(Orbel::Vector3 position) {
    transform()->SetPosition(position);
    if (_rigidbody) _rigidbody->SetPosition(position);
}

// The switch only fills local values, so an undefined state throws while body, layer and stored
// state are still untouched.
void CardBase::SetPhysicsState(CardPhysicsState physicsState) {
    bool kinematic = false;
    int layer = LAYER_INDEX_CARDS;
    switch (physicsState) {
        case CardPhysicsState::Simulated:
            break;
        case CardPhysicsState::KinematicWithCollisions:
            kinematic = true;
            break;
        // Layer 7 lies outside LAYER_MASK_CARDS, which is 1 << 6, so a card in this state is also
        // missed by neighbour, line and bomb searches.
        case CardPhysicsState::KinematicWithoutCollisions:
            kinematic = true;
            layer = LAYER_INDEX_CARDS_NO_COLLISION;
            break;
        default:
            throw std::out_of_range(fmt::format("physicsState: {0} is not a card physics state",
                                                static_cast<int32_t>(physicsState)));
    }
    if (_rigidbody) _rigidbody->SetIsKinematic(kinematic);
    gameObject()->SetLayer(layer);
    // Only entering Simulated switches the running animation on; the kinematic states leave the
    // flag as it was.
    if (physicsState == CardPhysicsState::Simulated && IsAnimated() && animator)
        animator->SetBool(AnimatorKey_Running, true);
    _physicsState = physicsState;
}

void CardBase::ResetVelocity() {
    if (!_rigidbody) return;
    _rigidbody->SetVelocity(Orbel::Vector3(0));
    _rigidbody->SetAngularVelocity(Orbel::Vector3(0));
}

void CardBase::DoMatchFailAnimation() {
    _matchFailTween.Restart();
}

// A kinematic card is moved by others, so it is neither capped nor turned here. The animator gets
// the speed measured before the cap was applied.
void CardBase::OnPhysicsStep() {
    if (_physicsState == CardPhysicsState::KinematicWithCollisions ||
        _physicsState == CardPhysicsState::KinematicWithoutCollisions)
        return;
    if (!_rigidbody) return;
    const Orbel::Vector3 velocity = _rigidbody->velocity();
    const float speed = glm::length(velocity);
    DoClampVelocity(velocity, speed);
    // The running pace is for the looks alone: it is kept only where something draws them.
    if (IsAnimated() && animator && !Orbel::Application::IsHeadless())
        animator->SetFloat(AnimatorKey_Velocity, speed);
    if (ControlledRotation()) UpdateRotation(velocity);
}

// Takes off just the excess, along the direction of travel. With a cap of 15 and a velocity of
// (18, 0, 24), the speed is 30 and the change is -15 * (0.6, 0, 0.8) = (-9, 0, -12), leaving (9,
// 0, 12) at speed 15. The body is used without a test, so callers must have one.
void CardBase::DoClampVelocity(Orbel::Vector3 velocity, float velocityMagnitude) {
    if (velocityMagnitude < _maxVelocity) return;
    const float length = glm::length(velocity);
    // With a cap of about zero even a resting card gets this far; the zero direction avoids
    // dividing by its zero length.
    const Orbel::Vector3 direction = length > 0.00001f ? velocity / length : Orbel::Vector3(0);
    _rigidbody->AddVelocityChange(-(velocityMagnitude - _maxVelocity) * direction);
}

void CardBase::UpdateRotation(Orbel::Vector3 velocity) {
    // The resting orientation, converted again only when the authored angles change.
    if (defaultRotation != _restEuler || !_hasRestBoardAngle) {
        _restEuler = defaultRotation;
        _restRotation = Orbel::Math::Euler(defaultRotation);
        _restBoardAngle = Orbel::PhysicsWorld::BoardAngle(_restRotation);
        // _restEuler starts out equal to the default angles, so without this flag an unchanged
        // card would never work its angle out and would rest at 0.
        _hasRestBoardAngle = true;
    }
    // Both ends of the turn are turns about y, so it runs on board angles: the same turn as
    // a spherical blend of the two rotations, the short way round.
    float target = _restBoardAngle;
    float rate = staticRotationSpeed;
    if (glm::length(_rigidbody->velocity()) > velocityThresholdForRotationUpdate) {
        target = -Orbel::Math::Atan2(velocity.x, velocity.z);  // the board angle of facing `velocity`
        rate = movingRotationSpeed;
    }
    // This is a share of the remaining turn, not a fixed angle: at rate 6 and a 0.02 s step, 12%
    // of what is left. The clamp to 1 keeps a high rate from overshooting the target.
    const float step = Orbel::Math::Clamp01(rate * Orbel::Time::fixedDeltaTime());
    const float current = _rigidbody->boardAngle();
    // Brings the difference into -pi to pi. From -170 to 170 degrees the plain difference is 340,
    // which becomes -20, so the card turns back across the 180 line instead of nearly all the way
    // round.
    const float turn = std::remainder(target - current, 2 * glm::pi<float>());
    _rigidbody->MoveBoardAngle(current + step * turn);
}

std::vector<CardBase*> CardBase::GetNeighbours(CardData comparisonFlags) {
    std::vector<CardBase*> neighbours;
    if (!_capsuleCollider) return neighbours;
    const float k = transform()->localScale().x;
    const Orbel::Vector3 centre = transform()->TransformPoint(_capsuleCollider->center());
    const float radius = k * _capsuleCollider->radius() + k * neighbourSearchRadius;
    const int count =
        Orbel::Physics::OverlapSphereNonAlloc(centre, radius, _neighbourSearchColliders, LAYER_MASK_CARDS);
    for (int i = 0; i < count; ++i) {
        Orbel::Collider* collider = _neighbourSearchColliders[static_cast<size_t>(i)];
        CardBase* card = CardOf(collider);
        if (!card) continue;
        if (NeighbourSearchComparisonTests(card, neighbours, comparisonFlags)) neighbours.push_back(card);
    }
    return neighbours;
}

// Kind and colour are compared as bit sets: every bit of the other card must be in the flags.
// Flags 0101 accept 0100 but refuse 0110. The last test drops a card already listed, as when two
// of its colliders are found.
bool CardBase::NeighbourSearchComparisonTests(const CardBase* currentNeighbour,
                                              const std::vector<CardBase*>& neighbours,
                                              CardData comparisonFlags) const {
    const CardData& other = currentNeighbour->Data();
    if ((other.type & comparisonFlags.type) != other.type) return false;
    if (currentNeighbour == this) return false;
    if ((other.value & comparisonFlags.value) != other.value) return false;
    return std::find(neighbours.begin(), neighbours.end(), currentNeighbour) == neighbours.end();
}

// The cast is unchecked, so only a CardBase may be registered under this key, as Awake does.
// Colliders without an owner fall back to the component search.
CardBase* CardBase::CardOf(const Orbel::Collider* collider) {
    if (!collider) return nullptr;
    // Neighbour searches read every collider they find: the card is remembered on its body.
    if (Orbel::Component* owner = collider->QueryOwner(&ClassName)) return static_cast<CardBase*>(owner);
    return collider->GetComponent<CardBase>();
}

std::string CardBase::PrettyName() const {
    return fmt::format("{0}: {1}, {2}", CardPool::CardIndex(), data.type, data.value);
}
