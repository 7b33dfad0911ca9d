// Headless text measuring and line layout: wrapping, alignment, truncation, fallback glyphs,
// and layout redone only when something it depends on changed.
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/core/Log.h"
#include "engine/ui/Font.h"
#include "engine/ui/Theme.h"

using namespace Orbel;
using namespace Orbel::UI;

namespace {
std::string LineText(const TextLayout& layout, const TextLine& line) {
    std::string s;
    for (int g = line.firstGlyph; g < line.firstGlyph + line.glyphCount; ++g) {
        uint32_t cp = layout.glyphs[static_cast<size_t>(g)].codepoint;
        if (cp < 0x80) s += static_cast<char>(cp);
    }
    return s;
}
}  // namespace

TEST_F(UiTest, FontsMeasureWithoutAWindowAndFallBackForMissingGlyphs) {
    Font* display = Font::Get("display", 48);
    ASSERT_NE(display->handle(), nullptr) << "the rounded display face is installed";
    EXPECT_NE(display->file().find("Comfortaa"), std::string::npos);
    EXPECT_GT(display->ascent(), 0);
    EXPECT_LT(display->descent(), 0);
    int one = display->MeasureWidth("8");
    EXPECT_GT(one, 0);
    EXPECT_NEAR(display->MeasureWidth("88"), 2 * one, 1);
    // A glyph the display face lacks comes from the fallback face.
    const uint32_t star = 0x2605;  // ★
    ASSERT_FALSE(display->HasGlyph(star));
    EXPECT_NE(display->FontFor(star), display);
    EXPECT_TRUE(display->FontFor(star)->HasGlyph(star));
    EXPECT_GT(display->MeasureWidth("\u2605"), 0);
    // An unknown face is one warning and DejaVu Sans.
    LogCapture log;
    Font* unknown = Font::Get("no-such-face", 20);
    EXPECT_EQ(unknown->file(), Font::DefaultFallbackFile);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    // A font named by a path outside the system's fonts (a device, a file of the player's) is
    // never opened: one warning and DejaVu Sans.
    for (const char* path : {"/dev/zero", "/usr/share/fonts/truetype/../../../../etc/passwd.ttf"}) {
        log.Clear();
        EXPECT_EQ(Font::Get(path, 20)->file(), Font::DefaultFallbackFile) << path;
        EXPECT_TRUE(log.Contains("is not in /usr/share/fonts/truetype/")) << path;
    }
}

TEST_F(UiTest, LabelsWrapAlignAndTruncateInsideTheirRectangle) {
    auto* rect = Element("Label", {0, 0}, {300, 200});
    auto* text = rect->gameObject()->AddComponent<Text>();
    text->SetFont("body");
    text->SetFontSize(32);
    text->SetText("Clear every blue card before the moves run out");
    text->SetAlignment(TextAnchor::UpperLeft);
    const TextLayout& layout = text->layout();
    ASSERT_GE(layout.lines.size(), 3u);
    for (const TextLine& line : layout.lines) EXPECT_LE(line.width, 300.01f) << LineText(layout, line);
    EXPECT_EQ(LineText(layout, layout.lines[0]).rfind("Clear", 0), 0u);
    // Words stay whole: every line break falls on a space.
    std::string joined;
    for (const TextLine& line : layout.lines) {
        std::string s = LineText(layout, line);
        while (!s.empty() && s.back() == ' ') s.pop_back();
        joined += (joined.empty() ? "" : " ") + s;
    }
    EXPECT_EQ(joined, text->text());
    // Upper-left: the first glyph starts at the left edge, the first line just below the top.
    EXPECT_NEAR(layout.glyphs[0].pen.x, rect->rect().xMin(), 1e-3f);
    EXPECT_LT(layout.lines[0].baseline, rect->rect().yMax());
    EXPECT_GT(layout.lines[0].baseline, rect->rect().yMax() - 40);

    // Centred: each line is centred on the rectangle.
    text->SetAlignment(TextAnchor::MiddleCenter);
    const TextLayout& centred = text->layout();
    for (const TextLine& line : centred.lines) {
        float left = centred.glyphs[static_cast<size_t>(line.firstGlyph)].pen.x;
        EXPECT_NEAR(left + line.width / 2, 0, 1.0f);
    }
    EXPECT_NEAR(centred.lines.front().baseline + centred.lines.back().baseline, 0, 40);

    // Truncated to what fits in a 70-unit-high box: two lines of 32-unit text.
    text->SetVerticalOverflow(VerticalOverflow::Truncate);
    rect->SetSizeDelta({300, 70});
    EXPECT_TRUE(text->layout().truncated);
    EXPECT_LE(text->layout().lines.size(), 2u);

    // On a bigger screen the glyphs are laid out at the pixel size they are drawn at.
    Screen::Of(scene).SetSize({1080, 1920});
    EXPECT_EQ(text->layout().pixelSize, 48);
    EXPECT_NEAR(text->layout().unitsPerPixel, 1 / 1.5f, 1e-5f);
}

