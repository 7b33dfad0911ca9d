#pragma once
// The render scale a window draws its 3D scene at, chosen from the measured frame time.
//
// A phone has three times a desktop window's pixels and, at the low end, little GPU to fill
// them; when frames take longer than the frame rate allows, the 3D scene is drawn at fewer
// pixels and stretched over the screen (the interface and text stay at full resolution), the way
// games that ship to phones cap the pixel ratio on weak devices. The scale moves one step at a
// time and never below kSteps.back() of the screen's pixels in each direction, so frames are not
// bought with blur.
//
// Frames are measured by the real time from one frame to the next (the time the frame before
// took, drawing included, as the display saw it), in windows of frames. A window slower than the
// frame rate steps down, as far as its frame time says the scene's pixels must shrink (at least
// one step). Frames that keep up for a while at a reduced scale try the step above; a step that
// proved too slow is not tried again for a while, and for twice as long after every further
// failure, so the picture does not flicker between two steps. A still stretch (no frame
// drawn for a second: nothing moves, the page is hidden) and a new screen size start afresh at
// full scale: what the next frames cost is not known.
//
// No GL and no clock of its own: the window feeds it each frame's measured seconds.
#include <array>
#include <cstddef>

namespace Orbel {

class RenderScaleChooser {
public:
    // The scales tried, sharpest first: share of the screen's pixels in each direction (the
    // last holds 45% of the pixels).
    static constexpr std::array<float, 4> kSteps = {1.0f, 0.89f, 0.78f, 0.67f};
    // Drawn frames measured together before a step is decided on.
    static constexpr int kWindowFrames = 20;
    // A window is slow when its frames take this much longer than the budget on average, and
    // keeps up when they take at most this much longer.
    static constexpr double kSlowOver = 1.10, kKeepsUpWithin = 1.05;
    // Seconds a reduced scale must keep up before the step above is tried.
    static constexpr double kClimbAfterSeconds = 2.0;
    // Seconds a step that proved too slow is not tried again: this, doubled after each further
    // failure, up to the longest.
    static constexpr double kFirstBlockSeconds = 4.0, kLongestBlockSeconds = 64.0;
    // Seconds without a drawn frame that make a still stretch.
    static constexpr double kStillSeconds = 1.0;
    // A gap this long between frames is the system's (a hidden page, a suspended process), not
    // the frame's: it is not measured.
    static constexpr double kNotAFrameSeconds = 0.5;

    // `budgetSeconds`: the time a frame may take (1 / the target frame rate).
    explicit RenderScaleChooser(double budgetSeconds = 1.0 / 60.0);

    void SetBudget(double budgetSeconds);
    double budget() const { return _budget; }

    // A frame begins, `seconds` of real time after the one before it began: that one's cost
    // when it was drawn at the current scale.
    void FrameStarted(double seconds);
    // The frame just begun was drawn at `scale` (false: nothing had changed, nothing drawn).
    void FrameEnded(bool drawn, float scale);
    // The screen's size changed: full scale, measured afresh.
    void Reset();
    // Puts the chooser at the step nearest `scale` as if frames had led it there (the page's
    // tests start from a reduced scale whatever the machine's speed).
    void StartAt(float scale);

    // The scale the next frame's scene is to be drawn at.
    float scale() const { return kSteps[static_cast<std::size_t>(_step)]; }
    int step() const { return _step; }

private:
    void Sample(double seconds);
    void Decide();
    void MoveTo(int step);

    double _budget;
    double _clock = 0;  // seconds measured since the chooser began
    int _step = 0;
    bool _lastDrawn = false;
    float _lastScale = 1;
    double _lastDrawnAt = 0;  // _clock when a frame was last drawn
    // The window being measured: its frames' total seconds and the longest among them (left
    // out, so one hitch does not step the scale down).
    int _frames = 0;
    double _total = 0, _longest = 0;
    int _settle = 0;            // frames to leave unmeasured after a step change (still in flight)
    double _keptUpSeconds = 0;  // how long this step has kept up, window by window
    bool _probing = false;      // the step was just tried from the one below
    std::array<double, kSteps.size()> _blockedUntil{};
    std::array<double, kSteps.size()> _blockSeconds{};
};

}  // namespace Orbel
