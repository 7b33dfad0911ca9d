// The headless backend and the fall-back to it when there is no display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/input/TapInput.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"

using namespace Orbel;

namespace {
// Runs a block with an environment variable removed, restoring it afterwards.
class WithoutEnv {
public:
    // The name is kept as a pointer, not copied, so it must outlive the guard; the string literals
    // used below do.
    explicit WithoutEnv(const char* name) : _name(name) {
        if (const char* v = std::getenv(name)) {
            _had = true;
            // Copied before unsetenv, which may invalidate the pointer that getenv returned.
            _value = v;
        }
        unsetenv(name);
    }
    ~WithoutEnv() {
        // The flag tells an empty variable from an unset one: the first is put back as empty, the
        // second is left unset.
        if (_had) setenv(_name, _value.c_str(), 1);
    }

private:
    const char* _name;
    bool _had = false;
    std::string _value;
};
}  // namespace

TEST(HeadlessPlatform, RunsFixedFramesThroughTheSceneLoop) {
    auto platform = Platform::CreateHeadless({});
    Scene scene;
    EXPECT_TRUE(platform->IsHeadless());
    EXPECT_EQ(platform->renderer(), nullptr);
    EXPECT_EQ(platform->Run(scene, 30), 30);
    EXPECT_EQ(scene.time().frameCount, 30);
    // 30 frames of 1/60 s each make 0.5 s.
    EXPECT_NEAR(scene.time().time, 0.5, 1e-6);
    // The loop stops at once when asked to quit from inside a frame.
    int seen = platform->Run(scene, 100, [&](int frame) {
        // Frame numbers start afresh with each Run: the scene has already counted 30 frames, yet 4
        // is still reached here.
        if (frame == 4) platform->Quit();
    });
    EXPECT_EQ(seen, 4);
}

TEST(HeadlessPlatform, ScreenshotIsRefusedWithOneError) {
    LogCapture log;
    auto platform = Platform::CreateHeadless({});
    Scene scene;
    EXPECT_FALSE(platform->SaveScreenshot(scene, "/tmp/never.png"));
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains(
        "Screenshot /tmp/never.png not taken: running headless, there is no window to capture."));
}

TEST(HeadlessPlatform, TapsInjectedDuringARunReachTheGame) {
    auto platform = Platform::CreateHeadless({{540, 960}});
    EXPECT_EQ(Camera::ScreenSize(), Vector2Int(540, 960));
    Scene scene;
    int taps = 0;
    Subscription handle = TapInput::OnFingerTap(scene).Subscribe([&](const Finger&) { ++taps; });
    platform->Run(scene, 10, [](int frame) {
        // Injected from inside the run, at the centre of the 540 by 960 screen, and due to arrive
        // exactly once within the 10 frames.
        if (frame == 5) TapInput::InjectTap({270, 480});
    });
    handle.Reset();
    EXPECT_EQ(taps, 1);
    // The screen size is static and outlives this platform, so it is set again for tests that run
    // later in the same process.
    Camera::SetScreenSize({720, 1280});
}

TEST(HeadlessPlatform, NoDisplayFallsBackToHeadlessWithAClearWarning) {
    // All three variables must be gone before Create runs, and the guards hold them back until the
    // test ends.
    WithoutEnv display("DISPLAY");
    WithoutEnv wayland("WAYLAND_DISPLAY");
    WithoutEnv driver("SDL_VIDEODRIVER");
    LogCapture log;
    auto platform = Platform::Create({});
    EXPECT_TRUE(platform->IsHeadless());
    EXPECT_TRUE(Application::IsHeadless());
    ASSERT_EQ(log.Count(LogLevel::Warning), 1);
    const std::string text = log.Texts(LogLevel::Warning)[0];
    EXPECT_NE(text.find("No window:"), std::string::npos) << text;
    EXPECT_NE(text.find("Running headless instead."), std::string::npos) << text;
}
