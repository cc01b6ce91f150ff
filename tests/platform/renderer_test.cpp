/*
 * Draws shapes, text and textures into renderers without a window, then reads single pixels back
 * and compares them with colours worked out by hand. The fixture hands its tests a fresh renderer
 * already cleared to kClear, so a sample equal to kClearPx means nothing was painted there. Tests
 * that check blending clear to opaque black first, which makes half-transparent white or red come
 * out near 128. Other checks watch counts of cached texts, open fonts and live textures, and some
 * of these rely on the renderer starting empty.
 */
#include "engine/platform/renderer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace engine;
using namespace engine::gfx;

constexpr Color kClear{0, 0, 0.5f, 1};
// Must stay the 8-bit form of kClear: 0.5 * 255 = 127.5, which rounds up to 128. Change both
// together, or the checks for untouched pixels fail.
constexpr Pixel kClearPx{0, 0, 128, 255};
constexpr Color kRed{1, 0, 0, 1};
constexpr Pixel kRedPx{255, 0, 0, 255};

// An existing folder is fine for create_directories. The folder is left behind; the caller removes
// its own file.
std::filesystem::path tempFile(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() / "scooter_platform_test";
    std::filesystem::create_directories(dir);
    return dir / (std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" + name);
}

// GoogleTest builds a new fixture for each test, so textures and cached texts never carry over
// from one test to the next.
class Offscreen : public ::testing::Test {
  protected:
    void SetUp() override {
        r = Renderer::createOffscreen();
        r->clear(kClear);
    }
    std::unique_ptr<Renderer> r;
};

// Every primitive: a pixel well inside takes the colour, one just outside keeps the clear colour.
struct ShapeCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table must not capture anything; all they
    // need comes in through the renderer argument.
    void (*draw)(Renderer&);
    Vec2 inside;
    Vec2 outside;
};

// Outside points are chosen to catch near misses. The triangle's (120, 250) is within its bounding
// box, but the left edge is at x = 175 on that row. The circle's (438, 438) is also in the box,
// yet about 53.7 from the centre with a radius of 50. The rect ends at 10 + 30 = 40 exclusive, so
// column 39 is filled and column 40 is not.
const ShapeCase kShapes[] = {
    {"triangle",
     [](Renderer& r) {
         Vec2 p[] = {{100, 100}, {300, 100}, {200, 300}};
         r.fillPolygon(p, kRed);
     },
     {200, 150},
     {120, 250}},
    {"concave_L_keeps_its_notch",
     [](Renderer& r) {
         Vec2 p[] = {{100, 100}, {300, 100}, {300, 160}, {160, 160}, {160, 300}, {100, 300}};
         r.fillPolygon(p, kRed);
     },
     {130, 280},
     {250, 250}},
    {"circle",
     [](Renderer& r) {
         r.fillCircle({400, 400}, 50, kRed);
     },
     {400 + 45, 400},
     {400 + 38, 400 + 38}},
    {"wide_line",
     [](Renderer& r) {
         r.line({100, 500}, {700, 500}, 10, kRed);
     },
     {650, 503},
     {650, 508}},
    {"diagonal_line",
     [](Renderer& r) {
         r.line({100, 100}, {400, 400}, 6, kRed);
     },
     {250, 250},
     {250, 260}},
    {"hairline_is_at_least_a_pixel",
     [](Renderer& r) {
         r.line({10, 50.5f}, {200, 50.5f}, 0.1f, kRed);
     },
     {100, 50},
     {100, 53}},
    {"rect",
     [](Renderer& r) {
         r.fillRect({10, 20, 30, 40}, kRed);
     },
     {39, 59},
     {40, 59}},
};

