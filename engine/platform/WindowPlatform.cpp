// The real window: SDL2 for the window, events and timing, OpenGL 3.3 core for drawing.
#include <SDL2/SDL.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderScale.h"
#include "engine/render/Renderer.h"

namespace Orbel {

namespace {

// Open must succeed before any other call, since the methods use the window and renderer without
// checking them. Each frame then goes through PumpEvents, NextFrameSeconds, Present and
// WaitForNextFrame in that order: the second stamps the frame's start, which the last one measures
// from.
class WindowPlatform final : public Platform {
public:
    // Also cleans up after an Open that stopped halfway: each step is undone only if it was
    // reached. The order is the reverse of creation, as the context needs its window and both need
    // the video subsystem.
    ~WindowPlatform() override {
        _renderer.reset();  // GL objects go before their context
        if (_context) SDL_GL_DeleteContext(_context);
        if (_window) SDL_DestroyWindow(_window);
        if (_sdlStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // Empty on success, else why no window could be made.
    std::string Open(const PlatformSettings& s) {
        _settings = s;
        // Touches come as finger events only, the mouse as mouse events only: one tap each.
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return std::string("the video system did not start (") + SDL_GetError() + ")";
        // Set only after a successful start, so the destructor's SDL_QuitSubSystem balances
        // exactly one init.
        _sdlStarted = true;
        const char* driver = SDL_GetCurrentVideoDriver();
        std::string driverName = driver ? driver : "none";
        const char* asked = std::getenv("SDL_VIDEODRIVER");
        // Without a display server SDL quietly picks its off-screen driver; only take it when it
        // was asked for by name (SDL_VIDEODRIVER=offscreen renders without any display).
        if ((driverName == "offscreen" || driverName == "dummy") && !(asked && driverName == asked))
            return "no display server found (set DISPLAY, or run under xvfb-run)";

#ifdef __EMSCRIPTEN__
        // WebGL2, which is GLES 3.0.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
#endif
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                       (s.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
        // One sample a pixel: the renderer smooths outlines in its shaders, which costs far less
        // fill than multisampling (four times the depth and colour work, and a resolve) where
        // the GPU is slow or there is none.
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
        // The GL attributes above are read when the window and context are created, so they have
        // to be set before this call.
        _window = SDL_CreateWindow(s.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   s.windowSize.x, s.windowSize.y, flags);
        // On failure whatever was created stays in the members, and the destructor releases it.
        if (_window) _context = SDL_GL_CreateContext(_window);
        if (!_window || !_context)
            return std::string("no OpenGL 3.3 core context on display driver '") + driverName + "' (" +
                   SDL_GetError() + ")";
        SDL_GL_MakeCurrent(_window, _context);
        // The swap interval belongs to the current context, so this has to follow
        // SDL_GL_MakeCurrent.
        SDL_GL_SetSwapInterval(s.vsync ? 1 : 0);

        _renderer = std::make_unique<Renderer>();
        std::string error;
        if (!_renderer->Initialize(error)) return "the renderer could not start: " + error;
        float scale = s.renderScale;
        bool choose = s.chooseRenderScale;
        // The environment wins over the settings. "0.5" fixes the scale at 0.5 and turns the
        // chooser off; "0.5x" (text left over), "0" and "1.5" (out of range) are refused with a
        // warning, and the settings then stand. An empty variable counts as unset.
        if (const char* fixed = std::getenv("HUDDLE_RENDER_SCALE"); fixed && *fixed) {
            char* end = nullptr;
            const float value = std::strtof(fixed, &end);
            if (end && *end == 0 && value > 0 && value <= 1) {
                scale = value;
                choose = false;
            } else {
                Log::Warning("HUDDLE_RENDER_SCALE={0} is not a scale in (0, 1]; it is left out.", fixed);
            }
        }
        _renderer->SetRenderScale(scale);
        // The budget is the seconds one frame may take: 1/60, about 0.0167, at 60 frames a second.
        if (choose) _chooser.emplace(1.0 / TargetFps());
        UpdateSize();
        // Starts the clock after the slow setup above, so the first measured interval leaves out
        // the time spent making the window and renderer.
        _last = SDL_GetPerformanceCounter();
        _frameStart = _last;
        return {};
    }

    bool IsHeadless() const override { return false; }
    Vector2Int DrawableSize() const override { return _drawable; }
    void SetTitle(std::string_view title) override {
        SDL_SetWindowTitle(_window, std::string(title).c_str());
    }
    Renderer* renderer() override { return _renderer.get(); }
    // Points into this object's own optional, so it is valid only as long as the platform is.
    RenderScaleChooser* renderScaleChooser() override { return _chooser ? &*_chooser : nullptr; }

    // Empties the whole queue even after a quit event, so events queued behind it are still
    // handled before this returns false.
    bool PumpEvents() override {
        SDL_Event e;
        while (SDL_PollEvent(&e)) Handle(e);
        return !_quit;
    }

    void Present(Scene& scene) override {
        // The scale has to be set before drawing. Afterwards the chooser is told whether anything
        // was drawn and at which scale the renderer really drew, so it can match the measured time
        // to that scale.
        if (_chooser) _renderer->SetRenderScale(_chooser->scale());
        const bool drawn = Draw(scene);
        if (_chooser) _chooser->FrameEnded(drawn, _renderer->lastFrameStats().renderScale);
        // Swapping without a draw would bring up the back buffer, whose contents are undefined
        // after a swap. Skipped frames are not counted in _framesDrawn either.
        if (!drawn) return;
        SDL_GL_SwapWindow(_window);
        ++_framesDrawn;
    }

    // Time is measured from one call to the next, so it must be called once a frame. The measured
    // time and the returned time can differ: with a fixed step of 1/60 and a frame that really
    // took 0.05 s, the chooser hears 0.05 while the game advances by 0.0167.
    float NextFrameSeconds() override {
        Uint64 now = SDL_GetPerformanceCounter();
        double seconds =
            static_cast<double>(now - _last) / static_cast<double>(SDL_GetPerformanceFrequency());
        _last = now;
        _frameStart = now;
        // What the frame before cost, drawing and waiting for the display included.
        if (_chooser) {
            // Refreshed each frame because the target rate can change while running; a drop from
            // 60 to 30 doubles the budget to about 0.0333 s.
            _chooser->SetBudget(1.0 / TargetFps());
            _chooser->FrameStarted(seconds);
        }
        if (_settings.fixedFrameSeconds > 0) return _settings.fixedFrameSeconds;
        // No frame came before this one, and the time since Open may include loading, so the first
        // step is one nominal frame instead of a long jump.
        if (_firstFrame) {
            _firstFrame = false;
            return 1.0f / static_cast<float>(TargetFps());
        }
        return static_cast<float>(seconds);
    }

    bool SaveScreenshot(Scene& scene, const std::string& path) override {
        // Draws in full even when nothing changed, and reads the pixels back before any swap,
        // while the back buffer still holds them. The window itself does not show this frame.
        _renderer->Render(scene, Camera::Main(), _drawable);
        _renderer->ForgetLastFrame();  // the back buffer now holds the screenshot's frame
        std::vector<uint8_t> pixels;
        if (!_renderer->ReadPixels(_drawable, pixels)) {
            Log::Error("Screenshot {0} not taken: the frame could not be read back.", path);
            return false;
        }
        return WritePng(path, _drawable, pixels);
    }

protected:
    // Sleeps in coarse steps, then yields until the frame is nearly over. At 60 frames a second
    // with 6 ms spent, about 10.7 ms are left: it sleeps 9 ms, keeping 1 ms back because SDL_Delay
    // can oversleep, then loops on SDL_Delay(0) until at most 0.5 ms remain. A frame already over
    // its time leaves at once.
    void WaitForNextFrame() override {
        if (!_settings.paced) return;
        const double frame = 1.0 / TargetFps();
        const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
        for (;;) {
            double spent = static_cast<double>(SDL_GetPerformanceCounter() - _frameStart) / freq;
            double left = frame - spent;
            if (left <= 0.0005) break;
            SDL_Delay(left > 0.002 ? static_cast<Uint32>((left - 0.001) * 1000) : 0);
        }
    }

private:
    // False when the frame was the same as the last and nothing was drawn.
    bool Draw(Scene& scene) {
        // The front buffer keeps showing the last frame drawn; a frame that draws draws the
        // whole screen, so the back buffer's old contents are never needed.
        if (_settings.drawOnlyChanges) return _renderer->RenderIfChanged(scene, Camera::Main(), _drawable);
        _renderer->Render(scene, Camera::Main(), _drawable);
        return true;
    }

    // An unset or negative target counts as 60, so callers can divide by the result.
    static int TargetFps() {
        int fps = Application::TargetFrameRate();
        return fps > 0 ? fps : 60;
    }

    // Keeps two sizes, as they differ on high-DPI displays: a 720x1280 window at twice the density
    // has a 1440x2560 drawable. Both are held to at least 1x1, so FromWindow never divides by zero
    // when a window reports no size.
    void UpdateSize() {
        int w = 0, h = 0, ww = 0, wh = 0;
        SDL_GL_GetDrawableSize(_window, &w, &h);
        SDL_GetWindowSize(_window, &ww, &wh);
        const Vector2Int drawable = glm::max(Vector2Int(w, h), Vector2Int(1, 1));
        // Another size costs another amount: measured afresh from full scale.
        if (_chooser && drawable != _drawable) _chooser->Reset();
        // Stored only after the comparison above, which needs the old size.
        _drawable = drawable;
        _windowSize = glm::max(Vector2Int(ww, wh), Vector2Int(1, 1));
        Camera::SetScreenSize(_drawable);
    }

    // Window points (origin top-left) to drawable pixels (origin bottom-left).
    Vector2 FromWindow(float x, float y) const {
        // With a 720x1280 window over a 1440x2560 drawable, the point (100, 200) becomes (200,
        // 2160): both are doubled, then y is flipped as 2560 - 400.
        float sx = static_cast<float>(_drawable.x) / static_cast<float>(_windowSize.x);
        float sy = static_cast<float>(_drawable.y) / static_cast<float>(_windowSize.y);
        return {x * sx, static_cast<float>(_drawable.y) - y * sy};
    }

    // SDL counts the middle button before the right one, while here right is 1 and middle is 2.
    // Other buttons give -1, which Handle drops.
    static int MouseButton(Uint8 sdlButton) {
        switch (sdlButton) {
            case SDL_BUTTON_LEFT:
                return 0;
            case SDL_BUTTON_RIGHT:
                return 1;
            case SDL_BUTTON_MIDDLE:
                return 2;
            default:
                return -1;
        }
    }

    // Window and app events can report the same change twice, so only a real change is passed on.
    void SetFocus(bool focus) {
        if (Application::HasFocus() != focus) Application::SetFocus(focus);
    }

    void Handle(const SDL_Event& e) {
        switch (e.type) {
            case SDL_QUIT:
                _quit = true;
                break;
            case SDL_APP_WILLENTERBACKGROUND:
                SetFocus(false);
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                SetFocus(true);
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_CLOSE:
                        _quit = true;
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        SetFocus(true);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        SetFocus(false);
                        break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_RESIZED:
                        // SDL can send both events for one resize. The second finds the drawable
                        // unchanged, so the chooser is not reset again.
                        UpdateSize();
                        // Makes the next Present draw even if the scene stood still, which
                        // drawOnlyChanges would otherwise skip.
                        _renderer->ForgetLastFrame();
                        break;
                    case SDL_WINDOWEVENT_EXPOSED:
                    case SDL_WINDOWEVENT_SHOWN:
                    case SDL_WINDOWEVENT_RESTORED:
                        // The system may have thrown the window's picture away: draw it again.
                        _renderer->ForgetLastFrame();
                        break;
                    default:
                        break;
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                int button = MouseButton(e.button.button);
                // Mouse events that SDL makes from touches are dropped, since the finger events
                // below already report them.
                if (e.button.which == SDL_TOUCH_MOUSEID || button < 0) break;
                Input::QueueEvent({Input::MouseId,
                                   e.type == SDL_MOUSEBUTTONDOWN ? PointerPhase::Began : PointerPhase::Ended,
                                   FromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y)),
                                   button});
                break;
            }
            case SDL_KEYDOWN:
                // SDL keeps the name valid only until its next SDL_GetKeyName call, so an observer
                // that stores it has to copy it.
                if (!e.key.repeat && keyObserver) keyObserver(SDL_GetKeyName(e.key.keysym.sym));
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                // Moves carry button 0 whichever button is held.
                Input::QueueEvent({Input::MouseId, PointerPhase::Moved,
                                   FromWindow(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)),
                                   0});
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERUP:
            // Scaled straight to drawable pixels, without FromWindow: a touch at (0.25, 0.25) on a
            // 1440x2560 drawable lands at (360, 1920).
            case SDL_FINGERMOTION: {
                // Finger coordinates are 0..1 across the window, top-left origin.
                Vector2 p(e.tfinger.x * static_cast<float>(_drawable.x),
                          (1.0f - e.tfinger.y) * static_cast<float>(_drawable.y));
                PointerPhase phase = e.type == SDL_FINGERDOWN ? PointerPhase::Began
                                     : e.type == SDL_FINGERUP ? PointerPhase::Ended
                                                              : PointerPhase::Moved;
                int64_t id = static_cast<int64_t>(e.tfinger.fingerId);
                // Keeps a finger from sharing the mouse's id, which would mix two pointers into
                // one.
                if (id == Input::MouseId) id = Input::MouseId - 1;
                Input::QueueEvent({id, phase, p, 0});
                break;
            }
            default:
                break;
        }
    }

