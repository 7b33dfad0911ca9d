// The cost of the whole game on a board, measured side by side in one run and written to
// $HUDDLE_BENCH_OUT/game.json (default: next to this program):
//
//   game_step_ratio_150         one full game step (cards' step work, neighbour searches,
//                               queued explosives, locks, Box2D) of a settled 150-card board
//                               over a raw Box2D step of a copy of the same bodies (goal ≤ 1.3)
//   step_scaling_1000_over_150  a full game step at 1,000 cards over one at 150 (goal ≤ 7.5)
//   allocations_per_frame       heap allocations per frame on a settled board with no tap
//                               (goal 0), and allocations_per_accepted_tap from the tap to the
//                               end of its match
//   sim_speed                   game seconds per wall second of the autoplayer in one process
//                               over the whole catalogue
//   physics_limit_sim_speed     what Box2D alone could do on the same boards: 1e6 / (steps per
//                               game second × raw µs per step), the boards copied into a bare
//                               Box2D world at intervals during the runs
//   sim_speed_over_physics_limit  their ratio (goal ≥ 0.85)
//   autoplay_parallel_speedup   the whole catalogue, 20 runs a level, on a worker thread per core
//                               against one worker (goal ≥ 0.7 × autoplay_parallel_cores)
//   match_group_us_per_card     time to build a match group, per card in it
//
// Boards are built through the real game (Game::Create, the play button, the level
// controller's SpawnCard) inside walls sized to the card count. Each timing keeps the fastest
// of several interleaved rounds, which keeps scheduler noise out of the ratios.
#include <box2d/box2d.h>
#include <unistd.h>

#include <stdlib.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <nlohmann/json.hpp>
#include <vector>

#include "BenchSupport.h"
#include "app/Autoplay.h"
#include "assembly/Game.h"
#include "app/RunFolder.h"
#include "cards/CardBase.h"
#include "cards/CardExplosive.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "engine/input/TapInput.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "levels/GameManager.h"
#include "levels/LevelAssetLoader.h"
#include "play/LevelController.h"
#include "ui/HomeLevelSelector.h"

using namespace Orbel;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

constexpr float FRAME = 1.0f / 60.0f;
constexpr int ROUNDS = 7;
constexpr int STEPS_PER_ROUND = 40;  // 0.8 s: queued explosives stay under their 1 s wait

double Ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// ---------------------------------------------------------------- a board in the real game

struct Board {
    std::unique_ptr<Game> game;
    std::vector<CardBase*> cards;
    std::vector<CardExplosive*> explosives;

    LevelController& level() { return *game->levelController(); }
    Scene& scene() { return game->scene(); }
    void Step() { game->Tick(scene().time().fixedDeltaTime); }  // one frame of exactly one fixed step
};

std::shared_ptr<LevelDataContainer> BenchCatalogue() {
    json level = {
        {"seed", 7},
        {"cardSpawnDatas", {"Blue", "Yellow", "Pink", "Green"}},
        {"objectives", {{{"cardData", {{"type", "Default"}, {"value", "None"}}}, {"targetAmount", 100000}}}},
        {"boardCardCount", 0},
        {"maxMoveCount", 10000},
        {"levelEnvironmentTemplate", nullptr}};
    LevelAssetLoader loader;
    std::string error;
    auto parsed = loader.ParseLevel("BenchBoard", level, "bench level", error);
    if (!parsed) {
        std::fprintf(stderr, "bench level: %s\n", error.c_str());
        std::exit(2);
    }
    return std::make_shared<LevelDataContainer>(std::vector<std::shared_ptr<LevelData>>{parsed});
}

void AddWall(Scene& scene, Vector3 centre, Vector3 size, int layer) {
    GameObject* wall = scene.CreateGameObject("Wall");
    wall->SetLayer(layer);
    wall->transform()->SetPosition(centre);
    wall->AddComponent<BoxCollider>()->SetSize(size);
}