TEST_F(Offscreen, PrimitivesFillInsideOnly) {
    for (const ShapeCase& c : kShapes) {
        SCOPED_TRACE(c.name);
        // Wipes the previous shape, whose red could otherwise cover this shape's outside point or
        // stand in for its inside one.
        r->clear(kClear);
        c.draw(*r);
        EXPECT_EQ(r->readPixel(int(c.inside.x), int(c.inside.y)), kRedPx);
        EXPECT_EQ(r->readPixel(int(c.outside.x), int(c.outside.y)), kClearPx);
    }
}

TEST_F(Offscreen, TranslucentFanBlendsOnceAcrossInnerEdges) {
    // A fan shares edges between its triangles; a pixel on one must not be blended twice.
    r->clear({0, 0, 0, 1});
    std::vector<Vec2> octagon;
    for (Vec2 d : std::vector<Vec2>{
             {1, 0}, {.7f, .7f}, {0, 1}, {-.7f, .7f}, {-1, 0}, {-.7f, -.7f}, {0, -1}, {.7f, -.7f}})
        octagon.push_back(Vec2{640, 360} + d * 200);
    r->fillPolygon(octagon, {1, 1, 1, 0.5f});
    Pixel centre = r->readPixel(640, 360);
    // Row 360 runs along the octagon's horizontal diagonal, where a fan from the first corner has
    // an inner edge. White at half alpha over black gives 128 once, but about 191 if blended
    // twice.
    for (int x = 450; x < 830; x += 7) {
        Pixel p = r->readPixel(x, 360);
        EXPECT_NEAR(p.r, centre.r, 1) << x;
    }
    EXPECT_NEAR(centre.r, 128, 1);
}

TEST_F(Offscreen, TrianglesInterpolateVertexColours) {
    // Two triangles split the frame along the diagonal from top right to bottom left. Colour
    // depends on y alone, so the sample at (640, 360), on that diagonal, is an even mix of red and
    // blue.
    Vertex v[] = {{{0, 0}, {1, 0, 0, 1}},    {{1280, 0}, {1, 0, 0, 1}},   {{0, 720}, {0, 0, 1, 1}},
                  {{1280, 0}, {1, 0, 0, 1}}, {{1280, 720}, {0, 0, 1, 1}}, {{0, 720}, {0, 0, 1, 1}}};
    r->fillTriangles(v);
    Pixel top = r->readPixel(640, 2), mid = r->readPixel(640, 360), bottom = r->readPixel(640, 717);
    EXPECT_GT(top.r, 245);
    EXPECT_GT(bottom.b, 245);
    EXPECT_NEAR(mid.r, 128, 4);
    EXPECT_NEAR(mid.b, 128, 4);
}

TEST_F(Offscreen, ColoursClampWhenDrawn) {
    EXPECT_EQ(toPixel({2, -1, 0.5f, 1.5f}), (Pixel{255, 0, 128, 255}));
    r->fillRect({0, 0, 10, 10}, {3, 0, -2, 1});
    EXPECT_EQ(r->readPixel(5, 5), kRedPx);
}

TEST_F(Offscreen, TextDrawsAtItsAnchorAndMeasures) {
    Vec2 size = r->measureText("Time 12.34", 40);
    EXPECT_GT(size.x, 100);
    EXPECT_GT(size.y, 30);
    EXPECT_GT(r->measureText("Time 12.345", 40).x, size.x);

    // Right-aligned, bottom-anchored at (900, 400): ink left of and above the anchor only.
    r->clear({0, 0, 0, 1});
    r->drawText("Time 12.34", 40, {900, 400}, {1, 1, 1, 1}, Align::Right, VAlign::Bottom);
    // Counts bright pixels in a box whose right and bottom bounds are exclusive. Red alone is
    // enough because the text is white on black.
    auto inkIn = [&](int x0, int y0, int x1, int y1) {
        int ink = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) ink += r->readPixel(x, y).r > 128;
        return ink;
    };
    EXPECT_GT(inkIn(900 - int(size.x), 400 - int(size.y), 900, 400), 200);
    EXPECT_EQ(inkIn(900, 300, 1000, 420), 0);
    EXPECT_EQ(inkIn(700, 400, 900, 440), 0);
    // Looks just left of the measured width, with a column of slack, so a measureText result that
    // is too narrow shows up as ink here.
    EXPECT_EQ(inkIn(900 - int(size.x) - 40, 350, 900 - int(size.x) - 1, 400), 0);
}

