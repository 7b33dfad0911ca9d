#pragma once
// The colours behind the world: the backdrop runs from `top` at the top of the screen to
// `bottom` at its foot. The backdrop enabled last wins; with none, the camera's background
// colour and the lighting's bottom colour are used.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Orbel {

class Backdrop : public Component {
public:
    Color top{0.58f, 0.80f, 0.93f, 1};
    Color bottom{0.99f, 0.89f, 0.80f, 1};

    // The backdrop enabled last, of any scene; none when no backdrop is enabled.
    static const Backdrop* Current() { return List().empty() ? nullptr : List().back(); }
    void OnEnable() override { List().push_back(this); }
    void OnDisable() override { std::erase(List(), this); }
    ~Backdrop() override { std::erase(List(), this); }
    bool WantsFrameCallbacks() const override { return false; }

private:
    static std::vector<Backdrop*>& List() {
        thread_local std::vector<Backdrop*> list;  // of this thread's scenes
        return list;
    }
};

}  // namespace Orbel
