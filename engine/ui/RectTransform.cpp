/*
 * Turns anchors, pivot, anchored position and size delta into a cached rectangle and screen
 * matrices. Setters store the authored value and mark the element dirty; queries call Settle
 * first, which flushes the scene's layout system, and then read the cache. Recompute starts from
 * the parent's cached result, so a parent must be resolved before its children. It also writes the
 * pivot back to the Transform, whose change callbacks come back here: a flag and the last written
 * position tell these writes from moves made by others.
 */
#include "engine/ui/RectTransform.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/InterfaceLayoutSystem.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/Screen.h"

namespace Orbel::UI {

namespace {
// The change listener is tried first because it is usually the RectTransform itself, which saves a
// component lookup; the lookup covers an element that has not taken the listener slot yet.
RectTransform* RectOf(Transform* t) {
    if (!t) return nullptr;
    if (auto* r = dynamic_cast<RectTransform*>(t->changeListener())) return r;
    return t->gameObject()->GetComponent<RectTransform>();
}

// A turn by a about z is the quaternion (0, 0, sin(a/2), cos(a/2)), so the half angle is doubled:
// z = w = 0.7071 gives 2 * 45 = 90 degrees. Exact only for rotations purely about z.
float ZDegrees(const Quaternion& q) {
    return 2.0f * Math::Atan2(q.z, q.w) * Math::Rad2Deg;
}
}  // namespace

// Made dirty; it joins its scene's dirty list once it is on an object.
RectTransform::RectTransform() = default;

RectTransform::~RectTransform() {
    if (_layout) _layout->RemoveRect(this);
    // The slot is cleared only while it still points here, so another listener set since then is
    // kept.
    if (gameObject() && transform()->changeListener() == this) transform()->SetChangeListener(nullptr);
}

void RectTransform::OnAttached() {
    _layout = &InterfaceLayoutSystem::Of(scene());
    _layout->AddDirty(this);
}

void RectTransform::MarkDirty() {
    // Claims only an empty listener slot, so that moves of the Transform are noticed even before
    // Awake. Without a layout system yet, the flag alone records the change until OnAttached lists
    // the element.
    if (gameObject() && !transform()->changeListener()) transform()->SetChangeListener(this);
    if (_layout)
        _layout->AddDirty(this);
    else
        _dirty = true;
}

void RectTransform::Settle() const {
    if (_layout) _layout->Flush();
}

void RectTransform::FlushLayout() {
    if (Scene* scene = Scene::Current())
        if (auto* layout = scene->GetSystem<InterfaceLayoutSystem>()) layout->Flush();
}

void RectTransform::Changed() {
    MarkDirty();
    TellParentGroup();
}

// Tells the direct parent only; a group further up hears of it when the parent's own size changes
// in turn.
void RectTransform::TellParentGroup() const {
    if (!gameObject()) return;
    Transform* p = transform()->parent();
    if (!p) return;
    if (auto* g = p->gameObject()->GetComponent<LayoutGroup>()) g->MarkLayoutDirty();
}

// Returns from the calling setter when the value is equal, so it must be the setter's whole body.
// Setting the same value again each frame then costs no layout work.
#define UI_SET(field, value)      \
    if (field == (value)) return; \
    field = (value);              \
    Changed();

void RectTransform::SetAnchorMin(Vector2 v) {
    UI_SET(_anchorMin, v)
}
void RectTransform::SetAnchorMax(Vector2 v) {
    UI_SET(_anchorMax, v)
}
void RectTransform::SetPivot(Vector2 v) {
    UI_SET(_pivot, v)
}
void RectTransform::SetSizeDelta(Vector2 v) {
    UI_SET(_sizeDelta, v)
}
#undef UI_SET

void RectTransform::SetAnchoredPosition(Vector2 v) {
    if (_anchoredPosition == v) return;
    _anchoredPosition = v;
    MarkDirty();  // a move does not change what a layout group needs to know
}

void RectTransform::SetAnchors(Vector2 min, Vector2 max) {
    if (_anchorMin == min && _anchorMax == max) return;
    _anchorMin = min;
    _anchorMax = max;
    Changed();
}

void RectTransform::Stretch() {
    SetAnchors({0, 0}, {1, 1});
    SetSizeDelta({0, 0});
    SetAnchoredPosition({0, 0});
}

// Solves size = parent * (anchorMax - anchorMin) + sizeDelta for sizeDelta. With a parent 800
// wide, anchors 0.25 to 0.75 and a wanted width of 500, it stores 500 - 800 * 0.5 = 100. An axis
// other than 0 counts as height.
void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
    axis = axis == 0 ? 0 : 1;
    RectTransform* p = parentRect();
    float parentSize = p ? p->rect().size()[axis] : 0;
    Vector2 sd = _sizeDelta;
    sd[axis] = size - parentSize * (_anchorMax[axis] - _anchorMin[axis]);
    SetSizeDelta(sd);
}

