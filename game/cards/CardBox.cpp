/*
 * Turns a box's model by a random quarter turn at each initialisation and answers a match with a
 * plain timed wait.
 */
#include "cards/CardBox.h"

#include "engine/core/Transform.h"
#include "foundation/Randoms.h"

const std::array<Orbel::Vector3, 3> CardBox::_rotations{Orbel::Vector3(90, 0, 0), Orbel::Vector3(0, 90, 0),
                                                        Orbel::Vector3(0, 0, 90)};

Orbel::Tween CardBox::DoMatchAnimationAndDespawn() {
    // The wait gives the caller a tween to complete, so the box stays for matchAnimationDuration,
    // 0.25 s by default.
    Orbel::Sequence wait = Orbel::Tween::Sequence();
    wait.AppendInterval(matchAnimationDuration);
    return wait;
}

void CardBox::OnInitialize() {
    if (!modelParent) return;
    const Orbel::Vector3 turn = Orbel::Utilities::Randoms::GetRandom(_rotations);
    // About the model's own axes, on top of where it already was.
    modelParent->SetLocalRotation(modelParent->localRotation() * Orbel::Math::Euler(turn));
}
