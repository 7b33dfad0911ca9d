#include "engine/render/UIRenderer.h"

#include "engine/render/Gl.h"

#include <algorithm>
#include <cstdlib>
#include <cstddef>
#include <limits>
#include <vector>

#include "engine/render/GlProgram.h"
#include "engine/render/UIAtlas.h"
#include "engine/render/UIBatch.h"
#include "engine/render/UIShaders.h"

namespace Orbel {

namespace {

// The interface's programs, each built with only the parts its quads need (see UIShaders.h):
// pictures and glyphs, which are most quads and most pixels; shapes and their shadows (kept
// in one program, since a shadow comes before nearly every shape: apart, they would double the
// draws for no measurable gain); and the clockwise fill besides.
enum ProgramKind { kPictures, kShapes, kEverything, kProgramKinds };
constexpr const char* kProgramDefines[kProgramKinds] = {"", "#define UI_SHAPES 1\n",
                                                        "#define UI_SHAPES 1\n#define UI_RADIAL 1\n"};

// The program a quad needs, from its first corner.
int ProgramFor(const UIVertex& v) {
    if (v.fill == static_cast<float>(UIFill::Radial360) && v.fillAmount < 1.0f) return kEverything;
    return v.shape == static_cast<float>(UIShape::None) ? kPictures : kShapes;
}

// Below this many pixels a run of pictures and glyphs is not worth a draw of its own. In a
// browser every draw also passes through the page's GL binding, the command buffer and the
// browser's own GL layer before it reaches the rasteriser, and there no run of the interface
// pays for its own draw: level 1's interface in headless Chromium with software GL took 3.3 ms
// of GL time a frame in its 12 draws and 2.7-3.0 ms in one (timer queries, interleaved runs;
// 128x128 pixels gave 3 draws and no better). HUDDLE_UI_PICTURES_OWN_DRAW_PIXELS=N sets it
// for comparisons.
float PicturesOwnDrawPixels() {
    if (const char* v = std::getenv("HUDDLE_UI_PICTURES_OWN_DRAW_PIXELS"); v && *v) return std::strtof(v, nullptr);
#ifdef __EMSCRIPTEN__
    return std::numeric_limits<float>::infinity();
#else
    return 64 * 64;
#endif
}

}  // namespace

struct UIRenderer::Impl {
    bool initialized = false;
    GLuint programs[kProgramKinds] = {};
    GLuint vao = 0, vbo = 0, ebo = 0;
    GLint viewportUniforms[kProgramKinds] = {-1, -1, -1};
    size_t vboBytes = 0;
    int indexQuads = 0;
    std::vector<uint32_t> indices;
    struct Run {
        int kind, first, end;  // program, quads [first, end)
        float pixels;
    };
    std::vector<Run> runs;  // a command's, kept from draw to draw
    float picturesOwnDrawPixels = PicturesOwnDrawPixels();
    bool oneProgram = [] {  // see SetOneProgram
        const char* v = std::getenv("HUDDLE_UI_ONE_PROGRAM");
        return v && v[0] == '1';
    }();
    struct PageTexture {
        GLuint texture = 0;
        uint64_t version = 0;
    };
    std::vector<PageTexture> textures;
    uint64_t atlasGeneration = ~0ull;

    ~Impl() {
        if (!initialized) return;
        for (auto& t : textures) glDeleteTextures(1, &t.texture);
        glDeleteBuffers(1, &vbo);
        glDeleteBuffers(1, &ebo);
        glDeleteVertexArrays(1, &vao);
        for (GLuint program : programs) glDeleteProgram(program);
    }

