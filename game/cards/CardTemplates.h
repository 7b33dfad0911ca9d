#pragma once
// Card templates: builders fed by the template files in assets/cards/. A template makes the
// card's root object (the card component, its rigid body and capsule collider, on the cards'
// layer), a "Model" child holding the primitives of the model and, for animated kinds, the
// animator; explosives and keys get their bubble as a second child.
#include <memory>
#include <string_view>

#include "cards/CardTemplateData.h"
#include "engine/core/Scene.h"

// A loaded template. Lives at a stable address: the object pool keys instances by template.
struct CardTemplate {
    CardTemplateData data;
    Orbel::Template cardTemplate;
    // On locks: the flash where a key enters the lock (empty build when the file has none).
    Orbel::Template keyEnterFX;
};

class CardTemplates {
public:
    CardTemplates() = delete;

    // Reads a template asset ("cards/bomb") made for `type`. A missing or malformed file is
    // reported once, naming the file and the field, and gives none.
    static std::unique_ptr<CardTemplate> Load(std::string_view assetName, CardType type);
    // Builds the template of already read data.
    static std::unique_ptr<CardTemplate> Make(CardTemplateData data);
};
