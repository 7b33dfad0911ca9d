// The effects manager's rules on a small headless board: which card kinds burst when, the
// colour tint, explosives at prepare time only, the end-of-level confetti and celebration, the
// floating match count's formulas, and every effect and text going back to its pool.
#include <gtest/gtest.h>

#include "engine/core/Resources.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/TrailRenderer.h"
#include "game/cards/CardTestScene.h"
#include "levels/GameManager.h"
#include "levels/LevelManager.h"
#include "play/LevelController.h"
#include "presentation/EffectPool.h"
#include "presentation/EffectTemplates.h"
#include "presentation/EffectsManager.h"
#include "presentation/EffectsSetup.h"
#include "presentation/MatchFeedbackText.h"
#include "presentation/PooledParticleSystem.h"

using namespace Orbel;

namespace {

// Emission lasts 0.1 s and a particle lives 0.4 s, so the effect is over after 0.5 s. Tests that
// advance 0.6 s rely on this.
EffectSystemData Burst(const std::string& name) {
    EffectSystemData d;
    d.name = name;
    d.settings.duration = 0.1f;
    d.settings.startLifetime = 0.4f;
    d.settings.maxParticles = 10;
    d.settings.bursts = {{0, 8}};
    return d;
}

// Puts an effects manager with small hand-made templates on the card scene. Default, SimpleBox and
// Bomb get entries; other kinds, such as Key, have none, which one test depends on.
class EffectsTest : public CardTestScene {
protected:
    void SetUp() override {
        CardTestScene::SetUp();
        for (const char* name : {"pop", "blast", "smoke", "ring"}) {
            data[name] = Burst(name);
            // The manager's settings and the build function keep addresses into these maps. That
            // works because inserting into a std::map does not move the elements already there.
            Template& t = templates[name];
            t.name = name;
            const EffectSystemData* d = &data[name];
            // Captures the pointer by value, since the loop variable is gone by the time the pool
            // calls this.
            t.build = [d](Scene& s, Transform* parent) {
                return EffectTemplates::Build(s, *d, parent, true);
            };
        }
        manager = scene.CreateGameObject("Effects")->AddComponent<EffectsManager>();
        // Each entry holds the templates to spawn, the offset from the card and the scale.
        manager->cardTypeToPooledParticleSettings.Set(CardType::Default, {{&templates["pop"]}, {0, 1, 0}, 1});
        // Shares the "pop" template with Default but at scale 2, which lets a test tell a box's
        // burst from a card's.
        manager->cardTypeToPooledParticleSettings.Set(CardType::SimpleBox,
                                                      {{&templates["pop"]}, {0, 0, 0}, 2});
        manager->cardTypeToPooledParticleSettings.Set(
            CardType::Bomb,
            {{&templates["blast"], &templates["smoke"], &templates["ring"]}, {0, 0.5f, 0}, 1.5f});
    }

    int Spawned(const char* name) { return EffectPool::Of(scene).SpawnedCount(templates[name]); }
    std::vector<PooledParticleSystem*> Live() { return scene.FindObjectsOfType<PooledParticleSystem>(); }

    std::map<std::string, EffectSystemData> data;
    std::map<std::string, Template> templates;
    EffectsManager* manager = nullptr;
};

}  // namespace

TEST_F(EffectsTest, DefaultCardsBurstInTheirColourOtherKindsUntinted) {
    CardBase* red = Place(CardType::Default, CardValue::Red, {1, 0, 2});
    // The events are raised by hand, so the manager's reaction is tested without playing a match.
    LevelController::OnDespawnCard.Raise(red);
    auto live = Live();
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0]->Renderer()->material().color(), Color(1, 0, 0, 1)) << "the settings' red";
    EXPECT_EQ(live[0]->transform()->position(), Vector3(1, 1, 2)) << "card position plus the offset";
    EXPECT_TRUE(live[0]->ParticleSystem()->IsPlaying());

    CardBase* box = Place(CardType::SimpleBox, CardValue::None, {0, 0, 0});
    LevelController::OnDespawnCard.Raise(box);
    int boxes = 0;
    // The red card's burst is still alive at scale 1, so the scale picks out the one that belongs
    // to the box.
    for (auto* fx : Live())
        if (fx->transform()->localScale().x == 2) {
            ++boxes;
            EXPECT_EQ(fx->Renderer()->material().color(), Color::White()) << "a box is not tinted";
        }
    EXPECT_EQ(boxes, 1);
}

