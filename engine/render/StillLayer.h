#pragma once
// The kept picture of the still renderers (the floor, walls, the land round the board): drawn
// into a colour and depth target of its own, then its colour copied over the whole screen by
// every frame whose still key (MeshBatches::stillKey) matches the one it was drawn from, instead
// of drawing them again. Copying it gives the screen the colours drawing them would have; the
// renderer draws their depth alone after it, so what comes next hides behind a wall as before.
//
// Where GL offers them, the picture is drawn with several samples a pixel into buffers of its
// own, then resolved into the picture: it is drawn again only when the camera or a still
// renderer changes, so the slanted edges of the walls, the joints where walls meet the floor and
// the props round the board come out smooth for the price of one resolve, and the frames that
// copy it pay nothing. At four samples those buffers hold four times the picture's colour and
// depth (about 95 MB at a phone's 1170 x 2532), so they are freed once the picture has stood
// unchanged for kSampledFrames frames; kept while it is redrawn now and then (camera shakes),
// since making them again costs a software GL far more than drawing the picture (measured at
// 720 x 1280, the picture redrawn every other frame: 17 ms a frame for the still pass when they
// were made anew each time, against 3.4 ms drawing it with one sample).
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
    // Samples a pixel the picture is drawn with where GL offers them (4 by default, from the
    // start HUDDLE_STILL_SAMPLES=N; 1 draws it as the moving renderers are, smoothed in the
    // shaders). Set, the picture is drawn again on the next frame.
    void SetSamples(int samples);
    // Whether the redraw under way draws into multisampled buffers (GL smooths the edges).
    bool multisampled() const { return _drawingSampled; }
    // The samples a pixel of the last redraw (1 without multisampling).
    int lastSamples() const { return _lastSamples; }
    static constexpr int kSampledFrames = 600;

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
    // The multisampled buffers at the picture's size; false when there are to be none (one
    // sample asked for, or GL gives none: logged once, and one sample from then on).
    bool EnsureSampled();
    void DeleteSampled();

    bool _enabled = true;
    bool _failed = false;
    GLuint _program = 0, _fbo = 0, _color = 0, _depth = 0;
    GLint _screen = 0;  // the framebuffer bound before BeginRedraw
    Vector2Int _size{0};
    std::vector<uint8_t> _keptKey;
    int _samples = 4;
    GLuint _sampledFbo = 0, _sampledColor = 0, _sampledDepth = 0;
    int _sampledCount = 0;  // the samples those buffers have
    bool _drawingSampled = false;
    int _lastSamples = 1;
    int _framesSinceRedraw = 0;
};

}  // namespace Orbel
