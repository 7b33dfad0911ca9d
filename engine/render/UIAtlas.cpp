/*
 * Icons and glyphs are rasterised on first use, packed into square pages of premultiplied pixels
 * and remembered by name and size, or by font, codepoint and outline. A miss goes from Icon or
 * Glyph through Add, which tries the pages in order, to PackInto, which copies the pixels and
 * widens the page's range of changed rows. When no page has room and the page limit is reached,
 * Add empties everything and raises _generation, so regions and references obtained earlier no
 * longer hold. Failed lookups are remembered as well, so they are not repeated on each request.
 */
#include "engine/render/UIAtlas.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>

#define STB_RECT_PACK_IMPLEMENTATION
#include <stb_rect_pack.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "engine/core/Application.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"

namespace Orbel {

namespace {

// Largest icon file read; our icons are a few kilobytes of SVG.
constexpr std::size_t MaxIconBytes = 4u << 20;
constexpr int kPadding = 1;  // transparent texels around each picture, so filtering never bleeds

// Icon names become file names: only plain names, so nothing read from data reaches outside
// the icon folder.
bool IsPlainName(std::string_view name) {
    if (name.empty() || name.size() > 64) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
              c == '-'))
            return false;
    return true;
}

}  // namespace

UIAtlas::UIAtlas(int pageSize, int maxPages)
    : _pageSize(std::max(64, pageSize)), _maxPages(std::max(1, maxPages)) {
    AddPage();
}

UIAtlas::~UIAtlas() = default;

void UIAtlas::SetIconFolder(std::string folder) {
    _iconFolder = std::move(folder);
    // Drops the regions and the missing marks, so names are looked up again in the new folder; the
    // pixels already packed stay in their pages until Clear.
    _icons.clear();
}

std::string UIAtlas::IconFolder() const {
    return _iconFolder.empty() ? Application::AssetsPath() + "/ui/icons" : _iconFolder;
}

std::vector<std::string> UIAtlas::IconNamesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // A folder that cannot be opened sets ec and gives the end iterator, so the list comes back
    // empty instead of an exception being thrown.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.path().extension() != ".svg") continue;
        std::string name = entry.path().stem().string();
        if (IsPlainName(name)) names.push_back(name);
    }
    // Directory order is unspecified; sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

void UIAtlas::AddPage() {
    Page page;
    const size_t bytes = static_cast<size_t>(_pageSize) * static_cast<size_t>(_pageSize) * 4;
    page.rgba.assign(bytes, 0);
    // The packer keeps pointers into itself and into nodes. Holding it on the heap, and moving the
    // nodes vector rather than copying it, keeps those addresses good when the Page moves into
    // _pages or _pages grows.
    page.packer = std::make_unique<stbrp_context>();
    page.nodes.resize(static_cast<size_t>(_pageSize));
    stbrp_init_target(page.packer.get(), _pageSize, _pageSize, page.nodes.data(), _pageSize);
    page.dirtyMinRow = 0;
    page.dirtyMaxRow = _pageSize - 1;
    ++page.version;
    _pages.push_back(std::move(page));
    // A small white square for untextured shapes, its middle texel sampled.
    const uint8_t white[4 * 4 * 4] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                      255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                      255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                      255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                      255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    UIAtlasRegion region;
    Page& added = _pages.back();
    if (PackInto(added, white, {4, 4}, 16, region)) {
        // The first rect of a new page lands at 0,0, so the square covers texels 1 to 5 and its
        // midpoint is 3, with white on both sides under filtering.
        added.whiteUv = (region.uvMin + region.uvMax) * 0.5f;
        region.page = static_cast<int>(_pages.size()) - 1;
    }
}

void UIAtlas::Clear() {
    _pages.clear();
    _icons.clear();
    _glyphs.clear();
    ++_generation;
    AddPage();
}