    PlatformSettings _settings;
    SDL_Window* _window = nullptr;
    SDL_GLContext _context = nullptr;
    bool _sdlStarted = false;
    std::unique_ptr<Renderer> _renderer;
    // Empty when the scale is fixed; every use checks for that.
    std::optional<RenderScaleChooser> _chooser;
    // Starts at 1x1, a usable size, until Open calls UpdateSize.
    Vector2Int _drawable{1, 1};
    Vector2Int _windowSize{1, 1};
    // Both are in performance counter ticks, not seconds; dividing by SDL_GetPerformanceFrequency
    // converts them.
    Uint64 _last = 0, _frameStart = 0;
    bool _firstFrame = true;
};

}  // namespace

// Every path sets Application's headless flag to match the backend returned, so the rest of the
// engine agrees with it.
std::unique_ptr<Platform> Platform::Create(const PlatformSettings& settings) {
    if (settings.headless) {
        Application::SetHeadless(true);
        return CreateHeadless(settings);
    }
    auto window = std::make_unique<WindowPlatform>();
    std::string why = window->Open(settings);
    if (!why.empty()) {
        // Tears the half-made window down before the headless backend is built. The reason
        // survives because Open returned its own copy of SDL's text.
        window.reset();
        Log::Warning("No window: {0}. Running headless instead.", why);
        Application::SetHeadless(true);
        return CreateHeadless(settings);
    }
    Application::SetHeadless(false);
    return window;
}

}  // namespace Orbel
