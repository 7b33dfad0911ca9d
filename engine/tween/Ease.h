#pragma once
// Easing curves: map a tween's progress in [0, 1] to the share of the change applied.
// Every curve starts at 0 and ends at 1; the back and elastic curves overshoot in between.
namespace Orbel {

enum class Ease {
    Unset,  // take the library default (out-quad unless changed with Tween::SetDefaultEase)
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InElastic,
    OutElastic,
    InOutElastic,
    InBack,
    OutBack,
    InOutBack,
    InBounce,
    OutBounce,
    InOutBounce,
};

namespace Easing {

// How far the back curves swing past their ends (the classic 1.70158 gives about 10 %).
constexpr float DefaultOvershoot = 1.70158f;

// The eased value at progress t (t is not clamped: callers pass [0, 1]). `overshoot` is the
// back curves' swing and the elastic curves' amplitude (values below 1 count as 1 there).
float Evaluate(Ease ease, float t, float overshoot = DefaultOvershoot);

// The curve's name as written in data files ("OutBack", "InOutQuad", ...).
const char* Name(Ease ease);
// Reads a curve name (the names above); false when unknown.
bool TryParse(const char* name, Ease& ease);

}  // namespace Easing
}  // namespace Orbel
