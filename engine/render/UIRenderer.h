#pragma once
// The interface's drawing pass: uploads what changed in the atlas and draws a frame's batch
// over the 3D scene, one GL draw per batch command (an atlas page or a mask change), with the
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
    UIRenderer();
    ~UIRenderer();
    UIRenderer(const UIRenderer&) = delete;
    UIRenderer& operator=(const UIRenderer&) = delete;

    // Compiles the shader and makes the buffers; false with the reason when GL refuses.
    bool Initialize(std::string& error);
    bool IsInitialized() const;

    // Draws `batch` into the current framebuffer (its viewport set to the batch's) and returns
    // the number of draw calls.
    int Draw(const UIBatch& batch, UIAtlas& atlas);

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace Orbel