    void Upload(UIAtlas& atlas) {
        auto& pages = atlas.pages();
        if (atlas.generation() != atlasGeneration) {
            // The atlas started over: every page is new.
            for (auto& t : textures) t.version = 0;
            atlasGeneration = atlas.generation();
        }
        while (textures.size() < pages.size()) {
            PageTexture t;
            glGenTextures(1, &t.texture);
            glBindTexture(GL_TEXTURE_2D, t.texture);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, atlas.pageSize(), atlas.pageSize(), 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            textures.push_back(t);
        }
        for (size_t i = 0; i < pages.size(); ++i) {
            UIAtlas::Page& page = pages[i];
            PageTexture& t = textures[i];
            if (t.version == page.version) continue;
            int first = t.version == 0 ? 0 : page.dirtyMinRow;
            int last = t.version == 0 ? atlas.pageSize() - 1 : page.dirtyMaxRow;
            if (last >= first) {
                glBindTexture(GL_TEXTURE_2D, t.texture);
                glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
                glTexSubImage2D(
                    GL_TEXTURE_2D, 0, 0, first, atlas.pageSize(), last - first + 1, GL_RGBA, GL_UNSIGNED_BYTE,
                    &page.rgba[static_cast<size_t>(first) * static_cast<size_t>(atlas.pageSize()) * 4]);
            }
            page.dirtyMinRow = 0;
            page.dirtyMaxRow = -1;
            t.version = page.version;
        }
    }
};

UIRenderer::UIRenderer() : _impl(std::make_unique<Impl>()) {}
UIRenderer::~UIRenderer() = default;

bool UIRenderer::IsInitialized() const {
    return _impl->initialized;
}

bool UIRenderer::Initialize(std::string& error) {
    Impl& d = *_impl;
    if (d.initialized) return true;
    const std::string prefix = Gl::ShaderVersionLine();
    for (int k = 0; k < kProgramKinds; ++k) {
        GLuint program = LinkShaderProgram(prefix + Shaders::UIVertex,
                                           prefix + kProgramDefines[k] + Shaders::UIFragment, "interface ", error);
        if (!program) {
            for (GLuint& p : d.programs) {
                glDeleteProgram(p);
                p = 0;
            }
            return false;
        }
        d.programs[k] = program;
        d.viewportUniforms[k] = glGetUniformLocation(program, "uViewport");
        glUseProgram(program);
        glUniform1i(glGetUniformLocation(program, "uAtlas"), 0);
    }

    glGenVertexArrays(1, &d.vao);
    glBindVertexArray(d.vao);
    glGenBuffers(1, &d.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, d.vbo);
    glGenBuffers(1, &d.ebo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, d.ebo);
    const GLsizei stride = sizeof(UIVertex);
    auto attribute = [&](GLuint index, GLint count, GLenum type, bool normalized, size_t offset) {
        glEnableVertexAttribArray(index);
        glVertexAttribPointer(index, count, type, normalized ? GL_TRUE : GL_FALSE, stride,
                              reinterpret_cast<void*>(offset));
    };
    attribute(0, 2, GL_FLOAT, false, offsetof(UIVertex, x));
    attribute(1, 2, GL_FLOAT, false, offsetof(UIVertex, u));
    attribute(2, 4, GL_UNSIGNED_BYTE, true, offsetof(UIVertex, color));
    attribute(3, 4, GL_FLOAT, false, offsetof(UIVertex, localX));
    attribute(4, 4, GL_FLOAT, false, offsetof(UIVertex, shape));
    attribute(5, 4, GL_UNSIGNED_BYTE, true, offsetof(UIVertex, borderColor));
    attribute(6, 4, GL_FLOAT, false, offsetof(UIVertex, fill));
    glBindVertexArray(0);
    GLenum glError = glGetError();
    if (glError != GL_NO_ERROR) {
        error = "GL error " + std::to_string(glError) + " while preparing the interface pass";
        return false;
    }
    d.initialized = true;
    return true;
}

void UIRenderer::SetOneProgram(bool on) {
    _impl->oneProgram = on;
}

int UIRenderer::Draw(const UIBatch& batch, UIAtlas& atlas) {
    Impl& d = *_impl;
    if (!d.initialized) return 0;
    d.Upload(atlas);
    if (batch.commands().empty()) return 0;

    glBindVertexArray(d.vao);
    glBindBuffer(GL_ARRAY_BUFFER, d.vbo);
    const auto& vertices = batch.vertices();
    const size_t bytes = vertices.size() * sizeof(UIVertex);
    if (bytes > d.vboBytes) {
        // Grows in steps so a growing interface re-allocates rarely; steady frames reuse it.
        d.vboBytes = std::max(bytes, d.vboBytes * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.vboBytes), nullptr, GL_DYNAMIC_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices.data());
    const int quads = batch.quadCount();
    if (quads > d.indexQuads) {
        d.indexQuads = std::max(quads, d.indexQuads * 2);
        UIBatch::QuadIndices(d.indexQuads, d.indices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.indices.size() * sizeof(uint32_t)),
                     d.indices.data(), GL_STATIC_DRAW);
    }

