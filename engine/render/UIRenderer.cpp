#include "engine/render/UIRenderer.h"

#include "engine/render/Gl.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "engine/render/GlProgram.h"
#include "engine/render/UIAtlas.h"
#include "engine/render/UIBatch.h"
#include "engine/render/UIShaders.h"

namespace Orbel {

struct UIRenderer::Impl {
    bool initialized = false;
    GLuint program = 0, vao = 0, vbo = 0, ebo = 0;
    GLint viewportUniform = -1, atlasUniform = -1;
    size_t vboBytes = 0;
    int indexQuads = 0;
    std::vector<uint32_t> indices;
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
        glDeleteProgram(program);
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
    d.program =
        LinkShaderProgram(prefix + Shaders::UIVertex, prefix + Shaders::UIFragment, "interface ", error);
    if (!d.program) return false;
    d.viewportUniform = glGetUniformLocation(d.program, "uViewport");
    d.atlasUniform = glGetUniformLocation(d.program, "uAtlas");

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
    glUseProgram(d.program);
    glUniform2f(d.viewportUniform, static_cast<float>(viewport.x), static_cast<float>(viewport.y));
    glUniform1i(d.atlasUniform, 0);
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
        glDrawElements(GL_TRIANGLES, c.indexCount, GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(c.firstIndex) * sizeof(uint32_t)));
        ++calls;
    }
    if (scissor) glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
    return calls;
}

}  // namespace Orbel
