/*
 * Gives a component two states, told apart by whether _body is null. Without a body, setters store
 * values in fields or pass straight to the transform, and getters read them back from there. With
 * one, calls go to Box2D with the board's (x, z) as its (x, y) and turns about y negated.
 * Teleports and velocity changes reach the body at once, while the Move calls only record a target
 * and a flag for the next step. Mass, drag and gravity settings stay in fields as well, so they
 * outlast the body.
 */
#include "engine/physics/Rigidbody.h"

#include <box2d/box2d.h>

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"

namespace Orbel {

namespace {
b2Vec2 OnBoard(Vector3 v) {
    return b2Vec2(v.x, v.z);
}
}  // namespace

void Rigidbody::OnEnable() {
    _world = &scene().GetOrAddSystem<PhysicsWorld>();
    _world->AddBody(this);
}

void Rigidbody::OnDisable() {
    // _world is null if the component was never enabled, and then there is nothing to leave.
    if (_world) _world->RemoveBody(this);
}

void Rigidbody::SetIsKinematic(bool kinematic) {
    if (_isKinematic == kinematic) return;
    _isKinematic = kinematic;
    // A sweep begun under the old mode must not carry on under the new one, so its state is
    // dropped even when there is no body.
    _driven = false;
    _hasDriveFrom = false;
    if (!_body) return;
    // A kinematic body stays where it is put: it keeps no velocity of its own.
    _body->SetLinearVelocity(b2Vec2_zero);
    _body->SetAngularVelocity(0);
    _body->SetType(kinematic ? b2_kinematicBody : b2_dynamicBody);
    // Needed after SetType, because Box2D recomputes the mass from the shapes there and would lose
    // the authored _mass.
    ApplyMass();
    _body->SetAwake(true);
}

void Rigidbody::SetConstraints(RigidbodyConstraints constraints) {
    if (constraints != BoardConstraints) {
        // BoardConstraints is 4 + 16 + 64 = 84; even a set that adds to it, such as FreezeAll
        // (126), is refused.
        Log::Error(
            "Rigidbody on '{0}': constraints {1} are not supported; board bodies freeze their y position and "
            "their rotation about x and z (constraints {2}) and nothing else.",
            gameObject() ? gameObject()->name() : std::string("?"), static_cast<int>(constraints),
            static_cast<int>(BoardConstraints));
        return;
    }
    _constraints = constraints;
}

Vector3 Rigidbody::velocity() const {
    if (!_body) return _velocity;
    b2Vec2 v = _body->GetLinearVelocity();
    return {v.x, 0, v.y};
}

void Rigidbody::SetVelocity(Vector3 velocity) {
    if (!_body) {
        _velocity = Vector3(velocity.x, 0, velocity.z);
        return;
    }
    if (_isKinematic) return;
    _body->SetLinearVelocity(OnBoard(velocity));
}

Vector3 Rigidbody::angularVelocity() const {
    if (!_body) return {0, _angularVelocityY, 0};
    // Box2D's angle runs against the turn about y, so 2 radians per second in Box2D reads as -2
    // here; SetAngularVelocity negates it back.
    return {0, -_body->GetAngularVelocity(), 0};
}

void Rigidbody::SetAngularVelocity(Vector3 angularVelocity) {
    if (!_body) {
        _angularVelocityY = angularVelocity.y;
        return;
    }
    if (_isKinematic) return;
    _body->SetAngularVelocity(-angularVelocity.y);
}

void Rigidbody::AddVelocityChange(Vector3 change) {
    AddForce(change, ForceMode::VelocityChange);
}

void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
    if (_isKinematic) return;
    if (!_body) {
        // With no body there is no step to act over, so Force and Acceleration are dropped; the
        // two instant modes add to the stored velocity.
        if (mode == ForceMode::VelocityChange) _velocity += Vector3(force.x, 0, force.z);
        if (mode == ForceMode::Impulse) _velocity += Vector3(force.x, 0, force.z) / _mass;
        return;
    }
    b2Vec2 f = OnBoard(force);
    switch (mode) {
        case ForceMode::Force:
            _body->ApplyForceToCenter(f, true);
            break;
        case ForceMode::Acceleration:
            // Box2D divides a force by the mass, so multiplying by it first gives the same
            // acceleration to a light and a heavy body.
            _body->ApplyForceToCenter(_mass * f, true);
            break;
        case ForceMode::Impulse:
            // An impulse of 6 on a mass of 2 adds 3 to the speed. Changing the velocity directly
            // adds no spin.
            _body->SetLinearVelocity(_body->GetLinearVelocity() + (1.0f / _mass) * f);
            break;
        case ForceMode::VelocityChange:
            _body->SetLinearVelocity(_body->GetLinearVelocity() + f);
            break;
    }
}

Vector3 Rigidbody::position() const {
    if (!_body) return transform()->position();
    b2Vec2 p = _body->GetPosition();
    return {p.x, _y, p.y};
}

Quaternion Rigidbody::rotation() const {
    if (!_body) return transform()->rotation();
    Quaternion turn = PhysicsWorld::FromBoardAngle(_body->GetAngle());
    // The tilt is applied first and the turn about y after it; normalizing removes the rounding
    // error of the product.
    return _tilted ? glm::normalize(turn * _tilt) : turn;
}

