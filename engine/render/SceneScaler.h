#pragma once
// The 3D scene drawn into a picture of fewer pixels than the screen, then stretched over the
// whole screen with filtering, under the interface and the text, which are drawn at the
// screen's own pixels (see Renderer::SetRenderScale). Only engine/render uses it: it talks GL.
#include "engine/core/Math.h"
#include "engine/render/Gl.h"

namespace Orbel {

class SceneScaler {
public:
    SceneScaler() = default;
    // Warning: deletes GL objects, so the context must still be current.
    ~SceneScaler();
    SceneScaler(const SceneScaler&) = delete;
    SceneScaler& operator=(const SceneScaler&) = delete;

    // The size the scene is drawn at for a screen of `screen` pixels at `scale` of them each
    // way (rounded up, so never less than that share; the screen's own size at 1 or more).
    static Vector2Int SceneSize(Vector2Int screen, float scale);

    // Draws from now on into a picture of `size` pixels, colour and depth (made, or made again
    // at a new size), with the viewport set to it. False, logged once, when GL gives no such
    // framebuffer: the scene is then drawn on the screen, and so are later frames'.
    bool Begin(Vector2Int size);
    // Draws on the framebuffer that was bound at Begin again, `screen` pixels, and covers the
    // whole of it with the picture (no blending, no depth): one draw call.
    void Stretch(Vector2Int screen);
    // Whether Begin gave up for good.
    bool failed() const { return _failed; }

private:
    void Delete();
    bool _failed = false;
    GLuint _program = 0, _fbo = 0, _color = 0, _depth = 0, _vao = 0;
    GLint _screenFbo = 0;
    Vector2Int _size{0};
};

}  // namespace Orbel
