#pragma once
// A body the physics moves. Bodies live on the board: their height is frozen and they turn
// only about y, so the world is two-dimensional underneath (x and z of the board).
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

class b2Body;

namespace Orbel {

class Collider;
class PhysicsWorld;

enum class RigidbodyConstraints : int {
    None = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezePosition = 14,
    FreezeRotation = 112,
    FreezeAll = 126,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<int>(a) & static_cast<int>(b));
}

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

class Rigidbody : public Component {
public:
    // The only constraints a board body can have: height frozen, turning only about y.
    static constexpr RigidbodyConstraints BoardConstraints = RigidbodyConstraints::FreezePositionY |
                                                             RigidbodyConstraints::FreezeRotationX |
                                                             RigidbodyConstraints::FreezeRotationZ;

    // A kinematic body ignores forces and contacts and stays where it is put; moving its
    // transform sweeps it there during the next step, pushing dynamic bodies in its way.
    bool isKinematic() const { return _isKinematic; }
    void SetIsKinematic(bool kinematic);

    // The frozen axes of movement and turning.
    RigidbodyConstraints constraints() const { return _constraints; }
    // Accepts only BoardConstraints; anything else is refused with an error and nothing changes.
    void SetConstraints(RigidbodyConstraints constraints);

    // Velocity on the board (y is always 0; a y given is ignored).
    Vector3 velocity() const;
    void SetVelocity(Vector3 velocity);
    // Radians per second about y (x and z are always 0).
    Vector3 angularVelocity() const;
    void SetAngularVelocity(Vector3 angularVelocity);
    // Changes the velocity at once, whatever the mass.
    void AddVelocityChange(Vector3 change);
    // Force and Acceleration act during the next step; Impulse and VelocityChange at once.
    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);

    // Where the physics has the body now (ahead of the transform until the step writes it).
    Vector3 position() const;
    Quaternion rotation() const;
    // Teleports the body now.
    void SetPosition(Vector3 position);
    void SetRotation(Quaternion rotation);
    // Moves the body during the next step: a kinematic body sweeps there, a dynamic one is
    // placed there. Only the turn about y of a rotation is kept.
    void MovePosition(Vector3 position);
    void MoveRotation(Quaternion rotation);
    // The turn about y alone, as the board angle of PhysicsWorld::BoardAngle: read it, or turn
    // the body there during the next step (MoveRotation without building a rotation).
    float boardAngle() const;
    void MoveBoardAngle(float angle);

    // Mass in kilograms; only values above zero are taken (else an error, and it stays).
    float mass() const { return _mass; }
    void SetMass(float mass);
    // Linear and angular drag slow the body down each step (0: none).
    float drag() const { return _drag; }
    void SetDrag(float drag);
    float angularDrag() const { return _angularDrag; }
    void SetAngularDrag(float drag);
    bool useGravity() const { return _useGravity; }
    void SetUseGravity(bool use);

    // A body at rest falls asleep and costs nothing until something touches or moves it.
    bool IsSleeping() const;
    void Sleep();
    void WakeUp();

    void OnEnable() override;
    void OnDisable() override;
    bool WantsFrameCallbacks() const override { return false; }

private:
    friend class PhysicsWorld;
    friend class Collider;

    void ApplyMass();

    b2Body* _body = nullptr;
    PhysicsWorld* _world = nullptr;
    int _slot = -1;
    std::vector<Collider*> _colliders;

    bool _isKinematic = false;
    bool _useGravity = true;
    RigidbodyConstraints _constraints = BoardConstraints;
    float _mass = 1.0f;
    float _drag = 0.5f;
    float _angularDrag = 0.5f;
    // Velocity given while the body is not in the world; it starts with it.
    Vector3 _velocity{0};
    float _angularVelocityY = 0;

    // What the world last synced with the transform.
    uint64_t _syncedVersion = 0;
    float _y = 0;
    Quaternion _tilt{1, 0, 0, 0};  // the part of the rotation that is not the turn about y
    bool _tilted = false;
    float _lastX = 0, _lastZ = 0, _lastAngle = 0;
    // Moves asked for the next step.
    bool _hasMovePosition = false, _hasMoveRotation = false;
    float _moveX = 0, _moveZ = 0, _moveAngle = 0;
    // A kinematic sweep in progress during a step.
    bool _driven = false, _driveWritesBack = false;
    float _driveX = 0, _driveZ = 0, _driveAngle = 0;
    // Where a kinematic body was before a query had to show it at its new place early.
    bool _hasDriveFrom = false;
    float _fromX = 0, _fromZ = 0, _fromAngle = 0;
    // Every shape is a circle on the centre of mass (PhysicsWorld::TurnsInPlace).
    bool _turnsInPlace = false;
};

}  // namespace Orbel