// `count` cards in rows inside walls sized to them, covering the level's spawn area so that
// replacement cards land on the board. With `specials`, three queued-to-be explosives of
// different kinds and two locks and keys kept apart join the board.
Board MakeBoard(int count, bool specials, bool oneColour) {
    Board b;
    GameOptions options;
    options.catalogue = BenchCatalogue();
    std::string error;
    b.game = Game::Create(options, error);
    if (!b.game) {
        std::fprintf(stderr, "game: %s\n", error.c_str());
        std::exit(2);
    }
    b.game->Tick(FRAME);
    HomeLevelSelector::ClickedPlayButton.Raise(b.game->catalogue()->GetLevelData(0));
    b.game->Tick(FRAME);

    const int perRow = std::max(12, static_cast<int>(std::ceil(std::sqrt(count * 1.1))));
    const int rows = (count + perRow - 1) / perRow;
    const float half = perRow * 0.5f + 0.5f;
    const float front = 1.5f, back = std::max(20.5f, front + 1.5f + rows * 1.0f + 2);
    Scene& scene = b.scene();
    AddWall(scene, {0, 0.5f, front}, {2 * half + 1, 1, 1}, CardBase::LAYER_INDEX_FRONT_WALL);
    AddWall(scene, {0, 0.5f, back}, {2 * half + 1, 1, 1}, 0);
    AddWall(scene, {-half - 0.5f, 0.5f, (front + back) / 2}, {1, 1, back - front + 1}, 0);
    AddWall(scene, {half + 0.5f, 0.5f, (front + back) / 2}, {1, 1, back - front + 1}, 0);

    const CardValue colours[] = {CardValue::Blue, CardValue::Yellow, CardValue::Pink, CardValue::Green};
    Random rng(42);
    for (int i = 0; i < count; ++i) {
        float x = -half + 1.0f + (i % perRow) * 1.0f + static_cast<float>(rng.NextDouble() - 0.5) * 0.1f;
        float z = front + 1.2f + (i / perRow) * 1.0f + static_cast<float>(rng.NextDouble() - 0.5) * 0.1f;
        CardData data(oneColour ? CardValue::Blue : colours[rng.Next(4)], CardType::Default);
        if (specials && i == perRow * 2 + 1) data = {CardValue::Special, CardType::HorizontalCleaner};
        if (specials && i == perRow * 3 + perRow / 2) data = {CardValue::Special, CardType::PlusCleaner};
        if (specials && i == perRow * 4 + perRow - 2) data = {CardValue::Special, CardType::Bomb};
        if (specials && (i == perRow * 5 || i == perRow * 6)) data = {CardValue::Special, CardType::Lock};
        if (specials && (i == perRow * 5 + perRow - 1 || i == perRow * 6 + perRow - 1))
            data = {CardValue::Special, CardType::Key};
        if (CardBase* card = b.level().SpawnCard(data, Vector3(x, 0, z))) {
            b.cards.push_back(card);
            if (auto* e = dynamic_cast<CardExplosive*>(card)) b.explosives.push_back(e);
        }
    }
    b.game->Advance(6.0);  // come to rest
    return b;
}

// ---------------------------------------------------------------- raw Box2D copy of a board

struct RawFilter : b2ContactFilter {
    const PhysicsSettings* settings = nullptr;
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
        return settings->LayersCollide(static_cast<int>(a->GetUserData().pointer),
                                       static_cast<int>(b->GetUserData().pointer));
    }
};

struct RawCopy {
    PhysicsSettings settings;
    RawFilter filter;
    std::unique_ptr<b2World> world;