TEST_F(EffectsTest, ExplosivesBurstWhenPreparedNotWhenDespawnedAndEachTemplateSpawns) {
    CardBase* bomb = Place(CardType::Bomb, CardValue::Special, {2, 0, 3});
    // Despawn is raised before prepare, while no burst exists yet, so an effect started by the
    // wrong event would show up.
    LevelController::OnDespawnCard.Raise(bomb);
    EXPECT_EQ(Live().size(), 0u) << "nothing when an explosive finally leaves";
    LevelController::OnPrepareToDespawnCard.Raise(bomb);
    auto live = Live();
    ASSERT_EQ(live.size(), 3u) << "three templates, three instances";
    for (auto* fx : live) {
        // The card at (2, 0, 3) plus the offset (0, 0.5, 0), the same for all three templates.
        EXPECT_EQ(fx->transform()->position(), Vector3(2, 0.5f, 3));
        EXPECT_EQ(fx->transform()->localScale(), Vector3(1.5f));
        EXPECT_EQ(fx->Renderer()->material().color(), Color::White());
    }
    CardBase* blue = Blue(0);
    LevelController::OnPrepareToDespawnCard.Raise(blue);
    EXPECT_EQ(Live().size(), 3u) << "only explosives burst at prepare time";
}

TEST_F(EffectsTest, AKindWithoutAnEntryPlaysNothingAndSaysNothing) {
    CardBase* key = Place(CardType::Key, CardValue::Special, {0, 0, 0});
    LevelController::OnDespawnCard.Raise(key);
    // Both events look for an entry, so both must treat a missing one as normal and log nothing.
    LevelController::OnPrepareToDespawnCard.Raise(key);
    EXPECT_EQ(Live().size(), 0u);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(EffectsTest, EffectsGoBackToThePoolWhenTheirParticlesAreGone) {
    for (int i = 0; i < 3; ++i) LevelController::OnDespawnCard.Raise(Blue(static_cast<float>(i)));
    EXPECT_EQ(Spawned("pop"), 3);
    scene.Advance(0.6);
    EXPECT_EQ(Spawned("pop"), 0) << "headless too, the particles count down";
    EXPECT_EQ(EffectPool::Of(scene).DespawnedCount(templates["pop"]), 3);
    // Three new bursts for three idle instances: the idle count falls to 0 only if each of them is
    // taken from the pool.
    for (int i = 0; i < 3; ++i) LevelController::OnDespawnCard.Raise(Blue(static_cast<float>(i)));
    EXPECT_EQ(EffectPool::Of(scene).DespawnedCount(templates["pop"]), 0) << "reused, none made";

    // Switched off before its particles stopped: the stop notification does not despawn it, the
    // next level load hands it back.
    scene.Advance(0.6);
    LevelController::OnDespawnCard.Raise(Blue(0));
    // The earlier bursts have gone back to the pool, so the first one found is the one just
    // spawned.
    Live()[0]->gameObject()->SetActive(false);
    scene.Advance(0.6);
    EXPECT_EQ(Spawned("pop"), 1);
    // Raised without a level: handing back leftover effects does not depend on which level comes
    // next.
    LevelManager::OnLoadLevelData.Raise(nullptr);
    EXPECT_EQ(Spawned("pop"), 0);
    // The manager's own record of effects still out has to empty together with the pool's count.
    EXPECT_EQ(manager->OutstandingCount(), 0);
}

TEST_F(EffectsTest, ConfettiAtClearCelebrationWhileWonClearedOnLeaving) {
    // Builds an effect straight into the scene for the manager to start and stop. With playOnAwake
    // off, IsPlaying can only turn true through the manager. The 2 s lifetime leaves particles in
    // the air when the state changes.
    auto sceneSystem = [&](const char* name, bool looping) {
        EffectSystemData d = Burst(name);
        d.settings.playOnAwake = false;
        d.settings.looping = looping;
        d.settings.startLifetime = 2;
        d.settings.rateOverTime = 20;
        return EffectTemplates::Build(scene, d, nullptr, false)->GetComponent<ParticleSystem>();
    };
    manager->endGameWinUIFX = sceneSystem("celebration", true);
    manager->endWinConfetti = sceneSystem("confetti", false);
    manager->endWinConfettiLoop = sceneSystem("confettiLoop", true);

    // Clearing the level starts both confetti effects; the celebration waits for the EndWin state.
    LevelController::LevelClearStart.Raise();
    EXPECT_TRUE(manager->endWinConfetti->IsPlaying());
    EXPECT_TRUE(manager->endWinConfettiLoop->IsPlaying());
    EXPECT_FALSE(manager->endGameWinUIFX->IsPlaying());
    GameManager::GameStateChanged.Raise(GameState::EndWin);
    EXPECT_TRUE(manager->endGameWinUIFX->IsPlaying());
    scene.Advance(0.5);
    ASSERT_GT(manager->endGameWinUIFX->ParticleCount(), 0);

    // Going home treats the two differently: the celebration is stopped and emptied, while the
    // looping confetti only stops emitting.
    GameManager::GameStateChanged.Raise(GameState::Home);
    EXPECT_FALSE(manager->endGameWinUIFX->IsPlaying());
    EXPECT_EQ(manager->endGameWinUIFX->ParticleCount(), 0) << "cleared at once";
    EXPECT_FALSE(manager->endWinConfettiLoop->IsEmitting());
    EXPECT_GT(manager->endWinConfettiLoop->ParticleCount(), 0) << "the falling confetti finishes";
    // Just over the 2 s lifetime, so the last confetti emitted before leaving has expired.
    scene.Advance(2.1);
    EXPECT_EQ(manager->endWinConfettiLoop->ParticleCount(), 0);

    // On to the next level: nothing keeps falling over its panel.
    LevelController::LevelClearStart.Raise();
    GameManager::GameStateChanged.Raise(GameState::EndWin);
    scene.Advance(0.5);
    ASSERT_GT(manager->endWinConfetti->ParticleCount() + manager->endWinConfettiLoop->ParticleCount(), 0);
    // Unlike going home, entering play removes the confetti already falling.
    GameManager::GameStateChanged.Raise(GameState::InGame);
    EXPECT_EQ(manager->endWinConfetti->ParticleCount(), 0);
    EXPECT_EQ(manager->endWinConfettiLoop->ParticleCount(), 0);
}

// The rows follow simple rules for n cards: the share is (n / 100) squared, the scale 1 + n / 20,
// the shake 0.75 + 0.02n seconds, its strength n / 100 divided by the scale, and the total is the
// shake plus 0.2 s. For n = 50 that gives 0.25, 3.5, 1.75, 0.5 / 3.5 and 1.95. The exclamation
// mark starts at 50.
TEST(MatchFeedbackText, Formulas) {
    MatchFeedbackText text;  // the defaults
    const Vector3 card(4, 0, 3);
    struct Case {
        int n;
        float t;  // share of the way to the centre
        float scale, shake, strength, total;
        const char* label;
    };
    for (Case c : {Case{3, 0.0009f, 1.15f, 0.81f, 0.03f / 1.15f, 1.01f, "3"},
                   Case{10, 0.01f, 1.5f, 0.95f, 0.1f / 1.5f, 1.15f, "10"},
                   Case{49, 0.2401f, 3.45f, 1.73f, 0.49f / 3.45f, 1.93f, "49"},
                   Case{50, 0.25f, 3.5f, 1.75f, 0.5f / 3.5f, 1.95f, "50!"},
                   Case{100, 1.0f, 6.0f, 2.75f, 1.0f / 6.0f, 2.95f, "100!"}}) {
        auto plan = text.PlanFor(c.n, card);
        // For the card at (4, 0, 3) the path runs from (4, 2, 5) to (0, 2, 11). With 50 cards the
        // share of 0.25 puts the text at (3, 2, 6.5).
        const Vector3 p0 = card + Vector3(0, 2, 2);
        const Vector3 p1(0, p0.y, 11);
        EXPECT_NEAR(Math::Distance(plan.position, p0 + c.t * (p1 - p0)), 0, 1e-4f) << c.n;
        EXPECT_EQ(plan.position.y, 2) << "only x and z move towards the centre";
        EXPECT_NEAR(plan.scale, c.scale, 1e-4f) << c.n;
        EXPECT_NEAR(plan.shakeDuration, c.shake, 1e-4f) << c.n;
        EXPECT_NEAR(plan.shakeStrength, c.strength, 1e-4f) << c.n;
        EXPECT_NEAR(plan.totalDuration, c.total, 1e-4f) << c.n;
        EXPECT_EQ(plan.text, c.label);
    }
    // Only the position stops changing at 100 cards; the scale and the shake go on growing.
    auto hundred = text.PlanFor(100, card), more = text.PlanFor(150, card);
    EXPECT_EQ(hundred.position, more.position) << "the share is clamped at 100 cards";
    EXPECT_GT(more.scale, hundred.scale);
    EXPECT_GT(more.shakeDuration, hundred.shakeDuration);
}

// Works on what EffectsSetup builds instead of the hand-made bursts above.
class AuthoredEffectsTest : public CardTestScene {};

TEST_F(AuthoredEffectsTest, EveryEffectReadsAndAFeedbackTextFollowsEachMatchThenGoesBack) {
    EffectsManager* manager = EffectsSetup::Build(scene, nullptr);
    // Prints the first logged line on failure, with a guard because the log may be empty.
    EXPECT_EQ(log.Count(LogLevel::Error), 0) << (log.Lines().empty() ? "" : log.Lines()[0].text);
    ASSERT_NE(manager->matchFeedbackTextTemplate, nullptr);
    ASSERT_NE(manager->endWinConfetti, nullptr);
    const PooledParticleSettings* bomb = nullptr;
    ASSERT_TRUE(manager->cardTypeToPooledParticleSettings.TryGetValue(CardType::Bomb, bomb));
    EXPECT_EQ(bomb->particleSystemTemplates.size(), 3u);

    CardMatchData match = CardMatchData::New();
    // Lays the 50 cards out in rows of ten, so i = 49 lands at (9, 4).
    for (int i = 0; i < 50; ++i) match.Add(Blue(static_cast<float>(i % 10), static_cast<float>(i / 10)));
    CardBase* tapped = Blue(0, 0);
    LevelController::OnCardMatchPostAnimation.Raise(tapped, match);
    auto texts = scene.FindObjectsOfType<MatchFeedbackText>();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->feedbackText->text, "50!");
    // Asked of the spawned text itself, so the waits below follow its own settings and not the
    // default 1.95 s.
    const float total = texts[0]->PlanFor(50, {}).totalDuration;
    scene.Advance(total * 0.5);
    EXPECT_GT(texts[0]->transform()->localScale().x, 1) << "grown while it stays";
    scene.Advance(total * 0.5 + 0.1);
    EXPECT_TRUE(scene.FindObjectsOfType<MatchFeedbackText>().empty()) << "back in the pool";
    // Four idle texts after one was used means the match took a prewarmed one and no fifth was
    // made.
    EXPECT_EQ(EffectPool::Of(scene).DespawnedCount(*manager->matchFeedbackTextTemplate), 4)
        << "the prewarmed texts, one of them used and returned";
}

