#include "play/LevelEnvironments.h"

#include <nlohmann/json.hpp>

#include "cards/CardBase.h"
#include "cards/CardPool.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"

using namespace Orbel;
using nlohmann::json;

namespace {

struct Problem {
    std::string text;
};

[[noreturn]] void Fail(const std::string& source, const std::string& field, const std::string& what) {
    throw Problem{source + ": " + field + ": " + what};
}

Vector3 ReadVector3(const json& j, const std::string& source, const std::string& field) {
    if (!j.is_array() || j.size() != 3) Fail(source, field, "must be a list of three numbers");
    Vector3 v;
    for (int i = 0; i < 3; ++i) {
        if (!j[i].is_number()) Fail(source, field, "must be a list of three numbers");
        v[i] = j[i].get<float>();
    }
    return v;
}

Color ReadColor(const json& j, const std::string& source, const std::string& field) {
    if (!j.is_array() || (j.size() != 3 && j.size() != 4))
        Fail(source, field, "must be [r, g, b] or [r, g, b, a]");
    float c[4] = {0, 0, 0, 1};
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) Fail(source, field, "must be [r, g, b] or [r, g, b, a]");
        c[i] = j[i].get<float>();
        if (c[i] < 0 || c[i] > 1) Fail(source, field, "colour parts must lie between 0 and 1");
    }
    return {c[0], c[1], c[2], c[3]};
}

void CheckKeys(const json& j, const std::string& source, const std::string& field,
               std::initializer_list<const char*> allowed) {
    if (!j.is_object()) Fail(source, field, "must be an object");
    for (auto& [key, value] : j.items()) {
        (void)value;
        bool ok = key == "$schema";
        for (const char* a : allowed) ok = ok || key == a;
        if (!ok) Fail(source, field.empty() ? key : field + "." + key, "unknown field");
    }
}

EnvironmentBox ReadBox(const json& j, const std::string& source, const std::string& field) {
    CheckKeys(j, source, field, {"name", "center", "size", "layer", "color"});
    EnvironmentBox box;
    if (j.contains("name")) {
        if (!j["name"].is_string()) Fail(source, field + ".name", "must be text");
        box.name = j["name"].get<std::string>();
    }
    if (!j.contains("center")) Fail(source, field, "missing field 'center'");
    if (!j.contains("size")) Fail(source, field, "missing field 'size'");
    box.center = ReadVector3(j["center"], source, field + ".center");
    box.size = ReadVector3(j["size"], source, field + ".size");
    if (box.size.x <= 0 || box.size.y <= 0 || box.size.z <= 0)
        Fail(source, field + ".size", "must be positive");
    if (j.contains("layer")) {
        if (!j["layer"].is_number_integer() || j["layer"].get<int>() < 0 || j["layer"].get<int>() > 31)
            Fail(source, field + ".layer", "must be a layer number from 0 to 31");
        box.layer = j["layer"].get<int>();
    }
    if (j.contains("color")) box.color = ReadColor(j["color"], source, field + ".color");
    return box;
}

}  // namespace

bool EnvironmentData::FromJson(const json& j, const std::string& source, EnvironmentData& out,
                               std::string& error) {
    try {
        CheckKeys(j, source, "", {"position", "floor", "walls", "cards"});
        EnvironmentData data;
        if (j.contains("position")) data.position = ReadVector3(j["position"], source, "position");
        if (j.contains("floor")) {
            data.hasFloor = true;
            data.floor = ReadBox(j["floor"], source, "floor");
        }
        if (j.contains("walls")) {
            if (!j["walls"].is_array()) Fail(source, "walls", "must be a list");
            for (size_t i = 0; i < j["walls"].size(); ++i)
                data.walls.push_back(ReadBox(j["walls"][i], source, "walls[" + std::to_string(i) + "]"));
        }
        if (j.contains("cards")) {
            if (!j["cards"].is_array()) Fail(source, "cards", "must be a list");
            for (size_t i = 0; i < j["cards"].size(); ++i) {
                const json& c = j["cards"][i];
                std::string field = "cards[" + std::to_string(i) + "]";
                CheckKeys(c, source, field, {"type", "value", "position"});
                EnvironmentCard card;
                if (!c.contains("type") || !c["type"].is_string() ||
                    !TryParseCardType(c["type"].get<std::string>(), card.data.type))
                    Fail(source, field + ".type", "must be a card kind name");
                if (!c.contains("value") || !c["value"].is_string() ||
                    !TryParseCardValue(c["value"].get<std::string>(), card.data.value))
                    Fail(source, field + ".value", "must be a colour name");
                if (!c.contains("position") || !c["position"].is_array() || c["position"].size() != 2 ||
                    !c["position"][0].is_number() || !c["position"][1].is_number())
                    Fail(source, field + ".position", "must be [x, z]");
                card.position = {c["position"][0].get<float>(), 0.0f, c["position"][1].get<float>()};
                data.cards.push_back(card);
            }
        }
        out = std::move(data);
        return true;
    } catch (const Problem& p) {
        error = p.text;
        return false;
    }
}

namespace {

GameObject* BuildBox(Scene& scene, Transform* parent, const EnvironmentBox& box, bool collides) {
    GameObject* go = scene.CreateGameObject(box.name.empty() ? "Wall" : box.name, parent);
    go->SetLayer(box.layer);
    go->transform()->SetLocalPosition(box.center);
    go->transform()->SetLocalScale(box.size);
    if (collides) go->AddComponent<BoxCollider>();  // unit box scaled by the transform
    auto* renderer = go->AddComponent<MeshRenderer>("box", std::vector<Material>{Material(box.color)});
    // A round blob under a long wall would smear a grey disc across the board and the sky.
    renderer->SetCastShadows(false);
    return go;
}

}  // namespace

const Template* LevelEnvironments::Load(const std::string& name, std::string& error) {
    if (auto it = _entries.find(name); it != _entries.end()) return &it->second->templ;
    if (!Resources::IsPlainName(name)) {
        error = "'" + name + "' is not a plain environment name";
        return nullptr;
    }
    std::string asset = AssetName(name);
    auto j = Resources::TryLoad(asset, error);
    if (!j) return nullptr;
    auto entry = std::make_unique<Entry>();
    if (!EnvironmentData::FromJson(*j, Resources::PathOf(asset), entry->data, error)) return nullptr;
    entry->data.name = name;
    const EnvironmentData* data = &entry->data;
    entry->templ.name = name;
    entry->templ.build = [data](Scene& scene, Transform* parent) -> GameObject* {
        GameObject* root = scene.CreateGameObject(data->name, parent);
        root->transform()->SetLocalPosition(data->position);
        if (data->hasFloor) {
            GameObject* floor = BuildBox(scene, root->transform(), data->floor, false);
            floor->SetName("Floor");
        }
        for (const EnvironmentBox& wall : data->walls) BuildBox(scene, root->transform(), wall, true);
        CardPool* pool = CardPool::Instance();
        for (const EnvironmentCard& c : data->cards) {
            const Template* cardTemplate = nullptr;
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
    Entry* raw = entry.get();
    _entries[name] = std::move(entry);
    return &raw->templ;
}

const Template* LevelEnvironments::Find(const std::string& name) {
    std::string error;
    const Template* t = Load(name, error);
    if (!t && _failures.emplace(name, error).second)
        Log::Error("Cannot load level environment '{0}': {1}", name, error);
    return t;
}

const EnvironmentData* LevelEnvironments::Data(const std::string& name) const {
    auto it = _entries.find(name);
    return it == _entries.end() ? nullptr : &it->second->data;
}
