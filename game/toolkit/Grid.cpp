/*
 * Reads grid spacing from JSON and runs the cells that use it. A cell's state and its entity
 * reference are kept in step by SetEntity and ClearEntity, and GetEntity answers from the state.
 * Initialize places the cell in the world, and an entity set on it becomes a child of its
 * transform.
 */
#include "toolkit/Grid.h"

#include "engine/core/GameObject.h"
#include "engine/core/JsonReader.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"

namespace Orbel::Grid {

// Fields left out keep the defaults of GridSettings. An unknown field or a bad value drops the
// whole object, so callers get complete settings or null, with the error logged.
std::unique_ptr<GridSettings> GridSettings::FromJson(const nlohmann::json& json) {
    auto settings = std::make_unique<GridSettings>();
    std::string error;
    const bool ok = Json::Catch(error, [&] {
        Json::Object o(json, "GridSettings");
        o.AllowOnly({"HorizontalSpacing", "VerticalSpacing", "ZPositionOffset", "EntityInitialRotation"});
        settings->HorizontalSpacing = o.Float("HorizontalSpacing", settings->HorizontalSpacing, Ranges::Distance);
        settings->VerticalSpacing = o.Float("VerticalSpacing", settings->VerticalSpacing, Ranges::Distance);
        settings->ZPositionOffset = o.Float("ZPositionOffset", settings->ZPositionOffset, Ranges::Position);
        settings->EntityInitialRotation =
            o.Vec3("EntityInitialRotation", settings->EntityInitialRotation, Ranges::Angle);
    });
    if (ok) return settings;
    Log::Error("{0}", error);
    return nullptr;
}

void GridCell::Awake() {
    // A renderer assigned before waking is kept.
    if (!renderer) renderer = GetComponent<MeshRenderer>();
}

// The result follows the state alone; in any other state e is set to null, so no old pointer is
// left with the caller.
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
    // Replaces the reference to an earlier entity without touching that entity's parent. With
    // keepWorldPosition the new one stays where it is in the world while changing parent.
    entity = e;
    _state = CellState::Entity;
    e->transform()->SetParent(transform(), keepWorldPosition);
}

// Forgets the entity but neither destroys nor unparents it; that is left to the caller.
void GridCell::ClearEntity() {
    if (!entity.Get() && _state == CellState::Empty) return;
    entity.Reset();
    _state = CellState::Empty;
}

// Grid y runs along world z: with both spacings 2 and the container at (10, 0, 0), cell (3, 1)
// lands at (16, 0, 2).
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
