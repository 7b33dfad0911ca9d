/*
 * Checks a grid cell's placing, its handling of an entity, its colour and its part in pooling, and
 * then the reading of grid settings from JSON. The fixture makes cells and entities as components
 * on objects of one scene, and the tests read the results back from transforms and materials.
 * Where an error is expected, a LogCapture is opened shortly before the call, so the exact list of
 * messages belongs to that step.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/pool/ObjectPool.h"
#include "toolkit/Grid.h"

namespace {

using namespace Orbel;
using Orbel::Grid::CellState;
using Orbel::Grid::GridCell;
using Orbel::Grid::GridSettings;

class GridKit : public ::testing::Test {
protected:
    // The renderer gives SetColor a material to work on; the colour test makes its own cell
    // without one to see the error.
    GridCell* MakeCell() {
        GameObject* go = scene.CreateGameObject("cell");
        go->AddComponent<MeshRenderer>();
        return go->AddComponent<GridCell>();
    }
    ::Entity* MakeEntity(Vector3 at) {
        GameObject* go = scene.CreateGameObject("entity");
        go->transform()->SetPosition(at);
        return go->AddComponent<::Entity>();
    }
    Scene scene;
};

TEST_F(GridKit, InitializePlacesTheCellBySpacing) {
    GridCell* cell = MakeCell();
    // With the default spacing of 0.5 the cell moves by 2 * 0.5 in x and 3 * 0.5 in z, from (10,
    // 1, -4) to (11, 1, -2.5). The height stays that of the origin.
    cell->Initialize({2, 3}, Vector3(10, 1, -4), GridSettings{});
    EXPECT_EQ(cell->GridPosition(), Vector2Int(2, 3));
    EXPECT_EQ(cell->transform()->position(), Vector3(11, 1, -2.5f));
}

TEST_F(GridKit, EntityInAndOut) {
    GridCell* cell = MakeCell();
    cell->transform()->SetPosition({5, 0, 5});
    ::Entity* got = reinterpret_cast<::Entity*>(0x1);
    // The pointer starts out non-null, so the next check proves that a failed lookup writes null
    // into it.
    EXPECT_FALSE(cell->GetEntity(got));
    EXPECT_EQ(got, nullptr);
    EXPECT_FALSE(cell->HasEntity());

    ::Entity* e = MakeEntity({1, 0, 1});
    // With true the entity stays where it is in the world, so under a cell at (5, 0, 5) its local
    // position becomes (-4, 0, -4).
    cell->SetEntity(e, true);
    EXPECT_TRUE(cell->HasEntity());
    EXPECT_TRUE(cell->GetEntity(got));
    EXPECT_EQ(got, e);
    EXPECT_EQ(e->transform()->parent(), cell->transform());
    EXPECT_EQ(e->transform()->position(), Vector3(1, 0, 1)) << "world position kept";

    ::Entity* snapped = MakeEntity({1, 0, 1});
    GridCell* other = MakeCell();
    other->transform()->SetPosition({5, 0, 5});
    // With false the local (1, 0, 1) is kept and now counts from the new parent, which puts the
    // entity at (6, 0, 6).
    other->SetEntity(snapped, false);
    EXPECT_EQ(snapped->transform()->position(), Vector3(6, 0, 6)) << "local position kept";

    cell->ClearEntity();
    EXPECT_EQ(cell->State(), CellState::Empty);
    EXPECT_EQ(cell->GetEntity(), nullptr);
    EXPECT_EQ(e->transform()->parent(), cell->transform()) << "the entity object is left where it is";

    LogCapture log;
    other->SetEntity(nullptr, true);
    // The refused null leaves the entity held before in place; ClearEntity is the way to empty a
    // cell.
    EXPECT_EQ(other->GetEntity(), snapped);
    EXPECT_EQ(log.Texts(LogLevel::Error),
              std::vector<std::string>{"Cannot set null as new entity to Cell '{name}'"});
}

TEST_F(GridKit, DespawnClearsTheEntityAndColourGoesToTheMaterial) {
    GridCell* cell = MakeCell();
    GameObject* go = cell->gameObject();
    cell->SetEntity(MakeEntity({0, 0, 0}), true);
    cell->SetColor(Color(0.2f, 0.4f, 0.6f, 1));
    EXPECT_EQ(go->GetComponent<MeshRenderer>()->material()->color(), Color(0.2f, 0.4f, 0.6f, 1));
    // The pool finds its listeners this way and calls OnDespawn.
    IPoolable* listener = dynamic_cast<IPoolable*>(static_cast<Component*>(cell));
    // The cast starts from a Component pointer, so it is settled at run time and gives null if the
    // cell does not implement IPoolable.
    ASSERT_NE(listener, nullptr);
    listener->OnDespawn();
    EXPECT_FALSE(cell->HasEntity());
    EXPECT_EQ(cell->GetEntity(), nullptr);

    LogCapture log;
    GridCell* bare = scene.CreateGameObject("bare")->AddComponent<GridCell>();
    // Without a renderer the call has nothing to colour and reports an error naming the object.
    bare->SetColor(Color::White());
    EXPECT_EQ(log.Texts(LogLevel::Error),
              std::vector<std::string>{"GridCell 'bare' has no renderer material to colour."});

    int seen = 0;
    // A cell can be looped over like a collection that holds just itself.
    for (GridCell* c : *cell) {
        EXPECT_EQ(c, cell);
        ++seen;
    }
    EXPECT_EQ(seen, 1);
}

TEST(GridSettings, ReadsFieldsAndNamesABadOne) {
    auto settings =
        GridSettings::FromJson({{"HorizontalSpacing", 1.5}, {"EntityInitialRotation", {0, 90, 0}}});
    ASSERT_NE(settings, nullptr);
    EXPECT_FLOAT_EQ(settings->HorizontalSpacing, 1.5f);
    // A field missing from the JSON keeps its default.
    EXPECT_FLOAT_EQ(settings->VerticalSpacing, 0.5f);
    EXPECT_EQ(settings->EntityInitialRotation, Vector3(0, 90, 0));

    LogCapture log;
    // One bad field rejects the settings as a whole: the result is null and the message names the
    // field, the allowed range and the value found.
    EXPECT_EQ(GridSettings::FromJson({{"VerticalSpacing", "wide"}}), nullptr);
    EXPECT_EQ(
        log.Texts(LogLevel::Error),
        std::vector<std::string>{"GridSettings: VerticalSpacing: must be a number from 0 to 100, not \"wide\""});
}

}  // namespace
