// The card looks on a headless board: what the animator parameters do to the parts of the
// bundled card models, what they must leave alone, and the model format the looks rely on.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "cards/CardTemplates.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Animator.h"
#include "engine/render/MeshRenderer.h"
#include "game/cards/CardTestScene.h"
#include "presentation/CardLooks.h"

// Every heap allocation of this program is counted (the looks must not allocate per frame).
#include "bench/BenchSupport.h"

using namespace Orbel;

namespace {

// The tests pass this step and their own clock to the looks, so results don't depend on real time:
// 60 frames are always one second.
constexpr float Frame = 1.0f / 60.0f;

// Searches the whole hierarchy under the card, depth first with an explicit stack, and returns
// null when no part has the name. Of several parts with the same name it returns the first one
// reached, and children are visited from last to first.
Transform* Part(CardBase* card, std::string_view name) {
    std::vector<Transform*> open{card->transform()};
    while (!open.empty()) {
        Transform* t = open.back();
        open.pop_back();
        // The card's own object is skipped, so its name can never be mistaken for a part's.
        if (t != card->transform() && t->gameObject()->name() == name) return t;
        for (Transform* c : t->children()) open.push_back(c);
    }
    return nullptr;
}

float AngleBetween(Quaternion a, Quaternion b) {
    // q and -q are the same rotation, so the sign of the dot product is dropped. The clamp keeps
    // rounding from pushing it above 1, where acos would give NaN. A dot of 0.866 gives 2 * 30 =
    // 60 degrees.
    float d = std::min(1.0f, std::abs(glm::dot(a, b)));
    return 2.0f * std::acos(d) * Math::Rad2Deg;
}

}  // namespace

// Adds a CardLooks component to the card test scene and drives it by hand: tests set animator
// parameters, call Animate with a time of their choosing, then read the transforms and materials
// of the parts.
class CardLooksTest : public CardTestScene {
protected:
    // The base set-up runs first, before its scene is used to create the object that carries the
    // looks.
    void SetUp() override {
        CardTestScene::SetUp();
        looks = scene.CreateGameObject("CardLooks")->AddComponent<CardLooks>();
        looks->animateWithoutWindow = true;
    }
    // Frames of the looks alone, from game time `from`.
    double Run(CardBase* card, int frames, double from) {
        // Frame i gets the time from + i * Frame, and the returned time is that of the next frame.
        // Feeding it into the next call keeps the clock continuous: 120 frames from 1.5 s return
        // 3.5 s.
        for (int i = 0; i < frames; ++i) looks->Animate(*card, Frame, from + i * Frame);
        return from + frames * Frame;
    }
    CardLooks* looks = nullptr;
};

