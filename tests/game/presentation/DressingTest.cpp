// Scene dressing: the background every two levels, a level outside the catalogue keeping the
// current one, an empty list said once, the pulse and the spin.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/render/Backdrop.h"
#include "presentation/SceneDressing.h"

using namespace Orbel;

TEST(SkinManager, ShowsOneBackgroundPerTwoLevelsAndWrapsAround) {
    Scene scene;
    auto* skins = scene.CreateGameObject("Skins")->AddComponent<SkinManager>();
    // All five start hidden, so a background that is active later was switched on by
    // UpdateBackground.
    for (int i = 0; i < 5; ++i) {
        GameObject* b = scene.CreateGameObject("B" + std::to_string(i));
        b->SetActive(false);
        skins->backgrounds.push_back(b);
    }
    struct Case {
        int level, background;
    };
    // The expected index is level / 2 in whole numbers, modulo the five backgrounds: 9 gives 4, 10
    // gives 5 and wraps to 0, 23 gives 11 and wraps to 1.
    for (Case c : {Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{3, 1}, Case{9, 4}, Case{10, 0}, Case{23, 1}}) {
        skins->UpdateBackground(c.level);
        EXPECT_EQ(skins->CurrentBackground(), skins->backgrounds[static_cast<size_t>(c.background)])
            << c.level;
        int active = 0;
        for (auto* b : skins->backgrounds) active += b->activeSelf() ? 1 : 0;
        EXPECT_EQ(active, 1) << "exactly one background shows";
    }
    // The last case was level 23, so background 1 is showing and has to survive the null level
    // data.
    GameObject* shown = skins->CurrentBackground();
    skins->OnLoadLevelData(nullptr);  // not in the catalogue
    EXPECT_EQ(skins->CurrentBackground(), shown);
}

TEST(SkinManager, AnEmptyListIsReportedOnceAndChangesNothing) {
    Scene scene;
    LogCapture log;
    auto* skins = scene.CreateGameObject("Skins")->AddComponent<SkinManager>();
    skins->UpdateBackground(3);
    // A different level is asked for the second time, so the single warning cannot come from a
    // repeated level being skipped.
    skins->UpdateBackground(4);
    EXPECT_EQ(skins->CurrentBackground(), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
}

TEST(SceneDressing, TheAuthoredBackgroundsBuildWithTheirOwnSkies) {
    Scene scene;
    LogCapture log;
    SkinManager* skins = SceneDressing::Build(scene, nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error), 0) << (log.Lines().empty() ? "" : log.Lines()[0].text);
    ASSERT_GE(skins->backgrounds.size(), 5u);
    skins->UpdateBackground(0);
    // The colour is copied out before the next switch, because Backdrop::Current() is asked again
    // afterwards and may then answer with other values.
    const Color first = Backdrop::Current()->top;
    // Level 2 is the first one on the second background; level 1 would still show the first and
    // leave the sky as it was.
    skins->UpdateBackground(2);
    EXPECT_NE(Backdrop::Current()->top, first) << "the next background brings its own sky";
}

TEST(IdleScale, PulsesBetweenItsScaleAndTheRatioAQuarterSecondEachWay) {
    Scene scene;
    GameObject* go = scene.CreateGameObject("pulse");
    go->transform()->SetLocalScale(Vector3(2));
    go->AddComponent<IdleScale>();
    scene.Tick(1 / 60.0f);
    // The start values lie outside the expected 2 to 2.5, so the first sample replaces both.
    float low = 10, high = 0;
    // Sixty ticks make one second, which is two full pulses of half a second, so both extremes are
    // passed more than once. The upper one is the starting scale times 1.25.
    for (int i = 0; i < 60; ++i) {
        scene.Tick(1 / 60.0f);
        low = std::min(low, go->transform()->localScale().x);
        high = std::max(high, go->transform()->localScale().x);
    }
    EXPECT_NEAR(low, 2, 0.02f);
    EXPECT_NEAR(high, 2.5f, 0.02f);
}

TEST(AutoRotate, TurnsAtItsRate) {
    Scene scene;
    GameObject* go = scene.CreateGameObject("spin");
    auto* spin = go->AddComponent<AutoRotate>();
    spin->rotationSpeed = 90;
    scene.Advance(0.5);
    EXPECT_NEAR(go->transform()->localEulerAngles().y, 45, 1.0f);
}

TEST(CameraTargetPoints, MarkersGoToTheCornersOnTheBoardPlaneAndReadBackInOrder) {
    Scene scene;
    auto* points = scene.CreateGameObject("Frame")->AddComponent<CameraTargetPoints>();
    // Pointers to the fields let the loop fill in all four markers on the component itself.
    Transform** markers[] = {&points->bottomLeft, &points->topLeft, &points->bottomRight, &points->topRight};
    for (Transform** m : markers) *m = scene.CreateGameObject("Marker")->transform();
    // The bounds are given as centre and size. The markers take the lower y, 0, and the top ones
    // take the larger z, 20.
    points->SetTargetPointPositions(Bounds({0, 3, 11}, {12, 6, 18}));  // min (-6, 0, 2), max (6, 6, 20)
    const std::vector<Vector3> expected = {{-6, 0, 20}, {6, 0, 20}, {-6, 0, 2}, {6, 0, 2}};
    EXPECT_EQ(points->Points(), expected);  // top left, top right, bottom left, bottom right
    // The field is read as well, since the order of Points() alone would not show which marker
    // went to which corner.
    EXPECT_EQ(points->bottomRight->position(), Vector3(6, 0, 2));
    // A missing marker is left out, not read.
    points->topRight = nullptr;
    EXPECT_EQ(points->Points().size(), 3u);
}
