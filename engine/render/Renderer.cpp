// The frame: what Render draws and in which order, the text labels and the interface pass. The
// scene's renderers are gathered into batches by MeshBatches, drawn by MeshDrawer; the still
// ones are kept in a picture of their own by StillLayer. The only place of the game that talks
// to OpenGL, with those, the interface and particle drawers and Shaders.h.
#include "engine/render/Renderer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>
#include "engine/render/Gl.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <glm/gtc/matrix_transform.hpp>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/render/Backdrop.h"
#include "engine/render/Camera.h"
#include "engine/render/GlProgram.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshBatches.h"
#include "engine/render/MeshDrawer.h"
#include "engine/render/ParticleDrawer.h"
#include "engine/render/SceneScaler.h"
#include "engine/render/Shaders.h"
#include "engine/render/StillLayer.h"
#include "engine/render/TrailRenderer.h"
#include "engine/render/UIAtlas.h"
#include "engine/render/UIBatch.h"
#include "engine/render/UIPainter.h"
#include "engine/render/UIRenderer.h"

namespace Orbel {

namespace {

constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

}  // namespace

struct Renderer::Impl {
    struct TextTexture {
        GLuint texture = 0;
        Vector2Int size{0};
        bool usedThisFrame = false;
    };
    struct TextItem {
        std::string text;
        Vector2 position;
        float pixelHeight;
        Color color;
    };

    bool initialized = false;
    MeshBatches meshBatches;
    MeshDrawer meshDrawer;
    StillLayer stillLayer;
    GLuint backdropProgram = 0, textProgram = 0;
    GLuint referenceProgram = 0, referenceTexture = 0;
    Vector2Int referenceSize{0};
    GLuint emptyVao = 0;
    bool flushBetweenPasses = false;  // see FlushToRasteriser
    RenderStats stats;
    Lighting lighting;
    std::set<std::string> reported;  // problems already logged once

    bool ttfReady = false, ttfFailed = false;
    std::map<int, TTF_Font*> fonts;  // by pixel height
    std::unordered_map<std::string, TextTexture> textCache;
    std::vector<TextItem> texts;
    ParticleDrawer particles;

    UIAtlas uiAtlas;
    UIBatch uiBatch;
    UIPainter uiPainter;
    UIRenderer uiRenderer;
    bool drawInterface = true;
    float renderScale = 1;  // see Renderer::SetRenderScale
    SceneScaler scaler;
    bool profilePasses = [] {
        const char* v = std::getenv("HUDDLE_PROFILE_PASSES");
        return v && v[0] == '1';
    }();
    std::chrono::steady_clock::time_point passStart;
    std::clock_t passCpuStart = 0;
    // Pass profiling: finishes GL and charges the time since the last mark to `pass`.
    void EndPass(RenderPass pass) {
        if (!profilePasses) return;
        glFinish();
        auto now = std::chrono::steady_clock::now();
        std::clock_t cpu = std::clock();
        stats.passMs[static_cast<int>(pass)] += std::chrono::duration<double, std::milli>(now - passStart).count();
        stats.passCpuMs[static_cast<int>(pass)] += 1000.0 * static_cast<double>(cpu - passCpuStart) / CLOCKS_PER_SEC;
        passStart = now;
        passCpuStart = cpu;
    }

    // The interface painted into its batch (no GL but the atlas's uploads), then drawn.
    void PaintInterface(Scene& scene, Vector2Int viewport);
    void DrawInterface();
    // What the frame gathered, as one number: equal keys draw the same picture. `worldHidden`:
    // a page covers the screen, so only the interface counts.
    uint64_t FrameKey(bool withCamera, bool worldHidden, Color top, Vector2Int viewport) const;
    // Whether the painted interface has an opaque, untextured quad over the whole screen.
    bool InterfaceHidesEverythingBehind() const;
    uint64_t lastFrameKey = 0;
    bool lastFrameKeyValid = false;

