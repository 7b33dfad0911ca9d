/*
 * Moves the content by drag, fling and spring, all through SetContentPosition, which raises the
 * change event. A drag places the content directly from the pointer, while LateUpdate measures the
 * speed of that motion and, once the finger is up, coasts or springs back with it. Both ask
 * CalculateOffset how far a planned position would leave the view uncovered, and the movement type
 * decides what becomes of that distance.
 */
#include "engine/ui/ScrollRect.h"

#include <cmath>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/RectTransform.h"

namespace Orbel::UI {

namespace {

// Resistance past an end: the further it is pulled, the less it follows.
float RubberDelta(float overStretching, float viewSize) {
    // The result approaches viewSize but never reaches it: with a view of 1000, a pull of 100
    // shows as about 52 and a pull of 1000 as about 355.
    if (viewSize <= 0) return 0;
    float s = std::fabs(overStretching);
    return (1 - 1 / (s * 0.55f / viewSize + 1)) * viewSize * (overStretching < 0 ? -1.0f : 1.0f);
}

// A critically damped spring towards `target` (as Unity's SmoothDamp).
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    // The floor keeps omega finite when the smoothing time is zero.
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2 / smoothTime;
    float x = omega * dt;
    float exp = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * exp;
    float output = target + (change + temp) * exp;
    // The step passed the target, or there was no distance left to cover: land on it and drop the
    // speed, so the spring does not swing to the other side.
    if ((target - current > 0) == (output > target)) {
        output = target;
        velocity = dt > 0 ? (output - target) / dt : 0;
    }
    return output;
}

}  // namespace

RectTransform* ScrollRect::viewRect() const {
    if (viewport) return viewport;
    return gameObject() ? gameObject()->GetComponent<RectTransform>() : nullptr;
}

Vector2 ScrollRect::contentPosition() const {
    return content ? content->anchoredPosition() : Vector2(0);
}

void ScrollRect::SetContentPosition(Vector2 p) {
    if (!content) return;
    Vector2 now = content->anchoredPosition();
    // A locked axis keeps its present value, so callers may pass both coordinates. An unchanged
    // position returns before the event, which keeps a resting list silent.
    if (!horizontal) p.x = now.x;
    if (!vertical) p.y = now.y;
    if (p == now) return;
    content->SetAnchoredPosition(p);
    onValueChanged.Raise(normalizedPosition());
}

bool ScrollRect::ViewAndContentBounds(Rect& view, Rect& bounds) const {
    RectTransform* v = viewRect();
    if (!v || !content) return false;
    view = v->rect();
    // The corners are brought into the viewport's local space, so that they can be compared with
    // its rectangle even when the content is scaled.
    Vector2 corners[4];
    content->GetWorldCorners(corners);
    Vector2 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (Vector2 c : corners) {
        Vector2 local;
        if (!v->ScreenPointToLocalPoint(c, local)) return false;
        lo = glm::min(lo, local);
        hi = glm::max(hi, local);
    }
    // Content smaller than the view behaves as if it filled it, from its pivot's side.
    Vector2 size = hi - lo;
    // With a view 1000 high, content 400 high and pivot y 1, the missing 600 is added below, so
    // short content rests at the top. It also means that at most one end of an axis can show a
    // gap.
    Vector2 pivot = content->pivot();
    for (int a = 0; a < 2; ++a) {
        float diff = view.size()[a] - size[a];
        if (diff > 0) {
            lo[a] -= diff * pivot[a];
            hi[a] += diff * (1 - pivot[a]);
        }
    }
    bounds = Rect::MinMax(lo, hi);
    return true;
}

Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
    Vector2 offset(0);
    if (movementType == MovementType::Unrestricted) return offset;
    Rect view, bounds;
    if (!ViewAndContentBounds(view, bounds)) return offset;
    // The content itself has not moved: delta shifts its present bounds, so callers pass the
    // planned position minus the current one. If the shifted top lies 50 below the view's top,
    // offset.y is +50, the move that closes the gap.
    Vector2 lo = bounds.min() + delta, hi = bounds.max() + delta;
    if (horizontal) {
        if (lo.x > view.xMin())
            offset.x = view.xMin() - lo.x;
        else if (hi.x < view.xMax())
            offset.x = view.xMax() - hi.x;
    }
    if (vertical) {
        if (hi.y < view.yMax())
            offset.y = view.yMax() - hi.y;
        else if (lo.y > view.yMin())
            offset.y = view.yMin() - lo.y;
    }
    return offset;
}

Vector2 ScrollRect::overscroll() const {
    return -CalculateOffset({0, 0});
}

Vector2 ScrollRect::normalizedPosition() const {
    Rect view, bounds;
    if (!ViewAndContentBounds(view, bounds)) return {0, 0};
    Vector2 hidden = bounds.size() - view.size();
    Vector2 n(0);
    // An axis with nothing hidden stays 0, which also avoids dividing by zero. For y the distance
    // is taken from the top: content of 3000 in a view of 1000, raised by 500, gives 500 / 2000 =
    // 0.25.
    if (hidden.x > 0) n.x = (view.xMin() - bounds.xMin()) / hidden.x;
    if (hidden.y > 0) n.y = (bounds.yMax() - view.yMax()) / hidden.y;
    return n;
}

