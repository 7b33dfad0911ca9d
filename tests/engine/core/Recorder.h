#pragma once
// A component that writes every lifecycle callback it gets into a shared journal as
// "<name>.<Callback>", so tests can assert on the exact order across objects.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace huddle_test {

// One frame at sixty frames a second.
inline constexpr float kFrame = 1.0f / 60.0f;

using Journal = std::vector<std::string>;

class Recorder : public Orbel::Component {
public:
    Recorder(Journal* journal, std::string name, bool frames = true)
        : _journal(journal), _name(std::move(name)), _frames(frames) {}

    void Awake() override { Note("Awake", onAwake); }
    void OnEnable() override { Note("OnEnable", onEnable); }
    void Start() override { Note("Start", onStart); }
    void FixedUpdate() override { Note("FixedUpdate", onFixedUpdate); }
    void Update() override { Note("Update", onUpdate); }
    void LateUpdate() override { Note("LateUpdate", onLateUpdate); }
    void OnDisable() override { Note("OnDisable", onDisable); }
    void OnDestroy() override { Note("OnDestroy", onDestroy); }
    void OnApplicationFocus(bool focus) override {
        _journal->push_back(_name + ".Focus" + (focus ? "1" : "0"));
    }
    bool WantsFrameCallbacks() const override { return _frames; }

    // Optional hooks run after the callback is noted.
    std::function<void()> onAwake, onEnable, onStart, onFixedUpdate, onUpdate, onLateUpdate, onDisable,
        onDestroy;

private:
    void Note(const char* what, const std::function<void()>& hook) {
        _journal->push_back(_name + "." + what);
        if (hook) hook();
    }
    Journal* _journal;
    std::string _name;
    bool _frames;
};

// Removes the per-frame entries, to compare the rest.
inline Journal WithoutFrames(const Journal& j) {
    Journal out;
    for (auto& e : j)
        if (e.find(".FixedUpdate") == std::string::npos && e.find(".Update") == std::string::npos &&
            e.find(".LateUpdate") == std::string::npos)
            out.push_back(e);
    return out;
}

}  // namespace huddle_test
