/*
 * Colours the card's character, shows the colour assist's mark and gathers the group that a tap
 * clears. Tint and mark are set at initialisation from the card's value; while enabled, the card
 * also listens for the assist being switched. The group search calls GetNeighbours on one card
 * after another and leaves its mark number on those it takes.
 */
#include "cards/CardDefault.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/MeshRenderer.h"
#include "foundation/GameSettings.h"

void CardDefault::OnInitialize() {
    GameSettings* settings = GameSettings::Instance();
    if (!settings) return;  // the settings asset has already reported why
    SetCharacterColor(settings->ValueToRealColor(Data().value));
    // A reused card may carry another colour than the one its mark last showed.
    RefreshColourMark();
}

void CardDefault::OnEnable() {
    CardBase::OnEnable();
    _assistChanged = ColourAssist::Changed.Subscribe([this](bool) { RefreshColourMark(); });
    // The assist may have been switched while the card was disabled and not listening.
    RefreshColourMark();
}

void CardDefault::OnDisable() {
    // The handler holds a bare this, so the subscription must not outlast the enabled time.
    _assistChanged.Reset();
    CardBase::OnDisable();
}

void CardDefault::RefreshColourMark() {
    _mark.Show(colourMark, ColourAssist::IsOn() ? ColourAssist::ShapeOf(Data().value) : ColourShape::None);
}

void CardDefault::SetCharacterColor(Orbel::Color color) {
    if (!characterRenderer || characterRenderer->materials().size() < 2) {
        Orbel::Log::Error("Card '{0}' cannot be tinted: its character needs a renderer with two materials.",
                          gameObject()->name());
        return;
    }
    auto& materials = characterRenderer->materials();
    materials[0].SetColor(color);
    materials[1].SetColor(color);
}

Orbel::Tween CardDefault::Explode() {
    const Orbel::Vector3 scale = transform()->localScale();
    // The InBack ease first shrinks the card slightly, then swells it to 1.25 times its starting
    // scale by default.
    return Orbel::Tween::LocalScale(transform(), scale * explosionScale, matchAnimationDuration)
        .SetEase(Orbel::Ease::InBack)
        .SetTarget(gameObject());
}

std::vector<CardBase*> CardDefault::CreateMatchGroup() {
    const CardData flags(Data().value | CardValue::Special, CardType::Groupable);
    std::vector<CardBase*> group{this};
    std::vector<CardBase*> frontier{this};
    std::vector<CardBase*> next;
    // Cards already in the group carry this search's mark (a large group would otherwise be
    // looked through once for every neighbour of every member).
    const uint32_t mark = NextGroupMark();
    // The tapped card is marked too, or its neighbours would find it and add it a second time.
    SetGroupMark(mark);
    while (!frontier.empty()) {
        next.clear();
        for (CardBase* card : frontier) {
            // The flags stay those of the tapped card on each hop. A box that is taken joins the
            // group, but its own GetNeighbours is empty, so the chain ends there.
            for (CardBase* neighbour : card->GetNeighbours(flags)) {
                if (neighbour->GroupMark() == mark) continue;
                neighbour->SetGroupMark(mark);
                group.push_back(neighbour);
                next.push_back(neighbour);
            }
        }
        std::swap(frontier, next);
    }
    return group;
}
