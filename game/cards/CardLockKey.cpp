/*
 * Lets a lock take in a neighbouring key. On a physics step, a lock that is not merging looks for
 * keys, claims one and plays a tween sequence that moves it into the lock. The merging flag, set
 * on both cards, keeps a pair exclusive until initialisation clears it. StartedMatching is raised
 * before the sequence is built, FinishedMatching when it completes.
 */
#include "cards/CardLockKey.h"

#include "cards/CardPool.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "foundation/Maths.h"

using Orbel::Utilities::Maths;

void CardLockKey::Awake() {
    CardBase::Awake();
    if (transform()->childCount() > 0) {
        _modelRestRotation = transform()->GetChild(0)->localRotation();
        _hasModelRest = true;
    }
}

void CardLockKey::OnInitialize() {
    _isMerging = false;
    if (!isLock) {
        if (keyBubble) keyBubble->SetActive(true);
        // Undoes the turn AbsorbKey gives the key's model; without a rotation captured in Awake
        // there is nothing to restore.
        if (_hasModelRest && transform()->childCount() > 0)
            transform()->GetChild(0)->SetLocalRotation(_modelRestRotation);
    }
}

void CardLockKey::OnPhysicsStep() {
    CardBase::OnPhysicsStep();
    if (isLock && !_isMerging) SearchKey();
}

void CardLockKey::SearchKey() {
    std::vector<CardBase*> keys = GetNeighbours(CardData(CardValue::Special, CardType::Key));
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
        auto* key = dynamic_cast<CardLockKey*>(*it);
        // A key already claimed by another lock is passed over, so two locks never share one.
        if (!key || !key->IsFullySpawned() || key->IsMerging()) continue;
        AbsorbKey(key);
        return;
    }
}

void CardLockKey::AbsorbKey(CardLockKey* key) {
    // Both flags are set before StartedMatching is raised, so its listeners already see the pair
    // as merging.
    _isMerging = true;
    key->SetIsMerging(true);
    if (key->keyBubble) key->keyBubble->SetActive(false);
    key->SetPhysicsState(CardPhysicsState::KinematicWithoutCollisions);
    key->transform()->SetParent(transform(), true);
    StartedMatching.Raise(this, key);

    Orbel::Sequence sequence = Orbel::Tween::Sequence();
    // Owned by the card, so a level load that takes the card off the board stops it too.
    sequence.SetOwner(this);
    sequence.Append(
        Orbel::Tween::Rotation(transform(), Orbel::Vector3(0, 0, 0), 0.5f).SetTarget(gameObject()));
    if (key->transform()->childCount() > 0) {
        Orbel::Transform* keyModel = key->transform()->GetChild(0);
        sequence.Join(Orbel::Tween::Rotation(keyModel, Orbel::Vector3(-90, 90, 0), 0.5f)
                          .SetTarget(keyModel->gameObject()));
    }
    // The turns and the lift run together for 0.5 s, then a 0.75 s pause and a 0.15 s drop bring
    // the effect at 1.4 s and completion at 1.6 s.
    sequence
        .Join(Orbel::Tween::LocalPosition(key->transform(), Orbel::Vector3(0, 2, 0), 0.35f)
                  .SetTarget(key->gameObject()))
        .AppendInterval(0.75f)
        .Append(Orbel::Tween::LocalPosition(key->transform(), Orbel::Vector3(0, 0, 0), 0.15f)
                    .SetTarget(key->gameObject()))
        .AppendCallback([lock = Orbel::WeakRef<CardLockKey>(this), taken = Orbel::WeakRef<CardLockKey>(key)] {
            // Weak references, because either card may be gone by the time this runs.
            if (!lock || !taken || !lock->keyEnterFX) return;
            if (Orbel::GameObject* fx = lock->scene().Instantiate(*lock->keyEnterFX))
                fx->transform()->SetPositionAndRotation(Maths::OffsetY(taken->transform()->position(), 1),
                                                        Orbel::Math::Identity());
        })
        .AppendInterval(0.2f)
        .OnComplete([lock = Orbel::WeakRef<CardLockKey>(this), taken = Orbel::WeakRef<CardLockKey>(key)] {
            if (lock && taken) FinishedMatching.Raise(lock.Get(), taken.Get());
        });
}