    ~Impl() {
        if (!initialized) return;
        for (auto& [key, t] : textCache) glDeleteTextures(1, &t.texture);
        for (auto& [size, font] : fonts) TTF_CloseFont(font);
        if (ttfReady) TTF_Quit();
        glDeleteVertexArrays(1, &emptyVao);
        glDeleteProgram(backdropProgram);
        glDeleteProgram(textProgram);
        glDeleteProgram(referenceProgram);
        glDeleteTextures(1, &referenceTexture);
    }
    void ReportOnce(const std::string& key, const std::string& message) {
        if (reported.insert(key).second) Log::Error("{0}", message);
    }

    bool Initialize(std::string& error);
    // The 3D scene through `view`: the floor, the backdrop around it and the walls (from the
    // kept picture when `keepStill`), then what moves, the shadows, the see-through batches and
    // the effects.
    // `scaled`: the view is a smaller picture (SceneScaler), stretched over the `screen` before
    // the particles placed on the interface.
    void DrawWorld(const FrameView& view, Color top, bool keepStill, Vector2Int screen, bool scaled);
    // The still renderers' shapes (walls that meet at the corners, the floor between them):
    // the floor, the backdrop where it left the screen uncovered, then the rest hard first, only
    // where each covers a pixel whole, then again with their smoothed outlines: an outline where
    // two walls join blends over the other wall instead of letting the ground show through along
    // the joint. `multisampled`: drawn into multisampled buffers, where a joint takes both walls'
    // samples and the walls' edges come from them.
    void DrawStill(const FrameView& view, Color top, bool multisampled);
    // A software GL bins the triangles on the calling thread and rasterises them on its own
    // threads only once the commands are flushed: flushed between passes, the raster threads
    // draw one while this thread sets up the next and paints the interface. A GPU gains
    // nothing from it (a tiling one may even store and reload the screen), so only there.
    void FlushToRasteriser() {
        if (flushBetweenPasses) glFlush();
    }
    // Instead of clearing a screen that is about to be written whole: a tiling GPU then loads
    // nothing of the last picture, and a software GL spends nothing on it.
    void DiscardScreen();
    // `behind`: only where nothing opaque was drawn yet (the depth test against the far plane).
    void DrawBackdrop(Color top, bool behind);
    void DrawTexts(Vector2Int viewport);
    void GatherWorldTexts(Scene& scene, const Camera* camera, Vector2Int viewport);
    TTF_Font* Font(int pixelHeight);
    TextTexture* TextureFor(const std::string& text, int pixelHeight);
};

bool Renderer::Impl::Initialize(std::string& error) {
    const std::string prefix = Gl::ShaderVersionLine();
    if (!meshDrawer.Initialize(prefix, error)) return false;
    for (int mesh = 0; mesh < kMeshKinds; ++mesh) meshBatches.SetMeshBounds(mesh, meshDrawer.MeshBoundsOf(mesh));
    backdropProgram =
        LinkShaderProgram(prefix + Shaders::BackdropVertex, prefix + Shaders::BackdropFragment, "", error);
    if (!backdropProgram) return false;
    textProgram = LinkShaderProgram(prefix + Shaders::TextVertex, prefix + Shaders::TextFragment, "", error);
    if (!textProgram) return false;
    if (!particles.Initialize(prefix, error)) return false;

    // HUDDLE_FLUSH_PASSES=0 or 1 decides it for comparisons.
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string_view rendererName = renderer ? renderer : "";
    flushBetweenPasses = rendererName.find("llvmpipe") != std::string_view::npos ||
                         rendererName.find("softpipe") != std::string_view::npos ||
                         rendererName.find("SwiftShader") != std::string_view::npos;
    if (const char* v = std::getenv("HUDDLE_FLUSH_PASSES"); v && *v) flushBetweenPasses = v[0] == '1';

    glGenVertexArrays(1, &emptyVao);
    GLenum glError = glGetError();
    if (glError != GL_NO_ERROR) {
        error = "GL error " + std::to_string(glError) + " while preparing meshes";
        return false;
    }
    // Without its interface pass the game still shows its board: one error, no pages drawn.
    std::string uiError;
    if (!uiRenderer.Initialize(uiError)) Log::Error("The interface is not drawn: {0}", uiError);
    initialized = true;
    return true;
}

void Renderer::Impl::DiscardScreen() {
    if (!Gl::CanInvalidateFramebuffer()) return;
    GLint screen = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &screen);
    const GLenum window[] = {GL_COLOR, GL_DEPTH}, framebuffer[] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT};
    glInvalidateFramebuffer(GL_DRAW_FRAMEBUFFER, 2, screen == 0 ? window : framebuffer);
}