TEST_F(Offscreen, TextCacheStaysBoundedOverManyStrings) {
    auto bounded = Renderer::createOffscreen({"", 64});
    // Gives 10000 different strings, "0.000000" to "99.990000", far more than the limit of 64, all
    // at one font size.
    for (int i = 0; i < 10000; ++i)
        bounded->drawText(std::to_string(i * 0.01), 24, {10, 10}, {1, 1, 1, 1});
    EXPECT_EQ(bounded->cachedTextCount(), 64u);
    EXPECT_EQ(bounded->openFontCount(), 2u);  // the probe size and 24
    // A string still cached is drawn again without being rendered anew.
    bounded->drawText("99.990000", 24, {10, 10}, {1, 1, 1, 1});
    EXPECT_EQ(bounded->cachedTextCount(), 64u);
}

TEST(RendererSetup, MissingFontNamesThePath) {
    RendererOptions o;
    o.fontPath = "/nonexistent/NoSuchFont.ttf";
    try {
        Renderer::createOffscreen(o);
        FAIL() << "expected an error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/NoSuchFont.ttf"), std::string::npos);
    }
}

TEST(RendererSetup, SeveralInstancesLiveAndDieIndependently) {
    auto a = Renderer::createOffscreen();
    {
        auto b = Renderer::createOffscreen();
        b->drawText("b", 20, {0, 0}, {1, 1, 1, 1});
    }
    // b's teardown must not have shut text or textures down under a.
    a->clear({0, 0, 0, 1});
    a->drawText("still here", 30, {0, 0}, {1, 1, 1, 1});
    // Only a's own string counts; the one b drew belonged to b's cache.
    EXPECT_EQ(a->cachedTextCount(), 1u);
}

TEST_F(Offscreen, ScreenshotWritesAPngThatLoadsBack) {
    r->fillCircle({640, 360}, 100, kRed);
    auto path = tempFile("shot.png");
    r->screenshot(path.string());
    std::ifstream f(path, std::ios::binary);
    char magic[4] = {};
    f.read(magic, 4);
    // A PNG file starts with a non-text byte followed by the letters PNG, hence the offset of one.
    // The zeroed buffer makes a failed read compare unequal.
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");

    // A second renderer that never drew the circle proves the pixels came from the file. Its black
    // clear differs from kClear, so the corner sample must come from the picture too.
    auto other = Renderer::createOffscreen();
    TextureId t = other->loadTexture(path.string());
    EXPECT_EQ(other->textureSize(t), (Vec2{1280, 720}));
    other->clear({0, 0, 0, 1});
    other->drawTexture(t, {0, 0, 1280, 720});
    EXPECT_EQ(other->readPixel(640, 360), kRedPx);
    EXPECT_EQ(other->readPixel(10, 10), kClearPx);
    std::filesystem::remove(path);

    EXPECT_THROW(r->screenshot("/nonexistent/dir/shot.png"), std::runtime_error);
    EXPECT_THROW(other->loadTexture("/nonexistent/image.png"), std::runtime_error);
}