Vector2 RectTransform::localScale() const {
    Vector3 s = transform()->localScale();
    return {s.x, s.y};
}
float RectTransform::localRotation() const {
    return ZDegrees(transform()->localRotation());
}
void RectTransform::SetLocalScale(Vector2 s) {
    transform()->SetLocalScale({s.x, s.y, transform()->localScale().z});
}
void RectTransform::SetLocalRotation(float degrees) {
    transform()->SetLocalRotation(Math::AngleAxis(degrees, {0, 0, 1}));
}

// The inverse of localPosition. With a 200 x 100 parent pivoted at its centre and both anchors at
// (1, 1), the anchor point is (100, 50), so p = (90, 40) stores (-10, -10). Settling comes first
// because the parent's cached rectangle is read directly.
void RectTransform::SetLocalPosition(Vector2 p) {
    Settle();
    RectTransform* parent = parentRect();
    Rect pr = parent ? parent->_rect : Rect{};
    Vector2 anchorRef = pr.min() + pr.size() * (_anchorMin + (_anchorMax - _anchorMin) * _pivot);
    SetAnchoredPosition(p - anchorRef);
}

Vector2 RectTransform::localPosition() const {
    Settle();
    RectTransform* parent = parentRect();
    Rect pr = parent ? parent->_rect : Rect{};
    Vector2 anchorRef = pr.min() + pr.size() * (_anchorMin + (_anchorMax - _anchorMin) * _pivot);
    return anchorRef + _anchoredPosition;
}

Rect RectTransform::rect() const {
    Settle();
    return _rect;
}

const Affine2& RectTransform::localToScreen() const {
    Settle();
    return _localToScreen;
}

void RectTransform::GetWorldCorners(Vector2 out[4]) const {
    Settle();
    out[0] = _localToScreen.Apply({_rect.xMin(), _rect.yMin()});
    out[1] = _localToScreen.Apply({_rect.xMin(), _rect.yMax()});
    out[2] = _localToScreen.Apply({_rect.xMax(), _rect.yMax()});
    out[3] = _localToScreen.Apply({_rect.xMax(), _rect.yMin()});
}

Rect RectTransform::screenRect() const {
    Vector2 c[4];
    GetWorldCorners(c);
    // A turned or mirrored element can have any of its corners at an extreme, so each bound is
    // taken over the four of them.
    Vector2 lo = glm::min(glm::min(c[0], c[1]), glm::min(c[2], c[3]));
    Vector2 hi = glm::max(glm::max(c[0], c[1]), glm::max(c[2], c[3]));
    return Rect::MinMax(lo, hi);
}

// An affine map keeps midpoints, so the mapped centre is also the centre of the bounding
// rectangle, without computing corners.
Vector2 RectTransform::screenCenter() const {
    Settle();
    return _localToScreen.Apply(_rect.center());
}

Vector3 RectTransform::position() const {
    Settle();
    return {_localToScreen.offset.x, _localToScreen.offset.y, 0};
}

