// Time per 1280x720 frame of a scene-like load: a sky gradient, a background
// texture, 200 flat shapes and 20 cached texts. Offscreen always; in a window
// when a display is there (run under `xvfb-run -a`), once per SDL backend.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/platform/renderer.h"

namespace {

using namespace engine;
using namespace engine::gfx;

// Generates a repeatable 2D scene and times how long a Renderer takes to draw it. Each benchmark
// creates its renderer, offscreen or in a window, and passes it to runFrames, which builds the
// scene with buildScene, draws one untimed frame and then times drawFrame. The shapes are tagged
// records: kind decides which of the geometry fields are filled in and read. Textures are made
// through the same renderer that later draws them, so a scene belongs to that renderer.
struct Shape {
    enum Kind { Polygon, Circle, Line, Box } kind = Polygon;
    std::vector<Vec2> points;  // polygon outline, or the line's two ends
    Vec2 center;
    float size = 0;  // circle radius or line width, pixels
    Rect rect;
    Color color;
    Color color2;  // the second colour of the gradient variant
};

struct Scene {
    TextureId sky;
    TextureId hills;
    std::vector<Shape> shapes;
    std::vector<std::string> texts;
};

// Rolling hills with a transparent sky above them, as a level's far background.
std::vector<std::uint8_t> hillPixels(int w, int h) {
    // Zero in all four channels makes each pixel transparent until the loop below paints it.
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4, 0);
    for (int x = 0; x < w; ++x) {
        // The two waves add at most 0.3 either way, so top stays between 0.15 and 0.75 of the
        // height: rows 54 to 270 for h = 360, always inside the image.
        float top = h * (0.45f + 0.2f * std::sin(x * 0.008f) + 0.1f * std::sin(x * 0.031f));
        for (int y = static_cast<int>(top); y < h; ++y) {
            std::uint8_t* p = px.data() + (static_cast<std::size_t>(y) * w + x) * 4;
            p[0] = 60;
            // Green brightens downwards from 120 and stays below 180, so it fits a byte: row 180
            // of 360 gives 150.
            p[1] = static_cast<std::uint8_t>(120 + (y * 60) / h);
            p[2] = 70;
            p[3] = 255;
        }
    }
    return px;
}

Scene buildScene(Renderer& r) {
    Scene s;
    s.sky = r.makeGradientTexture(kLogicalWidth, kLogicalHeight, {0.35f, 0.55f, 0.95f, 1},
                                  {0.85f, 0.92f, 1, 1});
    s.hills = r.createTexture(kLogicalWidth, 360, hillPixels(kLogicalWidth, 360));

    // A fixed seed gives the same scene on each run, so timings can be compared. All shapes draw
    // from this one sequence in order; an extra uni() call changes everything generated after it.
    std::mt19937 rng(1234);
    auto uni = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
    auto colour = [&] { return Color{uni(0, 1), uni(0, 1), uni(0, 1), 1}; };
    // Ground: ten wide concave strips along the bottom of the view.
    for (int i = 0; i < 10; ++i) {
        Shape g;
        g.kind = Shape::Polygon;
        float x0 = i * 128.0f;
        g.points.push_back({x0, 720});
        // Thirteen points 11 pixels apart span 132 pixels while strips start every 128, so
        // neighbours overlap by 4 and leave no gap.
        for (int k = 0; k <= 12; ++k) g.points.push_back({x0 + k * 11.0f, 560 + uni(-30, 30)});
        g.points.push_back({x0 + 132, 720});
        g.color = {0.35f, 0.3f, 0.25f, 1};
        g.color2 = {0.2f, 0.5f, 0.2f, 1};
        s.shapes.push_back(g);
    }
    // Coins and wheels.
    for (int i = 0; i < 60; ++i) {
        Shape c;
        c.kind = Shape::Circle;
        c.center = {uni(0, 1280), uni(0, 720)};
        c.size = uni(5, 40);
        c.color = colour();
        c.color2 = colour();
        s.shapes.push_back(c);
    }
    // Car bodies, rider limbs, signs: convex and concave outlines of 4 to 8 points.
    for (int i = 0; i < 60; ++i) {
        Shape p;
        p.kind = Shape::Polygon;
        Vec2 c{uni(0, 1280), uni(0, 720)};
        // Cycles through 4, 5, 6, 7 and 8 corners.
        int n = 4 + i % 5;
        for (int k = 0; k < n; ++k) {
            float t = 2 * kPi * k / n;
            // In every third shape the odd corners are pulled in to half their radius, which
            // notches the outline.
            float rad = uni(20, 75) * (k % 2 && i % 3 == 0 ? 0.5f : 1.0f);
            p.points.push_back(c + Vec2{std::cos(t), std::sin(t)} * rad);
        }
        p.color = colour();
        p.color2 = colour();
        s.shapes.push_back(p);
    }
    // Poles, cables, lane marks.
    for (int i = 0; i < 50; ++i) {
        Shape l;
        l.kind = Shape::Line;
        Vec2 a{uni(0, 1280), uni(0, 720)};
        l.points = {a, a + Vec2{uni(-150, 150), uni(-150, 150)}};
        l.size = uni(2, 8);
        l.color = colour();
        l.color2 = colour();
        s.shapes.push_back(l);
    }
    // Buttons and panels.
    for (int i = 0; i < 20; ++i) {
        Shape b;
        b.kind = Shape::Box;
        b.rect = {uni(0, 1200), uni(0, 680), uni(20, 120), uni(10, 60)};
        // Even-numbered boxes are translucent, so the load includes blending.
        b.color = colour().withAlpha(i % 2 ? 1.0f : 0.6f);
        b.color2 = colour();
        s.shapes.push_back(b);
    }
    // The strings run from "Time 10.37" to "Time 29.37" and never change, so frames after the
    // first can use cached text.
    for (int i = 0; i < 20; ++i) s.texts.push_back("Time " + std::to_string(10 + i) + ".37");
    return s;
}