TEST_F(CardLooksTest, RunningCharacterStepsBobsAndLeansWithoutTouchingRootOrModel) {
    CardBase* card = Blue(0);
    Animator* animator = card->GetAnimator();
    ASSERT_NE(animator, nullptr);
    Transform* body = Part(card, "Body");
    Transform* left = Part(card, "FootLeft");
    Transform* right = Part(card, "FootRight");
    ASSERT_TRUE(body && left && right);
    // The rest pose has to be read before the first Animate call, because everything below is
    // measured as a distance from it.
    const Vector3 bodyRest = body->localPosition(), leftRest = left->localPosition(),
                  rightRest = right->localPosition();
    const Quaternion bodyRestRotation = body->localRotation();
    const Vector3 rootScale = card->transform()->localScale();
    const Quaternion rootRotation = card->transform()->localRotation();
    const Quaternion modelRotation = card->ModelParent()->localRotation();

    animator->SetBool("Running", true);
    animator->SetFloat("Velocity", 6.0f);
    float maxLift = 0, maxLean = 0, maxLeftStep = 0, maxRightStep = 0, minStepProduct = 0;
    double t = 0;
    // One frame at a time for 1.5 s, so that the peaks of the stride are caught wherever in the
    // cycle they fall.
    for (int i = 0; i < 90; ++i) {
        t = Run(card, 1, t);
        maxLift = std::max(maxLift, body->localPosition().y - bodyRest.y);
        maxLean = std::max(maxLean, AngleBetween(body->localRotation(), bodyRestRotation));
        const float l = left->localPosition().z - leftRest.z, r = right->localPosition().z - rightRest.z;
        maxLeftStep = std::max(maxLeftStep, std::abs(l));
        maxRightStep = std::max(maxRightStep, std::abs(r));
        // The product of the two foot offsets is negative only while the feet are on opposite
        // sides of their rest positions: 0.12 and -0.12 give -0.0144, which passes the limit of
        // -0.005. Feet swinging together would never get below zero.
        minStepProduct = std::min(minStepProduct, l * r);
    }
    EXPECT_GT(maxLift, 0.04f) << "the body bobs as it runs";
    EXPECT_GT(maxLean, 6.0f) << "the body leans into the run";
    EXPECT_GT(maxLeftStep, 0.1f);
    EXPECT_GT(maxRightStep, 0.1f);
    EXPECT_LT(minStepProduct, -0.005f) << "one foot forward while the other is back";
    // The leaning top goes forward, the way the card faces (+z of its model).
    EXPECT_GT((body->localRotation() * Vector3(0, 1, 0)).z, 0.05f);

    // Compared exactly, with no tolerance: the looks may move the parts but must not write to the
    // card's root or to the model's rotation.
    EXPECT_EQ(card->transform()->localScale(), rootScale);
    EXPECT_EQ(card->transform()->localRotation(), rootRotation);
    EXPECT_EQ(card->ModelParent()->localRotation(), modelRotation);

    // Brought to a stop, it settles back to its stance: feet home, upright, no drift.
    animator->SetFloat("Velocity", 0.0f);
    // Two seconds for the pose to ease back; the tolerances below allow for a small remainder.
    t = Run(card, 120, t);
    EXPECT_NEAR(left->localPosition().z, leftRest.z, 1e-3f);
    EXPECT_NEAR(right->localPosition().y, rightRest.y, 1e-3f);
    EXPECT_LT(AngleBetween(body->localRotation(), bodyRestRotation), 0.5f);
}

TEST_F(CardLooksTest, StandingCharactersBreatheEachOnTheirOwnBeat) {
    CardBase* a = Blue(-2);
    CardBase* b = Blue(2);
    // The offset sets where in the breathing cycle a card starts; 0 and 0.5 put the two half a
    // cycle apart.
    a->GetAnimator()->SetFloat(CardBase::AnimatorKey_TransitionOffset, 0.0f);
    b->GetAnimator()->SetFloat(CardBase::AnimatorKey_TransitionOffset, 0.5f);
    for (CardBase* c : {a, b}) c->GetAnimator()->SetFloat(CardBase::AnimatorKey_Velocity, 0.0f);
    Transform* bodyA = Part(a, "Body");
    Transform* bodyB = Part(b, "Body");
    const Vector3 footRest = Part(a, "FootLeft")->localPosition();

    // The starting values lie outside the expected scales, so the first frame replaces both low
    // and high.
    float low = 10, high = 0, maxApart = 0;
    // Both cards are animated at the same time t, so a difference in their scale can only come
    // from their offsets.
    for (int i = 0; i < 150; ++i) {
        const double t = i * Frame;
        looks->Animate(*a, Frame, t);
        looks->Animate(*b, Frame, t);
        low = std::min(low, bodyA->localScale().y);
        high = std::max(high, bodyA->localScale().y);
        maxApart = std::max(maxApart, std::abs(bodyA->localScale().y - bodyB->localScale().y));
    }
    EXPECT_GT(high - low, 0.05f) << "the body swells and sinks";
    EXPECT_GT(maxApart, 0.05f) << "half a beat apart, the two never breathe in step";
    EXPECT_EQ(Part(a, "FootLeft")->localPosition(), footRest) << "standing feet stay put";
    // The body swells through its scale while its pivot stays at height zero; lifting the pivot
    // would take the body off the floor.
    EXPECT_NEAR(bodyA->localPosition().y, 0.0f, 1e-5f) << "breathing keeps the feet on the floor";
}

