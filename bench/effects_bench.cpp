// The cost of the game's effects, measured in one run and written to
// $HUDDLE_BENCH_OUT/effects.json (default: next to this program):
//
//   effects_allocations_per_match  heap allocations made by the effects, the floating count and
//                                  the sounds of a 150-card match, from its despawns to the last
//                                  particle, once the pools are warm (goal 0): the same events
//                                  and frames with the effects switched off are the baseline
//   particles_cpu_us_2000          one frame of 2,000 live particles: simulating them and
//                                  gathering their quads for drawing
//   raw_box2d_step_us_150          a raw Box2D step of 150 resting round bodies in walls
//   particles_over_physics_step    the first over the second
//
// With HUDDLE_EFFECTS_SOAK_SECONDS=N it first plays the bundled levels for N game seconds with a
// greedy player (the largest group each time; wins go on, losses restart), the game's real
// effects, texts, coins and sounds included, and prints the pools' figures along the way and at
// the end, once everything has had time to finish.
//
// Each timing keeps the fastest of several rounds, which keeps scheduler noise out.
#include <box2d/box2d.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "BenchSupport.h"
#include "app/RunFolder.h"
#include "assembly/Game.h"
#include "cards/CardBase.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/input/TapInput.h"
#include "engine/render/ParticleDrawer.h"
#include "engine/render/ParticleSystem.h"
#include "levels/GameManager.h"
#include "levels/LevelAssetLoader.h"
#include "play/LevelController.h"
#include "presentation/Coins.h"
#include "presentation/EffectsManager.h"
#include "presentation/GameSounds.h"
#include "presentation/MatchFeedbackText.h"
#include "presentation/PooledParticleSystem.h"
#include "ui/Buttons.h"
#include "ui/HomeLevelSelector.h"

using namespace Orbel;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

// Runs up to four stages in order, each adding keys to one json object that is written out last.
// The optional soak and the match stage drive a real Game by raising the events its buttons and
// level controller raise, then ticking it frame by frame. The match stage reads the allocation
// counter of BenchSupport.h around those ticks. The particle and Box2D stages need no Game: they
// time a bare Scene and a bare b2World, and the Box2D stage divides the particle time by its own,
// so it has to come second.
constexpr float FRAME = 1.0f / 60.0f;
constexpr int ROUNDS = 7;

// Fractional microseconds, so dividing a span by its repeats loses nothing to rounding.
double Us(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::micro>(b - a).count();
}

// A catalogue of one level that starts with no cards, so the bench decides what lies on the board.
// Its limits are far out of reach: 11 plays of a 150-card match are 1,650 cards against a target
// of 10,000. A level that does not parse ends the program with status 2.
std::shared_ptr<LevelDataContainer> BenchCatalogue() {
    json level = {
        {"seed", 7},
        {"cardSpawnDatas", {"Blue"}},
        {"objectives", {{{"cardData", {{"type", "Default"}, {"value", "None"}}}, {"targetAmount", 10000}}}},
        {"boardCardCount", 0},
        {"maxMoveCount", 10000},
        {"levelEnvironmentTemplate", "Board"}};
    std::string error;
    auto parsed = LevelAssetLoader().ParseLevel("EffectsBench", level, "bench level", error);
    if (!parsed) {
        std::fprintf(stderr, "bench level: %s\n", error.c_str());
        std::exit(2);
    }
    return std::make_shared<LevelDataContainer>(std::vector<std::shared_ptr<LevelData>>{parsed});
}

// The plain counts take in idle pooled objects; the live ones are the part of them active in the
// hierarchy. `outstanding` is the effects manager's own tally, independent of the scene search.
struct PoolFigures {
    int effects = 0, texts = 0, coins = 0, liveEffects = 0, liveTexts = 0, liveCoins = 0, objects = 0,
        outstanding = 0;
};

