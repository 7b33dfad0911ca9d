#pragma once
// A canvas is the drawable root of an interface tree. Switched off (SetEnabled(false)) its
// subtree is neither drawn nor hit, while the components below it keep running. Root canvases
// are drawn over the 3D scene in their sort order (then in the order they were switched on);
// a nested canvas draws in hierarchy order inside its parent unless it overrides the sorting.
//
// A root canvas covers the screen. Its scale factor (screen pixels per canvas unit) follows the
// scaler below, so that a layout authored for the 720 × 1280 portrait reference stays legible
// from small phones to tablets and on every resize.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Scene.h"
#include "engine/ui/UIGeometry.h"

namespace Orbel::UI {

class RectTransform;

// Brings every interface layout up to date at the end of each frame (the scene gets it with its
// first canvas), so transforms, hit tests and the drawing pass all see the frame's final layout.
class InterfaceLayoutSystem : public SceneSystem {
public:
    explicit InterfaceLayoutSystem(Scene&) {}
    // Lays out every dirty interface tree of the scene.
    void OnEndFrame() override;
};

enum class RenderMode {
    ScreenSpaceOverlay,  // drawn over the 3D scene in screen pixels
    ScreenSpaceCamera,   // the same, seen through the interface camera (1:1 with the screen)
};

enum class ScaleMode {
    ConstantPixelSize,    // scaleFactor as set
    ScaleWithScreenSize,  // from the reference resolution and screenMatchMode
};

enum class ScreenMatchMode {
    // Blends the width and height ratios (matchWidthOrHeight 0 = width, 1 = height) on a
    // logarithmic scale.
    MatchWidthOrHeight,
    // The smaller ratio: the whole reference rectangle always fits on screen.
    Expand,
    // The larger ratio: the reference rectangle always covers the screen.
    Shrink,
};

class Canvas : public Component {
public:
    // Register and unregister the canvas in AllCanvases.
    Canvas();
    ~Canvas() override;

    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    // Nested canvases draw by their own sort order only when they override the sorting.
    bool overrideSorting = false;
    // Higher draws later (on top) and is hit first.
    int sortingOrder() const { return _sortingOrder; }
    void SetSortingOrder(int order);

    // ---- Scaler (root canvases only).
    ScaleMode scaleMode = ScaleMode::ScaleWithScreenSize;
    Vector2 referenceResolution{720, 1280};  // canvas units the layouts are authored for
    ScreenMatchMode screenMatchMode = ScreenMatchMode::Expand;
    float matchWidthOrHeight = 0.5f;  // 0 = match width, 1 = height (MatchWidthOrHeight only)
    // The scale used with ConstantPixelSize.
    void SetConstantScaleFactor(float f);
    // Screen pixels per canvas unit (a nested canvas reports its root's).
    float scaleFactor() const;
    // The scale a root canvas would get on a screen of `pixels`.
    float ScaleFor(Vector2Int pixels) const;

    // Whether no canvas is above it; the top-most canvas above it (itself when root).
    bool isRootCanvas() const;
    Canvas* rootCanvas() const;
    // On, active, and every canvas above it on too: its subtree is drawn and hit.
    bool IsDrawn() const;
    // Order among the enabled canvases of the scene, for stable sorting.
    uint64_t enableSerial() const { return _enableSerial; }

    // The enabled canvases of every scene, in the order they were switched on.
    // Warning: the lists change as canvases are made, switched or destroyed; do not keep an
    // iterator or pointer across anything that can do so.
    static const std::vector<Canvas*>& EnabledCanvases() { return _enabled; }
    // Every canvas that exists, on or off.
    static const std::vector<Canvas*>& AllCanvases() { return _all; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    bool WantsFrameCallbacks() const override { return false; }

private:
    friend class RectTransform;
    // Recomputes the root canvas's rectangle when the screen or scaler changed.
    void SyncRoot();

    int _sortingOrder = 0;
    float _constantScale = 1;
    float _scale = 1;
    uint64_t _screenVersionSeen = 0;
    uint64_t _enableSerial = 0;
    static inline std::vector<Canvas*> _enabled;
    static inline std::vector<Canvas*> _all;
    static inline uint64_t _serial = 0;
};

}  // namespace Orbel::UI