void Renderer::Impl::DrawBackdrop(Color top, bool behind) {
    if (behind) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glUseProgram(backdropProgram);
    glUniform3f(glGetUniformLocation(backdropProgram, "uTop"), top.r, top.g, top.b);
    Color b = lighting.backgroundBottom;
    glUniform3f(glGetUniformLocation(backdropProgram, "uBottom"), b.r, b.g, b.b);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
}

TTF_Font* Renderer::Impl::Font(int pixelHeight) {
    if (ttfFailed) return nullptr;
    if (!ttfReady) {
        if (TTF_Init() != 0) {
            ttfFailed = true;
            Log::Error("Text is not drawn: the font library failed to start ({0}).", TTF_GetError());
            return nullptr;
        }
        ttfReady = true;
    }
    auto it = fonts.find(pixelHeight);
    if (it != fonts.end()) return it->second;
    TTF_Font* font = TTF_OpenFont(kFontPath, pixelHeight);
    if (!font) {
        ttfFailed = true;
        Log::Error("Text is not drawn: could not open the font {0} ({1}).", kFontPath, TTF_GetError());
        return nullptr;
    }
    fonts[pixelHeight] = font;
    return font;
}

Renderer::Impl::TextTexture* Renderer::Impl::TextureFor(const std::string& text, int pixelHeight) {
    std::string key = std::to_string(pixelHeight) + "|" + text;
    auto it = textCache.find(key);
    if (it != textCache.end()) {
        it->second.usedThisFrame = true;
        return &it->second;
    }
    TTF_Font* font = Font(pixelHeight);
    if (!font) return nullptr;
    // White glyphs; the colour is applied when drawn, so one texture serves every tint.
    SDL_Surface* rendered = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!rendered) return nullptr;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(rendered);
    if (!rgba) return nullptr;
    TextTexture t;
    t.size = {rgba->w, rgba->h};
    glGenTextures(1, &t.texture);
    glBindTexture(GL_TEXTURE_2D, t.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rgba->pitch / 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rgba->w, rgba->h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba->pixels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    SDL_FreeSurface(rgba);
    t.usedThisFrame = true;
    return &(textCache[key] = t);
}

void Renderer::Impl::DrawTexts(Vector2Int viewport) {
    for (auto& [key, t] : textCache) t.usedThisFrame = false;
    if (!texts.empty()) {
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(textProgram);
        glUniform1i(glGetUniformLocation(textProgram, "uGlyphs"), 0);
        GLint rect = glGetUniformLocation(textProgram, "uRect");
        GLint color = glGetUniformLocation(textProgram, "uColor");
        glActiveTexture(GL_TEXTURE0);
        glBindVertexArray(emptyVao);
        for (const TextItem& item : texts) {
            if (item.text.empty()) continue;
            TextTexture* t =
                TextureFor(item.text, std::max(1, static_cast<int>(std::lround(item.pixelHeight))));
            if (!t) continue;
            float x0 = item.position.x / viewport.x * 2 - 1, y0 = item.position.y / viewport.y * 2 - 1;
            float w = static_cast<float>(t->size.x) / viewport.x * 2,
                  h = static_cast<float>(t->size.y) / viewport.y * 2;
            glUniform4f(rect, x0, y0, w, h);
            glUniform4f(color, item.color.r, item.color.g, item.color.b, item.color.a);
            glBindTexture(GL_TEXTURE_2D, t->texture);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            ++stats.drawCalls;
        }
        texts.clear();
    }
    // Labels that changed (a moves counter) leave their old textures behind: free them.
    for (auto it = textCache.begin(); it != textCache.end();) {
        if (!it->second.usedThisFrame) {
            glDeleteTextures(1, &it->second.texture);
            it = textCache.erase(it);
        } else {
            ++it;
        }
    }
}