void ScrollRect::OnInitializePotentialDrag(const PointerData&) {
    _velocity = {0, 0};
}

void ScrollRect::OnBeginDrag(const PointerData& data) {
    RectTransform* v = viewRect();
    if (!v || !content || !isActiveAndEnabled()) return;
    if (!v->ScreenPointToLocalPoint(data.position, _pointerStart)) return;
    // OnDrag works from this pair of starting points rather than from the last event, so rounding
    // and resistance do not add up during a drag.
    _contentStart = content->anchoredPosition();
    _dragging = true;
    _velocity = {0, 0};
}

void ScrollRect::OnDrag(const PointerData& data) {
    RectTransform* v = viewRect();
    if (!_dragging || !v || !content) return;
    Vector2 local;
    if (!v->ScreenPointToLocalPoint(data.position, local)) return;
    // The pointer's move in the viewport's space, carried into the content's parent space
    // (the content is the viewport's child, so the two agree unless something is scaled).
    Vector2 position = _contentStart + (local - _pointerStart);
    Vector2 offset = CalculateOffset(position - content->anchoredPosition());
    // First put the content exactly at the end, then let it out again by the damped distance.
    // Pulled 100 past the top of a view of 1000, it is moved back 100 and released by about 52; a
    // clamped view stays at the end.
    position += offset;
    if (movementType == MovementType::Elastic) {
        Vector2 viewSize = v->rect().size();
        if (offset.x != 0) position.x -= RubberDelta(offset.x, viewSize.x);
        if (offset.y != 0) position.y -= RubberDelta(offset.y, viewSize.y);
    }
    SetContentPosition(position);
}

void ScrollRect::OnEndDrag(const PointerData&) {
    // The velocity is kept on purpose: the next LateUpdate coasts with it.
    _dragging = false;
}

void ScrollRect::OnDisable() {
    _dragging = false;
    _velocity = {0, 0};
    // Forget the old position, or the first drag frame after enabling could measure a jump as
    // speed.
    _havePrev = false;
}

void ScrollRect::LateUpdate() {
    if (!content) return;
    float dt = Time::deltaTime();
    // A frame without time is skipped whole, since the speed below is divided by dt.
    if (dt <= 0) return;
    Vector2 offset = CalculateOffset({0, 0});
    Vector2 position = content->anchoredPosition();
    if (!_dragging && (offset != Vector2(0) || _velocity != Vector2(0))) {
        for (int axis = 0; axis < 2; ++axis) {
            if ((axis == 0 && !horizontal) || (axis == 1 && !vertical)) {
                _velocity[axis] = 0;
                continue;
            }
            // Past an end the spring takes over with the speed the fling had, so the motion has no
            // break. This branch comes before the inertia test, so springing back works with
            // inertia off too.
            if (movementType == MovementType::Elastic && offset[axis] != 0) {
                float speed = _velocity[axis];
                float target = position[axis] + offset[axis];
                position[axis] = SmoothDamp(position[axis], target, speed, elasticity, dt);
                // Within half a unit of the end and slow: land on it exactly.
                if (std::fabs(target - position[axis]) < 0.5f && std::fabs(speed) < 30) {
                    position[axis] = target;
                    speed = 0;
                }
                _velocity[axis] = speed;
            } else if (inertia) {
                // The power of dt makes the decay independent of frame rate: at 0.135, a speed of
                // 1000 falls to 135 after one second, however many frames that took. Below 1 unit
                // per second it is cut to 0, as the decay alone would hardly ever end.
                _velocity[axis] *= Math::Pow(decelerationRate, dt);
                if (std::fabs(_velocity[axis]) < 1) _velocity[axis] = 0;
                position[axis] += _velocity[axis] * dt;
            } else {
                _velocity[axis] = 0;
            }
        }
        if (movementType == MovementType::Clamped) {
            // Checked before the content is moved, so that it never shows past the end; the speed
            // is dropped on the axis that hit.
            Vector2 clamp = CalculateOffset(position - content->anchoredPosition());
            position += clamp;
            if (clamp.x != 0) _velocity.x = 0;
            if (clamp.y != 0) _velocity.y = 0;
        }
        SetContentPosition(position);
    }
    if (_dragging && inertia && _havePrev) {
        Vector2 now = content->anchoredPosition();
        Vector2 v = (now - _prevPosition) / dt;
        // Blends in about a sixth of the new speed at 60 frames per second, and all of it from 0.1
        // seconds up. A finger held still feeds in zeros, so a pause before release fades the
        // fling.
        float k = std::min(1.0f, dt * 10);
        _velocity = _velocity + (v - _velocity) * k;
    }
    // Recorded while not dragging too, so the first frame of a drag has a position to measure
    // from.
    _prevPosition = content->anchoredPosition();
    _havePrev = true;
}

}  // namespace Orbel::UI