    explicit RawCopy(PhysicsWorld& ours) : settings(ours.settings()) {
        b2World& source = ours.box2d();
        world = std::make_unique<b2World>(source.GetGravity());
        filter.settings = &settings;
        world->SetContactFilter(&filter);
        std::vector<b2Body*> bodies;
        for (b2Body* body = source.GetBodyList(); body; body = body->GetNext()) bodies.push_back(body);
        std::reverse(bodies.begin(), bodies.end());  // creation order
        for (b2Body* body : bodies) {
            b2BodyDef def;
            def.type = body->GetType();
            def.position = body->GetPosition();
            def.angle = body->GetAngle();
            def.linearVelocity = body->GetLinearVelocity();
            def.angularVelocity = body->GetAngularVelocity();
            def.linearDamping = body->GetLinearDamping();
            def.angularDamping = body->GetAngularDamping();
            def.allowSleep = body->IsSleepingAllowed();
            def.awake = body->IsAwake();
            def.fixedRotation = body->IsFixedRotation();
            def.bullet = body->IsBullet();
            def.enabled = body->IsEnabled();
            def.gravityScale = body->GetGravityScale();
            b2Body* copy = world->CreateBody(&def);
            for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
                b2FixtureDef fd;
                fd.shape = f->GetShape();
                fd.density = f->GetDensity();
                fd.friction = f->GetFriction();
                fd.restitution = f->GetRestitution();
                fd.isSensor = f->IsSensor();
                fd.filter = f->GetFilterData();
                auto* collider = reinterpret_cast<Collider*>(f->GetUserData().pointer);
                fd.userData.pointer = static_cast<uintptr_t>(collider ? collider->gameObject()->layer() : 0);
                copy->CreateFixture(&fd);
            }
            if (def.type == b2_dynamicBody) {
                b2MassData md;
                body->GetMassData(&md);
                copy->SetMassData(&md);
            }
        }
    }
    void Step() {
        world->Step(settings.fixedTimestep, settings.velocityIterations, settings.positionIterations);
    }
};

struct StepTimes {
    double ours = 1e300, raw = 1e300;
};

// Fastest round of each side, per step, in microseconds.
StepTimes TimeSteps(Board& b, bool withRaw) {
    StepTimes t;
    PhysicsWorld& physics = *b.scene().GetSystem<PhysicsWorld>();
    for (int round = 0; round < ROUNDS; ++round) {
        // The queued explosives start their wait again, so none goes off during a round.
        for (CardExplosive* e : b.explosives)
            if (!e->IsDestroyed() && e->IsWaitingToExplode()) e->PrepareToExplode();
        if (withRaw) {
            RawCopy raw(physics);
            auto a = Clock::now();
            for (int i = 0; i < STEPS_PER_ROUND; ++i) raw.Step();
            t.raw = std::min(t.raw, Ms(a, Clock::now()) * 1000 / STEPS_PER_ROUND);
        }
        auto a = Clock::now();
        for (int i = 0; i < STEPS_PER_ROUND; ++i) b.Step();
        t.ours = std::min(t.ours, Ms(a, Clock::now()) * 1000 / STEPS_PER_ROUND);
    }
    return t;
}

void QueueExplosives(Board& b) {
    for (CardExplosive* e : b.explosives)
        if (!e->IsDestroyed() && e->gameObject()->activeInHierarchy()) b.level().TryAddToExplosionQueue(e);
}

// The default card that starts the largest group, and that group's size.
CardBase* LargestGroup(Board& b, int& size) {
    CardBase* best = nullptr;
    size = 0;
    for (CardBase* card : b.level().Cards()) {
        if (card->Data().type != CardType::Default || !card->IsInteractable()) continue;
        int n = static_cast<int>(card->CreateMatchGroup().size());
        if (n > size) {
            size = n;
            best = card;
        }
    }
    return best;
}

}  // namespace