// Searches with inactive objects included, because a pooled object that waits for reuse is
// inactive and still has to count as made.
PoolFigures Measure(Game& game) {
    PoolFigures f;
    Scene& scene = game.scene();
    for (auto* e : scene.FindObjectsOfType<PooledParticleSystem>(true)) {
        ++f.effects;
        f.liveEffects += e->gameObject()->activeInHierarchy() ? 1 : 0;
    }
    for (auto* t : scene.FindObjectsOfType<MatchFeedbackText>(true)) {
        ++f.texts;
        f.liveTexts += t->gameObject()->activeInHierarchy() ? 1 : 0;
    }
    for (auto* c : scene.FindObjectsOfType<Coin>(true)) {
        ++f.coins;
        f.liveCoins += c->gameObject()->activeInHierarchy() ? 1 : 0;
    }
    f.objects = scene.ObjectCount();
    f.outstanding = game.effects() ? game.effects()->OutstandingCount() : 0;
    return f;
}

// Plays from level 0 for the given game time, then lets everything finish and records what is
// still out. Game time comes from the ticks, so the run goes as fast as the machine allows.
void Soak(double seconds, json& results) {
    std::string error;
    auto game = Game::Create(GameOptions{}, error);
    if (!game) {
        std::fprintf(stderr, "game: %s\n", error.c_str());
        std::exit(2);
    }
    game->Tick(FRAME);
    HomeLevelSelector::ClickedPlayButton.Raise(game->catalogue()->GetLevelData(0));
    const auto wallStart = Clock::now();
    double shownSince = 0, lastTap = 0;
    GameState shown = GameState::None;
    int taps = 0, wins = 0, losses = 0;
    PoolFigures most;
    // The cast truncates, and FRAME as a float is slightly above 1/60: 60 seconds give 3,599
    // frames, not 3,600.
    const int frames = static_cast<int>(seconds / FRAME);
    for (int frame = 0; frame < frames; ++frame) {
        const double now = game->scene().time().time;
        const GameState state = GameManager::CurrentState();
        // Acts only on the frame where the state changes, so an end screen that stays up for many
        // frames counts as one win or loss. The time noted here drives the waits below.
        if (state != shown) {
            shown = state;
            shownSince = now;
            wins += state == GameState::EndWin ? 1 : 0;
            losses += state == GameState::EndLose ? 1 : 0;
        }
        // The end screen stays up for a while before its button is pressed, 2.5 s after a win and
        // 1.5 s after a loss. From then on the event is raised each frame until the state moves
        // on.
        if (state == GameState::EndWin && now - shownSince > 2.5) EndGameContinueButton::Clicked.Raise();
        if (state == GameState::EndLose && now - shownSince > 1.5) EndGameRestartButton::Clicked.Raise();
        // At least 0.7 game seconds lie between two taps, which leaves the board time to react to
        // the last one.
        if (state == GameState::InGame && now - lastTap > 0.7) {
            CardBase* best = nullptr;
            size_t bestSize = 0;
            for (CardBase* card : game->levelController()->Cards()) {
                if (!card || !card->IsInteractable()) continue;
                size_t n = card->CreateMatchGroup().size();
                // An explosive with a group of 1 scores 101 and so goes ahead of a colour group of
                // 20.
                if (card->IsExplosive()) n += 100;  // set explosives off: they make the biggest blasts
                // Strictly greater: among equal groups the first card in the list wins, and an
                // empty group is never chosen.
                if (n > bestSize) {
                    bestSize = n;
                    best = card;
                }
            }
            if (best) {
                // Injected before the Tick below, so that frame can already handle it. `taps`
                // counts the taps sent, whether or not the game accepted them.
                TapInput::InjectTap(game->TapPointOf(best));
                ++taps;
                lastTap = now;
            }
        }
        game->Tick(FRAME);
        // A sample every 600 frames, about 10 game seconds, the first at frame 0. The peaks in
        // `most` are peaks of these samples, so a short spike between two of them does not show.
        if (frame % 600 == 0) {
            PoolFigures f = Measure(*game);
            most.effects = std::max(most.effects, f.effects);
            most.texts = std::max(most.texts, f.texts);
            most.coins = std::max(most.coins, f.coins);
            most.liveEffects = std::max(most.liveEffects, f.liveEffects);
            most.objects = std::max(most.objects, f.objects);
            std::printf(
                "soak %5.0f s: %4d effects made (%3d playing), %2d texts (%d up), %2d coins (%d flying), %5d "
                "objects\n",
                game->scene().time().time, f.effects, f.liveEffects, f.texts, f.liveTexts, f.coins,
                f.liveCoins, f.objects);
        }
    }
    // Nobody taps any more: everything on its way finishes and goes back.
    game->Advance(8.0);
    PoolFigures end = Measure(*game);
    const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
    std::printf(
        "soak end after %.0f game s (%.1f wall s), %d taps, %d wins, %d losses: %d effects made, %d still "
        "playing, %d outstanding; %d texts, %d up; %d coins, %d flying; %d objects (most %d)\n",
        game->scene().time().time, wall, taps, wins, losses, end.effects, end.liveEffects, end.outstanding,
        end.texts, end.liveTexts, end.coins, end.liveCoins, end.objects, most.objects);
    results["soak_game_seconds"] = game->scene().time().time;
    results["soak_taps"] = taps;
    results["soak_wins"] = wins;
    results["soak_effects_made"] = end.effects;
    // Adds the scene's active effects to the manager's own tally. Read it as a test for zero,
    // since it is not a count of distinct effects.
    results["soak_effects_out_at_end"] = end.liveEffects + end.outstanding;
    results["soak_texts_made"] = end.texts;
    results["soak_texts_out_at_end"] = end.liveTexts;
    results["soak_coins_made"] = end.coins;
    results["soak_coins_out_at_end"] = end.liveCoins;
    results["soak_most_objects"] = most.objects;
}

}  // namespace

