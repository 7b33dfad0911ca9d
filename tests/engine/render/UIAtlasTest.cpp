// The interface atlas without a window: every icon of the game rasterises from its SVG file,
// sizes step by half octaves, glyphs land where SDL_ttf itself would draw them, pictures never
// overlap, and asking again rasterises nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/render/UIAtlas.h"

using namespace Orbel;

namespace {

// Each test builds its own atlas from a page size and a page limit, asks it for icons, glyphs or
// raw pictures, and checks the regions it gets back. A region names its page, its box in texture
// coordinates and its size in pixels; the helpers below turn that back into texels, so the pixels
// can be examined without a window. Glyph tests need SDL_ttf started before a font is opened, and
// close the font before the library quits. The failure tests listen to the log through a sink that
// they remove again.
constexpr const char* kDisplayFace = "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf";
constexpr const char* kBodyFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Ties SDL_ttf to a scope: declare it before opening a font and close the font before the scope
// ends, since fonts must not be closed after TTF_Quit.
struct TtfLibrary {
    TtfLibrary() { TTF_Init(); }
    ~TtfLibrary() { TTF_Quit(); }
};

// Alpha of the atlas texel at (x, y) of a region (rows top first).
int AlphaAt(const UIAtlas& atlas, const UIAtlasRegion& r, int x, int y) {
    // The page number is used as an index, so the region must be a valid one.
    const auto& page = atlas.pages()[static_cast<size_t>(r.page)];
    // Texture coordinates are fractions of the page: 0.0625 on a 1024 page is texel 64. Rounding,
    // rather than truncating, keeps a product just under a whole number from landing one texel
    // short.
    int px = static_cast<int>(std::lround(r.uvMin.x * atlas.pageSize())) + x;
    int py = static_cast<int>(std::lround(r.uvMin.y * atlas.pageSize())) + y;
    // Four bytes to a texel with alpha last: texel (3, 2) of a 1024 page is at (2 × 1024 + 3) × 4
    // + 3 = 8207.
    return page.rgba[(static_cast<size_t>(py) * atlas.pageSize() + px) * 4 + 3];
}

// Counts texels more than about half opaque, so the faint rim of a smoothed edge is not taken for
// ink.
int InkCount(const UIAtlas& atlas, const UIAtlasRegion& r) {
    int ink = 0;
    for (int y = 0; y < r.size.y; ++y)
        for (int x = 0; x < r.size.x; ++x) ink += AlphaAt(atlas, r, x, y) > 128;
    return ink;
}

}  // namespace

TEST(UIAtlas, EveryIconTheGameNamesIsThereAndRasterises) {
    UIAtlas atlas(1024, 1);
    const std::vector<std::string> expected = {"arrow",
                                               "card_bomb",
                                               "card_default",
                                               "card_hard_box",
                                               "card_horizontal_cleaner",
                                               "card_key",
                                               "card_lock",
                                               "card_plus_cleaner",
                                               "card_simple_box",
                                               "checkmark",
                                               "close",
                                               "coin",
                                               "hand",
                                               "home",
                                               "info",
                                               "lock",
                                               "mark_circle",
                                               "mark_diamond",
                                               "mark_heart",
                                               "mark_plus",
                                               "mark_ring",
                                               "mark_square",
                                               "mark_star",
                                               "mark_triangle",
                                               "next",
                                               "particle_dot",
                                               "replay",
                                               "star_off",
                                               "star_on",
                                               "trophy"};
    // The whole list is compared, order included, so adding, removing or renaming an icon means
    // editing the names above, in alphabetical order.
    EXPECT_EQ(atlas.IconNames(), expected);
    for (const std::string& name : expected) {
        SCOPED_TRACE(name);
        // 64 is itself a size step, so the picture comes back at exactly the size asked for.
        const UIAtlasRegion& r = atlas.Icon(name, 64);
        ASSERT_TRUE(r.valid());
        EXPECT_EQ(r.size, Vector2Int(64, 64));
        // Bold, readable shapes: a good part of the square is ink, none of it touches the edge.
        const int ink = InkCount(atlas, r);
        // The square has 4096 texels, so 400 is about a tenth of it; the dot gets a lower bar.
        EXPECT_GT(ink, name == "particle_dot" ? 200 : 400);
        for (int i = 0; i < 64; ++i) {
            EXPECT_LT(AlphaAt(atlas, r, i, 0), 128);
            EXPECT_LT(AlphaAt(atlas, r, 0, i), 128);
        }
    }
}