void Renderer::Impl::GatherWorldTexts(Scene& scene, const Camera* camera, Vector2Int viewport) {
    const Vector3 up = camera->transform()->rotation() * Vector3(0, 1, 0);
    for (const WorldText* label : WorldText::Active()) {
        if (!label->isVisible() || label->text.empty() || &label->gameObject()->scene() != &scene) continue;
        const Transform* t = label->transform();
        const float scale = t->lossyScale().y;
        Vector2 at;
        float pixels = 0;
        if (label->layer == ParticleLayer::World) {
            Vector3 s = camera->WorldToScreenPoint(t->position());
            if (s.z <= 0) continue;
            Vector3 top = camera->WorldToScreenPoint(t->position() + up * (label->height * scale));
            at = {s.x, s.y};
            pixels = glm::length(Vector2(top.x - s.x, top.y - s.y));
        } else {
            at = {t->position().x, t->position().y};
            pixels = label->height * scale;
        }
        // Sizes in steps, so a growing label re-uses a few glyph textures instead of one a frame.
        const float step = pixels < 40 ? 2.0f : 4.0f;
        pixels = std::round(pixels / step) * step;
        if (pixels < 4 || pixels > static_cast<float>(viewport.y)) continue;
        TextTexture* tex = TextureFor(label->text, static_cast<int>(pixels));
        if (!tex) continue;
        Vector2 corner = at - Vector2(tex->size) * 0.5f;
        const float o = std::max(1.0f, pixels * 0.06f);
        if (label->outlineColor.a > 0)
            texts.push_back({label->text, corner + Vector2(o, -o), pixels, label->outlineColor});
        texts.push_back({label->text, corner, pixels, label->color});
    }
}

void Renderer::Impl::PaintInterface(Scene& scene, Vector2Int viewport) {
    auto start = std::chrono::steady_clock::now();
    uiPainter.Paint(&scene, viewport, uiAtlas, uiBatch);
    stats.interfaceMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    stats.interfaceQuads = uiBatch.quadCount();
}

void Renderer::Impl::DrawInterface() {
    stats.interfaceDrawCalls = uiRenderer.Draw(uiBatch, uiAtlas);
    stats.drawCalls += stats.interfaceDrawCalls;
}

namespace {

// A 64-bit hash of a frame's gathered data, eight bytes at a time.
class FrameHash {
public:
    void Add(const void* data, size_t bytes) {
        const auto* p = static_cast<const unsigned char*>(data);
        while (bytes >= 8) {
            uint64_t word;
            std::memcpy(&word, p, 8);
            Mix(word);
            p += 8;
            bytes -= 8;
        }
        uint64_t tail = bytes;
        for (size_t i = 0; i < bytes; ++i) tail = (tail << 8) | p[i];
        Mix(tail ^ 0xA5A5A5A5A5A5A5A5ull);
    }
    template <typename T>
    void AddAll(const std::vector<T>& items) {
        Add(items.data(), items.size() * sizeof(T));
        Mix(items.size());
    }
    uint64_t value() const { return _h; }

private:
    void Mix(uint64_t word) {
        _h ^= word + 0x9E3779B97F4A7C15ull + (_h << 6) + (_h >> 2);
        _h *= 0xFF51AFD7ED558CCDull;
        _h ^= _h >> 33;
    }
    uint64_t _h = 0xCBF29CE484222325ull;
};

}  // namespace

bool Renderer::Impl::InterfaceHidesEverythingBehind() const {
    const Vector2Int size = uiBatch.viewport();
    const std::vector<UIVertex>& v = uiBatch.vertices();
    for (const UIDrawCommand& c : uiBatch.commands()) {
        if (c.clipped) continue;
        const Vector2 white = uiAtlas.WhiteUv(c.page);
        for (int q = c.firstIndex / 6; q < (c.firstIndex + c.indexCount) / 6; ++q) {
            // Corners bottom-left, top-left, top-right, bottom-right.
            const UIVertex* k = &v[static_cast<size_t>(q) * 4];
            bool opaque = k[0].shape == 0 && k[0].fill == 0 && k[0].border == 0 && k[0].softness == 0;
            for (int i = 0; i < 4 && opaque; ++i)
                opaque = k[i].color[3] == 255 && k[i].u == white.x && k[i].v == white.y;
            if (!opaque) continue;
            // An upright rectangle reaching past every edge of the screen.
            if (k[0].x == k[1].x && k[2].x == k[3].x && k[0].y == k[3].y && k[1].y == k[2].y && k[0].x <= 0 &&
                k[0].y <= 0 && k[2].x >= static_cast<float>(size.x) && k[2].y >= static_cast<float>(size.y))
                return true;
        }
    }
    return false;
}