// Returns false when the page has no room, before any pixel is written. The page index in `out` is
// left to the caller, as a Page does not know its own place in _pages.
bool UIAtlas::PackInto(Page& page, const uint8_t* rgba, Vector2Int size, int pitchBytes, UIAtlasRegion& out) {
    stbrp_rect rect{};
    rect.w = size.x + 2 * kPadding;
    rect.h = size.y + 2 * kPadding;
    if (!stbrp_pack_rects(page.packer.get(), &rect, 1) || !rect.was_packed) return false;
    const int x0 = rect.x + kPadding, y0 = rect.y + kPadding;
    for (int y = 0; y < size.y; ++y) {
        const uint8_t* src = rgba + static_cast<size_t>(y) * static_cast<size_t>(pitchBytes);
        uint8_t* dst = &page.rgba[(static_cast<size_t>(y0 + y) * static_cast<size_t>(_pageSize) +
                                   static_cast<size_t>(x0)) *
                                  4];
        for (int x = 0; x < size.x; ++x) {
            // Premultiplied, so edges filter towards transparent rather than towards black.
            const uint32_t a = src[x * 4 + 3];
            // Adding 127 rounds to nearest: 201 at alpha 128 is 100.9 and is stored as 101, where
            // plain division would give 100.
            dst[x * 4 + 0] = static_cast<uint8_t>((src[x * 4 + 0] * a + 127) / 255);
            dst[x * 4 + 1] = static_cast<uint8_t>((src[x * 4 + 1] * a + 127) / 255);
            dst[x * 4 + 2] = static_cast<uint8_t>((src[x * 4 + 2] * a + 127) / 255);
            dst[x * 4 + 3] = static_cast<uint8_t>(a);
        }
    }
    // A maximum below the minimum means no rows are pending, so the minimum restarts at this rect;
    // otherwise the range grows to cover both. Padding rows are included.
    page.dirtyMinRow = page.dirtyMaxRow < page.dirtyMinRow ? rect.y : std::min(page.dirtyMinRow, rect.y);
    page.dirtyMaxRow = std::max(page.dirtyMaxRow, rect.y + rect.h - 1);
    ++page.version;
    const float inv = 1.0f / static_cast<float>(_pageSize);
    out.uvMin = Vector2(static_cast<float>(x0), static_cast<float>(y0)) * inv;
    out.uvMax = Vector2(static_cast<float>(x0 + size.x), static_cast<float>(y0 + size.y)) * inv;
    out.size = size;
    return true;
}

UIAtlasRegion UIAtlas::Add(const uint8_t* rgba, Vector2Int size, int pitchBytes) {
    UIAtlasRegion region;
    // Refused before the pages are tried, because a picture larger than a page would otherwise end
    // in Clear and throw out everything for nothing. With 64-texel pages the largest side accepted
    // is 62.
    if (size.x <= 0 || size.y <= 0 || size.x + 2 * kPadding > _pageSize || size.y + 2 * kPadding > _pageSize)
        return region;
    for (size_t i = 0; i < _pages.size(); ++i) {
        if (PackInto(_pages[i], rgba, size, pitchBytes, region)) {
            region.page = static_cast<int>(i);
            return region;
        }
    }
    if (static_cast<int>(_pages.size()) >= _maxPages) {
        // Full (many resizes, many sizes): start over; what is still drawn comes back on demand.
        Log::Warning("Interface atlas full after {0} pages; it starts over.", _pages.size());
        Clear();
    } else {
        AddPage();
    }
    if (PackInto(_pages.back(), rgba, size, pitchBytes, region))
        region.page = static_cast<int>(_pages.size()) - 1;
    return region;
}

int UIAtlas::IconStep(float pixels) {
    // Half-octave steps: 8, 11, 16, 23, 32, 45, 64, 91, 128, 181, 256, ...
    float p = std::clamp(pixels, 8.0f, 1024.0f);
    // Rounds up, so an icon is normally scaled down when drawn: 20 pixels gives 2.64, k = 3 and a
    // step of 23. The small subtraction keeps float error from pushing an exact size such as 16 up
    // to the next step.
    float k = std::ceil(std::log2(p / 8.0f) * 2.0f - 1e-4f);
    return static_cast<int>(std::lround(8.0f * std::exp2(k / 2.0f)));
}