TEST_F(Offscreen, PixelBufferTexturesDrawWithSourceRectAndTint) {
    // 2x1: red then half-transparent green.
    std::vector<std::uint8_t> px = {255, 0, 0, 255, 0, 255, 0, 128};
    TextureId t = r->createTexture(2, 1, px);
    r->clear({0, 0, 0, 1});
    // The source rect is in texture pixels, so this stretches the red texel alone over 100 x 100.
    // Zero red in the next sample shows that the neighbouring texel does not bleed in.
    r->drawTexture(t, {0, 0, 100, 100}, 0, {1, 1, 1, 1}, Rect{0, 0, 1, 1});
    EXPECT_EQ(r->readPixel(50, 50), kRedPx);
    r->drawTexture(t, {100, 0, 100, 100}, 0, {1, 1, 1, 1}, Rect{1, 0, 1, 1});
    Pixel green = r->readPixel(150, 50);
    EXPECT_EQ(green.r, 0);
    EXPECT_NEAR(green.g, 128, 2);
    r->drawTexture(t, {200, 0, 100, 100}, 0, {1, 1, 1, 0.5f}, Rect{0, 0, 1, 1});
    EXPECT_NEAR(r->readPixel(250, 50).r, 128, 2);
    // A 4 x 4 texture needs 4 * 4 * 4 = 64 bytes, and px holds 8.
    EXPECT_THROW(r->createTexture(4, 4, px), std::invalid_argument);
}

TEST_F(Offscreen, RotatedTextureCoversARotatedSquare) {
    TextureId t = r->makeGradientTexture(64, 64, kRed, kRed);
    r->drawTexture(t, {500, 200, 200, 200}, 45);
    // The centre stays put under rotation. The turned square reaches about 141 from it along each
    // axis, so a point is inside only if its x and y distances add up to less than that; the
    // corners below give 192 to 194.
    EXPECT_EQ(r->readPixel(600, 300), kRedPx);
    // The corners of the unrotated box fall outside the rotated square.
    for (Vec2 corner : {Vec2{503, 203}, Vec2{696, 203}, Vec2{503, 396}, Vec2{696, 396}})
        EXPECT_EQ(r->readPixel(int(corner.x), int(corner.y)), kClearPx);
}

TEST_F(Offscreen, GradientRunsTopToBottom) {
    TextureId sky = r->makeGradientTexture(4, 256, {0, 0, 1, 1}, {1, 1, 1, 1});
    r->drawTexture(sky, {0, 0, 1280, 720});
    Pixel top = r->readPixel(640, 0), mid = r->readPixel(640, 360), bottom = r->readPixel(640, 719);
    EXPECT_LT(top.r, 5);
    EXPECT_EQ(top.b, 255);
    EXPECT_GT(bottom.r, 250);
    EXPECT_NEAR(mid.r, 128, 6);
}

TEST_F(Offscreen, RenderToTextureThenDraw) {
    TextureId t = r->renderToTexture(64, 64, [](Renderer& target) {
        target.fillRect({0, 0, 32, 64}, kRed);  // left half red, right half stays transparent
    });
    EXPECT_EQ(r->textureSize(t), (Vec2{64, 64}));
    r->drawTexture(t, {100, 100, 64, 64});
    EXPECT_EQ(r->readPixel(110, 130), kRedPx);
    // Column 150 is 50 into the texture, past the red half that ends at 32, so the frame's clear
    // colour shows through.
    EXPECT_EQ(r->readPixel(150, 130), kClearPx);
    // Drawing goes back to the frame after the target ends.
    r->fillRect({0, 0, 5, 5}, kRed);
    EXPECT_EQ(r->readPixel(2, 2), kRedPx);
}

TEST_F(Offscreen, DestroyedHandlesStayInvalidWhenSlotsAreReused) {
    std::vector<std::uint8_t> red = {255, 0, 0, 255};
    TextureId a = r->createTexture(1, 1, red);
    r->destroyTexture(a);
    TextureId b = r->createTexture(1, 1, red);
    // Handles must differ even if storage is reused; otherwise the stale a would size, draw or
    // free b in the steps below.
    EXPECT_NE(a, b);
    EXPECT_EQ(r->textureSize(a), (Vec2{}));
    r->drawTexture(a, {0, 0, 50, 50});  // ignored
    EXPECT_EQ(r->readPixel(25, 25), kClearPx);
    r->destroyTexture(a);  // must not free b
    EXPECT_EQ(r->textureCount(), 1u);
    EXPECT_EQ(r->textureSize(b), (Vec2{1, 1}));
}

}  // namespace
