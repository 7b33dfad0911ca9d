// The interface batch: quads keep their drawing order, and a draw ends only where the atlas page
// or the mask changes, so the number of draws follows pages and masks, never elements.
#include <gtest/gtest.h>

#include <vector>

#include "engine/render/UIBatch.h"

using namespace Orbel;

namespace {

void AddQuads(UIBatch& batch, int count, int page) {
    for (int i = 0; i < count; ++i) {
        Vector2 min(static_cast<float>(i % 40) * 10, static_cast<float>(i / 40) * 10);
        batch.AddRect(min, min + Vector2(8), page, {0, 0}, {1, 1}, Color::White());
    }
}

}  // namespace

TEST(UIBatch, DrawsFollowPagesAndMasksNotElements) {
    struct Case {
        const char* name;
        std::vector<int> pages;  // one run of quads per entry, on this page
        std::vector<int> clips;  // the mask of each run (-1: none)
        int quadsPerRun;
        size_t draws;
    };
    const std::vector<Case> cases = {
        {"one page, no mask, few", {0}, {-1}, 200, 1},
        {"one page, no mask, many", {0}, {-1}, 2000, 1},
        {"two pages interleaved", {0, 1, 0, 1}, {-1, -1, -1, -1}, 50, 4},
        {"a masked list between", {0, 0, 0}, {-1, 1, -1}, 100, 3},
        {"the same mask twice in a row", {0, 0}, {1, 1}, 100, 1},
        {"two different masks", {0, 0}, {1, 2}, 100, 2},
    };
    UIBatch batch;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        batch.Begin({720, 1280});
        for (size_t run = 0; run < c.pages.size(); ++run) {
            if (c.clips[run] < 0)
                batch.SetClip(false);
            else
                batch.SetClip(true, {10.0f * c.clips[run], 100}, {500, 600});
            AddQuads(batch, c.quadsPerRun, c.pages[run]);
        }
        ASSERT_EQ(batch.commands().size(), c.draws);
        int indices = 0;
        for (const UIDrawCommand& command : batch.commands()) {
            EXPECT_EQ(command.firstIndex, indices);  // in order, back to back
            indices += command.indexCount;
        }
        EXPECT_EQ(indices, static_cast<int>(c.pages.size()) * c.quadsPerRun * 6);
        EXPECT_EQ(batch.quadCount() * 4, static_cast<int>(batch.vertices().size()));
    }
}

TEST(UIBatch, MasksAreWholePixelsInsideTheScreen) {
    UIBatch batch;
    batch.Begin({720, 1280});
    batch.SetClip(true, {-20.5f, 100.25f}, {300.5f, 2000});
    AddQuads(batch, 1, 0);
    ASSERT_EQ(batch.commands().size(), 1u);
    const UIDrawCommand& c = batch.commands()[0];
    EXPECT_TRUE(c.clipped);
    EXPECT_EQ(c.clip[0], 0);
    EXPECT_EQ(c.clip[1], 100);
    EXPECT_EQ(c.clip[2], 301);
    EXPECT_EQ(c.clip[3], 1180);

    // A mask scrolled off screen hides its quads: nothing to draw.
    batch.Begin({720, 1280});
    batch.SetClip(true, {800, 100}, {900, 200});
    AddQuads(batch, 10, 0);
    EXPECT_TRUE(batch.commands().empty());
    // Fully transparent quads are dropped too.
    batch.SetClip(false);
    batch.AddRect({0, 0}, {10, 10}, 0, {0, 0}, {1, 1}, Color::Clear());
    EXPECT_EQ(batch.quadCount(), 0);
}

TEST(UIBatch, QuadsCarryTheirShapeAndTheirCornersInOrder) {
    UIBatch batch;
    batch.Begin({100, 100});
    UIQuadStyle style;
    style.shape = UIShape::RoundedRect;
    style.radius = 12;
    style.border = 3;
    style.borderColor = {1, 0, 0, 1};
    style.fill = UIFill::Horizontal;
    style.fillAmount = 1.5f;  // clamped
    batch.AddRect({10, 20}, {50, 40}, 0, {0.25f, 0.5f}, {0.75f, 1.0f}, {0, 1, 0, 0.5f}, style);
    const auto& v = batch.vertices();
    ASSERT_EQ(v.size(), 4u);
    // Bottom-left, top-left, top-right, bottom-right; the atlas's top-left at the top-left.
    EXPECT_FLOAT_EQ(v[0].x, 10);
    EXPECT_FLOAT_EQ(v[0].y, 20);
    EXPECT_FLOAT_EQ(v[2].x, 50);
    EXPECT_FLOAT_EQ(v[2].y, 40);
    EXPECT_FLOAT_EQ(v[1].u, 0.25f);
    EXPECT_FLOAT_EQ(v[1].v, 0.5f);
    EXPECT_FLOAT_EQ(v[3].u, 0.75f);
    EXPECT_FLOAT_EQ(v[3].v, 1.0f);
    EXPECT_FLOAT_EQ(v[0].localX, -20);
    EXPECT_FLOAT_EQ(v[2].localY, 10);
    EXPECT_FLOAT_EQ(v[0].halfW, 20);
    EXPECT_FLOAT_EQ(v[0].halfH, 10);
    EXPECT_FLOAT_EQ(v[0].shape, 1);
    EXPECT_FLOAT_EQ(v[0].radius, 12);
    EXPECT_FLOAT_EQ(v[0].fillAmount, 1);
    EXPECT_EQ(v[0].color[1], 255);
    EXPECT_EQ(v[0].color[3], 128);
    EXPECT_EQ(v[0].borderColor[0], 255);
}
