// Side-by-side cost of the board physics: 150, 500 and 1,000 upright capsules settling under
// board gravity in a walled board, stepped through the engine (scene, bodies, colliders,
// transform sync) and through raw Box2D with identical bodies, in the same process. Prints the
// ratio ours/raw per size (goal: at most 1.15) and writes it to
// $HUDDLE_BENCH_OUT/physics.json (default: next to this program).
//
// Each size runs several interleaved rounds of a fresh board stepped for five seconds of play;
// the fastest round of each side counts, which keeps scheduler noise out of the ratio. The two
// sides must also end with the same card positions, bit for bit.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <vector>

#include "BenchSupport.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

using namespace Orbel;

namespace {

constexpr float kRadius = 0.4f;
constexpr float kHalfWidth = 10;  // the board runs from x = −10 to 10
constexpr int kSteps = 250;       // five seconds at the default step
constexpr int kRounds = 7;

struct WallLayout {
    Vector3 position, size;
    int layer;
};

struct BoardLayout {
    std::vector<WallLayout> walls;
    std::vector<Vector3> cards;
};

BoardLayout MakeBoard(int count) {
    BoardLayout b;
    const int perRow = 20;
    const int rows = (count + perRow - 1) / perRow;
    const float top = 1.0f + rows * 1.0f + 2;
    b.walls.push_back({{0, 0, -0.5f}, {2 * kHalfWidth + 2, 2, 1}, 8});       // front wall
    b.walls.push_back({{0, 0, top + 0.5f}, {2 * kHalfWidth + 2, 2, 1}, 0});  // back wall
    b.walls.push_back({{-kHalfWidth - 0.5f, 0, top / 2}, {1, 2, top + 2}, 0});
    b.walls.push_back({{kHalfWidth + 0.5f, 0, top / 2}, {1, 2, top + 2}, 0});
    uint32_t seed = 12345;
    auto jitter = [&] {
        seed = seed * 1664525u + 1013904223u;
        return ((seed >> 8) / 16777216.0f - 0.5f) * 0.2f;
    };
    for (int i = 0; i < count; ++i) {
        float x = -kHalfWidth + 0.5f + (i % perRow) * 0.95f + jitter();
        float z = 1.0f + (i / perRow) * 1.0f + jitter();
        b.cards.push_back({x, 0, z});
    }
    return b;
}

// ---------------------------------------------------------------- through the engine

struct OurBoard {
    Scene scene;
    std::vector<GameObject*> cards;

    explicit OurBoard(const BoardLayout& layout) {
        PhysicsWorld& world = scene.GetOrAddSystem<PhysicsWorld>();
        world.SetSettings(PhysicsSettings{});
        // Syncing after each object keeps Box2D's creation order the same as the raw board's.
        for (const WallLayout& w : layout.walls) {
            GameObject* go = scene.CreateGameObject("wall");
            go->SetLayer(w.layer);
            go->transform()->SetPosition(w.position);
            go->AddComponent<BoxCollider>()->SetSize(w.size);
            world.SyncTransforms();
        }
        for (Vector3 p : layout.cards) {
            GameObject* go = scene.CreateGameObject("card");
            go->SetLayer(6);
            go->transform()->SetPosition(p);
            go->AddComponent<Rigidbody>();
            go->AddComponent<CapsuleCollider>()->SetRadius(kRadius);
            world.SyncTransforms();
            cards.push_back(go);
        }
    }
    void Step() { scene.Tick(scene.time().fixedDeltaTime); }
    std::vector<b2Vec2> Positions() const {
        std::vector<b2Vec2> out;
        for (GameObject* c : cards)
            out.push_back({c->transform()->position().x, c->transform()->position().z});
        return out;
    }
};

// ---------------------------------------------------------------- raw Box2D

struct RawBoard {
    PhysicsSettings settings;
    b2World world{b2Vec2(settings.gravity.x, settings.gravity.z)};
    std::vector<b2Body*> cards;