uint64_t Renderer::Impl::FrameKey(bool withCamera, bool worldHidden, Color top, Vector2Int viewport) const {
    FrameHash h;
    h.Add(&viewport, sizeof(viewport));
    h.Add(&top, sizeof(top));
    const int flags = (withCamera ? 1 : 0) | (drawInterface ? 2 : 0) | (worldHidden ? 4 : 0);
    h.Add(&flags, sizeof(flags));
    if (!worldHidden) {
        if (withCamera) {
            h.AddAll(meshBatches.stillKey());  // the camera, the light, the viewport and every still renderer
            for (const std::vector<MeshInstance>& b : meshBatches.batches()) h.AddAll(b);
            h.AddAll(meshBatches.shadows());
            for (int layer = 0; layer < ParticleBatches::LayerCount; ++layer)
                for (int blend = 0; blend < ParticleBatches::BlendCount; ++blend)
                    h.AddAll(particles.batches().Quads(static_cast<ParticleLayer>(layer),
                                                       static_cast<ParticleBlend>(blend)));
        }
        for (const TextItem& t : texts) {
            h.Add(t.text.data(), t.text.size());
            h.Add(&t.position, sizeof(t.position));
            h.Add(&t.pixelHeight, sizeof(t.pixelHeight));
            h.Add(&t.color, sizeof(t.color));
        }
    }
    if (drawInterface) {
        h.AddAll(uiBatch.vertices());
        for (const UIDrawCommand& c : uiBatch.commands()) {  // field by field: the struct has padding
            const int fields[] = {c.page,    c.clipped ? 1 : 0, c.clip[0],    c.clip[1],
                                  c.clip[2], c.clip[3],         c.firstIndex, c.indexCount};
            h.Add(fields, sizeof(fields));
        }
    }
    return h.value();
}

Renderer::Renderer() : _impl(std::make_unique<Impl>()) {}
Renderer::~Renderer() = default;

bool Renderer::Initialize(std::string& error) {
    if (_impl->initialized) return true;
    return _impl->Initialize(error);
}
bool Renderer::IsInitialized() const {
    return _impl->initialized;
}
const RenderStats& Renderer::lastFrameStats() const {
    return _impl->stats;
}
Lighting& Renderer::lighting() {
    return _impl->lighting;
}

void Renderer::Render(Scene& scene, const Camera* camera, Vector2Int viewport) {
    Draw(scene, camera, viewport, false);
}

bool Renderer::RenderIfChanged(Scene& scene, const Camera* camera, Vector2Int viewport) {
    return Draw(scene, camera, viewport, true);
}

void Renderer::ForgetLastFrame() {
    _impl->lastFrameKeyValid = false;
}

void Renderer::Impl::DrawStill(const FrameView& view, Color top, bool multisampled) {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    meshDrawer.Draw(meshBatches, view, lighting,
                    {.still = true, .meshes = MeshGroup::Floor, .multisampled = multisampled}, stats);
    DrawBackdrop(top, true);
    // Multisampled, a joint takes both walls' samples: one pass does. Where walls overlap at a
    // corner, one's inner face meets the other's top along a line at the very same depth, and
    // samples on it would take either (a dotted line under the browser's software GL): faces
    // seen more edge-on are pushed back a little, so the top wins.
    if (!multisampled)
        meshDrawer.Draw(meshBatches, view, lighting,
                        {.still = true, .meshes = MeshGroup::OnFloor, .solidOnly = true}, stats);
    if (multisampled) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1, 0);
    }
    meshDrawer.Draw(meshBatches, view, lighting,
                    {.still = true, .meshes = MeshGroup::OnFloor, .multisampled = multisampled}, stats);
    glDisable(GL_POLYGON_OFFSET_FILL);
}