// The matrix columns are the images of the local x and y axes, so their lengths give the scale
// whatever the rotation. Lengths have no sign: a mirrored element reports a positive scale.
Vector2 RectTransform::lossyScale() const {
    Settle();
    return {glm::length(_localToScreen.linear[0]), glm::length(_localToScreen.linear[1])};
}

float RectTransform::canvasScale() const {
    Settle();
    return _canvasScale;
}

bool RectTransform::ScreenPointToLocalPoint(Vector2 screenPoint, Vector2& local) const {
    Settle();
    if (!_invertible) return false;
    local = _screenToLocal.Apply(screenPoint);
    return true;
}

// At the top of a tree the parent space is the screen in canvas units with its origin at the
// bottom left, the same space Recompute uses there; dividing by the canvas scale is then enough.
bool RectTransform::ScreenPointToParentPoint(Vector2 screenPoint, Vector2& local) const {
    if (RectTransform* p = parentRect()) return p->ScreenPointToLocalPoint(screenPoint, local);
    Canvas* c = canvas();
    float s = c ? c->scaleFactor() : 1;
    local = screenPoint / s;
    return true;
}

bool RectTransform::ContainsScreenPoint(Vector2 screenPoint) const {
    Vector2 local;
    return ScreenPointToLocalPoint(screenPoint, local) && _rect.Contains(local);
}

RectTransform* RectTransform::parentRect() const {
    if (!gameObject()) return nullptr;
    return RectOf(transform()->parent());
}

Canvas* RectTransform::FindCanvas(bool outermost) const {
    Canvas* found = nullptr;
    for (Transform* t = transform(); t; t = t->parent()) {
        if (auto* c = t->gameObject()->GetComponent<Canvas>()) {
            found = c;
            if (!outermost) return c;
        }
    }
    return found;
}
Canvas* RectTransform::canvas() const {
    return gameObject() ? FindCanvas(false) : nullptr;
}
Canvas* RectTransform::rootCanvas() const {
    return gameObject() ? FindCanvas(true) : nullptr;
}

// Walks the whole chain, since a dirty grandparent will recompute this element even when the
// parent itself is up to date.
bool RectTransform::HasDirtyAncestor() const {
    for (Transform* t = transform()->parent(); t; t = t->parent())
        if (RectTransform* r = RectOf(t); r && r->_dirty) return true;
    return false;
}