// The reference points into the entry's list of steps, so a later call that adds a size or starts
// the atlas over can invalidate it; copy the region to keep it. A failure marks the whole name
// missing, so it is logged once and not tried again until _icons is cleared.
const UIAtlasRegion& UIAtlas::Icon(const std::string& name, float pixels) {
    auto it = _icons.find(name);
    if (it == _icons.end()) it = _icons.emplace(name, IconEntry{}).first;
    IconEntry& entry = it->second;
    if (entry.missing) return _none;
    const int step = IconStep(pixels);
    for (const auto& [size, region] : entry.steps)
        if (size == step) return region;

    if (!IsPlainName(name)) {
        entry.missing = true;
        Log::Error("Interface icon '{0}' is not a plain name; it is not drawn.", name);
        return _none;
    }
    std::string path = IconFolder() + "/" + name + ".svg";
    // Only a regular file of bounded size reaches the rasteriser (a folder crashes it, a FIFO
    // or a device would hang the game); it is read whole first, so it cannot change meanwhile.
    std::string svg, problem;
    if (Files::ReadRegular(path, MaxIconBytes, svg, problem) != Files::ReadResult::Ok) {
        entry.missing = true;
        Log::Error("Interface icon '{0}' could not be read from {1} ({2}); it is not drawn.", name, path, problem);
        return _none;
    }
    // The stream reads svg's bytes in place, so svg must outlive it. The size limit above keeps
    // the length within int.
    SDL_RWops* file = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
    SDL_Surface* picture = file ? IMG_LoadSizedSVG_RW(file, step, step) : nullptr;
    if (file) SDL_RWclose(file);
    // PackInto reads bytes in the order R, G, B, A, whatever format the loader chose.
    SDL_Surface* rgba = picture ? SDL_ConvertSurfaceFormat(picture, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
    if (picture) SDL_FreeSurface(picture);
    if (!rgba) {
        entry.missing = true;
        Log::Error("Interface icon '{0}' could not be read from {1} ({2}); it is not drawn.", name, path,
                   file ? IMG_GetError() : SDL_GetError());
        return _none;
    }
    SDL_LockSurface(rgba);
    UIAtlasRegion region = Add(static_cast<const uint8_t*>(rgba->pixels), {rgba->w, rgba->h}, rgba->pitch);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    ++_rasterised;
    // The atlas may have started over while adding: look the entry up afresh.
    IconEntry& fresh = _icons[name];
    // An empty region from Add is stored too, so this size is not rasterised again on every
    // request.
    fresh.steps.emplace_back(step, region);
    return fresh.steps.back().second;
}

void UIAtlas::Preload(float pixels) {
    // Fills one step only: Preload(20) prepares size 23, and a later request for 40 still
    // rasterises at 45.
    for (const std::string& name : IconNames()) Icon(name, pixels);
}

const UIAtlasRegion& UIAtlas::Glyph(_TTF_Font* font, uint32_t codepoint, int outline) {
    if (!font) return _none;
    outline = std::clamp(outline, 0, 32);
    // Glyphs are tied to the font's address, so changing the size of an open font does not by
    // itself refresh them.
    GlyphKey key{font, codepoint, outline};
    auto it = _glyphs.find(key);
    if (it != _glyphs.end()) return it->second;
    UIAtlasRegion region = RasteriseGlyph(font, codepoint, outline);
    if (outline > 0 && region.valid()) {
        // SDL_ttf grows an outlined glyph to the right and downwards; centre it on the plain one.
        const UIAtlasRegion& plain = Glyph(font, codepoint, 0);
        // Offsets give the ink's left and bottom edges, so half the extra size is taken off each:
        // a plain 10 by 12 glyph at (1, 0) puts its 14 by 16 outlined form at (-1, -2).
        if (plain.valid()) region.offset = plain.offset + (Vector2(plain.size) - Vector2(region.size)) * 0.5f;
    }
    // Inserted by key because the calls above may have cleared or changed the map since `it` was
    // found. Glyphs without ink, such as a space, are stored as empty regions.
    return _glyphs[key] = region;
}

UIAtlasRegion UIAtlas::RasteriseGlyph(_TTF_Font* font, uint32_t codepoint, int outline) {
    UIAtlasRegion region;
    int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
    if (TTF_GlyphMetrics32(font, codepoint, &minX, &maxX, &minY, &maxY, &advance) != 0) return region;
    const int previousOutline = TTF_GetFontOutline(font);
    if (outline != previousOutline) TTF_SetFontOutline(font, outline);
    SDL_Surface* glyph = TTF_RenderGlyph32_Blended(font, codepoint, SDL_Color{255, 255, 255, 255});
    // The font is shared with its other users, so its outline is put back before any return. It is
    // set only when different, since setting it discards SDL_ttf's cached glyphs.
    if (outline != previousOutline) TTF_SetFontOutline(font, previousOutline);
    if (!glyph) return region;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(glyph, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(glyph);
    if (!rgba) return region;
    SDL_LockSurface(rgba);
    // Only the ink is kept. The surface's column 0 lies min(0, minX) from the pen; its row r
    // spans ascent - r - 1 .. ascent - r above the baseline.
    const auto* pixels = static_cast<const uint8_t*>(rgba->pixels);
    // The bounds start inside out; a surface without ink leaves c1 at -1 and the region empty.
    int c0 = rgba->w, c1 = -1, r0 = rgba->h, r1 = -1;
    for (int y = 0; y < rgba->h; ++y)
        for (int x = 0; x < rgba->w; ++x)
            if (pixels[static_cast<size_t>(y) * static_cast<size_t>(rgba->pitch) +
                       static_cast<size_t>(x) * 4 + 3] > 0) {
                c0 = std::min(c0, x);
                c1 = std::max(c1, x);
                r0 = std::min(r0, y);
                r1 = std::max(r1, y);
            }
    if (c1 >= c0) {
        const uint8_t* first =
            pixels + static_cast<size_t>(r0) * static_cast<size_t>(rgba->pitch) + static_cast<size_t>(c0) * 4;
        // Passing the first ink pixel with the full surface pitch lets Add read the cropped
        // rectangle without a copy.
        region = Add(first, {c1 - c0 + 1, r1 - r0 + 1}, rgba->pitch);
        // With an ascent of 20, ink ending at row 19 gives 0 and rests on the baseline, while ink
        // ending at row 23 gives -4 and hangs below it.
        region.offset = {static_cast<float>(c0 + std::min(0, minX)),
                         static_cast<float>(TTF_FontAscent(font) - (r1 + 1))};
        ++_rasterised;
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return region;
}

}  // namespace Orbel
