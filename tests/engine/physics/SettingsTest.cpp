/*
 * Covers the layer matrix of a default PhysicsSettings, reading settings from JSON, and handing
 * them to a running world. The parsing test captures the log, so that a good document is shown to
 * log nothing and each bad one to give a single error naming the file and the key. The last test
 * uses the Board fixture and applies the settings only after its cards exist.
 */
#include <nlohmann/json.hpp>

#include "PhysicsFixture.h"

namespace PhysicsTests {

TEST(PhysicsSettingsTest, DefaultMatrixSeparatesCardsWallsAndGhosts) {
    PhysicsSettings s;
    struct Pair {
        int a, b;
        bool collide;
    };
    // Pairs are symmetric, so 6-8 and 8-6 agree. Indices outside 0 to 31, such as -1 and 32,
    // collide with nothing.
    const Pair pairs[] = {{6, 6, true},  {6, 0, true},  {6, 8, true},   {8, 6, true},  {7, 7, false},
                          {7, 6, false}, {7, 0, false}, {7, 8, false},  {8, 8, false}, {8, 0, false},
                          {6, 3, false}, {0, 0, true},  {-1, 6, false}, {32, 6, false}};
    for (const Pair& p : pairs) EXPECT_EQ(s.LayersCollide(p.a, p.b), p.collide) << p.a << " " << p.b;
}

TEST(PhysicsSettingsTest, ReadsAuthoredSettingsAndNamesBadOnes) {
    LogCapture log;
    PhysicsSettings s;
    auto good = nlohmann::json::parse(R"({"gravity": [1, -9.8, -12], "fixedTimestep": 0.01,
        "layerCollisions": {"6": [6, 8], "9": [9]}})");
    EXPECT_TRUE(PhysicsSettings::FromJson(good, "board.json", s));
    EXPECT_EQ(s.gravity, Vector3(1, -9.8f, -12));
    EXPECT_FLOAT_EQ(s.fixedTimestep, 0.01f);
    EXPECT_FALSE(s.LayersCollide(6, 0));
    // Only layer 6 lists 8, yet asking from 8 to 6 is true as well: an entry on one side sets
    // both.
    EXPECT_TRUE(s.LayersCollide(8, 6));
    EXPECT_TRUE(s.LayersCollide(9, 9));
    EXPECT_FALSE(s.LayersCollide(9, 0));
    EXPECT_EQ(log.Lines().size(), 0u);

    struct Bad {
        const char* json;
        const char* named;
    };
    const Bad bad[] = {
        {R"({"gravity": [0, 1]})", "board.json: gravity: must be a list of 3 numbers"},
        {R"({"fixedTimestep": 0})", "board.json: fixedTimestep: must be a number from"},
        {R"({"velocityIterations": 2.5})", "board.json: velocityIterations: must be a whole number from 1 to 100"},
        {R"({"layerCollisions": {"40": []}})", "board.json: layerCollisions.40: is not a layer"},
        {R"({"gravity": [0, 0, 1e300]})", "board.json: gravity[2]: must be a number from -1000 to 1000"},
        {R"({"layerCollisions": {"6": [6, "walls"]}})", "board.json: layerCollisions.6[1]: must be a whole number from 0 to 31"},
    };
    for (const Bad& b : bad) {
        log.Clear();
        PhysicsSettings t;
        EXPECT_FALSE(PhysicsSettings::FromJson(nlohmann::json::parse(b.json), "board.json", t)) << b.json;
        ASSERT_EQ(log.Count(LogLevel::Error), 1) << b.json;
        EXPECT_NE(log.Lines()[0].text.find(b.named), std::string::npos) << log.Lines()[0].text;
        EXPECT_NE(log.Lines()[0].text.find("board.json"), std::string::npos);
        // A rejected document leaves the defaults whole, even if part of it was valid: the last
        // case has a good 6 before the bad entry at index 1.
        EXPECT_EQ(t.layerCollisionMasks, PhysicsSettings::DefaultLayerCollisionMasks());
        EXPECT_EQ(t.gravity, PhysicsSettings{}.gravity);
    }
}

TEST_F(Board, SettingsReachTheSceneAndExistingColliders) {
    PhysicsSettings s;
    s.fixedTimestep = 0.01f;
    s.gravity = Vector3(0);
    s.SetLayerCollision(6, 6, false);
    GameObject* a = Card({0, 0, 0});
    GameObject* b = Card({0.3f, 0, 0});
    // The cards were made under the old settings, so switching off 6-6 has to reach colliders that
    // already exist for the 0.3 gap to hold over 20 steps.
    world.SetSettings(s);
    EXPECT_FLOAT_EQ(scene.time().fixedDeltaTime, 0.01f);
    Steps(20);
    EXPECT_FLOAT_EQ(b->transform()->position().x - a->transform()->position().x, 0.3f);
}

}  // namespace PhysicsTests
