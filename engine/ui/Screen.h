#pragma once
// The screen the interface lays out on: its size in pixels and its safe area (the part that no
// notch, rounded corner or system bar covers). The platform sets the size on every resize;
// the safe-area insets come from the platform where it reports them, or from the command line
// (`--safe-area TOP,BOTTOM[,LEFT,RIGHT]`) so a notched phone can be tried anywhere.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/Math.h"
#include "engine/core/Scene.h"
#include "engine/ui/UIGeometry.h"

namespace Orbel::UI {

// Pixels kept clear at each edge.
struct SafeAreaInsets {
    float top = 0, bottom = 0, left = 0, right = 0;
    bool operator==(const SafeAreaInsets&) const = default;
};

// The screen of one scene, owned by it (reached with Screen::Of(scene)); main thread only.
// A new scene's screen is 720 x 1280 with the launch insets (see SetLaunchInsets).
class Screen : public SceneSystem {
public:
    explicit Screen(Scene& scene);
    // The screen of `scene`, made on first use.
    static Screen& Of(Scene& scene) { return scene.GetOrAddSystem<Screen>(); }
    // The screen of the current scene; none without a scene.
    static Screen* Current();

    // Drawable pixels (720 x 1280 until the platform says otherwise).
    Vector2Int size() const { return _size; }
    void SetSize(Vector2Int pixels);

    // What the platform reports (none on a desktop).
    void SetPlatformInsets(SafeAreaInsets insets);
    // Replaces the platform's insets while set (tests, `--safe-area`); nullopt gives them back.
    void SetInsetsOverride(std::optional<SafeAreaInsets> insets);
    // The insets in effect: the override when set, else the platform's.
    SafeAreaInsets insets() const;
    // The safe area in screen pixels (bottom-left origin), never larger than the screen.
    Rect safeArea() const;

    // Grows with every change of size or insets (layouts that depend on them watch it).
    uint64_t version() const { return _version; }

    // Parses "TOP,BOTTOM" or "TOP,BOTTOM,LEFT,RIGHT" (pixels, each 0 or more); false otherwise.
    static bool ParseInsets(const std::string& text, SafeAreaInsets& out);
    // The insets the game was launched with (`--safe-area`): every screen made afterwards starts
    // with them as its override. This is the command line's choice, not any scene's state.
    static void SetLaunchInsets(std::optional<SafeAreaInsets> insets) { LaunchInsets() = insets; }
    static std::optional<SafeAreaInsets> launchInsets() { return LaunchInsets(); }

private:
    static std::optional<SafeAreaInsets>& LaunchInsets();

    Vector2Int _size{720, 1280};
    SafeAreaInsets _platform{};
    std::optional<SafeAreaInsets> _override;
    uint64_t _version = 1;
};

}  // namespace Orbel::UI
