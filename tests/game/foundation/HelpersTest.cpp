/*
 * Exercises the static helpers of Orbel::Utilities: float comparison, vector edits, list access,
 * random draws, nearest and average positions, bounds corners, grid conversions and asset paths.
 * The tests pass small literal inputs and compare exact results where they can. When a helper
 * reports bad input through the log, a LogCapture is created before the call, and the test checks
 * the message as well as the neutral return value. Tests that need repeatable draws seed their own
 * Random. Only the HelpersScene test builds a Scene, because its components need game objects with
 * positions.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <set>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "foundation/CardTypes.h"
#include "foundation/Utilities.h"

namespace {

using namespace Orbel;
using Orbel::Utilities::Collections;
using Orbel::Utilities::Helpers;
using Orbel::Utilities::Maths;
using Orbel::Utilities::Randoms;

TEST(Maths, CompareFloatsCountsTheBoundaryAsEqual) {
    struct Case {
        float a, b, tolerance;
        int expected;
    };
    // 1, 1.5 and 0.5 are exact in binary, so the first row's difference equals the tolerance with
    // no rounding and really lands on the boundary. A tolerance of 0 still has to treat 3 and 3 as
    // equal.
    const Case cases[] = {
        {1, 1.5f, 0.5f, 0}, {1, 2, 0.5f, -1}, {2, 1, 0.5f, 1},
        {1.5f, 1, 0.5f, 0}, {3, 3, 0, 0},     {0, 1e-6f, 1e-5f, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Maths::CompareFloats(c.a, c.b, c.tolerance), c.expected) << c.a << " vs " << c.b;
        // FloatEquals must agree with a CompareFloats result of 0, so one table drives both.
        EXPECT_EQ(Maths::FloatEquals(c.a, c.b, c.tolerance), c.expected == 0);
    }
}

TEST(Maths, ZeroOneToMinusOneOneAndItsLogLine) {
    LogCapture log;
    EXPECT_FLOAT_EQ(Maths::ZeroOneToMinusOneOne(0), -1);
    EXPECT_FLOAT_EQ(Maths::ZeroOneToMinusOneOne(0.5f), 0);
    EXPECT_FLOAT_EQ(Maths::ZeroOneToMinusOneOne(1), 1);
    // Checked before the bad inputs below, which log errors. It shows that the end points 0 and 1
    // count as in range.
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    // Out-of-range input gives 0 and is not extrapolated: 1.5 * 2 - 1 would be 2. Since 0 is also
    // the correct answer for 0.5, only the log line tells the two apart.
    EXPECT_FLOAT_EQ(Maths::ZeroOneToMinusOneOne(1.5f), 0);
    EXPECT_FLOAT_EQ(Maths::ZeroOneToMinusOneOne(-0.25f), 0);
    EXPECT_EQ(log.Texts(LogLevel::Error),
              (std::vector<std::string>{"Value 1.5 should be between 0 and 1.",
                                        "Value -0.25 should be between 0 and 1."}));
}

TEST(Maths, ComponentEdits) {
    const Vector3 v(1, -2, 3);
    EXPECT_EQ(Maths::ReplaceY(v, 9.0f), Vector3(1, 9, 3));
    // The overload taking a vector uses only its y, here 8; the 7 and 9 are ignored.
    EXPECT_EQ(Maths::ReplaceY(v, Vector3(7, 8, 9)), Vector3(1, 8, 3));
    EXPECT_EQ(Maths::ReplaceY(Vector2(1, 2), 5.0f), Vector2(1, 5));
    EXPECT_EQ(Maths::ReplaceXZ(v, 0.0f), Vector3(0, -2, 0));
    EXPECT_EQ(Maths::OffsetX(v, 1.0f), Vector3(2, -2, 3));
    EXPECT_EQ(Maths::OffsetYZ(v, 1, 1), Vector3(1, -1, 4));
    EXPECT_EQ(Maths::AbsoluteY(v), Vector3(1, 2, 3));
    EXPECT_EQ(Maths::AbsoluteZ(Vector2(-1, -4)), Vector2(-1, 4));
    EXPECT_EQ(Maths::Average(Vector3(0, 0, 0), Vector3(2, 4, -6)), Vector3(1, 2, -3));
    // The y of the Vector2 lands in z, and the new y is 0.
    EXPECT_EQ(Maths::ToVector3XZ(Vector2(4, 5)), Vector3(4, 0, 5));
    EXPECT_EQ(Maths::KeepY(v), Vector3(0, -2, 0));

    Vector3 edited = v;
    // The Set and Assign forms edit their argument in place and return a reference to it, which is
    // what lets calls nest.
    Vector3& same = Maths::SetReplaceXZ(edited, Vector2(7, 8));
    EXPECT_EQ(&same, &edited);
    EXPECT_EQ(edited, Vector3(7, -2, 8));
    // The inner call runs first and makes z 8 + 2 = 10, then the outer one turns x from 7 to -7 in
    // the same vector.
    Maths::AssignInvertX(Maths::SetOffsetZ(edited, 2.0f));
    EXPECT_EQ(edited, Vector3(-7, -2, 10));
}

TEST(Collections, EmptyListHelpersGiveNeutralResults) {
    std::vector<int> empty;
    // -1 is size minus one for an empty list, so it must be checked before it is used as an index.
    EXPECT_EQ(Collections::LastIndex(empty), -1);
    EXPECT_EQ(Collections::LastElement(empty), std::nullopt);
    EXPECT_FALSE(Collections::IsInRange(empty, 0));

    std::vector<int> three = {10, 20, 30};
    EXPECT_FALSE(Collections::IsInRange(three, -1));
    EXPECT_TRUE(Collections::IsInRange(three, 2));
    EXPECT_FALSE(Collections::IsInRange(three, 3));
    EXPECT_EQ(Collections::LastElement(three), 30);

    std::optional<int> element;
    EXPECT_TRUE(Collections::GetAndRemoveLast(three, element));
    EXPECT_EQ(element, 30);
    EXPECT_EQ(three, (std::vector<int>{10, 20}));
    EXPECT_TRUE(Collections::GetAndRemoveFirst(three, element));
    EXPECT_EQ(element, 10);
    EXPECT_EQ(three, (std::vector<int>{20}));
    // element still holds 10 from the call above, so the nullopt that follows shows that a failed
    // removal also clears the output.
    EXPECT_FALSE(Collections::GetAndRemoveLast(empty, element));
    EXPECT_EQ(element, std::nullopt);

    // Read through a volatile so GCC 12 at -O3 does not fold the index and warn about an access
    // the range check never makes.
    volatile int pastTheEnd = 5;
    // The list holds only 20 here, so index 5 is out of range: nothing is returned and the size
    // stays 1.
    EXPECT_EQ(Collections::GetAndRemoveAt(three, pastTheEnd), std::nullopt);
    EXPECT_EQ(three.size(), 1u);
    // The first call removes the 20, the second meets an empty list and the third a null pointer.
    // The last two must do nothing.
    Collections::RemoveLast(three);
    Collections::RemoveLast(three);
    Collections::RemoveLast(static_cast<std::vector<int>*>(nullptr));
    EXPECT_TRUE(three.empty());
}

// For a list of pointers the result is the plain pointer, with nullptr in the place where other
// element types give nullopt.
TEST(Collections, ListsOfPointersUseNullForNone) {
    int a = 1, b = 2;
    std::vector<int*> cards = {&a, &b};
    EXPECT_EQ(Collections::LastElement(cards), &b);
    int* top = nullptr;
    EXPECT_TRUE(Collections::GetAndRemoveLast(cards, top));
    EXPECT_EQ(top, &b);
    EXPECT_TRUE(Collections::GetAndRemoveLast(cards, top));
    // top still points at a from the removal before, so the null check below proves that the
    // failing call reset it.
    EXPECT_FALSE(Collections::GetAndRemoveFirst(cards, top));
    EXPECT_EQ(top, nullptr);
    EXPECT_EQ(Collections::LastElement(cards), nullptr);
}

TEST(Collections, ContainsReferenceIsIdentityNotEquality) {
    auto first = std::make_shared<CardData>(CardValue::Red, CardType::Default);
    // A separate allocation with equal contents, so a comparison by value would wrongly find it in
    // the list.
    auto twin = std::make_shared<CardData>(*first);
    std::vector<std::shared_ptr<CardData>> handles = {first};
    EXPECT_TRUE(Collections::ContainsReference(handles, first));
    EXPECT_FALSE(Collections::ContainsReference(handles, twin));

    std::vector<CardData> values = {CardData(CardValue::Red, CardType::Default)};
    // For a list of plain values, identity means the address of the element. This copy equals
    // values[0] but lives elsewhere, so only passing values[0] itself succeeds.
    const CardData equal = values[0];
    EXPECT_FALSE(Collections::ContainsReference(values, equal));
    EXPECT_TRUE(Collections::ContainsReference(values, values[0]));
}

TEST(Collections, RandomPicksAndTheirEmptyListLine) {
    LogCapture log;
    std::vector<int> empty;
    Random random(7);
    EXPECT_EQ(Collections::GetRandomIndex(empty, &random), -1);
    EXPECT_EQ(Collections::GetRandom(empty), std::nullopt);
    EXPECT_EQ(Collections::GetAndRemoveRandom(empty, &random), std::nullopt);
    // One line for each of the three calls above, including the one made without a generator.
    EXPECT_EQ(log.Count(LogLevel::Error, "Cannot get random index in an empty list."), 3);

    // The loop below ends when the emptied list gives nullopt. Sorting what was taken and
    // comparing it with the original shows that each element came out exactly once, whatever the
    // order drawn.
    std::vector<int> list = {1, 2, 3, 4};
    std::vector<int> taken;
    while (auto v = Collections::GetAndRemoveRandom(list, &random)) taken.push_back(*v);
    std::sort(taken.begin(), taken.end());
    EXPECT_EQ(taken, (std::vector<int>{1, 2, 3, 4}));
}

TEST(Randoms, RangeStaysOffTheMaximumEvenWithReversedBounds) {
    Random random(42);
    for (int i = 0; i < 20000; ++i) {
        const float forward = Randoms::Range(random, 1, 2);
        EXPECT_TRUE(forward >= 1 && forward < 2) << forward;
        // The first bound is included and the second excluded, even when they are reversed: from 2
        // to 1 the result may be 2 but not 1.
        const float reversed = Randoms::Range(random, 2, 1);
        ASSERT_TRUE(reversed > 1 && reversed <= 2) << reversed;
    }
    Random a(5), b(5);
    // Both generators share a seed, so b replays the draw used by a. The result is that draw, cast
    // to float, times the span 6, plus the minimum -3.
    EXPECT_EQ(Randoms::Range(a, -3, 3), static_cast<float>(b.NextDouble()) * 6 - 3) << "one double per draw";
}

// Seed 2063's 1804th double is 0.99999999..., which rounds to 1.0f: the excluded bound must
// still not come out, whichever way round the bounds are.
TEST(Randoms, RangeExcludesMaximumForADrawRoundingToOne) {
    // Skips 1803 draws so that the next one is the 1804th. The generator is returned by value, so
    // each case starts from the same point.
    auto generatorAtNearOne = [] {
        Random random(2063);
        for (int i = 0; i < 1803; ++i) random.NextDouble();
        return random;
    };
    Random probe = generatorAtNearOne();
    // Guards the fixture itself: if the generator's sequence changed, the loop below could pass
    // without ever meeting the rounding case.
    ASSERT_GE(static_cast<float>(probe.NextDouble()), 1.0f) << "the fixture must reach a draw rounding to 1";

    struct Case {
        float minimum, maximum;
    };
    for (const Case c : {Case{0, 1}, Case{1, 2}, Case{2, 1}, Case{-5, 100}}) {
        Random random = generatorAtNearOne();
        const float r = Randoms::Range(random, c.minimum, c.maximum);
        EXPECT_NE(r, c.maximum) << c.minimum << ".." << c.maximum;
        // The result must stay next to the excluded bound and not jump to the other end. The
        // tolerance grows with the span: for -5 to 100 it is 0.0105 + 0.00001 = 0.01051.
        EXPECT_NEAR(r, c.maximum, 1e-4f * std::fabs(c.maximum - c.minimum) + 1e-5f);
    }
}

TEST(Randoms, GetRandomOfAnEmptyArrayLogsAndGivesZero) {
    LogCapture log;
    std::vector<Vector3> none;
    EXPECT_EQ(Randoms::GetRandom(none), Vector3(0, 0, 0));
    EXPECT_EQ(log.Texts(LogLevel::Error),
              std::vector<std::string>{"Cannot get random value of an empty array."});
    // With a single element there is only one possible pick, so the expected value is known
    // without a seed.
    std::array<Vector3, 1> one = {Vector3(1, 2, 3)};
    EXPECT_EQ(Randoms::GetRandom(one), Vector3(1, 2, 3));
}

TEST(Randoms, FromEnumPicksEveryDeclaredMember) {
    Random random(3);
    std::set<CardType> seen;
    for (int i = 0; i < 500; ++i) seen.insert(Randoms::FromEnum<CardType>(random));
    // The seed is fixed, so the 500 draws repeat from run to run and the count of ten distinct
    // members is stable.
    EXPECT_EQ(seen.size(), 10u);
    // This overload takes no generator, so the values cannot be predicted and only their range, 0
    // to 3, is checked.
    for (int i = 0; i < 50; ++i) {
        const Corner c = Randoms::FromEnum<Corner>();
        EXPECT_TRUE(static_cast<int>(c) >= 0 && static_cast<int>(c) <= 3);
    }
}

// The virtual destructor makes Piece polymorphic, which a dynamic_cast from Piece* to a derived
// type requires.
struct Piece {
    virtual ~Piece() = default;
};
struct Stone : Piece {};
// Leaf declares a TypeName and Stone does not, so the tests cover the cast message both with and
// without one.
struct Leaf : Piece {
    static constexpr const char* TypeName = "Leaf";
};

TEST(RandomExtensionMethods, NullEmptyAndWrongTypeLines) {
    LogCapture log;
    Random random(1);
    // A null list pointer and an empty list give the same result, but each has its own message.
    const std::vector<Piece*>* missing = nullptr;
    const std::vector<Piece*> empty;
    EXPECT_EQ(RandomExtensionMethods::GetRandomIndex(random, missing), -1);
    EXPECT_EQ(RandomExtensionMethods::GetRandomIndex(random, &empty), -1);
    EXPECT_EQ(RandomExtensionMethods::FromList<Stone>(random, &empty), nullptr);
    EXPECT_EQ(log.Texts(LogLevel::Error),
              (std::vector<std::string>{"Parameter list is null", "Parameter list is of length 0",
                                        "Parameter list is of length 0"}));

    log.Clear();
    Stone stone;
    const std::vector<Piece*> stones = {&stone};
    EXPECT_EQ(RandomExtensionMethods::FromList<Stone>(random, &stones), &stone);
    EXPECT_EQ(RandomExtensionMethods::FromArray<Leaf>(random, &stones), nullptr);
    // A null element is treated like a wrong type: the pick gives nullptr and logs a failed cast.
    const std::vector<Piece*> holes = {nullptr};
    EXPECT_EQ(RandomExtensionMethods::FromList<Stone>(random, &holes), nullptr);
    auto errors = log.Texts(LogLevel::Error);
    // Must be an ASSERT, because the next lines index errors[0] and errors[1]. Two lines also
    // means that the successful Stone pick logged nothing.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "Couldn't cast result to Leaf");
    // Stone has no TypeName, so the exact spelling of its name is left open and only the prefix
    // and the word Stone are required.
    EXPECT_NE(errors[1].find("Couldn't cast result to "), std::string::npos);
    EXPECT_NE(errors[1].find("Stone"), std::string::npos) << errors[1];
}

class Marker : public Component {};

class HelpersScene : public ::testing::Test {
protected:
    Marker* Place(Vector3 position) {
        GameObject* go = scene.CreateGameObject("marker");
        go->transform()->SetPosition(position);
        return go->AddComponent<Marker>();
    }
    // GoogleTest builds a new fixture for each test, so the scene starts empty.
    Scene scene;
};

TEST_F(HelpersScene, GetClosestKeepsTheFirstOfEqualDistances) {
    Marker* source = Place({0, 0, 0});
    Marker* far = Place({5, 0, 0});
    Marker* left = Place({-2, 0, 0});
    Marker* right = Place({2, 0, 0});
    // left and right are both 2 away from the source, so list order decides. Swapping them in the
    // next call changes the answer, which means a later equal distance must not replace the
    // current best.
    EXPECT_EQ(Helpers::GetClosest(source, std::vector<Marker*>{far, left, right}), left);
    EXPECT_EQ(Helpers::GetClosest(source, std::vector<Marker*>{far, right, left}), right);
    EXPECT_EQ(Helpers::GetClosest(source, std::vector<Marker*>{}), nullptr);
    EXPECT_EQ(Helpers::GetClosest(source, std::vector<Marker*>{far, source}), source)
        << "the source is not skipped";
    EXPECT_EQ(Helpers::MiddlePosition(far, left), Vector3(1.5f, 0, 0));
    // (5 - 2 + 2) / 3 on x.
    EXPECT_EQ(Helpers::AveragePosition(std::vector<Marker*>{far, left, right}), Vector3(5.0f / 3.0f, 0, 0));

    LogCapture log;
    EXPECT_EQ(Helpers::AveragePosition(std::vector<Marker*>{}), Vector3(0));
    EXPECT_EQ(log.Count(LogLevel::Error, "Cannot get the average position of an empty list."), 1);
}

TEST(Comparers, OrderByPosition) {
    using Utilities::Comparers;
    EXPECT_EQ(Comparers::CompareByZPosition(Vector3(0, 0, 1), Vector3(0, 0, 2)), -1);
    EXPECT_EQ(Comparers::CompareByZPosition(Vector3(0, 0, 1), Vector3(0, 0, 2), false), 1);
    // z ties at 2 and y ties at 5, so x decides, and 1 comes before 9.
    EXPECT_EQ(Comparers::ComparePositionsZYX(Vector3(1, 5, 2), Vector3(9, 5, 2), 0.001f), -1);
    EXPECT_EQ(Comparers::ComparePositionsZYX(Vector3(9, 6, 2), Vector3(1, 5, 2), 0.001f), 1);
}

TEST(BoundsAndPuzzle, CornersAndGridConversions) {
    using Utilities::BoundsExtensionMethods;
    using Utilities::Puzzle;
    const Bounds box(Vector3(0, 0, 0), Vector3(2, 4, 6));  // min (-1,-2,-3), max (1,2,3)
    // The flag selects the z side: true gives the maximum, 3, and false the minimum, -3.
    EXPECT_EQ(BoundsExtensionMethods::FromCorner(box, Corner::TopLeft, true), Vector3(-1, 2, 3));
    EXPECT_EQ(BoundsExtensionMethods::FromCorner(box, Corner::BottomRight, false), Vector3(1, -2, -3));
    EXPECT_EQ(BoundsExtensionMethods::DownBottomMiddle(box), Vector3(0, -2, -3));
    EXPECT_EQ(BoundsExtensionMethods::DownTopMiddle(box), Vector3(0, 2, 0));
    // The declared corners run from 0 to 3, so 7 matches none of them and must throw instead of
    // yielding some position.
    EXPECT_THROW(BoundsExtensionMethods::FromCorner(box, static_cast<Corner>(7), true), std::out_of_range);

    EXPECT_EQ(Puzzle::ToWorldPositionTopCenter({2, 3}), Vector3(2.5f, 0, 3.5f));
    EXPECT_EQ(Puzzle::ToWorldPositionFront({2, 3}, 0), Vector3(2, 3, 0));
    // Coordinates are floored, not truncated: -0.5 becomes -1 and 2.9 becomes 2. World z supplies
    // the grid's y, and the height 9 is ignored.
    EXPECT_EQ(Puzzle::ToGridPositionTop(Vector3(-0.5f, 9, 2.9f)), Vector2Int(-1, 2));
}

TEST(FileManagement, AssetPaths) {
    using Utilities::FileManagement;
    LogCapture log;
    EXPECT_EQ(FileManagement::ToAbsolutePath("Assets/UIAssets/star.png"),
              Application::AssetsPath() + "/UIAssets/star.png");
    EXPECT_EQ(FileManagement::ToRelativePath("/home/me/game/Assets/levels/L1.json"), "Assets/levels/L1.json");
    EXPECT_EQ(FileManagement::ToAbsolutePath("levels/L1.json"), std::nullopt);
    EXPECT_EQ(FileManagement::ToRelativePath("/tmp/x.json"), std::nullopt);
    // Exactly two lines, so the two successful conversions above logged no error.
    EXPECT_EQ(log.Texts(LogLevel::Error),
              (std::vector<std::string>{"Path 'levels/L1.json' must start with \"Assets\".",
                                        "Path '/tmp/x.json' does not contain \"Assets\"."}));
}

}  // namespace
