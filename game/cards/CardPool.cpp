/*
 * Turns a table of kinds and template names into cards that can be spawned and handed back. Awake
 * creates the object pool and loads the index, LoadTemplates fills the kind-to-template map, and
 * the static Spawn and Despawn work through the registered instance. _templates owns what was
 * loaded while the map holds plain pointers into it, so a template must not be dropped while its
 * kind is still mapped.
 */
#include "cards/CardPool.h"

#include "cards/CardBase.h"
#include "cards/CardTemplates.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"

bool CardTypeToTemplate::TryGetValue(CardType type, const Orbel::Template*& cardTemplate) const {
    auto it = _map.find(type);
    if (it == _map.end()) {
        cardTemplate = nullptr;
        return false;
    }
    cardTemplate = it->second;
    return true;
}

CardPool::CardPool() = default;
CardPool::~CardPool() = default;

void CardPool::Awake() {
    SingletonComponent<CardPool>::Awake();
    // A second pool component stops here, with no object pool and no templates of its own.
    if (!IsRegisteredInstance()) return;
    _pool = std::make_unique<Orbel::ObjectPool>(scene());
    if (!templateIndex.empty()) LoadTemplates(templateIndex);
}

bool CardPool::LoadTemplates(std::string_view indexAsset) {
    auto index = Orbel::Resources::Load(indexAsset);
    if (!index) return false;  // Resources has named the file and the fault
    const std::string file = Orbel::Resources::PathOf(indexAsset);
    if (!index->is_object()) {
        Orbel::Log::Error("Card templates '{0}': the file must map card kinds to template names.", file);
        return false;
    }
    bool allLoaded = true;
    for (const auto& [kindName, assetValue] : index->items()) {
        CardType type;
        if (!TryParseCardType(kindName, type)) {
            // An unknown name gives no kind to file under, so unlike the failures below it leaves
            // no entry in the map.
            Orbel::Log::Error("Card templates '{0}': field '{1}' names no card kind.", file, kindName);
            allLoaded = false;
            continue;
        }
        if (!assetValue.is_string() || !Orbel::Resources::IsPlainName(assetValue.get<std::string>())) {
            Orbel::Log::Error(
                "Card templates '{0}': field '{1}' must be the plain name of a template in cards/.", file,
                kindName);
            cardTypeToTemplate.Set(type, nullptr);
            allLoaded = false;
            continue;
        }
        std::unique_ptr<CardTemplate> loaded =
            CardTemplates::Load("cards/" + assetValue.get<std::string>(), type);
        if (!loaded) {
            cardTypeToTemplate.Set(type, nullptr);
            allLoaded = false;
            continue;
        }
        // The pointer is taken before the move. Moving the unique_ptr leaves the template where it
        // is on the heap, so the address stays valid.
        cardTypeToTemplate.Set(type, &loaded->cardTemplate);
        _templates.push_back(std::move(loaded));
    }
    return allLoaded;
}

// Finds the owner by comparing addresses, so a template put into the map by hand, and not loaded
// here, gives none.
const CardTemplate* CardPool::LoadedTemplate(CardType type) const {
    const Orbel::Template* wanted = nullptr;
    if (!cardTypeToTemplate.TryGetValue(type, wanted) || !wanted) return nullptr;
    for (const auto& t : _templates)
        if (&t->cardTemplate == wanted) return t.get();
    return nullptr;
}

CardBase* CardPool::Spawn(CardType type) {
    CardPool* pool = Instance();
    if (!pool) {
        Orbel::Log::Error("Cannot spawn a card of type '{0}': there is no card pool.", type);
        return nullptr;
    }
    const Orbel::Template* cardTemplate = nullptr;
    if (!pool->cardTypeToTemplate.TryGetValue(type, cardTemplate)) {
        Orbel::Log::Error("No card template found for card type '{0}'.", type);
        return nullptr;
    }
    if (!cardTemplate) {
        Orbel::Log::Error("Card template for card type '{0}' is missing.", type);
        return nullptr;
    }
    Orbel::GameObject* instance = pool->_pool->Spawn(*cardTemplate);
    if (!instance) return nullptr;
    instance->transform()->SetParent(pool->transform(), true);
    CardBase* card = instance->GetComponent<CardBase>();
    if (!card) {
        Orbel::Log::Error("Card template '{0}' for card type '{1}' makes no card.", cardTemplate->name, type);
        // The object goes back to the pool, and the null card falls through to the return below.
        pool->_pool->Despawn(instance);
    }
    return card;
}

void CardPool::Despawn(CardBase* card) {
    if (!card || card->IsDestroyed()) return;
    CardPool* pool = Instance();
    Orbel::GameObject* object = card->gameObject();
    if (!pool) {
        // Without a pool to take it, the card is just switched off.
        object->SetActive(false);
        return;
    }
    // Asked before the despawn, so the answer describes the object as it was handed in.
    const bool pooled = pool->_pool->IsPooled(object);
    pool->_pool->Despawn(object);
    if (!pooled) return;  // a card that came with the board is only switched off
    // A key taken into a lock hangs under the lock; back in the pool every card is on its own.
    if (object->transform()->parent() != pool->transform())
        object->transform()->SetParent(pool->transform(), true);
}
