#pragma once
// One frame of the interface as the GPU draws it: quads in drawing order in one vertex array,
// cut into as few draws as the atlas pages and masks allow. A draw ends only where the next
// quad needs another atlas page or another clip rectangle, so a screen of any number of
// elements sharing one page and one mask is one draw.
//
// Every quad carries what the shape shader needs to draw it: a picture from the atlas (or its
// white texel), a tint, and optionally a shape measured in screen pixels (rounded rectangle,
// ellipse, ring, soft shadow) with a border and a filled amount, evaluated per pixel as a signed
// distance so that it stays crisp at any scale.
//
// Begin() keeps every buffer's storage: once the arrays have grown to the interface's size,
// building a frame allocates nothing. No GL here: the drawing pass uploads the arrays.
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace Orbel {

// How the shader shapes a quad (values shared with the shader source).
enum class UIShape : uint8_t {
    None = 0,         // the picture as it is
    RoundedRect = 1,  // corners of `radius` pixels (half the shorter side: a pill)
    Ellipse = 2,      // the ellipse fitting the quad (a circle when square)
    Ring = 3,         // the ellipse's outline, `border` pixels thick
    Shadow = 4,       // a rounded rectangle blurred over `softness` pixels
};

// Which part of a filled quad shows (values shared with the shader source).
enum class UIFill : uint8_t { None = 0, Horizontal = 1, Vertical = 2, Radial360 = 3 };

// One corner of a quad as the shader reads it.
struct UIVertex {
    float x, y;            // screen pixels, origin bottom-left
    float u, v;            // atlas
    uint8_t color[4];      // tint, straight alpha
    float localX, localY;  // the point relative to the shape's centre, pixels of the shape's own axes
    float halfW, halfH;    // the shape's half size, pixels
    float shape, radius, border, softness;    // UIQuadStyle's, in pixels (shape as UIShape)
    uint8_t borderColor[4];                   // straight alpha
    float fill, fillAmount, fillOrigin, pad;  // UIQuadStyle's (fill as UIFill); pad unused
};

// How one quad is shaped, bordered and filled.
struct UIQuadStyle {
    UIShape shape = UIShape::None;
    float radius = 0;    // pixels
    float border = 0;    // pixels (a ring's thickness, or a border inside the shape)
    float softness = 0;  // pixels (shadows)
    Color borderColor = Color::Clear();
    UIFill fill = UIFill::None;
    float fillAmount = 1;  // 0..1 shown
    int fillOrigin = 0;    // as Image::fillOrigin
};

// One GL draw: a run of indices with one page and one clip.
struct UIDrawCommand {
    int page = 0;                // atlas page to bind
    bool clipped = false;        // scissor to `clip`
    int clip[4] = {0, 0, 0, 0};  // x, y, width, height in pixels (bottom-left origin)
    int firstIndex = 0;          // into the QuadIndices pattern
    int indexCount = 0;
};

class UIBatch {
public:
    // Starts a frame for a screen of `viewport` pixels (the arrays keep their storage).
    void Begin(Vector2Int viewport);

    // The clip for the quads that follow: none, or a screen rectangle in pixels.
    void SetClip(bool clipped, Vector2 min = {}, Vector2 max = {});

    // A quad with corners bottom-left, top-left, top-right, bottom-right on screen (pixels),
    // drawing the atlas rectangle uvMin..uvMax of `page` (uvMin at the top-left corner),
    // `halfSize` the shape's half size in its own pixels (for the shader's distances).
    void AddQuad(const Vector2 corners[4], int page, Vector2 uvMin, Vector2 uvMax, Color tint,
                 Vector2 halfSize, const UIQuadStyle& style = {});
    // A piece of a larger quad: `corners` bound the part of the shape whose own pixel
    // coordinates (from its centre) run localMin..localMax, `halfSize` the whole shape's, so the
    // shader draws exactly what the whole quad would there. uvMin..uvMax are the piece's.
    void AddQuadPart(const Vector2 corners[4], int page, Vector2 uvMin, Vector2 uvMax, Color tint,
                     Vector2 halfSize, Vector2 localMin, Vector2 localMax, const UIQuadStyle& style = {});
    // An axis-aligned rectangle (min..max on screen).
    void AddRect(Vector2 min, Vector2 max, int page, Vector2 uvMin, Vector2 uvMax, Color tint,
                 const UIQuadStyle& style = {});

    // Four vertices per quad, in drawing order, and the draws that cover them.
    const std::vector<UIVertex>& vertices() const { return _vertices; }
    const std::vector<UIDrawCommand>& commands() const { return _commands; }
    int quadCount() const { return static_cast<int>(_vertices.size() / 4); }
    Vector2Int viewport() const { return _viewport; }  // as given to Begin

    // Index pattern for `quads` quads (two triangles each), shared by every frame.
    static void QuadIndices(int quads, std::vector<uint32_t>& out);
    // The screen pixels the bounding box of a quad's four corners (vertices()[4q..4q+3]) covers.
    static float QuadPixels(const UIVertex* corners);

private:
    UIDrawCommand& CommandFor(int page);

    Vector2Int _viewport{1, 1};
    std::vector<UIVertex> _vertices;
    std::vector<UIDrawCommand> _commands;
    bool _clipped = false;
    int _clip[4] = {0, 0, 0, 0};
};

}  // namespace Orbel
