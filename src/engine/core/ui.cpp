/*
 * Draws the on-screen controls, runs the operations bound to them and registers their types for
 * scene files. A binding read from JSON keeps only names at first; a deferred step turns them into
 * a component and an operation, which a control's events then call. Buttons and sliders add
 * themselves to the game's input on waking and leave it when destroyed. Drawing and pointer lookup
 * each walk the active canvases in the same sorted order, drawing from back to front and searching
 * from front to back, so the control seen on top is asked first.
 */
#include "engine/core/ui.h"

#include <algorithm>
#include <cmath>

#include "engine/core/drawables.h"
#include "engine/core/game.h"
#include "engine/core/input.h"
#include "engine/core/registry.h"
#include "engine/platform/renderer.h"

namespace engine {

using nlohmann::json;

// A binding that was never resolved does nothing when called, so controls can fire their events
// without checking. A target that is not active is skipped too.
void Binding::operator()() const {
    if (target && op && target->isActive()) op->call(*target);
}

namespace {

constexpr Color kFocusColor{1.0f, 0.82f, 0.4f, 1.0f};  // the keyboard focus ring

// {"object": "race", "call": "maestro.pause"}: operation `pause` of the
// `maestro` component on the object named "race".
void readBinding(Binding& b, const json& j, LoadContext& ctx) {
    // A null entry leaves the binding untouched, and an unbound one is silent when called.
    if (j.is_null()) return;
    if (!j.is_object() || !j.contains("object") || !j.contains("call") ||
        !j["object"].is_string() || !j["call"].is_string())
        ctx.fail("a binding is {\"object\": name, \"call\": \"component.operation\"}");
    std::string objName = j["object"].get<std::string>(), call = j["call"].get<std::string>();
    // The split is at the first dot: "maestro.pause" gives "maestro" and "pause", and any later
    // dot stays in the operation name.
    auto dot = call.find('.');
    if (dot == std::string::npos) ctx.fail("\"call\" must be \"component.operation\"");
    std::string typeName = call.substr(0, dot), opName = call.substr(dot + 1);
    LoadContext* c = &ctx;
    std::string where = ctx.objectName, field = ctx.fieldName;
    // The lookup waits for the deferred list, so a binding may name an object that does not exist
    // yet. The task holds a reference to the binding and a pointer to the context, so both must
    // stay at their addresses until it has run. The object and field names are copied and put back
    // first, because the context may have moved on by then and its error would name the wrong
    // place.
    ctx.deferred.push_back([&b, objName, typeName, opName, c, where, field] {
        c->objectName = where;
        c->fieldName = field;
        GameObject* obj = resolveObject(objName, *c);
        Component* comp = obj->component(typeName);
        // The lines after each check use the pointer at once, so this relies on fail() not
        // returning.
        if (!comp) c->fail("object \"" + objName + "\" has no component \"" + typeName + "\"");
        const OperationInfo* op = comp->type().operation(opName);
        if (!op) c->fail("\"" + typeName + "\" has no operation \"" + opName + "\"");
        b.target = comp;
        b.op = op;
    });
}

void drawPanel(DrawContext& ctx, Rect r, float radius, Color fill, Color outline,
               float outlineWidth) {
    if (fill.a > 0) ctx.renderer.fillRoundedRect(r, radius, fill);
    if (outline.a > 0 && outlineWidth > 0) {
        // The outline goes into the context's shared point list, overwriting what was there. The
        // modulo below joins the last point to the first and closes the shape.
        gfx::roundedRectOutline(r, radius, ctx.points);
        for (size_t i = 0; i < ctx.points.size(); ++i)
            ctx.renderer.line(ctx.points[i], ctx.points[(i + 1) % ctx.points.size()], outlineWidth,
                              outline);
    }
}

// Icons are built from shapes around the centre c, scaled by s, with y growing downwards. A name
// that matches no branch draws nothing.
void drawIcon(DrawContext& ctx, const std::string& icon, Vec2 c, float s, Color col) {
    auto& r = ctx.renderer;
    if (icon == "pause") {
        r.fillRect({c.x - s * 0.32f, c.y - s * 0.38f, s * 0.22f, s * 0.76f}, col);
        r.fillRect({c.x + s * 0.10f, c.y - s * 0.38f, s * 0.22f, s * 0.76f}, col);
    } else if (icon == "play" || icon == "next") {
        Vec2 t[3] = {{c.x - s * 0.28f, c.y - s * 0.38f},
                     {c.x + s * 0.38f, c.y},
                     {c.x - s * 0.28f, c.y + s * 0.38f}};
        r.fillPolygon(t, col);
    } else if (icon == "restart") {
        constexpr int kSteps = 14;
        Vec2 prev{};
        for (int i = 0; i <= kSteps; ++i) {
            // The arc runs from 0.5 to 5.5 radians, about 286 degrees, in 14 strokes; the gap left
            // over makes room for the arrowhead.
            float a = 0.5f + 5.0f * static_cast<float>(i) / kSteps;
            Vec2 p{c.x + s * 0.32f * std::cos(a), c.y + s * 0.32f * std::sin(a)};
            if (i) r.line(prev, p, s * 0.1f, col);
            prev = p;
        }
        // After the loop prev is the arc's last point, so the head sits on its end.
        Vec2 t[3] = {{prev.x - s * 0.16f, prev.y - s * 0.02f},
                     {prev.x + s * 0.16f, prev.y - s * 0.1f},
                     {prev.x + s * 0.04f, prev.y + s * 0.18f}};
        r.fillPolygon(t, col);
    } else if (icon == "quit") {
        float k = s * 0.3f;
        r.line({c.x - k, c.y - k}, {c.x + k, c.y + k}, s * 0.12f, col);
        r.line({c.x + k, c.y - k}, {c.x - k, c.y + k}, s * 0.12f, col);
    } else if (icon == "gas" || icon == "brake") {
        // A pedal: a tilted plate with grip ridges, pointing forward for gas.
        float dir = icon == "gas" ? 1.f : -1.f;
        Vec2 t[3] = {{c.x + dir * s * 0.34f, c.y},
                     {c.x - dir * s * 0.1f, c.y - s * 0.36f},
                     {c.x - dir * s * 0.1f, c.y + s * 0.36f}};
        r.fillPolygon(t, col);
        // The rectangle is placed by its left edge, so its width is subtracted only when pointing
        // right. For gas it spans c.x - 0.32s to c.x - 0.1s, for brake c.x + 0.1s to c.x + 0.32s;
        // either way it touches the triangle's base.
        r.fillRect({c.x - dir * s * 0.1f - (dir > 0 ? s * 0.22f : 0), c.y - s * 0.13f, s * 0.22f,
                    s * 0.26f},
                   col);
    }
}

}  // namespace

Vec2 Widget::screenCenter() const {
    return object().position().xy();
}

// Every canvas from this object up to the root must be enabled, so a disabled outer canvas also
// hides the widgets of one nested in it.
bool Widget::shown() const {
    if (!isActive()) return false;
    for (const GameObject* o = &object(); o; o = o->parent())
        if (auto* cv = o->get<Canvas>(); cv && !cv->enabled()) return false;
    return true;
}

// ---- Image

void Image::draw(DrawContext& ctx) {
    Vec2 c = screenCenter();
    Rect r{c.x - size.x / 2, c.y - size.y / 2, size.x, size.y};
    if (!image.empty()) {
        gfx::TextureId picture =
            texture_.picture(ctx.renderer, game(), image, "Image \"" + object().name() + "\"");
        if (picture.valid()) {
            ctx.renderer.drawTexture(picture, r, -object().angle(), color);
            return;
        }
    }
    // Reached when no image is named or its texture is not valid. Unlike the picture, the panel
    // ignores the object's angle.
    drawPanel(ctx, r, radius, color, outline, outlineWidth);
}

// A fully transparent image lets the pointer through unless it names a picture. The area tested is
// the unrotated rectangle, edges included.
bool Image::catchesPointer(Vec2 px) const {
    if (!blocksPointer || (color.a <= 0 && image.empty())) return false;
    Vec2 c = screenCenter();
    return std::abs(px.x - c.x) <= size.x / 2 && std::abs(px.y - c.y) <= size.y / 2;
}

// ---- Text

void Text::draw(DrawContext& ctx) {
    if (text.empty() || color.a <= 0) return;
    Vec2 c = screenCenter();
    gfx::Align a = align == "left"    ? gfx::Align::Left
                   : align == "right" ? gfx::Align::Right
                                      : gfx::Align::Center;
    // The shadow goes first so the text covers it, offset by 6% of the text size (3 pixels at size
    // 50). Its alpha is multiplied by the text's, so both fade out together.
    if (shadow.a > 0)
        ctx.renderer.drawText(text, size, {c.x + size * 0.06f, c.y + size * 0.06f},
                              shadow.withAlpha(shadow.a * std::min(1.f, color.a)), a,
                              gfx::VAlign::Middle, wrap);
    ctx.renderer.drawText(text, size, c, color, a, gfx::VAlign::Middle, wrap);
}

// ---- Button

void Button::awake() {
    // The input is given this raw pointer, so the add() here must stay paired with the remove() in
    // onDestroy().
    game().input().attach(&game());
    game().input().add(this);
}

void Button::onDestroy() {
    game().input().remove(this);
}

void Button::onDisable() {
    // A control hidden while held lets go, so nothing stays pressed.
    if (pressCount_ > 0) {
        // Several holds may be counted; setting 1 lets the single release() below reach zero.
        // Passing false runs onRelease but not onClick.
        pressCount_ = 1;
        release(false);
    }
}

bool Button::contains(Vec2 px) const {
    Vec2 c = screenCenter();
    return std::abs(px.x - c.x) <= size.x / 2 && std::abs(px.y - c.y) <= size.y / 2;
}

// Counts overlapping holds, for example a key and a pointer, so only the first press and the last
// release are reported. After two presses, release(true) merely drops the count to 1, and a
// following release(false) ends the hold without a click: the last release decides.
void Button::press() {
    ++pressCount_;
    if (pressCount_ != 1) return;
    game().input().buttonChanged(*this, ButtonChange::Press);
    onPress();
}

void Button::release(bool click) {
    // A release can arrive after onDisable() has already let go; at zero it is ignored, which
    // keeps the count from going negative.
    if (pressCount_ == 0) return;
    if (--pressCount_ > 0) return;
    game().input().buttonChanged(*this, click ? ButtonChange::Click : ButtonChange::Release);
    onRelease();
    if (click) onClick();
}

void Button::draw(DrawContext& ctx) {
    if (fade <= 0) return;
    auto faded = [this](Color k) { return k.withAlpha(k.a * std::min(fade, 1.f)); };
    Vec2 c = screenCenter();
    const Input& in = game().input();
    bool hover = interactable && !pressed() && in.hovered() == this;
    bool focusRing = interactable && in.focusVisible() && in.focused() == this;
    Color face = !interactable ? disabledColor : pressed() ? pressedColor : color;
    // Moves each channel 18% of the way to white, so 0.5 becomes 0.59; alpha is kept.
    if (hover || focusRing)
        face = {face.r + (1 - face.r) * 0.18f, face.g + (1 - face.g) * 0.18f,
                face.b + (1 - face.b) * 0.18f, face.a};
    float sink = pressed() ? 3.f : 0.f;
    Rect r{c.x - size.x / 2, c.y - size.y / 2 + sink, size.x, size.y};
    face = faded(face);
    // The ring is a filled panel 6 pixels larger on each side, drawn before the face so that only
    // its border stays visible.
    if (focusRing)
        drawPanel(ctx, {r.x - 6, r.y - 6, r.w + 12, r.h + 12}, radius + 6, faded(kFocusColor), {},
                  0);
    if (face.a > 0) {
        // Only the strip of shadow below the face shows: the rest would be
        // blended and then covered.
        const float strip = std::min(r.h, 2 * std::min(radius, r.h / 2) + 5 - sink);
        // Taking sink off again keeps the shadow's bottom edge fixed while the face moves down.
        // With height 60 and radius 12 the strip is 29 high, from r.y + 36 to r.y + 65; pressed,
        // it is 26 high and ends at the same pixel.
        drawPanel(ctx, {r.x, r.y + r.h + 5 - sink - strip, r.w, strip}, radius,
                  {0, 0, 0, 0.25f * face.a}, {}, 0);
        // The light rim marks the button under the pointer only: drawn on
        // every button it was a fifth of a menu frame.
        drawPanel(ctx, r, radius, face, {1, 1, 1, hover ? 0.7f * face.a : 0.f}, 2);
    }
    Color ic = faded(interactable ? iconColor : iconColor.withAlpha(iconColor.a * 0.5f));
    float s = std::min(size.x, size.y);
    Vec2 mid{c.x, c.y + sink};
    if (!icon.empty()) {
        // With a label as well, the icon shrinks and moves up while the label goes below: for s =
        // 100, a 55-pixel icon 14 above the middle and text 30 below it.
        Vec2 at = label.empty() ? mid : Vec2{mid.x, mid.y - s * 0.14f};
        drawIcon(ctx, icon, at, label.empty() ? s * 0.8f : s * 0.55f, ic);
    }
    if (!label.empty()) {
        Vec2 at = icon.empty() ? mid : Vec2{mid.x, mid.y + s * 0.3f};
        ctx.renderer.drawText(label, icon.empty() ? labelSize : labelSize * 0.7f, at, ic,
                              gfx::Align::Center, gfx::VAlign::Middle);
    }
}

// ---- Slider

void Slider::awake() {
    game().input().attach(&game());
    game().input().add(this);
}
void Slider::onDestroy() {
    game().input().remove(this);
}

// The extra 12 pixels on each side make the slider easier to grab: at 300 by 40 it reaches 162
// across and 32 down from the centre.
bool Slider::contains(Vec2 px) const {
    Vec2 c = screenCenter();
    return std::abs(px.x - c.x) <= size.x / 2 + 12 && std::abs(px.y - c.y) <= size.y / 2 + 12;
}

void Slider::setValue(float v) {
    // minValue may be greater than maxValue, and std::clamp needs its bounds in order.
    v = std::clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
    // Compared after clamping, so dragging on past an end does not fire onValueChanged again.
    if (v == value) return;
    value = v;
    onValueChanged();
}

// A positive direction moves the knob right even on a reversed range. From 10 down to 0 with no
// step set, one nudge is 0.5 and lowers the value by that much.
void Slider::nudge(int direction) {
    float range = maxValue - minValue;
    float by = step > 0 ? step : std::abs(range) / 20;
    setValue(value + (range >= 0 ? 1.f : -1.f) * static_cast<float>(direction) * by);
}

void Slider::dragTo(Vec2 px) {
    Vec2 c = screenCenter();
    // The pointer becomes a fraction of the track: centre 400, width 200 and pointer 350 give
    // 0.25, or 2.5 on a range of 0 to 10. The divisor is at least 1, so a zero width cannot divide
    // by zero. The result is not rounded to step.
    float t = std::clamp((px.x - (c.x - size.x / 2)) / std::max(1.f, size.x), 0.f, 1.f);
    setValue(minValue + (maxValue - minValue) * t);
}

void Slider::draw(DrawContext& ctx) {
    Vec2 c = screenCenter();
    float range = maxValue - minValue;
    // An empty range would divide by zero, so the knob rests at the left end.
    float t = range != 0 ? std::clamp((value - minValue) / range, 0.f, 1.f) : 0.f;
    float h = size.y * 0.35f;
    Rect tr{c.x - size.x / 2, c.y - h / 2, size.x, h};
    const Input& in = game().input();
    if (in.focusVisible() && in.focused() == this)
        drawPanel(ctx, {tr.x - 18, c.y - size.y / 2 - 6, tr.w + 36, size.y + 12}, size.y / 2 + 6,
                  {1, 1, 1, 0.08f}, kFocusColor, 3);
    drawPanel(ctx, tr, h / 2, track, {}, 0);
    drawPanel(ctx, {tr.x, tr.y, tr.w * t, tr.h}, h / 2, fill, {}, 0);
    bool hover = in.hovered() == this;
    ctx.renderer.fillCircle({tr.x + tr.w * t, c.y + 2}, size.y * 0.5f, {0, 0, 0, 0.25f});
    ctx.renderer.fillCircle({tr.x + tr.w * t, c.y}, size.y * (hover ? 0.56f : 0.5f), knob);
}

// ---- drawing and registration

namespace {
// An object's own widgets are drawn before its children, so children appear on top. An inactive
// object cuts off its whole branch, while a disabled widget hides only itself. The root flag lets
// the starting canvas past the nested-canvas test.
void drawTree(GameObject& o, DrawContext& ctx, bool root) {
    if (!o.activeSelf()) return;
    // A canvas inside another draws on its own, in canvas order.
    if (!root && o.get<Canvas>()) return;
    for (auto& c : o.components())
        if (auto* w = dynamic_cast<Widget*>(c.get()); w && w->enabled() && w->awoken())
            w->draw(ctx);
    for (auto* ch : o.children()) drawTree(*ch, ctx, false);
}

void sortedCanvases(Game& game, std::vector<Canvas*>& canvases) {
    canvases.clear();
    for (Canvas* cv : game.scene().all<Canvas>())
        if (cv->isActive()) canvases.push_back(cv);
    // The stable sort keeps canvases of equal order in the order the scene lists them, so their
    // layering does not change between calls.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](Canvas* a, Canvas* b) { return a->order < b->order; });
}

// Must keep the same tests and visiting order as drawTree(), or the pointer would reach widgets
// other than those seen on top.
void collectTree(GameObject& o, std::vector<Widget*>& out, bool root) {
    if (!o.activeSelf()) return;
    if (!root && o.get<Canvas>()) return;
    for (auto& c : o.components())
        if (auto* w = dynamic_cast<Widget*>(c.get()); w && w->enabled() && w->awoken())
            out.push_back(w);
    for (auto* ch : o.children()) collectTree(*ch, out, false);
}
}  // namespace

void drawCanvases(Game& game, DrawContext& ctx) {
    std::vector<Canvas*> canvases;
    sortedCanvases(game, canvases);
    for (Canvas* cv : canvases) drawTree(cv->object(), ctx, true);
}

void shownWidgets(Game& game, std::vector<Widget*>& out) {
    out.clear();
    std::vector<Canvas*> canvases;
    sortedCanvases(game, canvases);
    for (Canvas* cv : canvases) collectTree(cv->object(), out, true);
}

Widget* widgetAt(Game& game, Vec2 px) {
    std::vector<Widget*> widgets;
    shownWidgets(game, widgets);
    // The list runs back to front, so the reverse walk asks the topmost widget first; one that
    // does not catch the pointer lets it through to those beneath.
    for (auto it = widgets.rbegin(); it != widgets.rend(); ++it)
        if ((*it)->catchesPointer(px)) return *it;
    return nullptr;
}

void registerUiTypes(TypeRegistry& types) {
    types.add<Canvas>("Canvas").field("order", &Canvas::order);
    types.add<Image>("Image")
        .field("size", &Image::size)
        .field("color", &Image::color)
        .field("radius", &Image::radius)
        .field("outline", &Image::outline)
        .field("outlineWidth", &Image::outlineWidth)
        .field("image", &Image::image)
        .field("blocksPointer", &Image::blocksPointer);
    types.add<Text>("Text")
        .field("text", &Text::text)
        .field("size", &Text::size)
        .field("color", &Text::color)
        .field("align", &Text::align)
        .field("wrap", &Text::wrap)
        .field("shadow", &Text::shadow);
    // Makes a reader for whichever Binding member it is given, since these fields need
    // readBinding() and its deferred lookup rather than a plain assignment.
    auto bind = [](Binding Button::*m) {
        return [m](Button& b, const json& j, LoadContext& ctx) { readBinding(b.*m, j, ctx); };
    };
    types.add<Button>("Button")
        .field("size", &Button::size)
        .field("color", &Button::color)
        .field("pressedColor", &Button::pressedColor)
        .field("disabledColor", &Button::disabledColor)
        .field("iconColor", &Button::iconColor)
        .field("radius", &Button::radius)
        .field("icon", &Button::icon)
        .field("label", &Button::label)
        .field("labelSize", &Button::labelSize)
        .field("interactable", &Button::interactable)
        .field("keys", &Button::keys)
        .field("focus", &Button::focus)
        .field("action", &Button::action)
        .field("onClick", bind(&Button::onClick))
        .field("onPress", bind(&Button::onPress))
        .field("onRelease", bind(&Button::onRelease));
    types.add<Slider>("Slider")
        .field("size", &Slider::size)
        .field("minValue", &Slider::minValue)
        .field("maxValue", &Slider::maxValue)
        .field("value", &Slider::value)
        .field("track", &Slider::track)
        .field("fill", &Slider::fill)
        .field("knob", &Slider::knob)
        .field("focus", &Slider::focus)
        .field("step", &Slider::step)
        .field("onValueChanged", [](Slider& s, const json& j, LoadContext& ctx) {
            readBinding(s.onValueChanged, j, ctx);
        });
}

}  // namespace engine
