#pragma once
// A kit for grid puzzles: cells laid out from a container position with authored spacings,
// each holding at most one entity.
#include <memory>
#include <nlohmann/json.hpp>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/pool/ObjectPool.h"
#include "engine/render/MeshRenderer.h"
#include "foundation/EnumMembers.h"

enum class EntityType : int32_t {
    Red = 1,
    Blue = 2,
    Yellow = 3,
    Green = 4,
    Pink = 5,
    Cyan = 6,
};

template <>
struct EnumMembers<EntityType> {
    static constexpr std::array<std::pair<EntityType, std::string_view>, 6> values{{
        {EntityType::Red, "Red"},
        {EntityType::Blue, "Blue"},
        {EntityType::Yellow, "Yellow"},
        {EntityType::Green, "Green"},
        {EntityType::Pink, "Pink"},
        {EntityType::Cyan, "Cyan"},
    }};
};

// Something that sits in a grid cell.
class Entity : public Orbel::Component, public Orbel::IPoolable {
public:
    static constexpr const char* TypeName = "Entity";

    EntityType Type() const { return _type; }
    void SetType(EntityType type) { _type = type; }

    void OnSpawn() override {}
    void OnDespawn() override {}
    bool WantsFrameCallbacks() const override { return false; }

private:
    EntityType _type = EntityType::Red;
};

namespace Orbel::Grid {

enum class CellState : int32_t {
    Empty = 0,
    Entity = 1,
};

// Layout of a grid (a data asset).
struct GridSettings {
    float HorizontalSpacing = 0.5f;
    float VerticalSpacing = 0.5f;
    Vector3 EntityInitialRotation{0};
    float ZPositionOffset = 0;

    // Missing fields keep their defaults; a field of the wrong kind logs one error naming it
    // and gives nullptr.
    static std::unique_ptr<GridSettings> FromJson(const nlohmann::json& json);
};

class GridCell : public Component, public IPoolable {
public:
    static constexpr const char* TypeName = "GridCell";

    // The entity in this cell (none once destroyed) and the renderer that shows the cell; when
    // no renderer is given, the cell's own MeshRenderer is used.
    WeakRef<::Entity> entity;
    MeshRenderer* renderer = nullptr;

    Vector2Int GridPosition() const { return _gridPosition; }
    void SetGridPosition(Vector2Int position) { _gridPosition = position; }
    CellState State() const { return _state; }
    void SetState(CellState state) { _state = state; }
    bool HasEntity() const { return _state == CellState::Entity; }

    void Awake() override;

    ::Entity* GetEntity() const { return entity.Get(); }
    // True and the entity when the cell holds one, else false and none.
    bool GetEntity(::Entity*& e) const;
    // Puts the entity in this cell, as a child of the cell (keeping its world position when
    // asked). A missing entity logs an error and changes nothing.
    void SetEntity(::Entity* e, bool keepWorldPosition);
    // Forgets the entity (which stays where it is) and marks the cell empty.
    void ClearEntity();

    void Initialize(Vector2Int position, Vector3 containerPosition, const GridSettings& gridSettings);
    // Colours the renderer's material; without a renderer logs an error.
    void SetColor(Color color);

    // A cell enumerates as itself, once: for (GridCell* c : *cell).
    GridCell* const* begin() const { return &_self; }
    GridCell* const* end() const { return &_self + 1; }

    void OnSpawn() override {}
    void OnDespawn() override { ClearEntity(); }
    bool WantsFrameCallbacks() const override { return false; }

private:
    Vector2Int _gridPosition{0, 0};
    CellState _state = CellState::Empty;
    GridCell* _self = this;
};

// The scene object that owns a grid's cells.
class GridManager : public Component {
public:
    static constexpr const char* TypeName = "GridManager";
    bool WantsFrameCallbacks() const override { return false; }
};

}  // namespace Orbel::Grid
