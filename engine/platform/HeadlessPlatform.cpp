/*
 * Runs frames with no window or GL context. The constructor copies the settings, and every frame
 * then reports the same fixed step from them while Present does nothing. WaitForNextFrame keeps
 * its empty base version, so frames follow one another without a pause.
 */
#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"

namespace Orbel {

namespace {

class HeadlessPlatform final : public Platform {
public:
    explicit HeadlessPlatform(const PlatformSettings& s) : _settings(s) {
        // No resize event will arrive to set this, so the camera gets the configured size up
        // front.
        Camera::SetScreenSize(s.windowSize);
    }

    bool IsHeadless() const override { return true; }
    Vector2Int DrawableSize() const override { return _settings.windowSize; }
    void SetTitle(std::string_view title) override { _title = std::string(title); }
    Renderer* renderer() override { return nullptr; }
    bool PumpEvents() override { return !_quit; }
    void Present(Scene&) override {}
    float NextFrameSeconds() override { return _settings.headlessFrameSeconds; }
    bool SaveScreenshot(Scene&, const std::string& path) override {
        Log::Error("Screenshot {0} not taken: running headless, there is no window to capture.", path);
        return false;
    }

private:
    PlatformSettings _settings;
    std::string _title;
};

}  // namespace

std::unique_ptr<Platform> Platform::CreateHeadless(const PlatformSettings& settings) {
    return std::make_unique<HeadlessPlatform>(settings);
}

}  // namespace Orbel
