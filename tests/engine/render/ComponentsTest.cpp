// Render-side state that play code relies on in headless runs: animator parameters, per-card
// materials, visibility and the procedural meshes.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Scene.h"
#include "engine/render/Animator.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"

using namespace Orbel;

TEST(Animator, IdsAreAFixedHashOfTheName) {
    // Fixed values: ids must never change between runs or builds (saved ids, logs, replays).
    EXPECT_EQ(Animator::StringToHash(""), static_cast<int>(2166136261u));
    EXPECT_EQ(Animator::StringToHash("a"), static_cast<int>(0xe40c292cu));
    const char* names[] = {"Velocity", "TransitionOffset", "Running", "ReadyToExplode"};
    for (const char* a : names)
        for (const char* b : names) {
            if (a != b) {
                EXPECT_NE(Animator::StringToHash(a), Animator::StringToHash(b)) << a << " " << b;
            }
        }
}

TEST(Animator, ParametersByIdAndByNameAreTheSame) {
    Scene scene;
    auto* animator = scene.CreateGameObject("model")->AddComponent<Animator>();
    const int velocity = Animator::StringToHash("Velocity");
    const int running = Animator::StringToHash("Running");

    EXPECT_EQ(animator->GetFloat(velocity), 0.0f);  // never set reads as 0 / false
    EXPECT_FALSE(animator->GetBool(running));
    EXPECT_FALSE(animator->HasFloat(velocity));

    animator->SetFloat(velocity, 3.5f);
    animator->SetBool("Running", true);
    EXPECT_EQ(animator->GetFloat("Velocity"), 3.5f);
    EXPECT_TRUE(animator->GetBool(running));
    animator->SetFloat("Velocity", 1.0f);
    EXPECT_EQ(animator->GetFloat(velocity), 1.0f);
    // A float and a bool of the same name are separate parameters.
    animator->SetBool("Velocity", true);
    EXPECT_EQ(animator->GetFloat(velocity), 1.0f);
    EXPECT_FALSE(animator->HasBool(Animator::StringToHash("TransitionOffset")));
}

TEST(Animator, PlaySwitchesStateAndRestartsItsClock) {
    Scene scene;
    auto* animator = scene.CreateGameObject("model")->AddComponent<Animator>();
    animator->Play("Idle");
    scene.Advance(0.5, 0.1f);
    EXPECT_EQ(animator->currentStateName(), "Idle");
    EXPECT_NEAR(animator->stateTime(), 0.5f, 1e-4f);
    animator->Play("Idle");  // replaying restarts
    EXPECT_EQ(animator->stateTime(), 0.0f);
    animator->SetSpeed(2);
    animator->Play("Run");
    scene.Advance(0.3, 0.1f);
    EXPECT_TRUE(animator->IsInState("Run"));
    EXPECT_NEAR(animator->stateTime(), 0.6f, 1e-4f);
    animator->SetEnabled(false);
    scene.Advance(0.3, 0.1f);
    EXPECT_NEAR(animator->stateTime(), 0.6f, 1e-4f);
}

namespace {
// Two cards built from the same template: a body with two coloured materials.
GameObject* BuildCard(Scene& scene) {
    auto* go = scene.CreateGameObject("card");
    go->AddComponent<MeshRenderer>("capsule",
                                   std::vector<Material>{Material(Color::White()), Material(Color::White())});
    return go;
}
}  // namespace

TEST(MeshRenderer, EachRendererOwnsItsMaterials) {
    Scene scene;
    auto* a = BuildCard(scene)->GetComponent<MeshRenderer>();
    auto* b = BuildCard(scene)->GetComponent<MeshRenderer>();
    const Color blue(0.2f, 0.4f, 1.0f);
    a->materials()[0].SetColor(blue);
    a->materials()[1].SetColor(blue);
    EXPECT_EQ(a->materials()[1].color(), blue);
    EXPECT_EQ(b->materials()[0].color(), Color::White());
    EXPECT_EQ(b->materials()[1].color(), Color::White());
    EXPECT_EQ(a->material()->look(), "lit");
}

TEST(MeshRenderer, VisibleOnlyWhenEnabledAndActiveInHierarchy) {
    Scene scene;
    auto* parent = scene.CreateGameObject("parent");
    auto* child = scene.CreateGameObject("child", parent->transform());
    auto* r = child->AddComponent<MeshRenderer>("sphere");
    struct Case {
        bool parentActive, childActive, enabled, visible;
    } cases[] = {
        {true, true, true, true},
        {true, true, false, false},
        {true, false, true, false},
        {false, true, true, false},
    };
    for (const Case& c : cases) {
        parent->SetActive(c.parentActive);
        child->SetActive(c.childActive);
        r->SetEnabled(c.enabled);
        EXPECT_EQ(r->isVisible(), c.visible) << c.parentActive << c.childActive << c.enabled;
    }
}

