/*
 * Reads level layouts from JSON and turns each into a template whose build function creates the
 * floor, walls and cards in a scene. Find goes through Load, which answers from _entries or else
 * reads the asset, lets FromJson check it and stores the result. The build function runs later,
 * when the template is instantiated, and reads the parsed data through a pointer into the stored
 * Entry, so an Entry must neither move nor die while its template is in use.
 */
#include "play/LevelEnvironments.h"

#include <nlohmann/json.hpp>

#include "cards/CardBase.h"
#include "cards/CardPool.h"
#include "engine/core/GameObject.h"
#include "engine/core/JsonReader.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"

using namespace Orbel;
using nlohmann::json;

namespace {

using JsonObject = Json::Object;
using Json::Value;

// A box must give its center and size; a missing name, layer or colour falls back to a default.
// There is no error result here: a bad field ends the whole read through the Json::Catch in
// FromJson.
EnvironmentBox ReadBox(const JsonObject& f) {
    f.AllowOnly({"name", "center", "size", "layer", "color"});
    EnvironmentBox box;
    box.name = f.String("name", "", 128);
    box.center = f.Require("center").Vec3(Ranges::Position);
    box.size = f.Require("size").Vec3(Ranges::Size);
    box.layer = f.Int("layer", 0, 0, 31);
    box.color = f.ColorOr("color", box.color);
    return box;
}

}  // namespace

bool EnvironmentData::FromJson(const json& j, const std::string& source, EnvironmentData& out,
                               std::string& error) {
    EnvironmentData data;
    bool ok = Json::Catch(error, [&] {
        JsonObject root(j, source);
        root.AllowOnly({"position", "floor", "walls", "cards"});
        data.position = root.Vec3("position", data.position, Ranges::Position);
        if (auto floor = root.Get("floor")) {
            data.hasFloor = true;
            data.floor = ReadBox(floor->AsObject());
        }
        if (auto walls = root.Get("walls"))
            for (const Value& wall : walls->List(Ranges::MaxWalls)) data.walls.push_back(ReadBox(wall.AsObject()));
        if (auto cards = root.Get("cards")) {
            for (const Value& item : cards->List(Ranges::MaxEnvironmentCards)) {
                JsonObject c = item.AsObject();
                c.AllowOnly({"type", "value", "position"});
                EnvironmentCard card;
                Value type = c.Require("type");
                // The order of the two tests matters: get_ref to a string throws on a JSON value
                // of another kind, so IsString has to rule that out first for the message below to
                // be the one reported.
                if (!type.IsString() ||
                    !TryParseCardType(type.Raw().get_ref<const std::string&>(), card.data.type))
                    type.Fail("must be a card kind name, not " + Json::Quote(type.Raw()));
                Value value = c.Require("value");
                if (!value.IsString() ||
                    !TryParseCardValue(value.Raw().get_ref<const std::string&>(), card.data.value))
                    value.Fail("must be a colour name, not " + Json::Quote(value.Raw()));
                Vector2 p = c.Require("position").Vec2(Ranges::Position);
                // The authored pair is x and z, with the height fixed at 0: [2, -3] becomes (2, 0,
                // -3), later applied relative to the environment's root.
                card.position = {p.x, 0.0f, p.y};
                data.cards.push_back(card);
            }
        }
    });
    // The caller's object is replaced only after a complete read. A failure at the last card
    // leaves it as it was, although walls and cards had already been collected in the local copy.
    if (ok) out = std::move(data);
    return ok;
}

namespace {

// The size is applied as the transform's scale, so mesh and collider share one set of dimensions.
// A box without a name is called "Wall".
GameObject* BuildBox(Scene& scene, Transform* parent, const EnvironmentBox& box, bool collides) {
    GameObject* go = scene.CreateGameObject(box.name.empty() ? "Wall" : box.name, parent);
    go->SetLayer(box.layer);
    go->transform()->SetLocalPosition(box.center);
    go->transform()->SetLocalScale(box.size);
    if (collides) go->AddComponent<BoxCollider>();  // unit box scaled by the transform
    auto* renderer = go->AddComponent<MeshRenderer>("box", std::vector<Material>{Material(box.color)});
    // A round blob under a long wall would smear a grey disc across the board and the sky.
    renderer->SetCastShadows(false);
    renderer->SetStill(true);  // the floor and walls stay put for the whole level
    return go;
}

}  // namespace

// Only successes are stored. A failed name is read again on the next call, and the error text is
// written on failure only.
const Template* LevelEnvironments::Load(const std::string& name, std::string& error) {
    if (auto it = _entries.find(name); it != _entries.end()) return &it->second->templ;
    // The name becomes part of the asset name, so it is checked before anything is looked up.
    if (!Resources::IsPlainName(name)) {
        error = "'" + name + "' is not a plain environment name";
        return nullptr;
    }
    std::string asset = AssetName(name);
    auto j = Resources::TryLoadShared(asset, error);
    if (!j) return nullptr;
    auto entry = std::make_unique<Entry>();
    if (!EnvironmentData::FromJson(*j, Resources::PathOf(asset), entry->data, error)) return nullptr;
    entry->data.name = name;
    // This address stays valid after the entry is moved into the map below, because that moves the
    // unique_ptr and not the Entry it owns.
    const EnvironmentData* data = &entry->data;
    entry->templ.name = name;
    entry->templ.build = [data](Scene& scene, Transform* parent) -> GameObject* {
        GameObject* root = scene.CreateGameObject(data->name, parent);
        root->transform()->SetLocalPosition(data->position);
        if (data->hasFloor) {
            // The floor is built without a collider and always ends up named "Floor", whatever
            // name its box was given.
            GameObject* floor = BuildBox(scene, root->transform(), data->floor, false);
            floor->SetName("Floor");
        }
        for (const EnvironmentBox& wall : data->walls) BuildBox(scene, root->transform(), wall, true);
        CardPool* pool = CardPool::Instance();
        for (const EnvironmentCard& c : data->cards) {
            const Template* cardTemplate = nullptr;
            // Without a pool, or without a template for the kind, the card is logged and skipped
            // while the rest of the environment is still built.
            if (!pool || !pool->cardTypeToTemplate.TryGetValue(c.data.type, cardTemplate) || !cardTemplate) {
                Log::Error("Environment '{0}': no card template for kind '{1}'; that card is left out.",
                           data->name, c.data.type);
                continue;
            }
            GameObject* cardObject = scene.Instantiate(*cardTemplate, root->transform());
            if (!cardObject) continue;
            if (auto* card = cardObject->GetComponent<CardBase>()) {
                card->SetData(c.data);
                cardObject->transform()->SetLocalPosition(c.position);
            }
        }
        return root;
    };
    // Taken before the move, which leaves entry empty.
    Entry* raw = entry.get();
    _entries[name] = std::move(entry);
    return &raw->templ;
}

const Template* LevelEnvironments::Find(const std::string& name) {
    std::string error;
    const Template* t = Load(name, error);
    // emplace reports true only for a name not yet in _failures, so an environment asked for three
    // times in vain is tried three times but logged once.
    if (!t && _failures.emplace(name, error).second)
        Log::Error("Cannot load level environment '{0}': {1}", name, error);
    return t;
}

// Never loads: a name gives null until Load or Find has succeeded with it.
const EnvironmentData* LevelEnvironments::Data(const std::string& name) const {
    auto it = _entries.find(name);
    return it == _entries.end() ? nullptr : &it->second->data;
}