void Renderer::Impl::DrawWorld(const FrameView& view, Color top, bool keepStill, Vector2Int screen, bool scaled) {
    // Opaque meshes write depth and blend only at their smoothed outlines. The floor goes
    // first, then the backdrop only where the floor left the screen uncovered, then what
    // stands on the floor blends its outlines over both. The still renderers among them
    // (floor, walls) come first in each step, so when they are kept in a picture of their
    // own, copying it gives the screen what drawing them would have.
    if (keepStill) {
        if (!stillLayer.Holds(meshBatches.stillKey())) {
            stillLayer.BeginRedraw(meshBatches.stillKey());
            DrawStill(view, top, stillLayer.multisampled());
            stillLayer.EndRedraw();
            stats.stillLayerRedrawn = true;
            stats.stillLayerSamples = stillLayer.lastSamples();
        }
        stillLayer.CopyToScreen(emptyVao);
        ++stats.drawCalls;
        // Their depth, so what is drawn after hides behind a wall as before: the same shapes
        // again with no colour (which a software GL's shader compiler then leaves out), far
        // cheaper than copying a depth value into every pixel from the shader.
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        RenderStats depthOnly;  // the renderers were counted when the picture was drawn
        meshDrawer.Draw(meshBatches, view, lighting, {.still = true}, depthOnly);
        stats.drawCalls += depthOnly.drawCalls;
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        FlushToRasteriser();
        EndPass(RenderPass::StillLayer);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        DrawStill(view, top, false);
        EndPass(RenderPass::StillLayer);
    }
    meshDrawer.Draw(meshBatches, view, lighting, {}, stats);
    FlushToRasteriser();
    EndPass(RenderPass::Opaque);

    // Shadows and see-through objects blend over what is there and write no depth.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1, -1);
    meshDrawer.DrawShadows(meshBatches, view, stats);
    glDisable(GL_POLYGON_OFFSET_FILL);
    EndPass(RenderPass::Shadows);
    meshDrawer.Draw(meshBatches, view, lighting, {.seeThrough = true}, stats);
    EndPass(RenderPass::SeeThrough);
    // Particles, trails and sprites: over the board, under the interface. Effects burst
    // above the board: cards never hide them.
    glDisable(GL_DEPTH_TEST);
    stats.drawCalls += particles.Draw(ParticleLayer::World, view.viewProjection);
    // The scene is whole: stretched over the screen, under what is drawn at its pixels.
    if (scaled) {
        scaler.Stretch(screen);
        ++stats.drawCalls;
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    stats.drawCalls += particles.Draw(ParticleLayer::Interface,
                                      glm::ortho(0.0f, static_cast<float>(screen.x), 0.0f,
                                                 static_cast<float>(screen.y), -1000.0f, 1000.0f));
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    FlushToRasteriser();
    EndPass(RenderPass::Effects);
}

bool Renderer::Draw(Scene& scene, const Camera* camera, Vector2Int viewport, bool skipUnchanged) {
    Impl& d = *_impl;
    d.stats = {};
    if (!d.initialized) return false;
    if (!camera) camera = Camera::Main();
    viewport = glm::max(viewport, Vector2Int(1, 1));

    Color top = camera ? camera->backgroundColor() : Color(0.58f, 0.80f, 0.93f);
    if (const Backdrop* backdrop = Backdrop::Current();
        backdrop && &backdrop->gameObject()->scene() == &scene) {
        d.lighting.backgroundBottom = backdrop->bottom;
        top = backdrop->top;
    }
    FrameView view;
    // The 3D scene at the render scale (the screen's size when the GL cannot draw it smaller);
    // the interface and text at the screen's.
    view.viewport = camera && !d.scaler.failed() ? SceneScaler::SceneSize(viewport, d.renderScale) : viewport;
    // Whether the kept picture of the still renderers is copied over the whole screen, colour
    // and depth: then nothing needs clearing first.
    bool keepStill = false;
    if (camera) {
        Matrix4 projection = camera->projectionMatrix();
        view.viewProjection = projection * camera->worldToCameraMatrix();
        view.cameraPosition = camera->transform()->position();
        view.pixelsPerUnit = std::abs(projection[1][1]) * 0.5f * static_cast<float>(view.viewport.y);
        if (!camera->orthographic()) view.depthRange = Vector2(camera->nearClipPlane(), camera->farClipPlane());
        auto gatherStart = std::chrono::steady_clock::now();
        d.meshBatches.Gather(scene, view, d.lighting, top);
        d.stats.gatherMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - gatherStart).count();
        d.stats.stillInstances = d.meshBatches.stillCount();
        keepStill = d.stillLayer.enabled() && d.meshBatches.stillCount() > 0 && d.stillLayer.Ensure(view.viewport);

        // Particles, trails and sprites, and the labels placed in the world.
        auto particleStart = std::chrono::steady_clock::now();
        d.particles.batches().Gather(scene, camera->transform()->rotation(), scene.time().time);
        d.stats.particleMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - particleStart)
                .count();
        d.stats.particles = d.particles.batches().TotalQuads();
        d.GatherWorldTexts(scene, camera, viewport);
    }
    if (d.drawInterface) d.PaintInterface(scene, viewport);
    // A page that paints the whole screen in an opaque colour (the home page's backdrop) hides
    // the board behind it: its characters may go on breathing, but nothing of them shows.
    const bool worldHidden = d.drawInterface && d.InterfaceHidesEverythingBehind();

    // Everything the frame will draw is gathered now: a frame that would draw exactly what the
    // last drawn one did draws nothing, when the caller allows it.
    if (skipUnchanged) {
        const uint64_t key = d.FrameKey(camera != nullptr, worldHidden, top, viewport);
        if (d.lastFrameKeyValid && key == d.lastFrameKey) {
            d.texts.clear();
            d.stats.skipped = true;
            return false;
        }
        d.lastFrameKey = key;
        d.lastFrameKeyValid = true;
    } else {
        d.lastFrameKeyValid = false;
    }

    if (d.profilePasses) {
        glFinish();
        d.passStart = std::chrono::steady_clock::now();
        d.passCpuStart = std::clock();
    }
    glViewport(0, 0, viewport.x, viewport.y);
    if (worldHidden) {
        d.DiscardScreen();
        d.EndPass(RenderPass::Clear);
        d.texts.clear();
        d.DrawTexts(viewport);  // frees the label textures no longer in use
        d.DrawInterface();
        d.EndPass(RenderPass::Interface);
        glBindVertexArray(0);
        return true;
    }
    // A scene drawn smaller is stretched over the whole screen, which keeps nothing of before.
    bool scaled = false;
    if (view.viewport != viewport) {
        d.DiscardScreen();
        scaled = d.scaler.Begin(view.viewport);
    }
    d.stats.renderScale = scaled ? d.renderScale : 1.0f;
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    if (keepStill)
        d.DiscardScreen();
    else
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    d.EndPass(RenderPass::Clear);

    if (camera) {
        d.DrawWorld(view, top, keepStill, viewport, scaled);
    } else {
        d.DrawBackdrop(top, false);
        d.EndPass(RenderPass::Backdrop);
    }
    d.DrawTexts(viewport);
    d.EndPass(RenderPass::Text);
    if (d.drawInterface) d.DrawInterface();
    d.EndPass(RenderPass::Interface);
    glBindVertexArray(0);
    return true;
}