TEST_F(CardLooksTest, ExplosivesPulseAndGlowOnlyWhileReadyToExplode) {
    for (CardType type : {CardType::Bomb, CardType::HorizontalCleaner, CardType::PlusCleaner}) {
        SCOPED_TRACE(ToString(type));
        CardBase* card = Place(type, CardValue::Special, {0, 0, 0});
        Transform* body = Part(card, "Body");
        ASSERT_NE(body, nullptr);
        // Read before any frame has run, so the ratios below are relative to the model's own size,
        // whatever that is for the type.
        const float rest = body->localScale().x;
        // The glow is read from the first child of Body, so the order of the parts in the models
        // matters here: the glowing shell has to come first under Body.
        MeshRenderer* shell = body->GetChild(0)->gameObject()->GetComponent<MeshRenderer>();
        ASSERT_NE(shell, nullptr);
        auto glow = [&] {
            Color e = shell->material()->emission();
            return e.r + e.g + e.b;
        };
        // Returns the largest body scale over the given frames as a multiple of the rest scale, so
        // 1.09 means nine percent bigger. The three calls below start at 0, 1 and 2 s, which keeps
        // the clock running forward.
        auto largest = [&](double from, int frames) {
            float m = 0;
            for (int i = 0; i < frames; ++i) {
                looks->Animate(*card, Frame, from + i * Frame);
                m = std::max(m, body->localScale().x / rest);
            }
            return m;
        };
        card->GetAnimator()->SetBool("ReadyToExplode", false);
        EXPECT_LT(largest(0, 60), 1.04f) << "calm explosives only breathe";
        EXPECT_EQ(glow(), 0.0f);

        card->GetAnimator()->SetBool("ReadyToExplode", true);
        EXPECT_GT(largest(1, 60), 1.09f) << "about to go off, it pulses";
        EXPECT_GT(glow(), 0.05f) << "and glows";

        card->GetAnimator()->SetBool("ReadyToExplode", false);
        // Run only for its frames: 1.5 s in which the glow can fade. The check after it expects
        // exactly zero, not just a faint rest.
        largest(2, 90);
        EXPECT_EQ(glow(), 0.0f) << "the glow goes out with the wait";
    }
}

// Checks each card type against the part names that the looks search for. A part renamed in a
// model shows up here as a missing name.
TEST_F(CardLooksTest, EveryModelCarriesThePartsItsLooksMove) {
    struct Case {
        CardType type;
        std::vector<const char*> parts;
        bool bubble;
    };
    // An empty list means that no named part is required; such a card must still have a model with
    // at least three drawn parts. The last column is checked both ways, so an unexpected bubble
    // fails as well.
    const std::vector<Case> cases = {
        {CardType::Default, {"Body", "FootLeft", "FootRight"}, false},
        {CardType::HorizontalCleaner, {"Body"}, true},
        {CardType::PlusCleaner, {"Body"}, true},
        {CardType::Bomb, {"Body", "Spark"}, true},
        {CardType::Key, {"Body"}, true},
        {CardType::Lock, {}, false},
        {CardType::SimpleBox, {}, false},
        {CardType::HardBox, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToString(c.type));
        // Default cards take a colour as their value, while the other types are placed with
        // Special.
        CardBase* card =
            Place(c.type, c.type == CardType::Default ? CardValue::Blue : CardValue::Special, {0, 0, 0});
        ASSERT_NE(card, nullptr);
        ASSERT_NE(card->ModelParent(), nullptr);
        for (const char* name : c.parts) {
            Transform* part = Part(card, name);
            ASSERT_NE(part, nullptr) << name;
            EXPECT_TRUE(part->IsChildOf(card->ModelParent())) << name << " must hang under the model";
        }
        Transform* bubble = Part(card, "Bubble");
        EXPECT_EQ(bubble != nullptr, c.bubble);
        if (bubble) {
            // The bubble hangs directly on the card and not under the model, so it doesn't follow
            // the model's own rotation.
            EXPECT_EQ(bubble->parent(), card->transform());
            const Color tint = bubble->gameObject()->GetComponent<MeshRenderer>()->material()->color();
            EXPECT_GT(tint.a, 0.15f) << "readable";
            const Vector3 centre = bubble->localPosition();
            // The lowest point is the centre minus half the height: a bubble of height 1 centred
            // at 0.5 just touches the board at 0.
            EXPECT_GE(centre.y - 0.5f * bubble->localScale().y, 0.0f)
                << "a bubble dipping into the board shows a hole";
            EXPECT_LT(tint.a, 0.5f) << "see-through";
        }
        int drawn = 0;
        // Counts the drawn parts under the model only. Pivots have no renderer and don't count,
        // and neither does the bubble, which lies outside this subtree.
        std::vector<Transform*> open{card->ModelParent()};
        while (!open.empty()) {
            Transform* t = open.back();
            open.pop_back();
            if (t->gameObject()->GetComponent<MeshRenderer>()) ++drawn;
            for (Transform* ch : t->children()) open.push_back(ch);
        }
        EXPECT_GE(drawn, 3) << "built from several primitives";
    }
    // The character's colour is on the body, so it leans and breathes with it.
    CardBase* character = Blue(0);
    // Being a descendant of Body is what makes the coloured part follow the body's movement, as
    // the looks move Body itself.
    EXPECT_TRUE(Part(character, "Character")->IsChildOf(Part(character, "Body")));
    EXPECT_EQ(Part(character, "Character")->gameObject()->GetComponent<MeshRenderer>()->material()->color(),
              Color(0, 0, 1, 1));
}