void RectTransform::Recompute(bool /*parentChanged*/) {
    if (_layout) ++_layout->_recomputeCount;
    _dirty = false;
    if (!gameObject()) return;
    if (transform()->changeListener() != this) transform()->SetChangeListener(this);

    RectTransform* parent = parentRect();
    Rect parentRect;
    Affine2 parentToScreen;
    float scale = 1;
    Vector2 amin = _anchorMin, amax = _anchorMax, ap = _anchoredPosition, sd = _sizeDelta;
    if (parent) {
        parentRect = parent->_rect;
        parentToScreen = parent->_localToScreen;
        scale = parent->_canvasScale;
    } else {
        // With no parent element the screen stands in for the parent, measured in canvas units:
        // 1080 x 1920 pixels at scale 2 become 540 x 960.
        Canvas* own = gameObject()->GetComponent<Canvas>();
        const Vector2Int screenSize = _layout->screen().size();
        scale = own ? (own->_scale = own->ScaleFor(screenSize)) : 1;
        Vector2 screen(screenSize);
        parentRect = {0, 0, screen.x / scale, screen.y / scale};
        parentToScreen.linear = glm::mat2(scale);
        if (own) {
            // A root canvas covers the screen whatever its authored placement says.
            amin = {0, 0};
            amax = {1, 1};
            ap = sd = {0, 0};
            // Written straight to the fields, because the setters would mark the element dirty
            // again in the middle of its own recompute.
            _anchorMin = amin;
            _anchorMax = amax;
            _anchoredPosition = ap;
            _sizeDelta = sd;
        }
    }
    _canvasScale = scale;

    Vector2 psize = parentRect.size();
    // The anchor point lies between the two anchors by the pivot's fraction. For a parent spanning
    // -200 to 200 with anchors 0 and 1 and pivot 0.5, it is -200 + 400 * 0.5 = 0.
    Vector2 anchorRef = parentRect.min() + psize * (amin + (amax - amin) * _pivot);
    if (_transformMoved && parent) {
        // Someone placed the transform directly: its local position (pixels, from the parent's
        // pivot) says where the pivot goes.
        Vector3 lp = transform()->localPosition();
        // Pixels to canvas units, then relative to the anchor point: a local x of 150 at scale 2
        // with the anchor point at 25 gives 75 - 25 = 50.
        ap = Vector2(lp.x, lp.y) / scale - anchorRef;
        _anchoredPosition = ap;
    }
    _transformMoved = false;

    Vector2 size = psize * (amax - amin) + sd;
    Rect old = _rect;
    // The origin is the pivot: a 100 x 50 element with pivot (0.5, 0) spans x from -50 to 50 and y
    // from 0 to 50.
    _rect = {-_pivot.x * size.x, -_pivot.y * size.y, size.x, size.y};
    Vector2 pivotPos = anchorRef + ap;
    Affine2 local = Affine2::TRS(pivotPos, localRotation(), localScale());
    _localToScreen = parentToScreen * local;
    // A scale of zero flattens the matrix and leaves no inverse; ScreenPointToLocalPoint then
    // returns false and leaves its output untouched.
    _invertible = _localToScreen.TryInverse(_screenToLocal);

    // Keep the transform at the pivot in interface world space.
    _writingTransform = true;
    if (parent) {
        Vector3 lp(pivotPos * scale, transform()->localPosition().z);
        // Written only when different, so an element that has not moved sends no change notice.
        // The z set by others is kept.
        if (lp != transform()->localPosition()) transform()->SetLocalPosition(lp);
    } else {
        Vector3 wp(_localToScreen.offset.x, _localToScreen.offset.y, transform()->position().z);
        if (wp != transform()->position()) transform()->SetPosition(wp);
    }
    // Read back after the write, so OnTransformChanged can tell a real move from a change of scale
    // or rotation alone.
    _writtenLocalPosition = transform()->localPosition();
    _writingTransform = false;

    // Only a new size matters to layout groups: the element's own group must arrange its children
    // again, and the parent's group must make room for it.
    if (old.size() != _rect.size()) {
        if (auto* g = gameObject()->GetComponent<LayoutGroup>()) g->MarkLayoutDirty();
        if (gameObject()->activeInHierarchy()) TellParentGroup();
    }
}

// Parent first, then children, as each child reads its parent's fresh cache. A child without a
// RectTransform ends the descent there; elements below it have no parentRect and resolve against
// the screen.
void RectTransform::RecomputeSubtree() {
    Recompute(true);
    for (Transform* child : transform()->children())
        if (RectTransform* r = RectOf(child)) r->RecomputeSubtree();
}

void RectTransform::Awake() {
    transform()->SetChangeListener(this);
}

void RectTransform::OnEnable() {
    if (_layout) ++_layout->_version;
    TellParentGroup();
}

void RectTransform::OnDisable() {
    if (_layout) ++_layout->_version;
    TellParentGroup();
}

// Ignores the notices caused by Recompute's own write, which would otherwise dirty the element
// again after each recompute. A changed local position makes the next Recompute derive
// anchoredPosition from it.
void RectTransform::OnTransformChanged() {
    if (_writingTransform) return;
    if (transform()->localPosition() != _writtenLocalPosition) _transformMoved = true;
    MarkDirty();
}

void RectTransform::OnTransformParentChanged() {
    // A re-parent that kept the world placement changed the local position, which
    // OnTransformChanged noticed: the element then stays where it was on screen. One that kept
    // the local placement keeps the authored placement under the new parent.
    MarkDirty();
    TellParentGroup();
    if (_layout) ++_layout->_version;
}

}  // namespace Orbel::UI
