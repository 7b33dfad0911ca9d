/*
 * Computes world poses from local position, rotation and scale by recursing up the parent chain on
 * each call; no world value is stored here. World setters convert into the parent's space and
 * store local values, and pose changes end in Touch(), which advances the version and notifies the
 * listener. Reparenting and sibling moves edit the same child and root lists that the scene walks,
 * so a transform must sit in exactly one of them between calls.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace Orbel {

void Transform::Touch() {
    // A child's version adds its ancestors' (see version()), so a change here reaches every
    // descendant without walking them.
    ++_changeCount;
    ++_version;
    if (_changeListener) _changeListener->OnTransformChanged();
}

void Transform::SetLocalPosition(Vector3 p) {
    _localPosition = p;
    Touch();
}
void Transform::SetLocalRotation(Quaternion q) {
    // Kept at unit length because the world-space code composes and inverts this rotation.
    _localRotation = glm::normalize(q);
    Touch();
}
void Transform::SetLocalScale(Vector3 s) {
    _localScale = s;
    Touch();
}

Matrix4 Transform::localToWorldMatrix() const {
    Matrix4 local = Math::TRS(_localPosition, _localRotation, _localScale);
    return _parent ? _parent->localToWorldMatrix() * local : local;
}
Matrix4 Transform::worldToLocalMatrix() const {
    return glm::inverse(localToWorldMatrix());
}

Vector3 Transform::position() const {
    if (!_parent) return _localPosition;
    // A plain parent chain is treated as adding nothing to the pose, which skips the recursion.
    // SetPosition makes the same test, so both directions agree.
    if (_parent->IsPlainChain()) return _localPosition;
    return _parent->TransformPoint(_localPosition);
}
Quaternion Transform::rotation() const {
    if (!_parent) return _localRotation;
    if (_parent->IsPlainChain()) return glm::normalize(_localRotation);
    return glm::normalize(_parent->rotation() * _localRotation);
}
// Multiplies scales per axis and ignores rotation: a parent of (2,1,1) over a local (3,1,1) gives
// (6,1,1), even if the child is turned.
Vector3 Transform::lossyScale() const {
    return _parent ? _parent->lossyScale() * _localScale : _localScale;
}

void Transform::SetPosition(Vector3 p) {
    SetLocalPosition(_parent && !_parent->IsPlainChain() ? _parent->InverseTransformPoint(p) : p);
}
void Transform::SetRotation(Quaternion q) {
    SetLocalRotation(_parent && !_parent->IsPlainChain() ? glm::inverse(_parent->rotation()) * q : q);
}
// Writes both fields directly so that the listener hears one change, not two, and never sees the
// new position with the old rotation.
void Transform::SetPositionAndRotation(Vector3 p, Quaternion q) {
    if (_parent && !_parent->IsPlainChain()) {
        _localPosition = _parent->InverseTransformPoint(p);
        _localRotation = glm::normalize(glm::inverse(_parent->rotation()) * q);
    } else {
        _localPosition = p;
        _localRotation = glm::normalize(q);
    }
    Touch();
}

Vector3 Transform::TransformPoint(Vector3 p) const {
    Vector3 local = _localRotation * (p * _localScale) + _localPosition;
    return _parent ? _parent->TransformPoint(local) : local;
}
// Undoes TransformPoint in reverse order: ancestors first, then translation, rotation and scale.
// For an unrotated root at x=1 with scale 2, x=5 becomes 4, then 2. An axis with near-zero scale
// yields 0 instead of a division by zero.
Vector3 Transform::InverseTransformPoint(Vector3 p) const {
    Vector3 inParent = _parent ? _parent->InverseTransformPoint(p) : p;
    Vector3 v = glm::inverse(_localRotation) * (inParent - _localPosition);
    auto safeDiv = [](float a, float b) { return std::fabs(b) > 1e-12f ? a / b : 0.0f; };
    return {safeDiv(v.x, _localScale.x), safeDiv(v.y, _localScale.y), safeDiv(v.z, _localScale.z)};
}
// Leaves out translation at each level, so the result depends on rotation and scale only.
Vector3 Transform::TransformVector(Vector3 v) const {
    Vector3 local = _localRotation * (v * _localScale);
    return _parent ? _parent->TransformVector(local) : local;
}

// Leaves the transform in no list, so the caller must link it again, as SetParent does, or free
// it, as Scene::FreeObject does.
void Transform::DetachFromParent() {
    if (_parent) {
        auto& sib = _parent->_children;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
        _parent = nullptr;
    } else {
        gameObject()->scene().RemoveRoot(this);
    }
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == _parent) return;
    // A destroyed object goes with the tree it was destroyed in.
    if (gameObject()->IsDestroyed()) return;
    // Starting at newParent itself also rejects parenting a transform to itself.
    for (Transform* t = newParent; t; t = t->_parent)
        if (t == this) return;  // would make a cycle
    // The world pose and version depend on the old parent, so they are read before the links
    // change.
    Vector3 wp = position();
    Quaternion wr = rotation();
    Vector3 ws = lossyScale();
    const uint64_t oldVersion = version();
    DetachFromParent();
    _parent = newParent;
    if (newParent)
        newParent->_children.push_back(this);
    else
        gameObject()->scene().AddRoot(this);
    if (worldPositionStays) {
        if (newParent) {
            _localPosition = newParent->InverseTransformPoint(wp);
            _localRotation = glm::normalize(glm::inverse(newParent->rotation()) * wr);
            Vector3 ps = newParent->lossyScale();
            auto safeDiv = [](float a, float b) { return std::fabs(b) > 1e-12f ? a / b : 0.0f; };
            // World scale 6 under a parent scale of 2 gives local 3; a flattened parent axis gives
            // 0.
            _localScale = {safeDiv(ws.x, ps.x), safeDiv(ws.y, ps.y), safeDiv(ws.z, ps.z)};
        } else {
            _localPosition = wp;
            _localRotation = wr;
            _localScale = ws;
        }
    }
    // Under its new parent the version must still grow, for this transform and its children.
    const uint64_t parentVersion = newParent ? newParent->version() : 0;
    // With _version 5 under an old parent at 10, oldVersion is 15. Under a new parent at 3 the sum
    // would drop to 8, so _version becomes 12 and Touch() brings the total to 16.
    if (_version + parentVersion <= oldVersion) _version = oldVersion - parentVersion;
    Touch();
    GameObject* go = gameObject();
    // A root has no parent to deactivate it, hence true. Links, pose and active state are all
    // updated before the components are told.
    go->UpdateActiveInHierarchy(newParent ? newParent->gameObject()->activeInHierarchy() : true);
    for (auto& c : go->components()) c->OnTransformParentChanged();
}

int Transform::GetSiblingIndex() const {
    const auto& list = _parent ? _parent->_children : gameObject()->scene().RootTransforms();
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

// Order does not affect the pose, so the version stays as it is and only the listener is told.
void Transform::SetAsLastSibling() {
    auto& sib = _parent ? _parent->_children : gameObject()->scene()._roots;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    sib.push_back(this);
    if (_changeListener) _changeListener->OnTransformChanged();
}
void Transform::SetAsFirstSibling() {
    auto& sib = _parent ? _parent->_children : gameObject()->scene()._roots;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    sib.insert(sib.begin(), this);
    if (_changeListener) _changeListener->OnTransformChanged();
}

// Looks at direct children only and, unlike Scene::Find, also returns inactive ones.
Transform* Transform::Find(std::string_view childName) const {
    for (Transform* c : _children)
        if (c->gameObject()->name() == childName) return c;
    return nullptr;
}

// A transform counts as a child of itself; a null ancestor gives false.
bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t; t = t->_parent)
        if (t == ancestor) return true;
    return false;
}

}  // namespace Orbel