int main(int, char** argv) {
    Log::SetConsole(true, false);
    TemporaryDataFolder data("huddle-bench");
    if (data.path.empty()) return 2;
    DataFolderScope dataScope(data.path);
    StartFreshRun(1);
    json results = json::object();

    // Full game steps, 150 cards against raw Box2D, then 1,000 cards.
    double ours150 = 0;
    {
        Board b = MakeBoard(150, true, false);
        QueueExplosives(b);
        StepTimes t = TimeSteps(b, true);
        ours150 = t.ours;
        results["game_step_us_150"] = t.ours;
        results["raw_box2d_step_us_150"] = t.raw;
        results["game_step_ratio_150"] = t.ours / t.raw;
        results["queued_explosives_150"] = static_cast<int>(b.level().ExplosionQueue().size());
        std::printf("game step, 150 cards:   ours %8.1f us   raw Box2D %8.1f us   ratio %.2f (goal <= 1.3)\n",
                    t.ours, t.raw, t.ours / t.raw);
    }
    {
        Board b = MakeBoard(1000, true, false);
        QueueExplosives(b);
        StepTimes t = TimeSteps(b, true);
        results["game_step_us_1000"] = t.ours;
        results["raw_box2d_step_us_1000"] = t.raw;
        results["game_step_ratio_1000"] = t.ours / t.raw;
        results["step_scaling_1000_over_150"] = t.ours / ours150;
        std::printf(
            "game step, 1000 cards:  ours %8.1f us   raw Box2D %8.1f us   scaling over 150: %.2f (goal <= "
            "7.5)\n",
            t.ours, t.raw, t.ours / ours150);
    }

    // Allocations: a settled board left alone, then accepted taps.
    {
        Board b = MakeBoard(150, false, false);
        b.game->Advance(1.0);
        const int frames = 300;
        long long before = g_allocations.load();
        for (int i = 0; i < frames; ++i) b.game->Tick(FRAME);
        double perFrame = static_cast<double>(g_allocations.load() - before) / frames;
        results["allocations_per_frame"] = perFrame;

        const int taps = 8;
        const int tapFrames = 45;  // the match animation, its post step and the replacements
        long long tapAllocations = 0;
        int accepted = 0;
        for (int i = 0; i < taps; ++i) {
            int size = 0;
            CardBase* card = LargestGroup(b, size);
            if (!card || size < 3) break;
            const Vector2 point = b.game->TapPointOf(card);
            const int moves = b.level().CurrentLevel()->RemainingMoveCount();
            long long start = g_allocations.load();
            TapInput::InjectTap(point);
            for (int f = 0; f < tapFrames; ++f) b.game->Tick(FRAME);
            long long used = g_allocations.load() - start;
            if (b.level().CurrentLevel()->RemainingMoveCount() < moves) {
                ++accepted;
                tapAllocations += used;
            }
            b.game->Advance(1.0);
        }
        double perTap = accepted ? static_cast<double>(tapAllocations) / accepted - perFrame * tapFrames : 0;
        results["allocations_per_accepted_tap"] = perTap;
        results["accepted_taps_measured"] = accepted;
        std::printf(
            "allocations: %.2f per frame on a settled board (goal 0), %.0f per accepted tap (%d taps)\n",
            perFrame, perTap, accepted);
    }

    // Match groups on a board of one colour: one large group.
    {
        Board b = MakeBoard(150, false, true);
        int size = 0;
        CardBase* card = LargestGroup(b, size);
        double best = 1e300;
        const int repeats = 50;
        for (int round = 0; round < ROUNDS && card; ++round) {
            auto a = Clock::now();
            size_t total = 0;
            for (int i = 0; i < repeats; ++i) total += card->CreateMatchGroup().size();
            best = std::min(best, Ms(a, Clock::now()) * 1000 / static_cast<double>(total));
        }
        results["match_group_us_per_card"] = card ? best : 0;
        results["match_group_cards"] = size;
        std::printf("match group: %.3f us per card (group of %d)\n", card ? best : 0, size);
    }

    // The autoplayer in one process over the whole catalogue, against what Box2D alone could
    // do on the same boards: every SAMPLE_EVERY physics steps the board is copied into a bare
    // Box2D world, which takes a few steps to find its contacts and is then timed. The copies'
    // time is kept out of the autoplayer's.
    {
        std::string error;
        auto catalogue = LevelAssetLoader().LoadCatalogue(error);
        if (catalogue) {
            constexpr int SAMPLE_EVERY = 40, WARM_STEPS = 4, TIMED_STEPS = 8;
            double rawMicros = 0, sampleSeconds = 0;
            int rawSamples = 0, frames = 0;
            float fixedStep = 0.02f;
            AutoplayOptions options;
            options.runs = 2;
            options.jobs = 0;
            options.run.afterFrame = [&](Game& game) {
                if (++frames % (SAMPLE_EVERY * 6 / 5) != 0) return;  // 60 frames hold 50 steps
                auto a = Clock::now();
                PhysicsWorld* physics = game.scene().GetSystem<PhysicsWorld>();
                if (physics && physics->BodyCount() > 0) {
                    fixedStep = physics->settings().fixedTimestep;
                    RawCopy raw(*physics);
                    for (int i = 0; i < WARM_STEPS; ++i) raw.Step();
                    auto t = Clock::now();
                    for (int i = 0; i < TIMED_STEPS; ++i) raw.Step();
                    rawMicros += Ms(t, Clock::now()) * 1000 / TIMED_STEPS;
                    ++rawSamples;
                }
                sampleSeconds += Ms(a, Clock::now()) / 1000;
            };
            Log::SetConsole(false);
            auto wallStart = Clock::now();
            auto reports = Autoplayer::PlayLevels(options, catalogue);
            const double wall = Ms(wallStart, Clock::now()) / 1000 - sampleSeconds;
            Log::SetConsole(true, false);
            double game = 0;
            for (const AutoplayLevelReport& r : reports) game += r.gameSeconds;
            const double speed = wall > 0 ? game / wall : 0;
            const double rawPerStep = rawSamples ? rawMicros / rawSamples : 0;
            const double limit = rawPerStep > 0 ? 1e6 / ((1.0 / fixedStep) * rawPerStep) : 0;
            results["sim_speed"] = speed;
            results["sim_speed_levels"] = static_cast<int>(reports.size());
            results["raw_box2d_step_us_in_play"] = rawPerStep;
            results["raw_box2d_samples"] = rawSamples;
            results["physics_limit_sim_speed"] = limit;
            results["sim_speed_over_physics_limit"] = limit > 0 ? speed / limit : 0;
            std::printf(
                "autoplayer, whole catalogue in one process: %.1f game seconds per wall second; Box2D alone "
                "on "
                "the same boards: %.1f us a step, a limit of %.1f; ratio %.2f (goal >= 0.85)\n",
                speed, rawPerStep, limit, limit > 0 ? speed / limit : 0);

            // The whole catalogue, 20 runs a level, on every core against one worker.
            const int cores = AutoplayCoreCount();
            AutoplayOptions parallel;
            parallel.runs = 20;
            std::vector<AutoplayJob> jobs;
            for (int level = 0; level < catalogue->Count(); ++level)
                for (int r = 0; r < parallel.runs; ++r) jobs.push_back({level, static_cast<uint32_t>(1 + r)});
            auto timeJobs = [&](int workers) {
                parallel.jobs = workers;
                auto a = Clock::now();
                Autoplayer::PlayJobs(jobs, parallel, catalogue);
                return Ms(a, Clock::now()) / 1000;
            };
            Log::SetConsole(false);
            const double one = timeJobs(1);
            const double all = timeJobs(cores);
            Log::SetConsole(true, false);
            double load[3] = {0, 0, 0};
            if (::getloadavg(load, 3) < 1) load[0] = -1;
            results["autoplay_parallel_speedup"] = all > 0 ? one / all : 0;
            results["autoplay_parallel_cores"] = cores;
            results["autoplay_parallel_runs"] = static_cast<int>(jobs.size());
            results["autoplay_parallel_seconds_1"] = one;
            results["autoplay_parallel_seconds_all"] = all;
            results["load_average_1min"] = load[0];
            std::printf(
                "autoplay of the catalogue (%zu runs): %.1f s with 1 worker, %.1f s with %d: speedup %.2f "
                "(goal >= "
                "%.1f; load average %.1f)\n",
                jobs.size(), one, all, cores, all > 0 ? one / all : 0, 0.7 * cores, load[0]);
        } else {
            std::fprintf(stderr, "catalogue: %s\n", error.c_str());
        }
    }

    std::filesystem::path out = BenchOutputPath(argv[0], "game");
    std::ofstream(out) << results.dump(2) << "\n";
    std::printf("written to %s\n", out.string().c_str());
    return 0;
}
