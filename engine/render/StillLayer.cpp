/*
 * Keeps one drawn picture in an offscreen colour and depth target and paints it back onto the
 * bound framebuffer. Ensure has to succeed first, since it makes the program and the target that
 * the other steps use; when Holds is then false for the frame's key, the drawing goes between
 * BeginRedraw and EndRedraw, and CopyToScreen follows. The kept key ties these together: whatever
 * makes the picture outdated clears it, which forces a redraw. The multisampled buffers are made
 * on demand by a redraw and freed separately from the target.
 */
#include "engine/render/StillLayer.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "engine/core/Log.h"
#include "engine/render/GlProgram.h"
#include "engine/render/Shaders.h"

namespace Orbel {

StillLayer::StillLayer() {
    const char* v = std::getenv("HUDDLE_KEEP_STILL_LAYER");
    // Only the first character counts: unset, empty or "1" leaves the layer on, "0" turns it off.
    _enabled = !(v && v[0] == '0');
    if (const char* samples = std::getenv("HUDDLE_STILL_SAMPLES"); samples && *samples)
        _samples = std::max(1, std::atoi(samples));
}

StillLayer::~StillLayer() {
    DeleteTarget();
    if (_program) glDeleteProgram(_program);
}

void StillLayer::SetEnabled(bool on) {
    _enabled = on;
    // The GL objects stay allocated; forgetting the key means a picture from before the switch is
    // not reused once the layer is on again.
    if (!on) _keptKey.clear();
}

void StillLayer::SetSamples(int samples) {
    _samples = std::max(1, samples);
    DeleteSampled();
    _keptKey.clear();
}

void StillLayer::DeleteTarget() {
    if (_fbo) glDeleteFramebuffers(1, &_fbo);
    if (_color) glDeleteTextures(1, &_color);
    if (_depth) glDeleteTextures(1, &_depth);
    _fbo = _color = _depth = 0;
    _size = Vector2Int(0);
    _keptKey.clear();
    // These buffers were made at the old size, and the resolve needs both sides to match, so they
    // go with the target.
    DeleteSampled();
}

void StillLayer::DeleteSampled() {
    if (_sampledFbo) glDeleteFramebuffers(1, &_sampledFbo);
    if (_sampledColor) glDeleteRenderbuffers(1, &_sampledColor);
    if (_sampledDepth) glDeleteRenderbuffers(1, &_sampledDepth);
    _sampledFbo = _sampledColor = _sampledDepth = 0;
}

bool StillLayer::EnsureSampled() {
    if (_sampledFbo) return true;
    if (_samples <= 1) return false;
    GLint most = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    // Asked for 8 where GL allows 4, this makes 4; _samples keeps the 8, and _sampledCount records
    // the 4.
    const int samples = std::min(_samples, static_cast<int>(most));
    if (samples <= 1) {
        _samples = 1;
        Log::Info("The floor and walls are kept with one sample a pixel: GL offers no multisampling.");
        return false;
    }
    GLint screen = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &screen);
    auto makeBuffer = [&](GLuint& buffer, GLenum format) {
        glGenRenderbuffers(1, &buffer);
        glBindRenderbuffer(GL_RENDERBUFFER, buffer);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, _size.x, _size.y);
    };
    makeBuffer(_sampledColor, GL_RGBA8);
    makeBuffer(_sampledDepth, GL_DEPTH_COMPONENT24);
    glGenFramebuffers(1, &_sampledFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, _sampledFbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _sampledColor);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _sampledDepth);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(screen));
    if (status == GL_FRAMEBUFFER_COMPLETE && glGetError() == GL_NO_ERROR) {
        _sampledCount = samples;
        return true;
    }
    DeleteSampled();
    // With one sample remembered, later calls return early instead of trying and logging again on
    // each redraw.
    _samples = 1;
    Log::Info("The floor and walls are kept with one sample a pixel: GL gives no {0}-sample framebuffer "
              "(status {1}).",
              samples, status);
    return false;
}

bool StillLayer::Ensure(Vector2Int size) {
    // A failure is final for this object: no later size is tried, so a broken driver costs one
    // attempt and one log line.
    if (_failed) return false;
    if (_fbo && _size == size) return true;
    DeleteTarget();
    if (!_program) {
        const std::string prefix = Gl::ShaderVersionLine();
        std::string error;
        _program = LinkShaderProgram(prefix + Shaders::BackdropVertex, prefix + Shaders::StillLayerFragment,
                                     "still layer ", error);
        if (!_program) {
            _failed = true;
            Log::Error("The floor and walls are drawn every frame: {0}", error);
            return false;
        }
        glUseProgram(_program);
        glUniform1i(glGetUniformLocation(_program, "uColor"), 0);
    }
    GLint screen = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &screen);
    auto makeTexture = [&](GLuint& texture, GLenum internalFormat, GLenum format, GLenum type) {
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), size.x, size.y, 0, format, type, nullptr);
        // The texture has no mipmaps, so the default minifying filter would leave it incomplete
        // and unreadable; nearest also copies texels unblended.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    };
    makeTexture(_color, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    makeTexture(_depth, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT);
    glGenFramebuffers(1, &_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _color, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, _depth, 0);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(screen));
    if (status != GL_FRAMEBUFFER_COMPLETE || glGetError() != GL_NO_ERROR) {
        DeleteTarget();
        _failed = true;
        Log::Error("The floor and walls are drawn every frame: GL gives no framebuffer to keep them in "
                   "(status {0}).",
                   status);
        return false;
    }
    _size = size;
    return true;
}

void StillLayer::BeginRedraw(const std::vector<uint8_t>& key) {
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &_screen);
    _drawingSampled = EnsureSampled();
    _lastSamples = _drawingSampled ? _sampledCount : 1;
    glBindFramebuffer(GL_FRAMEBUFFER, _drawingSampled ? _sampledFbo : _fbo);
    // glClear obeys the depth mask, and CopyToScreen leaves it off; without this line the old
    // depth would survive the clear and hide new drawing.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    _keptKey = key;
    _framesSinceRedraw = 0;
}

void StillLayer::EndRedraw() {
    if (_drawingSampled) {
        // Resolved into the picture: its colour is all a frame copies.
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, _fbo);
        glBlitFramebuffer(0, 0, _size.x, _size.y, 0, 0, _size.x, _size.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        _drawingSampled = false;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_screen));
}

void StillLayer::CopyToScreen(GLuint emptyVao) {
    // Every pixel's colour replaced, no blending, no depth.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glUseProgram(_program);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, _color);
    // No vertex attributes are supplied, so the vertex shader has to derive the three corners from
    // the vertex number alone.
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    // BeginRedraw resets the count, so the 601st copy after a redraw frees the buffers; further
    // copies find zero names and delete nothing.
    if (++_framesSinceRedraw > kSampledFrames) DeleteSampled();
}

}  // namespace Orbel