void Renderer::SetKeepStillLayer(bool on) {
    _impl->stillLayer.SetEnabled(on);
}

void Renderer::SetRenderScale(float scale) {
    _impl->renderScale = std::clamp(std::isfinite(scale) ? scale : 1.0f, kMinimumRenderScale, 1.0f);
}
float Renderer::renderScale() const {
    return _impl->renderScale;
}

void Renderer::SetStillSamples(int samples) {
    _impl->stillLayer.SetSamples(samples);
}

void Renderer::SetRayCastShapes(bool on) {
    _impl->meshBatches.SetRayCastShapes(on);
}


void Renderer::SetInterfaceOneProgram(bool on) {
    _impl->uiRenderer.SetOneProgram(on);
}

void Renderer::SetProfilePasses(bool on) {
    _impl->profilePasses = on;
}
bool Renderer::profilePasses() const {
    return _impl->profilePasses;
}

const char* RenderPassName(RenderPass pass) {
    switch (pass) {
        case RenderPass::Clear:
            return "clear";
        case RenderPass::StillLayer:
            return "still_layer";
        case RenderPass::Backdrop:
            return "backdrop";
        case RenderPass::Opaque:
            return "opaque";
        case RenderPass::Shadows:
            return "shadows";
        case RenderPass::SeeThrough:
            return "see_through";
        case RenderPass::Effects:
            return "effects";
        case RenderPass::Text:
            return "text";
        case RenderPass::Interface:
            return "interface";
        case RenderPass::Count:
            break;
    }
    return "?";
}

