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

class InterfaceLayoutSystem;
class RectTransform;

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
    // Joins and leaves its scene's canvas lists (see InterfaceLayoutSystem).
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

    void OnAttached() override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    bool WantsFrameCallbacks() const override { return false; }

private:
    friend class RectTransform;
    friend class InterfaceLayoutSystem;
    // Recomputes the root canvas's rectangle when the screen or scaler changed.
    void SyncRoot();

    int _sortingOrder = 0;
    float _constantScale = 1;
    float _scale = 1;
    uint64_t _screenVersionSeen = 0;
    uint64_t _enableSerial = 0;
    InterfaceLayoutSystem* _layout = nullptr;  // the scene's, from OnAttached on
};

}  // namespace Orbel::UI