void Rigidbody::SetPosition(Vector3 position) {
    if (!_body) {
        transform()->SetPosition(position);
        return;
    }
    // Box2D has no height, so it is kept here for position() to return.
    _y = position.y;
    // A teleport is no sweep: the place remembered as the start of one no longer counts.
    _hasDriveFrom = false;
    _body->SetTransform(OnBoard(position), _body->GetAngle());
    // SetTransform does not wake a sleeping body by itself.
    _body->SetAwake(true);
}

void Rigidbody::SetRotation(Quaternion rotation) {
    if (!_body) {
        transform()->SetRotation(rotation);
        return;
    }
    _hasDriveFrom = false;
    _body->SetTransform(_body->GetPosition(), PhysicsWorld::BoardAngle(rotation));
    _body->SetAwake(true);
}

// With a body, the height given is ignored and the last call before the step wins.
void Rigidbody::MovePosition(Vector3 position) {
    if (!_body) {
        transform()->SetPosition(position);
        return;
    }
    _hasMovePosition = true;
    _moveX = position.x;
    _moveZ = position.z;
}

void Rigidbody::MoveRotation(Quaternion rotation) {
    if (!_body) {
        transform()->SetRotation(rotation);
        return;
    }
    _hasMoveRotation = true;
    _moveAngle = PhysicsWorld::BoardAngle(rotation);
}

float Rigidbody::boardAngle() const {
    if (!_body) return PhysicsWorld::BoardAngle(transform()->rotation());
    return _body->GetAngle();
}

void Rigidbody::MoveBoardAngle(float angle) {
    if (!_body) {
        MoveRotation(PhysicsWorld::FromBoardAngle(angle));
        return;
    }
    // A round dynamic body asked to stay at its angle would be left as it is by the step: a
    // card that has finished turning back at rest costs nothing more.
    if (_turnsInPlace && !_isKinematic && !_hasMoveRotation && angle == _body->GetAngle()) return;
    _hasMoveRotation = true;
    _moveAngle = angle;
}

void Rigidbody::SetMass(float mass) {
    // Written as !(mass > 0) so that NaN fails too; isfinite then refuses infinity.
    if (!(mass > 0) || !std::isfinite(mass)) {
        Log::Error("Rigidbody on '{0}': mass {1} must be more than zero; it stays {2}.",
                   gameObject() ? gameObject()->name() : std::string("?"), mass, _mass);
        return;
    }
    _mass = mass;
    ApplyMass();
}

void Rigidbody::SetDrag(float drag) {
    if (!(drag >= 0) || !std::isfinite(drag)) {
        Log::Error("Rigidbody on '{0}': drag {1} must be zero or more; it stays {2}.",
                   gameObject() ? gameObject()->name() : std::string("?"), drag, _drag);
        return;
    }
    _drag = drag;
    if (_body) _body->SetLinearDamping(drag);
}

void Rigidbody::SetAngularDrag(float drag) {
    if (!(drag >= 0) || !std::isfinite(drag)) {
        Log::Error("Rigidbody on '{0}': angular drag {1} must be zero or more; it stays {2}.",
                   gameObject() ? gameObject()->name() : std::string("?"), drag, _angularDrag);
        return;
    }
    _angularDrag = drag;
    if (_body) _body->SetAngularDamping(drag);
}

void Rigidbody::SetUseGravity(bool use) {
    _useGravity = use;
    if (_body) {
        _body->SetGravityScale(use ? 1.0f : 0.0f);
        // A sleeping body is not integrated, so without waking it would hang in place after
        // gravity is turned on.
        _body->SetAwake(true);
    }
}

bool Rigidbody::IsSleeping() const {
    return _body && !_body->IsAwake();
}
void Rigidbody::Sleep() {
    if (_body) _body->SetAwake(false);
}
void Rigidbody::WakeUp() {
    if (_body) _body->SetAwake(true);
}

// Safe to call again at any time: the mass is rebuilt from the shapes first, so scaling never
// builds up.
void Rigidbody::ApplyMass() {
    if (!_body) return;
    if (_body->GetType() == b2_dynamicBody) {
        // Shapes give the spread of the mass (how hard the body is to turn); the authored mass
        // gives the amount.
        _body->ResetMassData();
        b2MassData md;
        _body->GetMassData(&md);
        if (md.mass > 0) {
            // With shapes weighing 2 and an authored mass of 3, k is 1.5 and the inertia grows by
            // the same factor, while the centre stays where the shapes put it.
            float k = _mass / md.mass;
            md.mass = _mass;
            md.I *= k;
        } else {
            md.mass = _mass;
            md.center.SetZero();
            // Half the mass times the radius squared: 0.5 * 0.25 = 0.125. Without it a body whose
            // shapes have no mass would have no inertia to turn with.
            md.I = 0.125f * _mass;  // a disc of radius 0.5
        }
        _body->SetMassData(&md);
    }
    // Every change of the body's shapes comes through here.
    _turnsInPlace = PhysicsWorld::TurnsInPlace(_body);
}

}  // namespace Orbel
