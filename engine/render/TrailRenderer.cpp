/*
 * Late updates write the object's position into a ring described by _head and _count: _head is the
 * newest slot and older points lie behind it, so ageing out and overwriting change indices without
 * shifting any data.
 */
#include "engine/render/TrailRenderer.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"

namespace Orbel {

void TrailRenderer::Awake() {
    _points.assign(static_cast<size_t>(std::max(2, maxPoints)), Point{});
}

void TrailRenderer::OnEnable() {
    ParticleRegistry<TrailRenderer>::Add(this, _registrySlot);
}

void TrailRenderer::OnDisable() {
    ParticleRegistry<TrailRenderer>::Remove(_registrySlot);
}

TrailRenderer::~TrailRenderer() {
    ParticleRegistry<TrailRenderer>::Remove(_registrySlot);
}

double TrailRenderer::Now() const {
    return gameObject() ? scene().time().time : 0.0;
}

const TrailRenderer::Point& TrailRenderer::PointAt(int i) const {
    int n = static_cast<int>(_points.size());
    // The second modulo keeps the slot positive once i passes _head: with n = 64, _head = 1 and i
    // = 3, -2 becomes slot 62.
    return _points[static_cast<size_t>(((_head - i) % n + n) % n)];
}

void TrailRenderer::LateUpdate() {
    Record();
}

void TrailRenderer::Record() {
    if (_points.empty()) Awake();
    // Expiry runs before the distance test, so an emptied trail starts with a new point.
    const double now = Now();
    // Points older than the trail's time drop off the tail.
    while (_count > 0 && now - PointAt(_count - 1).time > time) --_count;
    Vector3 p = transform()->position();
    if (_count > 0 && Math::Distance(PointAt(0).position, p) < minVertexDistance) {
        _points[static_cast<size_t>(_head)].time = now;  // resting: the head stays fresh
        return;
    }
    _head = (_head + 1) % static_cast<int>(_points.size());
    _points[static_cast<size_t>(_head)] = {p, now};
    _count = std::min(_count + 1, static_cast<int>(_points.size()));
}

}  // namespace Orbel