int main(int, char** argv) {
    Log::SetConsole(true, false);
    // Declared before the scope that uses its path, so it is destroyed after it.
    TemporaryDataFolder folder("huddle-effects-bench");
    DataFolderScope scope(folder.path);
    json results;
    // atof gives 0 for text that is not a number, so an unset, empty, non-numeric or negative
    // value skips the soak.
    if (const char* soak = std::getenv("HUDDLE_EFFECTS_SOAK_SECONDS"); soak && std::atof(soak) > 0)
        Soak(std::atof(soak), results);

    // ---- A 150-card match's effects, feedback text and sound.
    {
        GameOptions options;
        options.catalogue = BenchCatalogue();
        std::string error;
        auto game = Game::Create(options, error);
        if (!game) {
            std::fprintf(stderr, "game: %s\n", error.c_str());
            return 2;
        }
        game->Tick(FRAME);
        HomeLevelSelector::ClickedPlayButton.Raise(game->catalogue()->GetLevelData(0));
        game->Tick(FRAME);
        std::vector<CardBase*> cards;
        for (int i = 0; i < 150; ++i) {
            CardData data(CardValue::Blue, CardType::Default);
            // Rows of 11, one unit apart: card 0 is at x -5, z 3 and card 149 at x 1, z 16 (149 =
            // 13 * 11 + 6).
            Vector3 at(-5.0f + static_cast<float>(i % 11), 0, 3.0f + static_cast<float>(i / 11));
            if (CardBase* card = game->levelController()->SpawnCard(data, at)) cards.push_back(card);
        }
        // Lets whatever the spawning started die down before anything is counted.
        game->Advance(4.0);
        // Built once and reused by each play, so filling it adds nothing to the count.
        CardMatchData match = CardMatchData::New();
        for (CardBase* card : cards) match.Add(card);
        EffectsManager* effects = game->effects();
        SoundEffects* sounds = game->scene().FindObjectOfType<SoundEffects>();
        const double settle = 4.5;  // the count of a 150-card match lasts 3.95 s
        // Truncates to 269 frames, about 4.48 s, which still outlasts the 3.95 s count.
        const int frames = static_cast<int>(settle / FRAME);

        // The despawn of each card and the post-animation step, as the level controller raises them.
        auto playMatch = [&] {
            // Only the events are raised; this code despawns no card, so the same pointers serve
            // all the plays. The list must hold at least one card for front() below.
            for (CardBase* card : cards) LevelController::OnDespawnCard.Raise(card);
            LevelController::OnCardMatchPostAnimation.Raise(cards.front(), match);
            for (int f = 0; f < frames; ++f) game->Tick(FRAME);
        };
        // Warm-up: the pools grow to a match's size, and the tween slots to its longest shake.
        for (int i = 0; i < 4; ++i) playMatch();
        const int measured = 3;
        const int spawnedBefore = effects->SpawnedCount();
        // The counter covers the whole process, so the engine's own work in these frames is in it
        // too. That is why the same plays are counted again below with the effects off.
        long long start = g_allocations.load();
        for (int i = 0; i < measured; ++i) playMatch();
        const double withEffects = static_cast<double>(g_allocations.load() - start) / measured;
        // Integer division drops the remainder: 452 spawned over 3 matches reads as 150.
        const int spawned = (effects->SpawnedCount() - spawnedBefore) / measured;
        // Read while the effects are still on and after the last match's frames have run, so
        // anything left here was not given back in time.
        const int outstanding = effects->OutstandingCount();

        effects->SetEnabled(false);
        if (sounds) sounds->SetEnabled(false);
        // One uncounted play after switching off, so that leftovers of the switch stay out of the
        // baseline.
        playMatch();
        start = g_allocations.load();
        for (int i = 0; i < measured; ++i) playMatch();
        const double without = static_cast<double>(g_allocations.load() - start) / measured;
        effects->SetEnabled(true);
        if (sounds) sounds->SetEnabled(true);

        // What the effects and sounds add on top of the baseline. As an average over three
        // matches, a single stray allocation shows as 0.33.
        const double perMatch = withEffects - without;
        results["effects_allocations_per_match"] = perMatch;
        results["effects_spawned_per_match"] = spawned;
        results["effects_outstanding_after_match"] = outstanding;
        std::printf(
            "150-card match: %.2f allocations by its effects, text and sound once warm (goal 0); %d effects "
            "and "
            "texts spawned, %d still out afterwards\n",
            perMatch, spawned, outstanding);
    }

    // ---- 2,000 live particles: simulation and gathering for one frame.
    double particleUs = 1e300;
    {
        // The match stage's Game went out of scope with its block, so this scene is set up after
        // that one is gone.
        Scene scene;
        scene.MakeCurrent();
        for (int i = 0; i < 20; ++i) {
            ParticleSettings s;
            s.looping = true;
            s.duration = 1;
            // Far longer than the run: 7 rounds of 50 frames simulate about 5.8 s, so no particle
            // reaches the end of its life and the load stays the same.
            s.startLifetime = 1000;
            s.maxParticles = 100;
            // One burst fills the system to its maximum of 100; 20 systems make the 2,000.
            s.bursts = {{0, 100}};
            s.gravityModifier = 0.5f;
            s.drag = 0.5f;
            // Fade, shrink, gravity and drag are all set so that their cost is part of the timing.
            s.colorOverLifetime.Add(0, Color::White());
            s.colorOverLifetime.Add(1, {1, 1, 1, 0});
            s.sizeOverLifetimeEnd = 0.2f;
            GameObject* go = scene.CreateGameObject("fx");
            go->transform()->SetPosition({static_cast<float>(i % 5) * 2, 1, static_cast<float>(i / 5) * 3});
            go->AddComponent<ParticleSystem>(s);
            ParticleLook look;
            // Ten systems of each blend, so gathering has to deal with both kinds.
            look.blend = i % 2 ? ParticleBlend::Additive : ParticleBlend::Alpha;
            go->AddComponent<ParticleSystemRenderer>(look);
        }
        // One frame ahead of the timing, so the bursts are out before the live count is read. That
        // count goes into the results, which shows whether the 2,000 were really there.
        scene.Tick(FRAME);
        int live = 0;
        for (auto* ps : ParticleSystem::Active()) live += ps->ParticleCount();
        ParticleBatches batches;
        const Quaternion camera = Math::LookRotation(Vector3(0, -27, 13.7f));
        for (int round = 0; round < ROUNDS; ++round) {
            const int repeats = 50;
            auto a = Clock::now();
            for (int r = 0; r < repeats; ++r) {
                // Simulated directly, without ticking the scene: its other work stays out of the
                // figure, and its clock stands still, so each gather gets the same time.
                for (ParticleSystem* ps : ParticleSystem::Active()) ps->Simulate(FRAME);
                batches.Gather(scene, camera, scene.time().time);
            }
            // The mean of 50 frames in a round, then the lowest mean of the rounds: a round of
            // 5,000 us counts as 100 us a frame.
            particleUs = std::min(particleUs, Us(a, Clock::now()) / repeats);
        }
        results["particles_live"] = live;
        results["particles_quads_gathered"] = batches.TotalQuads();
        results["particles_cpu_us_2000"] = particleUs;
        std::printf("2000 particles: %.1f us a frame (%d live, %d quads)\n", particleUs, live,
                    batches.TotalQuads());
    }

    // ---- A raw Box2D step of 150 resting round bodies.
    {
        b2World world(b2Vec2(0, -9));
        // A default body definition is static, so one body carries the floor and both side walls.
        b2BodyDef wallDef;
        b2Body* walls = world.CreateBody(&wallDef);
        b2PolygonShape box;
        // Arguments are half sizes: the floor's top is at y 1.5, and the inner faces of the side
        // walls below are at x -6 and 6. The top stays open.
        box.SetAsBox(7, 0.5f, b2Vec2(0, 1), 0);
        walls->CreateFixture(&box, 0);
        box.SetAsBox(0.5f, 12, b2Vec2(-6.5f, 11), 0);
        walls->CreateFixture(&box, 0);
        box.SetAsBox(0.5f, 12, b2Vec2(6.5f, 11), 0);
        walls->CreateFixture(&box, 0);
        b2CircleShape circle;
        circle.m_radius = 0.5f;
        for (int i = 0; i < 150; ++i) {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            // With a radius of 0.5 and a spacing of 1, neighbours just touch. The lowest row
            // starts with its underside at y 2, half a unit above the floor, and the highest is
            // centred at y 15.5.
            def.position.Set(-5.0f + static_cast<float>(i % 11), 2.5f + static_cast<float>(i / 11));
            def.linearDamping = 1;
            def.fixedRotation = true;
            world.CreateBody(&def)->CreateFixture(&circle, 1);
        }
        // 300 steps of 0.02 s give the pile 6 s to settle, outside the timing.
        for (int i = 0; i < 300; ++i) world.Step(0.02f, 8, 3);
        double best = 1e300;
        for (int round = 0; round < ROUNDS; ++round) {
            const int steps = 40;
            auto a = Clock::now();
            for (int s = 0; s < steps; ++s) world.Step(0.02f, 8, 3);
            // Averaged over the 40 steps, then the fastest round is kept, the same way as for the
            // particles, so the two figures can be divided.
            best = std::min(best, Us(a, Clock::now()) / steps);
        }
        results["raw_box2d_step_us_150"] = best;
        // One particle frame measured in physics steps: 150 us over 100 us would give 1.5.
        results["particles_over_physics_step"] = particleUs / best;
        std::printf("raw Box2D step, 150 bodies: %.1f us; particles over physics step: %.2f\n", best,
                    particleUs / best);
    }

    std::filesystem::path out = BenchOutputPath(argv[0], "effects");
    // The stream is a temporary, closed at the end of this statement, so writing is over before
    // the path is printed.
    std::ofstream(out) << results.dump(2) << "\n";
    std::printf("written to %s\n", out.string().c_str());
    return 0;
}