TEST_F(CardLooksTest, TurnedCratesStayOnTheFloor) {
    for (CardType type : {CardType::SimpleBox, CardType::HardBox}) {
        // Each type is spawned several times, since a single spawn would check only one of the
        // poses a crate can take.
        for (int spawn = 0; spawn < 6; ++spawn) {
            SCOPED_TRACE(ToString(type));
            CardBase* box = Place(type, CardValue::None, {0, 0, 0});
            float lowest = 10;
            std::vector<Transform*> open{box->ModelParent()};
            while (!open.empty()) {
                Transform* t = open.back();
                open.pop_back();
                // The children are queued before the renderer check, so a pivot that draws nothing
                // is skipped without losing the parts below it.
                for (Transform* ch : t->children()) open.push_back(ch);
                if (!t->gameObject()->GetComponent<MeshRenderer>()) continue;
                // The three bits of the number choose the sign of x, y and z, which covers all
                // eight corners of a unit cube. Corner 5 (binary 101) is (0.5, -0.5, 0.5).
                // TransformPoint then applies the part's full placement, including any turn.
                for (int corner = 0; corner < 8; ++corner) {
                    Vector3 p((corner & 1) ? 0.5f : -0.5f, (corner & 2) ? 0.5f : -0.5f,
                              (corner & 4) ? 0.5f : -0.5f);
                    lowest = std::min(lowest, t->TransformPoint(p).y);
                }
            }
            EXPECT_GT(lowest, -0.05f) << "a crate turned on its side must not sink into the board";
            EXPECT_LT(lowest, 0.05f) << "nor float above it";
            // Each crate goes back to the pool before the next one is placed, so they don't pile
            // up on the same spot.
            CardPool::Despawn(box);
        }
    }
}

TEST_F(CardLooksTest, FramesAllocateNothingOnceEveryCardIsKnown) {
    std::vector<CardBase*> cards;
    const CardType kinds[] = {
        CardType::Default,   CardType::HorizontalCleaner, CardType::PlusCleaner, CardType::Bomb,
        CardType::SimpleBox, CardType::HardBox,           CardType::Lock,        CardType::Key};
    // Five cards of each of the eight kinds, in rows of eight at a spacing of 1.5. Card 10 is a
    // PlusCleaner at x = 3, z = 1.5.
    for (int i = 0; i < 40; ++i) {
        CardType type = kinds[i % 8];
        cards.push_back(Place(type, type == CardType::Default ? CardValue::Red : CardValue::Special,
                              {static_cast<float>(i % 8) * 1.5f, 0, static_cast<float>(i / 8) * 1.5f}));
    }
    // Both ends are included, so frames(0, 0) runs one frame and frames(1, 120) runs 120.
    auto frames = [&](int from, int to) {
        for (int frame = from; frame <= to; ++frame) {
            for (CardBase* c : cards) {
                if (Animator* a = c->GetAnimator()) {
                    a->SetBool("Running", true);
                    // The velocity cycles through 0 to 6 and ReadyToExplode switches on at frame
                    // 61, so the measured frames cover standing, running, calm and pulsing cards,
                    // as well as the changes between them.
                    a->SetFloat(CardBase::AnimatorKey_Velocity, static_cast<float>(frame % 7));
                    a->SetBool("ReadyToExplode", frame > 60);
                }
                looks->Animate(*c, Frame, frame * Frame);
            }
        }
    };
    frames(0, 0);  // every card and every animator parameter seen once
    EXPECT_EQ(looks->KnownCardCount(), cards.size());

    // The counter covers the whole program, so nothing but the frames themselves may run between
    // the two readings; a string or a trace message built here would be counted too.
    const long long before = g_allocations.load();
    frames(1, 120);
    EXPECT_EQ(g_allocations.load() - before, 0);
}

