/*
 * Holds a scene's screen size and insets and derives the safe rectangle from them on each call.
 * The setters raise the version only on a real change, so a caller that compares versions does no
 * work for repeated values.
 */
#include "engine/ui/Screen.h"

#include <sstream>
#include <vector>

namespace Orbel::UI {

Screen::Screen(Scene&) : _override(LaunchInsets()) {}

Screen* Screen::Current() {
    Scene* scene = Scene::Current();
    return scene ? &Of(*scene) : nullptr;
}

std::optional<SafeAreaInsets>& Screen::LaunchInsets() {
    static std::optional<SafeAreaInsets> insets;
    return insets;
}

void Screen::SetSize(Vector2Int pixels) {
    // At least one pixel each way, so that dividing by the size stays finite.
    pixels = glm::max(pixels, Vector2Int(1, 1));
    if (pixels == _size) return;
    _size = pixels;
    ++_version;
}

void Screen::SetPlatformInsets(SafeAreaInsets insets) {
    if (insets == _platform) return;
    _platform = insets;
    ++_version;
}

void Screen::SetInsetsOverride(std::optional<SafeAreaInsets> insets) {
    if (insets == _override) return;
    _override = insets;
    ++_version;
}

SafeAreaInsets Screen::insets() const {
    return _override ? *_override : _platform;
}

Rect Screen::safeArea() const {
    SafeAreaInsets in = insets();
    auto w = static_cast<float>(_size.x), h = static_cast<float>(_size.y);
    // Left and bottom are served first and the opposite edge gets what remains: on 720 pixels,
    // left 500 and right 300 become 500 and 220, leaving width 0, not a negative one.
    float left = std::clamp(in.left, 0.0f, w), right = std::clamp(in.right, 0.0f, w - left);
    float bottom = std::clamp(in.bottom, 0.0f, h), top = std::clamp(in.top, 0.0f, h - bottom);
    return {left, bottom, w - left - right, h - bottom - top};
}

bool Screen::ParseInsets(const std::string& text, SafeAreaInsets& out) {
    std::vector<float> values;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) {
        std::istringstream number(part);
        float v = 0;
        if (!(number >> v) || v < 0 || v > 8192) return false;
        // Anything but blanks after the number fails the parse, and out stays untouched.
        char extra = 0;
        if (number >> extra) return false;
        values.push_back(v);
    }
    if (values.size() != 2 && values.size() != 4) return false;
    out = {values[0], values[1], values.size() == 4 ? values[2] : 0, values.size() == 4 ? values[3] : 0};
    return true;
}

}  // namespace Orbel::UI