// Draws back to front: sky, hills, shapes in list order, then text on top. With gradients set,
// every shape except lines goes through fillTriangles instead of its own fill call.
void drawFrame(Renderer& r, const Scene& s, bool gradients) {
    r.drawTexture(s.sky, {0, 0, 1280, 720});
    r.drawTexture(s.hills, {0, 200, 1280, 360});
    // Declared outside the loop so that its capacity is reused from shape to shape.
    std::vector<Vertex> tris;
    for (const Shape& sh : s.shapes) {
        if (gradients && sh.kind != Shape::Line) {
            // The same outline filled with a vertical two-colour blend.
            std::vector<Vec2> outline = sh.points;
            // Circles store no points, so the outline starts empty and gets 24 rim points, which
            // make 22 triangles.
            if (sh.kind == Shape::Circle) {
                for (int k = 0; k < 24; ++k) {
                    float t = 2 * kPi * k / 24;
                    outline.push_back(sh.center + Vec2{std::cos(t), std::sin(t)} * sh.size);
                }
            } else if (sh.kind == Shape::Box) {
                Rect b = sh.rect;
                outline = {{b.x, b.y}, {b.x + b.w, b.y}, {b.x + b.w, b.y + b.h}, {b.x, b.y + b.h}};
            }
            tris.clear();
            // Fans out from the first point: four corners give triangles 0-1-2 and 0-2-3. Testing
            // k + 1 against the size, rather than subtracting from it, keeps an empty outline from
            // wrapping around.
            for (std::size_t k = 1; k + 1 < outline.size(); ++k)
                for (Vec2 p : {outline[0], outline[k], outline[k + 1]})
                    tris.push_back({p, p.y < outline[0].y ? sh.color : sh.color2});
            r.fillTriangles(tris);
            continue;
        }
        switch (sh.kind) {
            case Shape::Polygon:
                r.fillPolygon(sh.points, sh.color);
                break;
            case Shape::Circle:
                r.fillCircle(sh.center, sh.size, sh.color);
                break;
            case Shape::Line:
                r.line(sh.points[0], sh.points[1], sh.size, sh.color);
                break;
            case Shape::Box:
                r.fillRect(sh.rect, sh.color);
                break;
        }
    }
    for (std::size_t i = 0; i < s.texts.size(); ++i) {
        float y = 20.0f + 34.0f * static_cast<float>(i);
        r.drawText(s.texts[i], i % 2 ? 24.0f : 32.0f, {1260, y}, {1, 1, 1, 1}, Align::Right);
    }
    r.present();
}

void runFrames(benchmark::State& state, Renderer& r, bool gradients) {
    Scene scene = buildScene(r);
    drawFrame(r, scene, gradients);  // fills the text cache
    for (auto _ : state) drawFrame(r, scene, gradients);
    // kIsRate divides the frame count by the measured time; both registrations use UseRealTime, so
    // this is wall-clock frames per second.
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(r.backendName());
}

void BM_FrameOffscreen(benchmark::State& state) {
    auto r = Renderer::createOffscreen();
    runFrames(state, *r, state.range(0) != 0);
}
BENCHMARK(BM_FrameOffscreen)
    ->ArgName("gradients")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_FrameWindow(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no DISPLAY: run under xvfb-run -a");
        // After SkipWithError this loop runs no iterations.
        for (auto _ : state) {
        }
        return;
    }
    WindowOptions o;
    // With vsync on, a frame would wait for the display and the result would show the refresh
    // rate, not the drawing cost.
    o.vsync = false;
    o.backend = state.range(0) ? WindowBackend::OpenGL : WindowBackend::Software;
    auto r = Renderer::createWindow(o);
    // Asks the renderer what it really runs on, so that another backend is not timed under the
    // OpenGL argument.
    if (state.range(0) && r->backendName() != "opengl") {
        state.SkipWithError("no OpenGL renderer here");
        for (auto _ : state) {
        }
        return;
    }
    runFrames(state, *r, false);
}
BENCHMARK(BM_FrameWindow)
    ->ArgName("opengl")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