TEST(UIAtlas, IconSizesStepByHalfOctavesAndAreNeverMagnified) {
    struct Case {
        float pixels;
        int step;
    };
    // The steps run 8, 11.3, 16, 22.6, 32, 45.3 and so on, each √2 times the last and rounded to
    // whole pixels. A request takes the next step up: 33 is past 32 and gets 45, 96 is past 90.5
    // and gets 128. Anything under 8 gets 8.
    for (Case c : std::vector<Case>{
             {1, 8}, {8, 8}, {9, 11}, {16, 16}, {20, 23}, {33, 45}, {64, 64}, {96, 128}, {129, 181}}) {
        SCOPED_TRACE(c.pixels);
        EXPECT_EQ(UIAtlas::IconStep(c.pixels), c.step);
    }
    // Starts at 8 because smaller requests all get 8, which would break the upper bound below.
    for (float p = 8; p < 1000; p *= 1.07f) {
        int s = UIAtlas::IconStep(p);
        // The half pixel allows for steps that round down: 11.3 is served by 11.
        EXPECT_GE(static_cast<float>(s) + 0.5f, p);
        EXPECT_LE(static_cast<float>(s), p * 1.4143f + 1);
    }
}

TEST(UIAtlas, AskingAgainRasterisesNothingAndPicturesNeverOverlap) {
    UIAtlas atlas(1024, 1);
    TtfLibrary ttf;
    TTF_Font* font = TTF_OpenFont(kDisplayFace, 36);
    ASSERT_NE(font, nullptr);
    std::vector<UIAtlasRegion> regions;
    for (const std::string& name : atlas.IconNames())
        for (float px : {24.0f, 48.0f, 100.0f}) regions.push_back(atlas.Icon(name, px));
    // Starts after the space, which has no ink and would give an invalid region.
    for (uint32_t c = '!'; c <= '~'; ++c) {
        regions.push_back(atlas.Glyph(font, c));
        regions.push_back(atlas.Glyph(font, c, 3));
    }
    const int made = atlas.rasterisedCount();
    // 47 and 48 both lie between the steps 45 and 64, so both are served by the 64 pixel picture.
    for (const std::string& name : atlas.IconNames()) atlas.Icon(name, 47);  // same step as 48
    for (uint32_t c = '!'; c <= '~'; ++c) atlas.Glyph(font, c, 3);
    EXPECT_EQ(atlas.rasterisedCount(), made);
    // The comparison below looks at texture coordinates without the page, so it means something
    // only while all regions share one page.
    EXPECT_EQ(atlas.pages().size(), 1u);

    const float texel = 1.0f / static_cast<float>(atlas.pageSize());
    for (size_t i = 0; i < regions.size(); ++i) {
        ASSERT_TRUE(regions[i].valid()) << i;
        for (size_t j = i + 1; j < regions.size(); ++j) {
            const auto &a = regions[i], &b = regions[j];
            // Two boxes are apart if, on at least one axis, one ends a full texel or more before
            // the other begins. The 1e-6 absorbs float rounding and is far below a texel, about
            // 0.001 here.
            bool apart = a.uvMax.x + texel <= b.uvMin.x + 1e-6f || b.uvMax.x + texel <= a.uvMin.x + 1e-6f ||
                         a.uvMax.y + texel <= b.uvMin.y + 1e-6f || b.uvMax.y + texel <= a.uvMin.y + 1e-6f;
            ASSERT_TRUE(apart) << i << " and " << j << " overlap or touch";
        }
    }
    TTF_CloseFont(font);
}

TEST(UIAtlas, GlyphInkSitsWhereTheFontsMetricsPutIt) {
    // The layout places glyphs by pen and metrics; the atlas's ink box must agree with them to
    // within the pixel that rounding takes, or letters would hop up and down along a line.
    TtfLibrary ttf;
    for (const char* face : {kDisplayFace, kBodyFace}) {
        for (int size : {14, 40}) {
            SCOPED_TRACE(std::string(face) + " " + std::to_string(size));
            TTF_Font* font = TTF_OpenFont(face, size);
            ASSERT_NE(font, nullptr);
            UIAtlas atlas(512, 1);
            for (uint32_t c = '!'; c <= '~'; ++c) {
                SCOPED_TRACE(static_cast<char>(c));
                int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
                ASSERT_EQ(TTF_GlyphMetrics32(font, c, &minX, &maxX, &minY, &maxY, &advance), 0);
                const UIAtlasRegion& g = atlas.Glyph(font, c);
                ASSERT_TRUE(g.valid());
                // The offset is the lower left corner of the ink box measured from the pen on the
                // baseline, with y upwards, so adding the size gives the right and top edges.
                EXPECT_NEAR(g.offset.x, minX, 1.01f);
                EXPECT_NEAR(g.offset.y, minY, 1.01f);
                EXPECT_NEAR(g.offset.x + g.size.x, maxX, 1.01f);
                EXPECT_NEAR(g.offset.y + g.size.y, maxY, 1.01f);
            }
            TTF_CloseFont(font);
        }
    }
}

