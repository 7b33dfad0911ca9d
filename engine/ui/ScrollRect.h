#pragma once
// A scroll view: its content moves under a finger drag inside the viewport, keeps moving after
// release with a velocity that decays (fling), and when dragged or flung past either end it
// stretches with growing resistance and springs back (elastic overscroll). The viewport
// carries a RectMask, so the content shows only inside it.
//
// The content is a child of the viewport; its position is its anchored position. For a
// vertical list anchor the content at the viewport's top: scrolling down raises its y.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UIGeometry.h"

namespace Orbel::UI {

class RectTransform;

enum class MovementType {
    Unrestricted,  // no ends
    Elastic,       // stretches past the ends and springs back
    Clamped,       // stops at the ends
};

class ScrollRect : public Component, public IDragHandler {
public:
    // Not owned. Warning: both must outlive the scroll view (in pages they are its descendants).
    RectTransform* content = nullptr;
    RectTransform* viewport = nullptr;  // this object's rectangle when none
    bool horizontal = false;            // axes the content may move along
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    // Seconds the spring-back takes, roughly (smaller is stiffer).
    float elasticity = 0.1f;
    bool inertia = true;  // keep moving after release
    // Share of the velocity kept after one second of coasting.
    float decelerationRate = 0.135f;

    // Raised whenever the content moved, with the normalized position.
    Event<Vector2> onValueChanged;

    // Coasting speed, canvas units per second.
    Vector2 velocity() const { return _velocity; }
    void SetVelocity(Vector2 v) { _velocity = v; }
    // Ends a fling at once (an overscroll still springs back).
    void StopMovement() { _velocity = {0, 0}; }
    bool isDragging() const { return _dragging; }  // a finger is moving it now
    // Content position in canvas units (its anchored position).
    Vector2 contentPosition() const;
    void SetContentPosition(Vector2 p);
    // 0..1 along each axis (0 = left / top); outside while overscrolled.
    Vector2 normalizedPosition() const;
    // How far the content sticks out past the allowed range (0 when inside), canvas units.
    Vector2 overscroll() const;
    // The viewport's rectangle.
    RectTransform* viewRect() const;

    // Called by the EventSystem; a game does not call these itself.
    void OnInitializePotentialDrag(const PointerData&) override;
    void OnBeginDrag(const PointerData&) override;
    void OnDrag(const PointerData&) override;
    void OnEndDrag(const PointerData&) override;
    // Coasts, springs back and raises onValueChanged.
    void LateUpdate() override;
    unsigned FrameCallbacks() const override { return LateFrame; }
    // Drops any drag or fling in progress.
    void OnDisable() override;

private:
    // The move that brings the content back inside, for a content shifted by `delta`.
    Vector2 CalculateOffset(Vector2 delta) const;
    bool ViewAndContentBounds(Rect& view, Rect& contentBounds) const;
    Vector2 _velocity{0};
    bool _dragging = false;
    Vector2 _pointerStart{0};
    Vector2 _contentStart{0};
    Vector2 _prevPosition{0};
    bool _havePrev = false;
};

}  // namespace Orbel::UI
