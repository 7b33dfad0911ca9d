#pragma once
// Position, rotation and scale of a game object, local to its parent.
//
// Convention: left-handed world, x right, y up, z forward (away from a default camera).
// Euler angles are degrees applied z, then x, then y. A look rotation turns +z onto the
// forward direction with y up. See engine/core/Math.h.
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Orbel {

//
// Every game object has exactly one transform, part of the object; parents do not own their
// children (the scene owns all objects), and destroying a parent destroys its subtree.
class Transform : public Component {
public:
    // Placement relative to the parent (to the world for a root).
    Vector3 localPosition() const { return _localPosition; }
    Quaternion localRotation() const { return _localRotation; }
    Vector3 localScale() const { return _localScale; }
    Vector3 localEulerAngles() const { return Math::ToEuler(_localRotation); }
    void SetLocalPosition(Vector3 p);
    void SetLocalRotation(Quaternion q);
    void SetLocalScale(Vector3 s);
    void SetLocalEulerAngles(Vector3 degrees) { SetLocalRotation(Math::Euler(degrees)); }

    // Placement in the world (through every parent), and its setters.
    Vector3 position() const;
    Quaternion rotation() const;
    Vector3 eulerAngles() const { return Math::ToEuler(rotation()); }
    // World scale as the product of the scales up the chain (exact without rotated shears).
    Vector3 lossyScale() const;
    void SetPosition(Vector3 p);
    void SetRotation(Quaternion q);
    void SetEulerAngles(Vector3 degrees) { SetRotation(Math::Euler(degrees)); }
    void SetPositionAndRotation(Vector3 p, Quaternion q);

    // World directions of the local +z, +x and +y.
    Vector3 forward() const { return rotation() * Vector3(0, 0, 1); }
    Vector3 right() const { return rotation() * Vector3(1, 0, 0); }
    Vector3 up() const { return rotation() * Vector3(0, 1, 0); }

    // Local space to world space and back.
    Matrix4 localToWorldMatrix() const;
    Matrix4 worldToLocalMatrix() const;
    // A local point to the world and back (position, rotation and scale).
    Vector3 TransformPoint(Vector3 p) const;
    Vector3 InverseTransformPoint(Vector3 p) const;
    // A local direction to the world and back (rotation only).
    Vector3 TransformDirection(Vector3 d) const { return rotation() * d; }
    Vector3 InverseTransformDirection(Vector3 d) const { return glm::inverse(rotation()) * d; }
    // A local vector to the world (rotation and scale, no position).
    Vector3 TransformVector(Vector3 v) const;

    // The parent, or null for a root.
    Transform* parent() const { return _parent; }
    // Re-parents; with worldPositionStays the world placement is kept, else the local one.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    // The children in order.
    // Warning: GetChild does not check `index`.
    int childCount() const { return static_cast<int>(_children.size()); }
    Transform* GetChild(int index) const { return _children[index]; }
    const std::vector<Transform*>& children() const { return _children; }
    // Place among the parent's children (or the roots), and moves to the end or the front.
    int GetSiblingIndex() const;
    void SetAsLastSibling();
    void SetAsFirstSibling();
    // The direct child with this object name, or null.
    Transform* Find(std::string_view childName) const;
    // Whether `ancestor` is this transform or one of its parents.
    bool IsChildOf(const Transform* ancestor) const;

    // Grows whenever this transform or any ancestor changes; used to notice moves made outside
    // the physics step.
    uint64_t version() const { return _parent ? _version + _parent->version() : _version; }
    // Grows with every change of any transform: a system that mirrors transforms (physics)
    // skips its walk when nothing has changed since it last looked.
    static uint64_t ChangeCount() { return _changeCount; }

    // One component of the object may ask to hear every change of this transform (its local
    // placement, its parent, its sibling order): interface elements cache their layout and
    // recompute it only when told. None by default.
    void SetChangeListener(Component* listener) { _changeListener = listener; }
    Component* changeListener() const { return _changeListener; }

    bool WantsFrameCallbacks() const override { return false; }

private:
    friend class GameObject;
    friend class Scene;
    void Touch();
    void DetachFromParent();
    // At the world's origin, unturned and unscaled, and so is every parent: its children's
    // local placement is their world placement, so reading or setting it needs no trip through
    // the parents (the pool object that every card hangs under is such a transform).
    bool IsPlainChain() const {
        for (const Transform* t = this; t; t = t->_parent)
            if (!(t->_localPosition == Vector3(0) && t->_localRotation == Quaternion(1, 0, 0, 0) &&
                  t->_localScale == Vector3(1)))
                return false;
        return true;
    }

    Vector3 _localPosition{0};
    Quaternion _localRotation{1, 0, 0, 0};
    Vector3 _localScale{1};
    Transform* _parent = nullptr;
    std::vector<Transform*> _children;
    uint64_t _version = 1;
    Component* _changeListener = nullptr;
    static inline thread_local uint64_t _changeCount = 0;  // of this thread's scenes
};

}  // namespace Orbel