TEST_F(AuthoredEffectsTest, CountsShowingTogetherNeverCoverEachOther) {
    // Three big matches tapped a moment apart at nearly the same card: "51!", "44" and "12"
    // would land on one another.
    EffectsManager* manager = EffectsSetup::Build(scene, nullptr);
    ASSERT_NE(manager->matchFeedbackTextTemplate, nullptr);
    CardBase* tapped = Blue(0, 0);
    // The labels differ in length and scale, and the largest comes first, so later ones must find
    // room beside a big text that is still up.
    for (int n : {51, 44, 12}) {
        CardMatchData match = CardMatchData::New();
        for (int i = 0; i < n; ++i) match.Add(Blue(static_cast<float>(i % 10), 5.0f + static_cast<float>(i / 10)));
        LevelController::OnCardMatchPostAnimation.Raise(tapped, match);
        // Three short gaps leave the first text only 0.45 s old when the comparison starts, with
        // the others younger still.
        scene.Advance(0.15);
    }
    // Each label's box as drawn now: its height times its scale, its digits about 0.6 of that.
    struct Box {
        // `w` and `h` are half extents measured from the centre `at`, not full sizes.
        Vector3 at;
        float w, h;
    };
    auto box = [](const MatchFeedbackText* t) {
        // Uses the scale at this moment, so the box grows and shrinks with the animation.
        const float h = t->feedbackText->height * t->feedbackText->transform()->lossyScale().y;
        // Half of 0.6 is 0.3 of the height per character. At a drawn height of 1, "51!" gets a
        // half width of 0.9 and a half height of 0.5.
        return Box{t->transform()->position(), 0.3f * h * static_cast<float>(t->feedbackText->text.size()), 0.5f * h};
    };
    int framesTogether = 0;
    // 120 steps of 1/60 s cover two seconds.
    for (int frame = 0; frame < 120; ++frame) {
        // Fetched anew each frame, because texts go back to the pool while the loop runs.
        auto texts = MatchFeedbackText::Showing(scene);
        for (size_t i = 0; i < texts.size(); ++i)
            for (size_t j = i + 1; j < texts.size(); ++j) {
                const Box a = box(texts[i]), b = box(texts[j]);
                const Vector3 d = a.at - b.at;  // no camera here: the labels face along z
                // Two boxes are clear of each other once the centres are at least the sum of the
                // half extents apart on one axis; touching edges count as apart.
                const bool apart = std::abs(d.x) >= a.w + b.w || std::abs(d.y) >= a.h + b.h;
                EXPECT_TRUE(apart) << texts[i]->feedbackText->text << " covers " << texts[j]->feedbackText->text
                                   << " at frame " << frame;
                // Goes up once per pair, so a frame with three texts showing adds three.
                ++framesTogether;
            }
        scene.Advance(1.0 / 60);
    }
    // Without this the test would also pass if no two texts were ever showing at once.
    EXPECT_GT(framesTogether, 60) << "the counts were never up together";
}
