#pragma once
// Layout of an interface element inside its parent rectangle: anchors, pivot, anchored
// position and size delta (the retained UI tree; drawing and events come with the UI module).
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Orbel::UI {

class RectTransform : public Component {
public:
    Vector2 anchorMin() const { return _anchorMin; }
    Vector2 anchorMax() const { return _anchorMax; }
    Vector2 pivot() const { return _pivot; }
    Vector2 anchoredPosition() const { return _anchoredPosition; }
    Vector2 sizeDelta() const { return _sizeDelta; }
    void SetAnchorMin(Vector2 v) { _anchorMin = v; }
    void SetAnchorMax(Vector2 v) { _anchorMax = v; }
    void SetPivot(Vector2 v) { _pivot = v; }
    void SetAnchoredPosition(Vector2 v) { _anchoredPosition = v; }
    void SetSizeDelta(Vector2 v) { _sizeDelta = v; }

    bool WantsFrameCallbacks() const override { return false; }

private:
    Vector2 _anchorMin{0.5f, 0.5f};
    Vector2 _anchorMax{0.5f, 0.5f};
    Vector2 _pivot{0.5f, 0.5f};
    Vector2 _anchoredPosition{0, 0};
    Vector2 _sizeDelta{100, 100};
};

}  // namespace Orbel::UI
