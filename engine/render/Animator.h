#pragma once
// Animator state of a model: float and bool parameters and a named current state.
//
// Parameters are addressed by integer ids made from their names with StringToHash, so a card
// class computes its ids once and sets them every physics step without touching strings. Ids
// are a fixed hash of the name's bytes: the same in every run and on every machine. A
// parameter exists from the first time it is set; reading one that was never set gives 0 /
// false. The state machine itself is content: Play() names the state to show and the looks
// that draw the model read the parameters, the state name and the time spent in it.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"

namespace Orbel {

class Animator : public Component {
public:
    // The parameter id of a name (see above).
    static int StringToHash(std::string_view name);

    // Sets or reads a float parameter by id or by name (0 when never set).
    void SetFloat(int id, float value);
    void SetFloat(std::string_view name, float value) { SetFloat(StringToHash(name), value); }
    float GetFloat(int id) const;
    float GetFloat(std::string_view name) const { return GetFloat(StringToHash(name)); }

    // The same for bool parameters (false when never set).
    void SetBool(int id, bool value);
    void SetBool(std::string_view name, bool value) { SetBool(StringToHash(name), value); }
    bool GetBool(int id) const;
    bool GetBool(std::string_view name) const { return GetBool(StringToHash(name)); }

    // Whether a parameter of that kind has been set on this animator.
    bool HasFloat(int id) const { return FindFloat(id) != nullptr; }
    bool HasBool(int id) const { return FindBool(id) != nullptr; }

    // Switches to the named state and restarts its clock (also when it is the current state,
    // as a replay does).
    void Play(std::string_view stateName);
    // "" until the first Play.
    const std::string& currentStateName() const { return _stateName; }
    bool IsInState(std::string_view stateName) const { return _stateName == stateName; }
    // Game seconds spent in the current state, scaled by speed(); frozen while disabled.
    float stateTime() const { return _stateTime; }

    // How fast stateTime runs (1 = game time).
    float speed() const { return _speed; }
    void SetSpeed(float speed) { _speed = speed; }

    // Advances stateTime by the frame's game time.
    void Update() override;
    unsigned FrameCallbacks() const override { return Frame; }

private:
    template <typename T>
    struct Parameter {
        int id;
        T value;
    };
    const Parameter<float>* FindFloat(int id) const;
    const Parameter<bool>* FindBool(int id) const;

    // A handful of parameters per model: a flat list beats a map here.
    std::vector<Parameter<float>> _floats;
    std::vector<Parameter<bool>> _bools;
    std::string _stateName;
    float _stateTime = 0;
    float _speed = 1;
};

}  // namespace Orbel
