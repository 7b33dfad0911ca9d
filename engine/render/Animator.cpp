/*
 * Floats and bools sit in two separate flat lists searched by id, so one id can hold both a float
 * and a bool. Setters overwrite the match or append, and nothing removes an entry. Play and Update
 * share the state clock.
 */
#include "engine/render/Animator.h"

#include <cstdint>

#include "engine/core/Scene.h"

namespace Orbel {

int Animator::StringToHash(std::string_view name) {
    // 32-bit FNV-1a over the name's bytes: fixed, so ids never change between runs or builds.
    uint32_t h = 2166136261u;
    for (char c : name) {
        // The cast stops bytes of 0x80 and above from being sign-extended where char is signed,
        // which would give other ids there.
        h ^= static_cast<uint8_t>(c);
        h *= 16777619u;
    }
    return static_cast<int>(h);
}

void Animator::SetFloat(int id, float value) {
    for (auto& p : _floats)
        if (p.id == id) {
            p.value = value;
            return;
        }
    _floats.push_back({id, value});
}

float Animator::GetFloat(int id) const {
    const auto* p = FindFloat(id);
    return p ? p->value : 0.0f;
}

void Animator::SetBool(int id, bool value) {
    for (auto& p : _bools)
        if (p.id == id) {
            p.value = value;
            return;
        }
    _bools.push_back({id, value});
}

bool Animator::GetBool(int id) const {
    const auto* p = FindBool(id);
    return p ? p->value : false;
}

// The pointer holds only until a set appends to the list, so use it at once.
const Animator::Parameter<float>* Animator::FindFloat(int id) const {
    for (const auto& p : _floats)
        if (p.id == id) return &p;
    return nullptr;
}

const Animator::Parameter<bool>* Animator::FindBool(int id) const {
    for (const auto& p : _bools)
        if (p.id == id) return &p;
    return nullptr;
}

void Animator::Play(std::string_view stateName) {
    _stateName = std::string(stateName);
    _stateTime = 0;
}

void Animator::Update() {
    _stateTime += Time::deltaTime() * _speed;
}

}  // namespace Orbel