TEST(Mesh, EveryProceduralMeshHasItsDocumentedSizeAndSoundData) {
    struct Case {
        std::string_view name;
        Vector3 size;
    } cases[] = {
        {"capsule", {1, 2, 1}},  {"sphere", {1, 1, 1}},   {"box", {1, 1, 1}},
        {"cylinder", {1, 2, 1}}, {"torus", {1, 0.2f, 1}}, {"plane", {1, 0, 1}},
        {"triangle", {1, 1, 0.866f}}, {"diamond", {0.6f, 1, 1}}, {"star", {1, 1, 0.951f}}, {"heart", {1, 1, 0.903f}},
    };
    ASSERT_EQ(Mesh::Names().size(), std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        ASSERT_TRUE(Mesh::IsKnown(c.name));
        auto mesh = Mesh::Build(c.name);
        ASSERT_TRUE(mesh.has_value());
        EXPECT_NEAR(glm::length(mesh->bounds.center), 0, 1e-4f);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(mesh->bounds.size()[k], c.size[k], 1e-3f);
        ASSERT_EQ(mesh->indices.size() % 3, 0u);
        for (uint32_t i : mesh->indices) ASSERT_LT(i, mesh->vertices.size());
        for (const auto& v : mesh->vertices) {
            ASSERT_NEAR(glm::length(v.normal), 1, 1e-3f);
            ASSERT_TRUE(v.slot == 0 || v.slot == 1);
        }
    }
    EXPECT_FALSE(Mesh::Build("teapot").has_value());
    EXPECT_FALSE(Mesh::IsKnown("teapot"));
}

// The renderer culls back faces, so every triangle of every mesh at every detail must wind the
// same way (counter-clockwise on screen, seen from outside, through the engine's left-handed
// camera: the right-handed cross product of its edges points inwards), none may be a line, and
// the details of a round mesh must keep its size.
TEST(Mesh, EveryDetailWindsOneWayAndKeepsItsSize) {
    for (std::string_view name : Mesh::Names()) {
        for (int detail = 0; detail < static_cast<int>(Mesh::Details().size()); ++detail) {
            SCOPED_TRACE(std::string(name) + " detail " + std::to_string(detail));
            auto mesh = Mesh::Build(name, detail);
            ASSERT_TRUE(mesh.has_value());
            EXPECT_NEAR(glm::length(mesh->bounds.size() - Mesh::Build(name)->bounds.size()), 0, 1e-4f);
            int wrong = 0, lines = 0;
            for (size_t i = 0; i < mesh->indices.size(); i += 3) {
                const MeshVertex& a = mesh->vertices[mesh->indices[i]];
                const MeshVertex& b = mesh->vertices[mesh->indices[i + 1]];
                const MeshVertex& c = mesh->vertices[mesh->indices[i + 2]];
                Vector3 n = glm::cross(b.position - a.position, c.position - a.position);
                if (glm::length(n) < 1e-7f)
                    ++lines;
                else if (glm::dot(n, a.normal + b.normal + c.normal) >= 0)
                    ++wrong;
            }
            EXPECT_EQ(wrong, 0);
            EXPECT_EQ(lines, 0);
        }
    }
    // Coarser details have fewer triangles; meshes that are not round have one detail.
    EXPECT_LT(Mesh::Build("sphere", 3)->indices.size(), Mesh::Build("sphere", 0)->indices.size());
    EXPECT_EQ(Mesh::Build("box", 3)->indices.size(), Mesh::Build("box", 0)->indices.size());
    EXPECT_FALSE(Mesh::IsRound("box"));
    EXPECT_TRUE(Mesh::IsRound("capsule"));
}

TEST(Mesh, DetailFollowsTheSizeOnScreen) {
    // Large shapes get the finest detail, tiny ones the coarsest, and the choice never gets
    // coarser as a shape grows.
    for (float tolerance : {0.15f, 1.0f}) {
        SCOPED_TRACE(tolerance);
        EXPECT_EQ(Mesh::DetailFor(400, tolerance), 0);
        EXPECT_EQ(Mesh::DetailFor(1, tolerance), static_cast<int>(Mesh::Details().size()) - 1);
        int last = Mesh::DetailFor(0.5f, tolerance);
        for (float r = 0.5f; r < 400; r *= 1.1f) {
            int d = Mesh::DetailFor(r, tolerance);
            EXPECT_LE(d, last) << r;
            last = d;
            // The chosen polygon's outline stays within the tolerance (or is the finest).
            const float n = static_cast<float>(Mesh::Details()[static_cast<size_t>(d)]);
            if (d > 0) {
                EXPECT_LE(r * (1 - std::cos(3.14159265f / n)), tolerance + 1e-4f) << r;
            }
        }
    }
}

TEST(Mesh, CapsuleLowerCapIsTheSecondMaterialSlot) {
    auto capsule = Mesh::Build("capsule");
    ASSERT_TRUE(capsule);
    int lower = 0;
    for (const auto& v : capsule->vertices) {
        if (v.slot == 1) {
            EXPECT_LE(v.position.y, -0.5f + 1e-4f);
            ++lower;
        } else {
            EXPECT_GE(v.position.y, -0.5f - 1e-4f);
        }
    }
    EXPECT_GT(lower, 0);
}