    const Vector2Int viewport = batch.viewport();
    glViewport(0, 0, viewport.x, viewport.y);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    for (int k = 0; k < kProgramKinds; ++k) {
        glUseProgram(d.programs[k]);
        glUniform2f(d.viewportUniforms[k], static_cast<float>(viewport.x), static_cast<float>(viewport.y));
    }
    int bound = kProgramKinds - 1;
    glActiveTexture(GL_TEXTURE0);

    int calls = 0;
    int boundPage = -1;
    bool scissor = false;
    for (const UIDrawCommand& c : batch.commands()) {
        if (c.indexCount <= 0) continue;
        if (c.page != boundPage && c.page >= 0 && static_cast<size_t>(c.page) < d.textures.size()) {
            glBindTexture(GL_TEXTURE_2D, d.textures[static_cast<size_t>(c.page)].texture);
            boundPage = c.page;
        }
        if (c.clipped) {
            if (!scissor) glEnable(GL_SCISSOR_TEST);
            scissor = true;
            glScissor(c.clip[0], c.clip[1], c.clip[2], c.clip[3]);
        } else if (scissor) {
            glDisable(GL_SCISSOR_TEST);
            scissor = false;
        }
        // The command's quads in runs that need the same program, in their order. A run of
        // pictures and glyphs with few pixels (an icon, a short word on a button) goes with the
        // run before it, whose program draws them the same: its own draw would cost more than
        // its pixels save.
        const int firstQuad = c.firstIndex / 6, endQuad = firstQuad + c.indexCount / 6;
        d.runs.clear();
        for (int q = firstQuad; q < endQuad; ++q) {
            const UIVertex* corners = &vertices[static_cast<size_t>(q) * 4];
            const int kind = d.oneProgram ? kEverything : ProgramFor(corners[0]);
            const float pixels = UIBatch::QuadPixels(corners);
            if (!d.runs.empty() && d.runs.back().kind == kind) {
                d.runs.back().end = q + 1;
                d.runs.back().pixels += pixels;
            } else {
                d.runs.push_back({kind, q, q + 1, pixels});
            }
        }
        for (size_t i = 0; i < d.runs.size(); ++i) {
            Impl::Run& r = d.runs[i];
            if (r.kind != kPictures || r.pixels >= d.picturesOwnDrawPixels) continue;
            if (i > 0)
                r.kind = d.runs[i - 1].kind;
            else if (i + 1 < d.runs.size())
                r.kind = d.runs[i + 1].kind;
        }
        for (size_t i = 0; i < d.runs.size();) {
            const int kind = d.runs[i].kind, first = d.runs[i].first;
            int end = d.runs[i].end;
            for (++i; i < d.runs.size() && d.runs[i].kind == kind; ++i) end = d.runs[i].end;
            if (kind != bound) glUseProgram(d.programs[kind]);
            bound = kind;
            glDrawElements(GL_TRIANGLES, (end - first) * 6, GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(static_cast<uintptr_t>(first) * 6 * sizeof(uint32_t)));
            ++calls;
        }
    }
    if (scissor) glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
    return calls;
}

}  // namespace Orbel