TEST(UIAtlas, OutlinedGlyphsAreCentredOnThePlainOnes) {
    TtfLibrary ttf;
    TTF_Font* font = TTF_OpenFont(kDisplayFace, 40);
    ASSERT_NE(font, nullptr);
    UIAtlas atlas(512, 1);
    for (uint32_t c : {uint32_t('A'), uint32_t('g'), uint32_t('7')}) {
        // Both regions are copied, so the comparison does not rest on a reference lasting through
        // the next Glyph call.
        UIAtlasRegion plain = atlas.Glyph(font, c);
        UIAtlasRegion outlined = atlas.Glyph(font, c, 3);
        ASSERT_TRUE(plain.valid() && outlined.valid());
        Vector2 plainCentre = plain.offset + Vector2(plain.size) * 0.5f;
        Vector2 outlinedCentre = outlined.offset + Vector2(outlined.size) * 0.5f;
        EXPECT_NEAR(plainCentre.x, outlinedCentre.x, 0.01f);
        EXPECT_NEAR(plainCentre.y, outlinedCentre.y, 0.01f);
        // An outline of 3 pixels adds 3 on each side, 6 in width.
        EXPECT_NEAR(outlined.size.x - plain.size.x, 6, 1);
    }
    // A space has no ink: nothing to draw, nothing packed.
    EXPECT_FALSE(atlas.Glyph(font, ' ').valid());
    TTF_CloseFont(font);
}

TEST(UIAtlas, AMissingOrUnsafeIconIsReportedOnceAndNotDrawn) {
    UIAtlas atlas(256, 1);
    std::vector<std::string> lines;
    // The sink writes to a local vector by reference, so it has to be removed before the test
    // returns.
    int sink = Log::AddSink([&](const LogLine& line) {
        if (line.level == LogLevel::Error) lines.push_back(line.text);
    });
    EXPECT_FALSE(atlas.Icon("no_such_icon", 32).valid());
    // Another size of the same missing name adds no second line: the report is once per name, not
    // per size. Three requests thus leave two lines.
    EXPECT_FALSE(atlas.Icon("no_such_icon", 64).valid());
    EXPECT_FALSE(atlas.Icon("../GameSettings", 32).valid());
    Log::RemoveSink(sink);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("no_such_icon"), std::string::npos);
    EXPECT_NE(lines[1].find("not a plain name"), std::string::npos);
}

TEST(UIAtlas, AnIconThatIsAFolderOrAFifoIsReportedAndNotDrawn) {
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("huddle-icons-" + std::to_string(::getpid()));
    // Also creates the parent folder, which must exist before the fifo can be made in it.
    fs::create_directories(folder / "folder.svg");
    ASSERT_EQ(::mkfifo((folder / "fifo.svg").c_str(), 0600), 0);
    UIAtlas atlas(256, 1);
    atlas.SetIconFolder(folder.string());
    std::vector<std::string> lines;
    int sink = Log::AddSink([&](const LogLine& line) {
        if (line.level == LogLevel::Error) lines.push_back(line.text);
    });
    EXPECT_FALSE(atlas.Icon("folder", 32).valid());
    EXPECT_FALSE(atlas.Icon("fifo", 32).valid());  // would wait for a writer forever
    Log::RemoveSink(sink);
    // Removed before the ASSERT below, which would leave the test early and the folder behind.
    fs::remove_all(folder);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("not a regular file"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("not a regular file"), std::string::npos) << lines[1];
}

TEST(UIAtlas, AFullAtlasGrowsAPageThenStartsOver) {
    UIAtlas atlas(128, 2);
    // Opaque white, four bytes to a pixel; the 224 passed with it is the length of a row, 56 × 4.
    std::vector<uint8_t> picture(56 * 56 * 4, 255);
    const uint64_t generation = atlas.generation();
    // Four 56 × 56 pictures (58 with padding) fill a 128 page; the fifth opens a second page.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(atlas.Add(picture.data(), {56, 56}, 224).page, 0) << i;
    EXPECT_EQ(atlas.Add(picture.data(), {56, 56}, 224).page, 1);
    for (int i = 0; i < 3; ++i) atlas.Add(picture.data(), {56, 56}, 224);
    // Eight pictures now fill both pages. Opening the second page left the generation alone, as
    // regions already handed out still hold.
    EXPECT_EQ(atlas.generation(), generation);
    // Both pages full: it starts over rather than failing.
    EXPECT_EQ(atlas.Add(picture.data(), {56, 56}, 224).page, 0);
    // A higher generation tells holders of earlier regions that those no longer point at their
    // pictures.
    EXPECT_GT(atlas.generation(), generation);
    EXPECT_EQ(atlas.pages().size(), 1u);
    // The buffer's 12544 bytes cover the 8000 that a 200 × 10 picture needs, so the refusal is
    // about width alone.
    EXPECT_FALSE(atlas.Add(picture.data(), {200, 10}, 800).valid());  // larger than a page
}