    explicit RawBoard(const BoardLayout& layout) {
        world.SetContinuousPhysics(settings.continuousCollision);
        const float angle = PhysicsWorld::BoardAngle(Quaternion(1, 0, 0, 0));
        for (const WallLayout& w : layout.walls) {
            b2BodyDef def;
            def.type = b2_staticBody;
            def.position.Set(w.position.x, w.position.z);
            def.angle = angle;
            b2Body* body = world.CreateBody(&def);
            b2PolygonShape box;
            box.SetAsBox(w.size.x * 0.5f, w.size.z * 0.5f, b2Vec2(0, 0), 0);
            b2FixtureDef fd;
            fd.shape = &box;
            fd.density = 1;
            fd.friction = settings.friction;
            fd.restitution = settings.bounciness;
            body->CreateFixture(&fd);
        }
        for (Vector3 p : layout.cards) {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            def.position.Set(p.x, p.z);
            def.angle = angle;
            def.linearDamping = 0.5f;  // the engine's default drags
            def.angularDamping = 0.5f;
            def.allowSleep = true;
            b2Body* body = world.CreateBody(&def);
            b2CircleShape circle;
            circle.m_radius = kRadius;
            b2FixtureDef fd;
            fd.shape = &circle;
            fd.density = 1;
            fd.friction = settings.friction;
            fd.restitution = settings.bounciness;
            body->CreateFixture(&fd);
            // Mass 1 with the disc's spread, as the engine sets it.
            b2MassData md;
            body->GetMassData(&md);
            float k = 1.0f / md.mass;
            md.mass = 1;
            md.I *= k;
            body->SetMassData(&md);
            cards.push_back(body);
        }
    }
    void Step() {
        world.Step(settings.fixedTimestep, settings.velocityIterations, settings.positionIterations);
    }
    std::vector<b2Vec2> Positions() const {
        std::vector<b2Vec2> out;
        for (b2Body* b : cards) out.push_back(b->GetPosition());
        return out;
    }
};

template <typename Board>
double TimeSettling(const BoardLayout& layout, std::vector<b2Vec2>& positions, int& awake) {
    Board board(layout);
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kSteps; ++i) board.Step();
    auto end = std::chrono::steady_clock::now();
    positions = board.Positions();
    benchmark::DoNotOptimize(positions.data());
    awake = 0;
    if constexpr (std::is_same_v<Board, RawBoard>) {
        for (b2Body* b : board.cards) awake += b->IsAwake() ? 1 : 0;
    } else {
        for (GameObject* c : board.cards)
            awake += c->template GetComponent<Rigidbody>()->IsSleeping() ? 0 : 1;
    }
    return std::chrono::duration<double, std::milli>(end - start).count();
}

}  // namespace

int main(int, char** argv) {
    nlohmann::json results = nlohmann::json::object();
    bool allSame = true;
    std::printf("%6s %12s %12s %8s %10s %14s\n", "cards", "ours ms", "raw ms", "ratio", "same end",
                "awake at end");
    for (int count : {150, 500, 1000}) {
        BoardLayout layout = MakeBoard(count);
        double bestOurs = 1e30, bestRaw = 1e30;
        bool same = true;
        int awakeOurs = 0, awakeRaw = 0;
        for (int round = 0; round < kRounds; ++round) {
            std::vector<b2Vec2> ours, raw;
            bestRaw = std::min(bestRaw, TimeSettling<RawBoard>(layout, raw, awakeRaw));
            bestOurs = std::min(bestOurs, TimeSettling<OurBoard>(layout, ours, awakeOurs));
            for (size_t i = 0; i < ours.size(); ++i)
                same = same && ours[i].x == raw[i].x && ours[i].y == raw[i].y;
        }
        double ratio = bestOurs / bestRaw;
        allSame = allSame && same;
        std::printf("%6d %12.2f %12.2f %8.3f %10s %7d / %-5d\n", count, bestOurs, bestRaw, ratio,
                    same ? "yes" : "NO", awakeOurs, awakeRaw);
        results["physics_overhead_ratio_" + std::to_string(count)] = ratio;
    }
    if (!allSame) std::printf("warning: the engine's board ended differently from raw Box2D\n");
    std::filesystem::path out = BenchOutputPath(argv[0], "physics");
    std::ofstream(out) << results.dump(2) << "\n";
    std::printf("wrote %s\n", out.c_str());
    return 0;
}
