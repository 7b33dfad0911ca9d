// A test with an OpenGL 3.3 window on a display server of its own (started once for the test
// program), skipped where the machine can give neither.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Scene.h"
#include "engine/platform/Platform.h"
#include "engine/platform/VirtualDisplay.h"

class DisplayWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        _display = std::make_unique<Orbel::VirtualDisplay>();
        if (!_display->Ensure(_why)) _display.reset();
    }
    static void TearDownTestSuite() { _display.reset(); }

    // Opens `platform`'s window, unpaced; skips the test where there is no window to open, so a
    // caller goes on only when `!IsSkipped()`.
    void OpenWindow(const char* title) {
        if (!_display) GTEST_SKIP() << "No display server could be started: " << _why;
        Orbel::PlatformSettings s;
        s.title = title;
        s.paced = false;
        s.vsync = false;
        platform = Orbel::Platform::Create(s);
        if (platform->IsHeadless()) GTEST_SKIP() << "A display exists but gives no OpenGL 3.3 window";
    }

    Orbel::Scene scene;
    std::unique_ptr<Orbel::Platform> platform;

private:
    static inline std::unique_ptr<Orbel::VirtualDisplay> _display;
    static inline std::string _why;
};
