#include "toolkit/Grid.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"

namespace Orbel::Grid {

namespace {

bool ReadFloat(const nlohmann::json& json, const char* field, float& out) {
    auto it = json.find(field);
    if (it == json.end()) return true;
    if (!it->is_number()) {
        Log::Error("GridSettings: field '{0}' must be a number, got {1}.", field, it->dump());
        return false;
    }
    out = it->get<float>();
    return true;
}

}  // namespace

std::unique_ptr<GridSettings> GridSettings::FromJson(const nlohmann::json& json) {
    if (!json.is_object()) {
        Log::Error("GridSettings: the asset must be a JSON object.");
        return nullptr;
    }
    auto settings = std::make_unique<GridSettings>();
    if (!ReadFloat(json, "HorizontalSpacing", settings->HorizontalSpacing) ||
        !ReadFloat(json, "VerticalSpacing", settings->VerticalSpacing) ||
        !ReadFloat(json, "ZPositionOffset", settings->ZPositionOffset))
        return nullptr;
    if (auto it = json.find("EntityInitialRotation"); it != json.end()) {
        bool ok = it->is_array() && it->size() == 3;
        for (size_t i = 0; ok && i < 3; ++i) ok = (*it)[i].is_number();
        if (!ok) {
            Log::Error("GridSettings: field 'EntityInitialRotation' must be 3 numbers, got {0}.", it->dump());
            return nullptr;
        }
        settings->EntityInitialRotation = {(*it)[0].get<float>(), (*it)[1].get<float>(),
                                           (*it)[2].get<float>()};
    }
    return settings;
}

void GridCell::Awake() {
    if (!renderer) renderer = GetComponent<MeshRenderer>();
}

bool GridCell::GetEntity(::Entity*& e) const {
    if (_state == CellState::Entity) {
        e = entity.Get();
        return true;
    }
    e = nullptr;
    return false;
}

void GridCell::SetEntity(::Entity* e, bool keepWorldPosition) {
    if (!e) {
        // Written as is, braces included.
        Log::Error("Cannot set null as new entity to Cell '{name}'");
        return;
    }
    entity = e;
    _state = CellState::Entity;
    e->transform()->SetParent(transform(), keepWorldPosition);
}

void GridCell::ClearEntity() {
    if (!entity.Get() && _state == CellState::Empty) return;
    entity.Reset();
    _state = CellState::Empty;
}

void GridCell::Initialize(Vector2Int position, Vector3 containerPosition, const GridSettings& gridSettings) {
    _gridPosition = position;
    transform()->SetPosition(containerPosition +
                             Vector3(gridSettings.HorizontalSpacing * static_cast<float>(position.x), 0,
                                     gridSettings.VerticalSpacing * static_cast<float>(position.y)));
}

void GridCell::SetColor(Color color) {
    if (!renderer || !renderer->material()) {
        Log::Error("GridCell '{0}' has no renderer material to colour.",
                   gameObject() ? gameObject()->name() : "");
        return;
    }
    renderer->material()->SetColor(color);
}

}  // namespace Orbel::Grid
