// The card pool, its templates and the card holder.
#include <filesystem>
#include <fstream>

#include "CardTestScene.h"
#include "cards/CardDefault.h"
#include "cards/CardHolder.h"
#include "cards/CardTemplates.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Animator.h"
#include "engine/render/MeshRenderer.h"

namespace {

using Orbel::LogLevel;
using Orbel::Vector3;
using Pool = CardTestScene;

TEST_F(Pool, EveryKindHasATemplateThatBuildsItsCard) {
    // Checked before any log.Clear(), so errors logged while the fixture was set up count as well.
    EXPECT_EQ(log.Count(LogLevel::Error), 0) << "the bundled templates load cleanly";
    // None and Groupable are left out: the list holds the kinds a single card can be, and spawning
    // Groupable is expected to fail in a later test.
    const CardType kinds[] = {
        CardType::Default,   CardType::HorizontalCleaner, CardType::PlusCleaner, CardType::Bomb,
        CardType::SimpleBox, CardType::HardBox,           CardType::Lock,        CardType::Key};
    for (CardType kind : kinds) {
        // Spawned directly, with no data set afterwards, so the type checked next is the one the
        // template gave.
        CardBase* card = CardPool::Spawn(kind);
        ASSERT_NE(card, nullptr) << ToString(kind);
        EXPECT_EQ(card->Data().type, kind);
        EXPECT_EQ(card->transform()->parent(), pool->transform());
        EXPECT_EQ(card->gameObject()->layer(), CardBase::LAYER_INDEX_CARDS);
        ASSERT_NE(card->capsuleCollider(), nullptr);
        EXPECT_FLOAT_EQ(card->capsuleCollider()->radius(), 0.5f);
        ASSERT_NE(card->rigidbody(), nullptr);
        EXPECT_EQ(card->rigidbody()->constraints(), Orbel::Rigidbody::BoardConstraints);
        ASSERT_NE(card->ModelParent(), nullptr);
        EXPECT_EQ(card->ModelParent()->GetSiblingIndex(), 0) << "the model is the first child";
        EXPECT_FALSE(
            card->ModelParent()->gameObject()->GetComponentsInChildren<Orbel::MeshRenderer>().empty());
        // Works in both directions: an animated card must have an animator, and a card that is not
        // animated must have none.
        EXPECT_EQ(card->GetAnimator() != nullptr, card->IsAnimated());
    }
}

TEST_F(Pool, DespawnedCardComesBackAtTemplateScaleWithItsOldData) {
    auto* card = dynamic_cast<CardDefault*>(Place(CardType::Default, CardValue::Red, {1, 0, 1}));
    card->Explode();
    scene.Advance(0.3);
    // Asserted so that the scale of 1 seen after respawning can only come from a reset, not from a
    // card that never grew.
    ASSERT_NEAR(card->transform()->localScale().x, 1.25f, 1e-4f);
    CardPool::Despawn(card);
    EXPECT_FALSE(card->gameObject()->activeSelf());
    ASSERT_NE(pool->LoadedTemplate(CardType::Default), nullptr);
    // Free cards are counted per template object, so the count is asked for with the template this
    // card was built from.
    EXPECT_EQ(pool->Pool().DespawnedCount(pool->LoadedTemplate(CardType::Default)->cardTemplate), 1);

    CardBase* again = CardPool::Spawn(CardType::Default);
    EXPECT_EQ(again, card) << "the same object";
    EXPECT_TRUE(again->gameObject()->activeSelf());
    // Scale is restored on the way back but data is not: the card placed as Red is still Red. Code
    // that spawns a card must set its data before relying on it.
    EXPECT_EQ(again->transform()->localScale(), Vector3(1));
    EXPECT_EQ(again->Data(), CardData(CardValue::Red, CardType::Default)) << "until the caller sets new data";

    // The one free card has just been taken again, so the pool has to build another.
    CardBase* second = CardPool::Spawn(CardType::Default);
    EXPECT_NE(second, card) << "a new one when none is free";
}

TEST_F(Pool, UnknownKindsAndMissingTemplatesGiveNone) {
    log.Clear();
    EXPECT_EQ(CardPool::Spawn(CardType::Groupable), nullptr);
    EXPECT_EQ(log.Texts(LogLevel::Error),
              std::vector<std::string>{"No card template found for card type 'Groupable'."});

    log.Clear();
    // A listed kind whose template is null is a different case from a kind that is not listed, and
    // it has its own message. Both give a null card and one error.
    pool->cardTypeToTemplate.Set(CardType::Key, nullptr);
    EXPECT_EQ(CardPool::Spawn(CardType::Key), nullptr);
    EXPECT_EQ(log.Texts(LogLevel::Error),
              std::vector<std::string>{"Card template for card type 'Key' is missing."});
}

// A temporary assets folder holding a card template index and the files it names.
class TemplateFiles : public CardTestScene {
protected:
    // The path is switched and the index written before the base fixture starts, so templates
    // loaded during its set-up come from this folder. The old path is kept for TearDown.
    void SetUp() override {
        _previous = Orbel::Application::AssetsPath();
        // The process id and test name keep runs that share the temp directory from writing into
        // each other's folders.
        _folder = std::filesystem::temp_directory_path() /
                  ("huddle_cards_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(_folder / "cards");
        Orbel::Application::SetAssetsPath(_folder.string());
        Write("CardTypeToTemplate", R"({"Default": "plain", "Bomb": "broken"})");
        CardTestScene::SetUp();
    }
    // Goes in the reverse order: the scene is torn down first, then the old path comes back, and
    // only then are the files deleted.
    void TearDown() override {
        CardTestScene::TearDown();
        Orbel::Application::SetAssetsPath(_previous);
        std::filesystem::remove_all(_folder);
    }
    void Write(const std::string& name, const std::string& text) {
        // The stream is a temporary, so it is closed and flushed by the end of the statement and
        // the file can be loaded straight away. Writing the same name again replaces the old text.
        std::ofstream(_folder / "cards" / (name + ".json")) << text;
    }
    std::string Path(const std::string& name) const {
        return (_folder / "cards" / (name + ".json")).string();
    }

    std::filesystem::path _folder;
    std::string _previous;
};

// Reloads the index once per case with a different faulty Bomb file next to a good Default one,
// and checks the message as well as what can still be spawned.
TEST_F(TemplateFiles, MalformedFieldIsNamedAndOnlyThatKindIsLost) {
    struct Case {
        const char* json;
        const char* field;
    };
    // Each row pairs the text of the Bomb file with a piece of the error it must cause. The path
    // leads to the exact field, with indexes for lists, as in model.parts[0].mesh. The last rows
    // include 3e38, which still fits a float, and 1e39, which does not; both must be refused by
    // range and quoted as written, not as infinity.
    const Case cases[] = {
        {R"({"rigidbody": {"mass": "heavy"}})", "rigidbody.mass: must be a number from 0.001 to 10000, not \"heavy\""},
        {R"({"capsule": {"radius": 0}})", "capsule.radius: must be a number from 0.01 to 100, not 0"},
        {R"({"card": {"bombRadius": -5}})", "card.bombRadius: must be a number from 0 to 100, not -5"},
        {R"({"card": {"initialPhysicsState": "Floating"}})",
         "card.initialPhysicsState: names no physics state"},
        {R"({"data": {"type": "Bomb", "value": "Gold"}})", "data.value: names no card colour"},
        {R"({"data": {"type": "Default"}})",
         "data.type: is 'Default' but the template is listed for 'Bomb'"},
        {R"({"model": {"parts": [{"mesh": "teapot"}]}})", "model.parts[0].mesh: names no known mesh"},
        {R"({"model": {"parts": [{"materials": [[2, 0, 0]]}]}})",
         "model.parts[0].materials[0]: must be a colour"},
        {R"([1, 2])", "must be an object, not [1, 2]"},
        {R"({"capsule": {"radius": 3e38}})", "capsule.radius: must be a number from 0.01 to 100, not 3e+38"},
        {R"({"scale": 1e39})", "scale: must be a number from 0.01 to 100, not 1e+39"},
        {R"({"rigidbody": {"mas": 1}})", "rigidbody.mas: unknown field"},
    };
    // Default cards need two colours on the character part, so this file has to supply them or it
    // would add an error of its own to each case.
    Write(
        "plain",
        R"({"model": {"characterPart": 0, "parts": [{"mesh": "capsule", "materials": [[1,1,1],[1,1,1]]}]}})");
    for (const Case& c : cases) {
        Write("broken", c.json);
        log.Clear();
        // The result is false as soon as one listed template fails, even though the other one
        // loaded. It does not mean that nothing can be spawned.
        EXPECT_FALSE(pool->LoadTemplates("cards/CardTypeToTemplate")) << c.json;
        ASSERT_EQ(log.Count(LogLevel::Error), 1) << c.json;
        const std::string line = log.Texts(LogLevel::Error)[0];
        EXPECT_NE(line.find(Path("broken")), std::string::npos) << line;
        EXPECT_NE(line.find(c.field), std::string::npos) << line;
        EXPECT_NE(line.find("no card of type 'Bomb' can be made"), std::string::npos) << line;

        // Cleared again so that the exact comparison below sees only the line logged by Spawn.
        log.Clear();
        EXPECT_EQ(CardPool::Spawn(CardType::Bomb), nullptr);
        EXPECT_EQ(log.Texts(LogLevel::Error),
                  std::vector<std::string>{"Card template for card type 'Bomb' is missing."});
        EXPECT_NE(CardPool::Spawn(CardType::Default), nullptr) << "the other kinds play on";
    }
}

TEST_F(TemplateFiles, DefaultCardNeedsATwoMaterialCharacter) {
    // One colour where two are needed. The mesh and part index are otherwise those of the good
    // file above, so the colour count is the only thing to complain about.
    Write("plain",
          R"({"model": {"characterPart": 0, "parts": [{"mesh": "capsule", "materials": [[1,1,1]]}]}})");
    Write("broken", "{}");
    log.Clear();
    pool->LoadTemplates("cards/CardTypeToTemplate");
    ASSERT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_NE(log.Texts(LogLevel::Error)[0].find("model.parts[0].materials: needs at least 2 colours"),
              std::string::npos);
    EXPECT_EQ(CardPool::Spawn(CardType::Default), nullptr);
    EXPECT_NE(CardPool::Spawn(CardType::Bomb), nullptr) << "a bomb from an empty file takes every default";
}

TEST_F(Pool, CardHolderReportsEveryCountChange) {
    CardHolder holder;
    std::vector<int> counts;
    Orbel::Subscription counting = holder.OnCardCountChanged.Subscribe([&](int count) { counts.push_back(count); });
    auto* a = dynamic_cast<CardDefault*>(Blue(0));
    auto* b = dynamic_cast<CardDefault*>(Blue(3));
    auto* c = dynamic_cast<CardDefault*>(Blue(6));

    // Starts out pointing at a card, so the null afterwards shows that a failed call overwrites
    // the caller's pointer.
    CardDefault* out = a;
    EXPECT_FALSE(holder.GetAndRemoveLast(out));
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(counts.empty()) << "nothing raised on an empty holder";

    holder.Add(a);
    holder.Add(b);
    holder.Add(c);
    holder.Remove(b);
    holder.Remove(b);  // not held: the unchanged count is still reported
    // Three adds give 1, 2, 3, removing b gives 2, and removing it again reports 2 once more.
    // Listeners must therefore cope with a count that has not changed.
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 2, 2}));
    EXPECT_EQ(holder.First(), a);
    EXPECT_EQ(holder.GetTopCard(), c);
    // Removing b closes the gap, so c moves from index 2 to 1. Indexes past either end give null.
    EXPECT_EQ(holder.GetFromIndex(1), c);
    EXPECT_EQ(holder.GetFromIndex(2), nullptr);
    EXPECT_EQ(holder.GetFromIndex(-1), nullptr);
    std::vector<CardDefault*> reversed;
    for (CardDefault* card : holder.CardsReverse()) reversed.push_back(card);
    EXPECT_EQ(reversed, (std::vector<CardDefault*>{c, a}));

    counts.clear();
    holder.DespawnAll();
    // Clearing two cards raises 1 and then 0: they leave one by one, and a listener sees each step
    // and not a single jump to zero.
    EXPECT_EQ(counts, (std::vector<int>{1, 0}));
    EXPECT_TRUE(holder.IsEmpty());
    EXPECT_FALSE(a->gameObject()->activeSelf());
    EXPECT_FALSE(c->gameObject()->activeSelf());
}

}  // namespace
