/*
 * Routes a scene's pointer events to the handlers found by hit testing. The public functions look
 * up the scene's State and forward to it, or do nothing when there is no scene. A press hit-tests
 * once and stores its click and drag handlers weakly; moves decide between press and drag; a
 * release or cancel removes the pointer and then tells the handlers. Moves and releases of an id
 * with no stored press are ignored.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace Orbel::UI {

namespace {

// Ignores `culled` and `interactable`: a fully transparent raycast target still catches hits, and
// so does one in a group that is not interactable.
bool Hits(const DrawItem& item, Vector2 p) {
    if (!item.graphic->raycastTarget() || !item.blocksRaycasts) return false;
    if (item.clipped && !item.clip.Contains(p)) return false;
    RectTransform* r = item.graphic->rectTransform();
    return r && r->ContainsScreenPoint(p);
}

// Climbs from the hit graphic's own object to the root and returns the first live, enabled
// component that implements Handler. A disabled handler is passed over, so one further up can take
// the event instead.
template <typename Handler>
Component* FindHandler(Graphic* hit) {
    if (!hit) return nullptr;
    for (Transform* t = hit->transform(); t; t = t->parent())
        for (auto& owned : t->gameObject()->components()) {
            Component* c = owned.get();
            if (!c->IsDestroyed() && c->isActiveAndEnabled() && dynamic_cast<Handler*>(c)) return c;
        }
    return nullptr;
}

}  // namespace

EventSystem::State* EventSystem::StateOf(Scene* scene) {
    if (!scene) scene = Scene::Current();
    // The State is created on first use, even by a mere query such as dragThreshold.
    return scene ? &scene->GetOrAddSystem<State>() : nullptr;
}

float EventSystem::dragThreshold(Scene* scene) {
    State* state = StateOf(scene);
    return state ? state->_dragThreshold : DefaultDragThreshold;
}

void EventSystem::SetDragThreshold(float pixels, Scene* scene) {
    if (State* state = StateOf(scene)) state->_dragThreshold = pixels;
}

Graphic* EventSystem::RaycastTop(Vector2 screenPoint, Scene* scene) {
    State* state = StateOf(scene);
    return state ? state->RaycastTop(screenPoint) : nullptr;
}

void EventSystem::RaycastAll(Vector2 screenPoint, std::vector<Graphic*>& hits, Scene* scene) {
    hits.clear();
    State* state = StateOf(scene);
    if (!state) return;
    state->_list.Collect(&state->_scene);
    const auto& items = state->_list.items();
    // The test reads i before lowering it, so the unsigned index never wraps: three items are
    // visited as 2, 1, 0.
    for (size_t i = items.size(); i-- > 0;)
        if (Hits(items[i], screenPoint)) hits.push_back(items[i].graphic);
}

void EventSystem::PointerDown(int64_t id, Vector2 position, double now, Scene* scene) {
    if (State* state = StateOf(scene)) state->PointerDown(id, position, now);
}
void EventSystem::PointerMove(int64_t id, Vector2 position, Scene* scene) {
    if (State* state = StateOf(scene)) state->PointerMove(id, position);
}
void EventSystem::PointerUp(int64_t id, Vector2 position, Scene* scene) {
    if (State* state = StateOf(scene)) state->PointerUp(id, position);
}
void EventSystem::PointerCancel(int64_t id, Scene* scene) {
    if (State* state = StateOf(scene)) state->PointerCancel(id);
}

void EventSystem::Reset(Scene* scene) {
    // Drops the pointers silently, without the OnPointerUp or OnEndDrag that PointerCancel would
    // send.
    if (State* state = StateOf(scene)) state->_pointers.clear();
}

bool EventSystem::IsPointerCaptured(int64_t id, Scene* scene) {
    State* state = StateOf(scene);
    State::Pointer* p = state ? state->Find(id) : nullptr;
    // A press that landed on a graphic with no handler above it is stored but does not count as
    // captured.
    return p && (p->press.Get() || p->drag.Get());
}

Component* EventSystem::FindClickHandler(Graphic* hit) {
    return FindHandler<IPointerClickHandler>(hit);
}
Component* EventSystem::FindDragHandler(Graphic* hit) {
    return FindHandler<IDragHandler>(hit);
}

// ---------------------------------------------------------------- one scene's pointers

Graphic* EventSystem::State::RaycastTop(Vector2 screenPoint) {
    // The list is collected afresh for each hit test, because its items point at live objects that
    // may have changed since the last one.
    _list.Collect(&_scene);
    const auto& items = _list.items();
    for (size_t i = items.size(); i-- > 0;)
        if (Hits(items[i], screenPoint)) return items[i].graphic;
    return nullptr;
}

EventSystem::State::Pointer* EventSystem::State::Find(int64_t id) {
    for (Pointer& p : _pointers)
        if (p.data.id == id) return &p;
    return nullptr;
}

void EventSystem::State::PointerDown(int64_t id, Vector2 position, double now) {
    // Ends an earlier press with the same id, whose release never arrived, so that an id occurs
    // only once in _pointers, as Find expects.
    PointerCancel(id);
    Graphic* hit = RaycastTop(position);
    Pointer p;
    p.data.id = id;
    p.data.position = p.data.pressPosition = position;
    p.data.pressTime = now;
    if (hit) {
        // Both are looked up from the same hit, so a button inside a scroll view arms the two
        // together; PointerMove later settles which one keeps the pointer.
        p.press = FindClickHandler(hit);
        p.drag = FindDragHandler(hit);
    }
    _pointers.push_back(p);
    Pointer& stored = _pointers.back();
    if (Component* d = stored.drag.Get())
        dynamic_cast<IDragHandler*>(d)->OnInitializePotentialDrag(stored.data);
    if (Component* c = stored.press.Get()) dynamic_cast<IPointerClickHandler*>(c)->OnPointerDown(stored.data);
}

void EventSystem::State::PointerMove(int64_t id, Vector2 position) {
    Pointer* p = Find(id);
    if (!p) return;
    p->data.delta = position - p->data.position;
    p->data.position = position;
    // Distance is taken from the press position, not from the last event. At the default of 29, a
    // press at (100, 100) moved to (120, 120) has gone about 28.3 and stays a press; at (121, 121)
    // it has gone about 29.7 and becomes a drag.
    if (!p->data.dragging && glm::length(position - p->data.pressPosition) > _dragThreshold) {
        if (Component* c = p->press.Get(); c && !p->pressCancelled) {
            p->pressCancelled = true;
            dynamic_cast<IPointerClickHandler*>(c)->OnPointerUp(p->data);
        }
        // Set with or without a click handler, and never cleared: moving back to the starting
        // point does not revive the click.
        p->pressCancelled = true;
        if (Component* d = p->drag.Get()) {
            p->data.dragging = true;
            dynamic_cast<IDragHandler*>(d)->OnBeginDrag(p->data);
        }
    }
    // The move that begins a drag also delivers its first OnDrag.
    if (p->data.dragging)
        if (Component* d = p->drag.Get()) dynamic_cast<IDragHandler*>(d)->OnDrag(p->data);
}

void EventSystem::State::PointerUp(int64_t id, Vector2 position) {
    Pointer* found = Find(id);
    if (!found) return;
    // The release position is handled as a last move, so a pointer that jumps past the threshold
    // on release drags or cancels rather than clicks. Handlers run in there and may remove the
    // pointer, hence the second Find.
    PointerMove(id, position);
    found = Find(id);
    if (!found) return;
    // Works on a copy and erases the entry first, so a handler that calls back into the
    // EventSystem finds this pointer already gone and cannot invalidate the data in use.
    Pointer p = *found;
    std::erase_if(_pointers, [id](const Pointer& q) { return q.data.id == id; });
    if (p.data.dragging)
        if (Component* d = p.drag.Get()) dynamic_cast<IDragHandler*>(d)->OnEndDrag(p.data);
    Component* c = p.press.Get();
    if (!c || p.pressCancelled) return;
    auto* handler = dynamic_cast<IPointerClickHandler*>(c);
    // This call may change the interface or destroy the handler. The hit test for the click
    // therefore comes after it, and the weak reference is asked again before OnPointerClick.
    handler->OnPointerUp(p.data);
    // A click only when released over the element that was pressed.
    if (FindClickHandler(RaycastTop(position)) == c && p.press.Get()) handler->OnPointerClick(p.data);
}

// Unlike PointerUp it makes no last move and never clicks. OnPointerUp is skipped if PointerMove
// already sent it, which keeps it to once per press.
void EventSystem::State::PointerCancel(int64_t id) {
    Pointer* found = Find(id);
    if (!found) return;
    Pointer p = *found;
    std::erase_if(_pointers, [id](const Pointer& q) { return q.data.id == id; });
    if (p.data.dragging)
        if (Component* d = p.drag.Get()) dynamic_cast<IDragHandler*>(d)->OnEndDrag(p.data);
    if (Component* c = p.press.Get(); c && !p.pressCancelled)
        dynamic_cast<IPointerClickHandler*>(c)->OnPointerUp(p.data);
}

}  // namespace Orbel::UI
