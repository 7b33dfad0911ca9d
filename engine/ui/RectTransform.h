#pragma once
// Layout of an interface element inside its parent's rectangle: anchors, pivot, anchored
// position and size delta, plus the object's local scale and rotation (about z), which live
// on its Transform so that the ordinary scale and rotation tweens drive them.
//
// The anchors are fractions of the parent's rectangle (0, 0 bottom-left to 1, 1 top-right).
// With both anchors at one point the element has the size `sizeDelta`; stretched anchors make
// it the anchored part of the parent plus `sizeDelta`. The pivot (a fraction of the element's
// own rectangle) is the point that `anchoredPosition` places, relative to the anchor point,
// and the point it turns and scales about.
//
// Resolved placements are cached: a change marks the element (and so its subtree) dirty and
// the next query recomputes only what is dirty. A frame in which nothing changed costs one
// check. The element also keeps its Transform's world position at its pivot in interface
// world space (screen pixels on the plane z = 0, which the interface camera shows 1:1), so
// transform()->position() of an interface object is where it is on screen.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/UIGeometry.h"

namespace Orbel::UI {

class Canvas;
class InterfaceLayoutSystem;
class LayoutGroup;

class RectTransform : public Component {
public:
    // The destructor takes the element off the dirty list.
    RectTransform();
    ~RectTransform() override;

    // ---- Authored placement (setters mark the layout dirty only when the value changes).
    Vector2 anchorMin() const { return _anchorMin; }
    Vector2 anchorMax() const { return _anchorMax; }
    Vector2 pivot() const { return _pivot; }
    Vector2 anchoredPosition() const { return _anchoredPosition; }
    Vector2 sizeDelta() const { return _sizeDelta; }
    void SetAnchorMin(Vector2 v);
    void SetAnchorMax(Vector2 v);
    void SetAnchors(Vector2 min, Vector2 max);  // both at once, one dirty mark
    void SetPivot(Vector2 v);
    void SetAnchoredPosition(Vector2 v);
    void SetSizeDelta(Vector2 v);
    // Anchors over the whole parent, no offsets: the element covers its parent.
    void Stretch();
    // Width or height of the element's own rectangle, changing sizeDelta only.
    void SetSizeWithCurrentAnchors(int axis, float size);  // axis 0 = width, 1 = height

    // Local scale (x, y) and rotation (degrees about z, counter-clockwise) from the transform.
    Vector2 localScale() const;
    float localRotation() const;
    void SetLocalScale(Vector2 s);
    void SetLocalRotation(float degrees);
    // Moves the pivot to `p` in the parent's local space (origin at the parent's pivot), by
    // changing anchoredPosition, as setting a local position does.
    void SetLocalPosition(Vector2 p);
    Vector2 localPosition() const;

    // ---- Resolved placement (recomputed on demand when dirty).
    // The element's rectangle in its own space: the origin is the pivot, canvas units.
    Rect rect() const;
    Vector2 size() const { return rect().size(); }  // in canvas units
    // Own space → screen pixels (bottom-left origin).
    // Warning: the reference is to the cache; copy it if a layout change may come before use.
    const Affine2& localToScreen() const;
    // The four corners on screen: bottom-left, top-left, top-right, bottom-right.
    void GetWorldCorners(Vector2 out[4]) const;
    // The smallest screen rectangle holding the corners.
    Rect screenRect() const;
    Vector2 screenCenter() const;  // the centre of screenRect
    // The pivot in interface world space: screen pixels, z = 0.
    Vector3 position() const;
    // Scale of canvas units to pixels here (canvas scale times the local scales above).
    Vector2 lossyScale() const;
    // Screen pixels per canvas unit of the canvas this element is under (local scales apart).
    float canvasScale() const;

    // Whether the screen point falls inside the (possibly turned) rectangle.
    bool ContainsScreenPoint(Vector2 screenPoint) const;
    // The screen point in own space (origin at the pivot); false when the element is squashed.
    bool ScreenPointToLocalPoint(Vector2 screenPoint, Vector2& local) const;
    // A point of the parent's own space at screen point `screenPoint`.
    bool ScreenPointToParentPoint(Vector2 screenPoint, Vector2& local) const;

    // The RectTransform of the parent object (none at the top of an interface tree).
    RectTransform* parentRect() const;
    // The nearest canvas on this object or above it, and the outermost one.
    Canvas* canvas() const;
    Canvas* rootCanvas() const;

    // ---- Layout bookkeeping (the scene's InterfaceLayoutSystem keeps the dirty lists).
    // Recomputes every dirty element (and rebuilds dirty layout groups) of the current scene
    // now. Queries do it for their own scene.
    static void FlushLayout();
    // Marks this element and its subtree for recomputation.
    void MarkDirty();
    bool IsDirty() const { return _dirty; }  // waiting for a recompute

    // Switching on or off tells the parent's layout group; moving the Transform marks it dirty.
    void OnAttached() override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnTransformChanged() override;
    void OnTransformParentChanged() override;
    bool WantsFrameCallbacks() const override { return false; }

private:
    friend class Canvas;
    friend class LayoutGroup;
    friend class InterfaceLayoutSystem;
    // Brings the scene's layout up to date before a query.
    void Settle() const;
    void Recompute(bool parentChanged);
    void RecomputeSubtree();
    void Changed();  // an authored value changed
    void TellParentGroup() const;
    bool HasDirtyAncestor() const;
    Canvas* FindCanvas(bool outermost) const;

    Vector2 _anchorMin{0.5f, 0.5f};
    Vector2 _anchorMax{0.5f, 0.5f};
    Vector2 _pivot{0.5f, 0.5f};
    Vector2 _anchoredPosition{0, 0};
    Vector2 _sizeDelta{100, 100};

    // Cached resolution.
    Rect _rect{-50, -50, 100, 100};
    Affine2 _localToScreen;
    Affine2 _screenToLocal;
    bool _invertible = true;
    float _canvasScale = 1;  // screen pixels per canvas unit here
    bool _dirty = true;
    bool _inDirtyList = false;
    bool _transformMoved = false;  // someone moved the Transform: take its position
    bool _writingTransform = false;
    Vector3 _writtenLocalPosition{0};

    InterfaceLayoutSystem* _layout = nullptr;  // the scene's, from OnAttached on
};

}  // namespace Orbel::UI
