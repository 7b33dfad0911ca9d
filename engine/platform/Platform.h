#pragma once
// Where the game runs: a real window (SDL2 with an OpenGL 3.3 core context) or headless.
//
// Both run the same frame: pump the system's events (pointer, touch, focus, resize, quit) into
// Input and Application → Scene::Tick(frame seconds) → render and present. The window measures
// real time and paces itself to Application::TargetFrameRate() (vsync when the display offers
// it); the headless backend ticks fixed 1/60 s frames as fast as it can and draws nothing.
//
// Create() falls back to headless with one clear warning when there is no display (no X11 or
// Wayland server, or one that gives no OpenGL 3.3 context), so the game always runs.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace Orbel {

class Scene;
class Renderer;
class RenderScaleChooser;

struct PlatformSettings {
    Vector2Int windowSize{720, 1280};  // portrait, in window points
    std::string title = "Huddle";
    bool headless = false;  // ask for no window at all
    bool hidden = false;    // a real window that is never shown (screenshots, benchmarks)
    bool vsync = true;      // ask the display to sync presents (ignored where it cannot)
    // Whether the window waits out the rest of each frame to hold the target frame rate.
    bool paced = true;
    float headlessFrameSeconds = 1.0f / 60.0f;  // game time of each headless frame
    // When positive, a window also steps this much game time per frame instead of real time,
    // so frame N of a screenshot run shows the same moment however slowly the machine draws.
    float fixedFrameSeconds = 0;
    // Whether a window presents a frame only when its picture changed (anything moving, a
    // tween, a particle, a label, the interface, the size): a still screen then costs no
    // drawing at all, which is what a phone's battery asks for. Off where every frame must be
    // drawn (benchmarks timing frames, screenshots of a given frame).
    bool drawOnlyChanges = false;
    // Whether the window chooses the render scale of its 3D scene from the measured frame time
    // (RenderScaleChooser; the interface and text stay at full resolution): a window someone
    // plays in, where a weak GPU would otherwise drop frames. Off, the scene is drawn at
    // `renderScale` (screenshots and tests at full scale unless they ask for another).
    // HUDDLE_RENDER_SCALE=S fixes the scale at S for comparisons, chooser or not.
    bool chooseRenderScale = false;
    float renderScale = 1;
};

// Owns the window, its GL context and the renderer; one per process, on the main thread.
// Warning: destroy every scene object holding GL resources (meshes, atlases, programs) before
// the platform, since its destructor tears the context down.
class Platform {
public:
    virtual ~Platform() = default;

    // A window when one can be made (and was asked for), else the headless backend.
    static std::unique_ptr<Platform> Create(const PlatformSettings& settings);
    // The headless backend whatever the display; never fails.
    static std::unique_ptr<Platform> CreateHeadless(const PlatformSettings& settings = {});

    // True when nothing is drawn (no window or GL context).
    virtual bool IsHeadless() const = 0;
    // Drawable size in pixels (the window's, high-DPI included; the settings' size headless).
    virtual Vector2Int DrawableSize() const = 0;
    // The window's title bar text; ignored headless.
    virtual void SetTitle(std::string_view title) = 0;
    // The renderer drawing the window (none headless): for text, lighting and statistics.
    // The platform owns it; null headless.
    virtual Renderer* renderer() = 0;
    // What chooses the 3D scene's render scale, when the settings asked for it (null otherwise,
    // and headless). The platform owns it.
    virtual RenderScaleChooser* renderScaleChooser() { return nullptr; }

    // Reads the system's events; false once the player closed the window (or Quit was called).
    virtual bool PumpEvents() = 0;
    // Draws the scene through its main camera and presents the frame (nothing headless).
    virtual void Present(Scene& scene) = 0;
    // Seconds the next frame covers: real time since the last frame, or the fixed step.
    virtual float NextFrameSeconds() = 0;
    // Draws the scene again and saves the picture as a PNG; false (with one error) headless or
    // when the file cannot be written.
    virtual bool SaveScreenshot(Scene& scene, const std::string& path) = 0;

    // Called in every frame after the events are read and before the tick, with the frame's
    // seconds (a session recorder listens here).
    // Warning: whatever it captures must stay alive while frames run, or clear it first.
    std::function<void(float frameSeconds)> frameObserver;
    // Called with a key's name ("R", "F5", "Escape", as the keyboard's layout names it) each
    // time a key goes down in the window (held keys repeat nothing); headless has no keys.
    // Warning: whatever it captures must stay alive while frames run, or clear it first.
    std::function<void(std::string_view key)> keyObserver;

    // Frames drawn and shown since the platform started (a still picture is not drawn again
    // when the settings ask for drawOnlyChanges; headless draws none).
    int framesDrawn() const { return _framesDrawn; }

    // Asks the loop to stop after the current frame.
    void Quit() { _quit = true; }
    // Whether Quit was called or the player closed the window.
    bool quitRequested() const { return _quit; }

    // One frame: events → Tick → present → pacing. False once the game should stop.
    bool RunFrame(Scene& scene);
    // Frames until quit, or `maxFrames` of them when positive. `beforeFrame(i)` runs before
    // frame i's tick (scripted taps, titles). Returns the number of frames run.
    int Run(Scene& scene, int maxFrames = -1, const std::function<void(int frame)>& beforeFrame = {});

protected:
    // Sleeps out the rest of the frame when paced (the window); headless returns at once.
    virtual void WaitForNextFrame() {}
    bool _quit = false;
    int _framesDrawn = 0;
};

// Writes RGBA pixels (rows top first) as a PNG; false with one error naming the file.
bool WritePng(const std::string& path, Vector2Int size, const std::vector<uint8_t>& rgba);

}  // namespace Orbel
