/*
 * Drives the frame loop on top of whichever backend implements the virtual calls, and encodes
 * pictures as PNG. Run repeats RunFrame, which reads events, ticks the scene with the backend's
 * frame time, presents and then waits. The quit flag, shared with the backend, ends the loop.
 */
#include "engine/platform/Platform.h"

#include <stb_image_write.h>

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"

namespace Orbel {

bool Platform::RunFrame(Scene& scene) {
    // The events read now are this scene's (Input acts on the current scene).
    scene.MakeCurrent();
    // A quit read here ends the frame before the observer, the tick and the present.
    if (!PumpEvents()) return false;
    scene.GetOrAddSystem<InputSystem>();
    const float frameSeconds = NextFrameSeconds();
    if (frameObserver) frameObserver(frameSeconds);
    scene.Tick(frameSeconds);
    Present(scene);
    WaitForNextFrame();
    return !_quit;
}

int Platform::Run(Scene& scene, int maxFrames, const std::function<void(int)>& beforeFrame) {
    int frames = 0;
    while (maxFrames <= 0 || frames < maxFrames) {
        if (beforeFrame) beforeFrame(frames);
        // A Quit made inside beforeFrame stops here, so that frame is neither run nor counted.
        if (_quit) break;
        bool keepGoing = RunFrame(scene);
        ++frames;
        if (!keepGoing) break;
    }
    return frames;
}

bool WritePng(const std::string& path, Vector2Int size, const std::vector<uint8_t>& rgba) {
    // Widened to size_t before multiplying, so a large picture cannot overflow int; 720x1280 needs
    // 3,686,400 bytes.
    if (size.x <= 0 || size.y <= 0 || rgba.size() < static_cast<size_t>(size.x) * size.y * 4) {
        Log::Error("Screenshot {0} not written: no picture to save.", path);
        return false;
    }
    // Encoded in memory, then written whole: a full disk never leaves half a picture.
    std::string png;
    auto append = [](void* context, void* data, int bytes) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(bytes));
    };
    if (!stbi_write_png_to_func(append, &png, size.x, size.y, 4, rgba.data(), size.x * 4)) {
        Log::Error("Screenshot {0} could not be written.", path);
        return false;
    }
    std::string error;
    if (!Files::WriteWhole(path, png, error)) {
        Log::Error("Screenshot {0} could not be written: {1}.", path, error);
        return false;
    }
    return true;
}

}  // namespace Orbel
