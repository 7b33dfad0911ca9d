#pragma once
// The screen the interface lays out on: its size in pixels and its safe area (the part that no
// notch, rounded corner or system bar covers). The platform sets the size on every resize;
// the safe-area insets come from the platform where it reports them, or from the command line
// (`--safe-area TOP,BOTTOM[,LEFT,RIGHT]`) so a notched phone can be tried anywhere.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/Math.h"
#include "engine/ui/UIGeometry.h"

namespace Orbel::UI {

// Pixels kept clear at each edge.
struct SafeAreaInsets {
    float top = 0, bottom = 0, left = 0, right = 0;
    bool operator==(const SafeAreaInsets&) const = default;
};

// Static, one per process, main thread only.
class Screen {
public:
    // Drawable pixels (720 x 1280 until the platform says otherwise).
    static Vector2Int size() { return _size; }
    static void SetSize(Vector2Int pixels);

    // What the platform reports (none on a desktop).
    static void SetPlatformInsets(SafeAreaInsets insets);
    // Replaces the platform's insets while set (tests, `--safe-area`); nullopt gives them back.
    static void SetInsetsOverride(std::optional<SafeAreaInsets> insets);
    // The insets in effect: the override when set, else the platform's.
    static SafeAreaInsets insets();
    // The safe area in screen pixels (bottom-left origin), never larger than the screen.
    static Rect safeArea();

    // Parses "TOP,BOTTOM" or "TOP,BOTTOM,LEFT,RIGHT" (pixels, each 0 or more); false otherwise.
    static bool ParseInsets(const std::string& text, SafeAreaInsets& out);

    // Grows with every change of size or insets (layouts that depend on them watch it).
    static uint64_t version() { return _version; }

private:
    static inline Vector2Int _size{720, 1280};
    static inline SafeAreaInsets _platform{};
    static inline std::optional<SafeAreaInsets> _override;
    static inline uint64_t _version = 1;
};

}  // namespace Orbel::UI
