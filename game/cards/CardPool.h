#pragma once
// The one place where card bodies are made and given back. The pool maps every card kind to
// its template and lets the object pool recycle the instances; it also numbers the cards'
// display names for the whole run.
//
// Templates come from assets/cards/: "cards/CardTypeToTemplate" maps kind names to template
// assets ({"Default": "default", "Bomb": "bomb", ...}), each one a card template file (see
// CardTemplates.h). A file that cannot be used is reported once, naming the file and the
// field; its kind stays in the map without a template, so spawning it reports the gap and
// gives none while every other kind plays on.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Singleton.h"
#include "engine/pool/ObjectPool.h"
#include "foundation/CardTypes.h"
#include "session/GameSession.h"

class CardBase;
struct CardTemplate;

// Kind (exact value) → card template; a kind may be present with no template.
class CardTypeToTemplate {
public:
    void Set(CardType type, const Orbel::Template* cardTemplate) { _map[type] = cardTemplate; }
    bool Contains(CardType type) const { return _map.count(type) != 0; }
    // False when the kind is absent; `cardTemplate` may be none for a present kind.
    bool TryGetValue(CardType type, const Orbel::Template*& cardTemplate) const;
    void Clear() { _map.clear(); }
    int Count() const { return static_cast<int>(_map.size()); }

private:
    std::map<CardType, const Orbel::Template*> _map;
};

class CardPool : public Orbel::SingletonComponent<CardPool> {
public:
    static constexpr const char* TypeName = "CardPool";
    static constexpr std::string_view DefaultTemplateIndex = "cards/CardTypeToTemplate";

    CardTypeToTemplate cardTypeToTemplate;
    // The map asset read when the pool is created; empty to start with no templates.
    std::string templateIndex{DefaultTemplateIndex};

    // Every read takes a new number: the current value is returned, then counted up.
    static int CardIndex() { return GameSession::Current().nextCardIndex++; }

    // A card of that kind from its template, under the pool and not yet initialised; none,
    // with an error line, when the kind has no template.
    static CardBase* Spawn(CardType type);
    // Back to the pool at once: deactivated, kept under the pool for the next spawn.
    static void Despawn(CardBase* card);

    // Reads the kind-to-template map and every template it names; returns false when any of
    // them could not be used (each reported once).
    bool LoadTemplates(std::string_view indexAsset);

    Orbel::ObjectPool& Pool() { return *_pool; }
    // The loaded template of a kind, for tests and tools.
    const CardTemplate* LoadedTemplate(CardType type) const;

    void Awake() override;

    CardPool();
    ~CardPool() override;

private:
    std::unique_ptr<Orbel::ObjectPool> _pool;
    std::vector<std::unique_ptr<CardTemplate>> _templates;
};