UIAtlas& Renderer::interfaceAtlas() {
    return _impl->uiAtlas;
}
const UIBatch& Renderer::interfaceBatch() const {
    return _impl->uiBatch;
}
void Renderer::SetDrawInterface(bool on) {
    _impl->drawInterface = on;
}

void Renderer::DrawText(std::string_view text, Vector2 position, float pixelHeight, Color color) {
    _impl->texts.push_back({std::string(text), position, pixelHeight, color});
}

Vector2 Renderer::MeasureText(std::string_view text, float pixelHeight) {
    TTF_Font* font = _impl->Font(std::max(1, static_cast<int>(std::lround(pixelHeight))));
    int w = 0, h = 0;
    if (!font || TTF_SizeUTF8(font, std::string(text).c_str(), &w, &h) != 0) return {0, 0};
    return {static_cast<float>(w), static_cast<float>(h)};
}

void Renderer::DrawReferencePass(Vector2Int viewport) {
    Impl& d = *_impl;
    if (!d.initialized) return;
    viewport = glm::max(viewport, Vector2Int(1, 1));
    if (!d.referenceProgram) {
        const std::string prefix = Gl::ShaderVersionLine();
        std::string error;
        d.referenceProgram = LinkShaderProgram(prefix + Shaders::BackdropVertex, prefix + Shaders::ReferenceFragment,
                                               "reference ", error);
        if (!d.referenceProgram) {
            d.ReportOnce("reference", "The reference pass is not drawn: " + error);
            return;
        }
    }
    if (d.referenceSize != viewport) {
        // A texture with something in every texel, so no sampler can take a short cut.
        std::vector<uint8_t> texels(static_cast<size_t>(viewport.x) * static_cast<size_t>(viewport.y) * 4);
        for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
        if (!d.referenceTexture) glGenTextures(1, &d.referenceTexture);
        glBindTexture(GL_TEXTURE_2D, d.referenceTexture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, viewport.x, viewport.y, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     texels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        d.referenceSize = viewport;
    }
    glViewport(0, 0, viewport.x, viewport.y);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glUseProgram(d.referenceProgram);
    glUniform1i(glGetUniformLocation(d.referenceProgram, "uPicture"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, d.referenceTexture);
    glBindVertexArray(d.emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
}

void Renderer::Finish() const {
    if (_impl->initialized) glFinish();
}

bool Renderer::ReadPixels(Vector2Int size, std::vector<uint8_t>& rgba) const {
    if (!_impl->initialized || size.x <= 0 || size.y <= 0) return false;
    const size_t row = static_cast<size_t>(size.x) * 4;
    std::vector<uint8_t> raw(row * static_cast<size_t>(size.y));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    if (glGetError() != GL_NO_ERROR) return false;
    // GL rows run bottom-up; pictures run top-down.
    rgba.resize(raw.size());
    for (int y = 0; y < size.y; ++y)
        std::memcpy(&rgba[static_cast<size_t>(y) * row], &raw[static_cast<size_t>(size.y - 1 - y) * row],
                    row);
    return true;
}

}  // namespace Orbel