// The model format the looks build on: pivots that draw nothing, glowing parts, the model's
// turning point; mistakes name the file's field.
TEST(CardModelFormat, PivotsLooksAndOriginBuildAsWritten) {
    // These tests have no fixture, so the scene is created here and made current before the
    // template is built and instantiated.
    Scene scene;
    scene.MakeCurrent();
    // "parent" is an index into the parts list, so 0 hangs Glow under Body. Crate names no parent
    // and ends up directly under the model. It also leaves out "look" and "castShadows", which
    // lets the test check their defaults.
    const nlohmann::json json = {{"component", "CardBox"},
                                 {"data", {{"type", "SimpleBox"}, {"value", "None"}}},
                                 {"model",
                                  {{"origin", {0, 0.4, 0}},
                                   {"parts",
                                    {{{"name", "Body"}, {"mesh", "none"}, {"position", {0, 0.1, 0}}},
                                     {{"name", "Glow"},
                                      {"mesh", "sphere"},
                                      {"look", "unlit"},
                                      {"castShadows", false},
                                      {"parent", 0},
                                      {"materials", {{1, 0.5, 0}}}},
                                     {{"name", "Crate"}, {"mesh", "box"}}}}}}};
    std::string error;
    auto data = ParseCardTemplate(json, "cards/test", CardType::SimpleBox, error);
    // The parser returns an empty result on failure and puts the reason in error, so data must be
    // checked before it is moved from below.
    ASSERT_TRUE(data) << error;
    auto t = CardTemplates::Make(std::move(*data));
    GameObject* card = scene.Instantiate(t->cardTemplate);
    ASSERT_NE(card, nullptr);
    Transform* model = card->transform()->Find("Model");
    ASSERT_NE(model, nullptr);
    // The model's origin in the file becomes the local position of the Model object, the point it
    // turns around.
    EXPECT_EQ(model->localPosition(), Vector3(0, 0.4f, 0));
    Transform* body = model->Find("Body");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->gameObject()->GetComponent<MeshRenderer>(), nullptr) << "a pivot draws nothing";
    MeshRenderer* glow = body->Find("Glow")->gameObject()->GetComponent<MeshRenderer>();
    EXPECT_EQ(glow->material()->look(), Material::Unlit);
    EXPECT_FALSE(glow->castShadows());
    // Crate didn't set either field: the defaults are casting shadows and the lit look.
    EXPECT_TRUE(model->Find("Crate")->gameObject()->GetComponent<MeshRenderer>()->castShadows());
    EXPECT_EQ(model->Find("Crate")->gameObject()->GetComponent<MeshRenderer>()->material()->look(),
              Material::Lit);
}

TEST(CardModelFormat, MistakesNameTheField) {
    struct Case {
        nlohmann::json model;
        const char* expected;
    };
    // A well-formed character part with two materials, so that the case using it has no other
    // mistake than the index it points to.
    const nlohmann::json character = {
        {"name", "Character"}, {"mesh", "capsule"}, {"materials", {{1, 1, 1}, {1, 1, 1}}}};
    // Each model is wrong in one field, and the message must contain that field's path, including
    // the part's index. The origin has two numbers instead of three. In the last case
    // characterPart 0 points to a part with no mesh, while the real character is at index 1.
    const std::vector<Case> cases = {
        {{{"parts", {{{"mesh", "sphere"}, {"look", "shiny"}}}}}, "model.parts[0].look"},
        {{{"parts", {{{"mesh", "cone"}}}}}, "model.parts[0].mesh"},
        {{{"parts", {{{"mesh", "box"}, {"castShadows", "yes"}}}}}, "model.parts[0].castShadows"},
        {{{"origin", {0, 1}}, {"parts", nlohmann::json::array()}}, "model.origin"},
        {{{"characterPart", 0}, {"parts", {{{"mesh", "none"}}, character}}}, "model.characterPart"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model.dump());
        nlohmann::json json = {{"component", "CardDefault"}, {"model", c.model}};
        std::string error;
        EXPECT_FALSE(ParseCardTemplate(json, "cards/test", CardType::Default, error));
        // Only the path is searched for, so the rest of the message can be reworded freely; the
        // full text is printed when the check fails.
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}
