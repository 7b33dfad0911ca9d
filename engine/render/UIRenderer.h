#pragma once
// The interface's drawing pass: uploads what changed in the atlas and draws a frame's batch
// over the 3D scene, one GL draw per batch command (an atlas page or a mask change) and, within
// it, per run of quads that need the same program (pictures and glyphs, or shapes), with the
// scissor for masks. Buffers are reused from frame to frame; a steady frame allocates nothing.
//
// Needs a current OpenGL 3.3 core (or GLES 3.0) context; this header includes no GL.
#include <memory>
#include <string>

#include "engine/core/Math.h"

namespace Orbel {

class UIAtlas;
class UIBatch;

class UIRenderer {
public:
    // Owned by the Renderer; makes no GL call until Initialize.
    // Warning: the destructor deletes GL objects, so the context must still be current.
    UIRenderer();
    ~UIRenderer();
    UIRenderer(const UIRenderer&) = delete;
    UIRenderer& operator=(const UIRenderer&) = delete;

    // Compiles the shader and makes the buffers; false with the reason when GL refuses.
    // Warning: needs a current GL context; Draw is valid only after it succeeded.
    bool Initialize(std::string& error);
    bool IsInitialized() const;

    // Draws `batch` into the current framebuffer (its viewport set to the batch's) and returns
    // the number of draw calls.
    // Uploads the atlas's dirty rows first and marks them clean.
    int Draw(const UIBatch& batch, UIAtlas& atlas);

    // Every quad drawn by the program with every part (see Renderer::SetInterfaceOneProgram).
    void SetOneProgram(bool on);

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace Orbel
