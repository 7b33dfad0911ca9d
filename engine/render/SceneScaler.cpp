/*
 * Draws the scene into an off-screen framebuffer, then stretches that picture over the framebuffer
 * that was bound before. Begin saves the earlier binding, builds the program once and the
 * attachments whenever the size changes, and leaves the off-screen target bound for the scene's
 * draws. Stretch relies on the saved binding, the program and the colour texture, so it must
 * follow a Begin that returned true. A failure in Begin frees the attachments and sets a flag that
 * makes later calls return false at once.
 */
#include "engine/render/SceneScaler.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/render/GlProgram.h"
#include "engine/render/Shaders.h"

namespace Orbel {

// Delete frees only what depends on the size; the program and the vertex array outlive size
// changes and are freed here.
SceneScaler::~SceneScaler() {
    Delete();
    if (_program) glDeleteProgram(_program);
    if (_vao) glDeleteVertexArrays(1, &_vao);
}

// Zeroing the names makes a second call harmless and makes Begin's test of _fbo build the
// attachments again. The program, the saved binding and _failed are left alone.
void SceneScaler::Delete() {
    if (_fbo) glDeleteFramebuffers(1, &_fbo);
    if (_color) glDeleteTextures(1, &_color);
    if (_depth) glDeleteRenderbuffers(1, &_depth);
    _fbo = _color = _depth = 0;
    _size = Vector2Int(0);
}

Vector2Int SceneScaler::SceneSize(Vector2Int screen, float scale) {
    // Written as a negated comparison so that a NaN scale, for which every comparison is false,
    // also gives the screen's own size.
    if (!(scale < 1.0f)) return screen;
    scale = std::max(scale, 0.01f);
    // The small subtraction keeps a product a hair above a whole number from being rounded up to
    // the next one: 1000 at 0.5 gives 499.999 and so 500, while 1001 gives 500.499 and so 501. A
    // tiny screen still gets a pixel: 3 at 0.01 gives 0.029 and so 1.
    return glm::clamp(Vector2Int(static_cast<int>(std::ceil(static_cast<float>(screen.x) * scale - 1e-3f)),
                                 static_cast<int>(std::ceil(static_cast<float>(screen.y) * scale - 1e-3f))),
                      Vector2Int(1), screen);
}

bool SceneScaler::Begin(Vector2Int size) {
    // Returns before any GL call, so the caller's framebuffer and viewport stay as they were.
    if (_failed) return false;
    // Read again on each call, since the target need not be framebuffer 0 and may differ between
    // frames.
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &_screenFbo);
    auto giveUp = [&](const std::string& why) {
        // Deleting a bound framebuffer resets the binding to 0, so the saved one is bound again
        // only after this.
        Delete();
        _failed = true;
        Log::Error("The board is drawn at the screen's full size: {0}", why);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_screenFbo));
        return false;
    };
    if (!_program) {
        // The reference pass's shader: the full-screen triangle, one filtered fetch a pixel.
        const std::string prefix = Gl::ShaderVersionLine();
        std::string error;
        _program = LinkShaderProgram(prefix + Shaders::BackdropVertex, prefix + Shaders::ReferenceFragment,
                                     "scaled scene ", error);
        if (!_program) return giveUp(error);
        glUseProgram(_program);
        // A uniform's value stays with its program, so the texture unit is set once here;
        // glUniform1i acts on the program in use, hence the glUseProgram before it.
        glUniform1i(glGetUniformLocation(_program, "uPicture"), 0);
        // The triangle has no vertex attributes, but a core profile still refuses to draw without
        // a vertex array bound.
        glGenVertexArrays(1, &_vao);
    }
    if (!_fbo || _size != size) {
        Delete();
        glGenTextures(1, &_color);
        glBindTexture(GL_TEXTURE_2D, _color);
        // A null pointer allocates storage without filling it, so the contents are undefined until
        // the scene clears or covers them.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // Stretched with bilinear filtering: the cheapest filter that leaves no stair-steps
        // where the picture's pixels grow over the screen's.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Textures repeat by default, and filtering at the picture's border would then blend in
        // texels from the opposite edge.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glGenRenderbuffers(1, &_depth);
        glBindRenderbuffer(GL_RENDERBUFFER, _depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
        glGenFramebuffers(1, &_fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _color, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depth);
        const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        // Completeness covers the attachments' formats; the error check also catches failed
        // allocations, such as running out of memory.
        if (status != GL_FRAMEBUFFER_COMPLETE || glGetError() != GL_NO_ERROR)
            return giveUp("GL gives no framebuffer to draw it smaller (status " + std::to_string(status) + ")");
        _size = size;
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
    }
    // The viewport belongs to the context, not to the framebuffer, so binding alone would leave
    // the earlier one in force.
    glViewport(0, 0, size.x, size.y);
    return true;
}

// Leaves its state behind: depth test, depth writes, blending and culling off, and its program,
// texture and vertex array bound. Later draws must set what they need; glClear also obeys the
// depth mask, so depth writes must be on again before depth is next cleared.
void SceneScaler::Stretch(Vector2Int screen) {
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_screenFbo));
    glViewport(0, 0, screen.x, screen.y);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glUseProgram(_program);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, _color);
    glBindVertexArray(_vao);
    // Vertices 0, 1 and 2 become the corners (-1, -1), (3, -1) and (-1, 3), one triangle that
    // contains the whole screen and so has no diagonal seam.
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

}  // namespace Orbel
