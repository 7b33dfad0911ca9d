#include "engine/render/RenderScale.h"

#include <algorithm>
#include <cmath>

namespace Orbel {

RenderScaleChooser::RenderScaleChooser(double budgetSeconds) : _budget(budgetSeconds > 0 ? budgetSeconds : 1.0 / 60.0) {}

void RenderScaleChooser::SetBudget(double budgetSeconds) {
    if (budgetSeconds > 0) _budget = budgetSeconds;
}

void RenderScaleChooser::FrameStarted(double seconds) {
    if (!(seconds >= 0)) return;
    _clock += seconds;
    if (_clock - _lastDrawnAt >= kStillSeconds) {
        Reset();
        return;
    }
    // Only a frame drawn at the scale now chosen says what that scale costs.
    if (_lastDrawn && std::abs(_lastScale - scale()) < 1e-4f && seconds < kNotAFrameSeconds) Sample(seconds);
}

void RenderScaleChooser::FrameEnded(bool drawn, float scale) {
    _lastDrawn = drawn;
    _lastScale = scale;
    if (drawn) _lastDrawnAt = _clock;
}

void RenderScaleChooser::Reset() {
    MoveTo(0);
    _settle = 0;
    _probing = false;
    _blockedUntil.fill(0);
    _blockSeconds.fill(0);
}

void RenderScaleChooser::StartAt(float scale) {
    int nearest = 0;
    for (int i = 1; i < static_cast<int>(kSteps.size()); ++i)
        if (std::abs(kSteps[static_cast<size_t>(i)] - scale) < std::abs(kSteps[static_cast<size_t>(nearest)] - scale))
            nearest = i;
    Reset();
    MoveTo(nearest);
}

void RenderScaleChooser::MoveTo(int step) {
    _step = step;
    _frames = 0;
    _total = _longest = 0;
    _keptUpSeconds = 0;
    // The first frames at a new scale may still be measured behind frames of the old one (the
    // display and a browser's GL run a frame or two behind).
    _settle = 2;
}

void RenderScaleChooser::Sample(double seconds) {
    if (_settle > 0) {
        --_settle;
        return;
    }
    ++_frames;
    _total += seconds;
    _longest = std::max(_longest, seconds);
    if (_frames >= kWindowFrames) Decide();
}

void RenderScaleChooser::Decide() {
    const double windowSeconds = _total;
    const double mean = (_total - _longest) / (_frames - 1);
    _frames = 0;
    _total = _longest = 0;
    const size_t here = static_cast<size_t>(_step);
    if (mean > _budget * kSlowOver) {
        // Too slow here: not tried again for a while, longer each time it fails again.
        _blockSeconds[here] = std::clamp(_blockSeconds[here] * 2, kFirstBlockSeconds, kLongestBlockSeconds);
        _blockedUntil[here] = _clock + _blockSeconds[here];
        _probing = false;
        // The scene's cost goes with its pixels, the square of the scale; the rest of the frame
        // does not shrink, so the step that would just fit by that count is the sharpest one
        // worth going down to (at least one step, at most to the last).
        const float fits = scale() * static_cast<float>(std::sqrt(_budget / mean));
        int next = _step + 1;
        while (next + 1 < static_cast<int>(kSteps.size()) && kSteps[static_cast<size_t>(next)] > fits) ++next;
        if (next < static_cast<int>(kSteps.size())) MoveTo(next);
        return;
    }
    if (mean > _budget * kKeepsUpWithin) {
        // Between the two: hold the step, and start counting again.
        _keptUpSeconds = 0;
        _probing = false;
        return;
    }
    if (_probing) {
        // The step tried from below keeps up: its record of failures is forgotten.
        _probing = false;
        _blockSeconds[here] = 0;
    }
    _keptUpSeconds += windowSeconds;
    if (_step > 0 && _keptUpSeconds >= kClimbAfterSeconds && _clock >= _blockedUntil[here - 1]) {
        MoveTo(_step - 1);
        _probing = true;
    }
}

}  // namespace Orbel
