#pragma once
// The kept picture of the still renderers (the floor, walls, the land round the board): drawn
// into a colour and depth target of its own, then its colour copied over the whole screen by
// every frame whose still key (MeshBatches::stillKey) matches the one it was drawn from, instead
// of drawing them again. Copying it gives the screen the colours drawing them would have; the
// renderer draws their depth alone after it, so what comes next hides behind a wall as before.
//
// Needs a current GL context for everything but the constructor and the switch.
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Gl.h"

namespace Orbel {

class StillLayer {
public:
    // On by default, off from the start with HUDDLE_KEEP_STILL_LAYER=0 (then every renderer is
    // drawn every frame: the same picture, slower).
    StillLayer();
    ~StillLayer();
    StillLayer(const StillLayer&) = delete;
    StillLayer& operator=(const StillLayer&) = delete;

    bool enabled() const { return _enabled; }
    void SetEnabled(bool on);

    // Whether a frame of `size` can keep the picture: the target made or remade at that size;
    // false (logged once) when GL cannot make one, and frames then draw every renderer.
    bool Ensure(Vector2Int size);
    // Whether the picture was drawn from `key`.
    bool Holds(const std::vector<uint8_t>& key) const { return _keptKey == key; }
    // Draws into the target, cleared, until EndRedraw goes back to the framebuffer that was
    // bound; the picture then holds `key`.
    void BeginRedraw(const std::vector<uint8_t>& key);
    void EndRedraw();
    // Copies the picture's colour over every pixel of the bound framebuffer (depth test and
    // depth writes then left off). `emptyVao`: a vertex array with nothing bound.
    void CopyToScreen(GLuint emptyVao);

private:
    void DeleteTarget();

    bool _enabled = true;
    bool _failed = false;
    GLuint _program = 0, _fbo = 0, _color = 0, _depth = 0;
    GLint _screen = 0;  // the framebuffer bound before BeginRedraw
    Vector2Int _size{0};
    std::vector<uint8_t> _keptKey;
};

}  // namespace Orbel