TEST_F(UiTest, LayoutIsRedoneOnlyWhenTheTextOrItsBoxChanges) {
    auto* rect = Element("Moves", {0, 0}, {200, 80});
    auto* text = rect->gameObject()->AddComponent<Text>();
    text->SetText("12");
    const TextLayout* first = &text->layout();
    float pen = first->glyphs[0].pen.x;
    uint64_t version = text->version();
    text->SetText("12");  // the same text
    EXPECT_EQ(text->version(), version);
    text->SetText("7");
    EXPECT_NE(text->layout().glyphs[0].pen.x, pen);
    EXPECT_EQ(text->layout().glyphs.size(), 1u);
    // A new box width moves centred text.
    text->SetText("12");
    float centred = text->layout().glyphs[0].pen.x;
    rect->SetPivot({0, 0.5f});
    EXPECT_NE(text->layout().glyphs[0].pen.x, centred);
    // Best fit shrinks a long caption into its button.
    text->SetHorizontalOverflow(HorizontalWrap::Overflow);
    text->SetText("Play level 1234567");
    text->SetFontSize(60);
    text->SetBestFit(true, 10);
    EXPECT_LE(text->layout().size.x, 200.01f);
    EXPECT_GT(text->preferredSize().x, 200);
}

TEST_F(UiTest, ThemeReadsPaletteFontsAndStylesAndReportsProblemsByField) {
    nlohmann::json doc = nlohmann::json::parse(R"({
        "palette": {"ink": "#1d2340", "sun": "#ffc83dcc"},
        "fonts": {"display": {"file": "comfortaa/Comfortaa-Bold", "fallback": "dejavu/DejaVuSans-Bold"}},
        "textStyles": {"title": {"font": "display", "fontSize": 64, "color": "sun", "outlineColor": "ink", "outlineWidth": 3}}
    })");
    std::vector<std::string> errors;
    ASSERT_TRUE(Theme::Read(doc, "theme.json", errors)) << (errors.empty() ? "" : errors[0]);
    ASSERT_NE(Theme::Style("title"), nullptr);
    EXPECT_NEAR(Theme::Style("title")->color.a, 0.8f, 0.01f);
    Color c;
    EXPECT_TRUE(Theme::ParseColor("ink", c));
    EXPECT_NEAR(c.b, 0x40 / 255.0f, 1e-4f);

    nlohmann::json bad = nlohmann::json::parse(R"({
        "palette": {"ink": "blue"},
        "fonts": {"display": {"file": "../../etc/passwd"}},
        "textStyles": {"title": {"fontSize": "big", "colour": "#fff"}, "huge": {"fontSize": 1e39, "outlineWidth": -1}}
    })");
    errors.clear();
    EXPECT_FALSE(Theme::Read(bad, "theme.json", errors));
    ASSERT_EQ(errors.size(), 6u);
    EXPECT_EQ(errors[0], "theme.json: palette.ink: expected \"#RRGGBB\" or \"#RRGGBBAA\"");
    EXPECT_NE(errors[1].find("fonts.display.file"), std::string::npos);
    // Styles are read in name order; a number is held to the range every reader of styles uses.
    EXPECT_EQ(errors[2], "theme.json: textStyles.huge.fontSize: must be a number from 1 to 1000, not 1e+39");
    EXPECT_EQ(errors[3], "theme.json: textStyles.huge.outlineWidth: must be a number from 0 to 100, not -1");
    EXPECT_NE(errors[4].find("textStyles.title.colour: unknown field"), std::string::npos);
    EXPECT_NE(errors[5].find("textStyles.title.fontSize: must be a number from 1 to 1000, not \"big\""),
              std::string::npos);
    // The rest of a bad theme is used: one typo never takes every style of the pages with it.
    EXPECT_FALSE(Theme::ParseColor("ink", c));
    ASSERT_NE(Theme::Style("huge"), nullptr);
    EXPECT_EQ(Theme::Style("huge")->fontSize, TextStyle().fontSize) << "a bad field keeps its default";
    Theme::Reset();
}
