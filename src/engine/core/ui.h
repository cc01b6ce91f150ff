#pragma once
// Screen-space UI widgets. A Canvas is the root of a UI tree; the objects under
// it are placed in logical pixels (x right, y down) relative to their parent.
// Widgets draw in tree order, after the world.

#include <string>
#include <vector>

#include "engine/core/cached_texture.h"
#include "engine/core/component.h"
#include "engine/math.h"
#include "engine/platform/gfx_types.h"

namespace engine {

namespace gfx {
class Renderer;
}
class Game;
class TypeRegistry;
struct DrawContext;

// A call a widget makes when used: an operation of a component, by name.
struct Binding {
    Component* target = nullptr;  // resolved once the scene is loaded
    const struct OperationInfo* op = nullptr;
    void operator()() const;
    bool bound() const { return target && op; }
};

class Canvas : public Component {
  public:
    int order = 0;  // canvases draw in this order, higher on top
};

class Widget : public Component {
  public:
    virtual void draw(DrawContext& ctx) = 0;
    // Frees what it keeps in the renderer, which is about to go away.
    virtual void releaseTextures() {}
    // The widget's centre in logical pixels.
    Vec2 screenCenter() const;
    // Active and under no disabled canvas: drawn, and a button can be used.
    bool shown() const;
    // Whether the point (logical pixels) lies on the widget and the widget
    // stops the pointer there, so nothing drawn under it sees the press.
    virtual bool catchesPointer(Vec2 /*px*/) const { return false; }
    // Takes keyboard and gamepad focus.
    virtual bool focusable() const { return false; }
};

// A filled rectangle, optionally rounded and outlined, or a picture.
class Image : public Widget {
  public:
    Vec2 size{100, 100};        // pixels
    Color color{1, 1, 1, 1};    // fill (or tint of the picture)
    float radius = 0;           // rounded corners, pixels
    Color outline{0, 0, 0, 0};  // outline colour; transparent for none
    float outlineWidth = 0;     // pixels
    std::string image;          // picture under the asset folder; empty for a plain fill
    bool blocksPointer = true;  // a visible panel keeps presses from what lies under it
    void draw(DrawContext& ctx) override;
    bool catchesPointer(Vec2 px) const override;
    void onDestroy() override { texture_.release(); }
    void releaseTextures() override { texture_.release(); }

  private:
    CachedTexture texture_;
};

class Text : public Widget {
  public:
    std::string text;  // UTF-8
    float size = 32;   // font size, pixels
    float wrap = 0;    // width the text wraps at, pixels (lines aligned as align says); 0: one line
    Color color{1, 1, 1, 1};
    std::string align = "center";  // "left", "center" or "right" of the object's position
    Color shadow{0, 0, 0, 0.45f};  // drop shadow; transparent for none
    void draw(DrawContext& ctx) override;
};

// A clickable control. Pointers press it; keys and gamepad buttons listed in
// `keys` press it while it is active. A click is a press and a release on the
// same button.
class Button : public Widget {
  public:
    Vec2 size{160, 64};                  // pixels
    Color color{0.15f, 0.55f, 0.9f, 1};  // face
    Color pressedColor{0.1f, 0.4f, 0.7f, 1};
    Color disabledColor{0.5f, 0.5f, 0.5f, 0.6f};
    Color iconColor{1, 1, 1, 1};
    float radius = 14;         // rounded corners, pixels
    std::string icon;          // "", "pause", "play", "restart", "quit", "gas", "brake", "next"
    std::string label;         // text on the face
    float labelSize = 28;      // pixels
    bool interactable = true;  // false: ignores presses, drawn greyed
    float fade = 1;            // share drawn, 0 (invisible, still pressable) to 1
    std::vector<std::string> keys;  // control names that press it, e.g. "Right", "pad:A"
    Binding onClick;                // press and release on the button
    Binding onPress;                // pointer or key goes down on it
    Binding onRelease;              // ...and comes up (wherever it is)
    bool focus = false;             // reachable with the arrows / D-pad (menus)
    std::string action;             // rebindable action whose controls replace `keys`

    void awake() override;
    void onDestroy() override;
    void onDisable() override;
    void draw(DrawContext& ctx) override;

    bool contains(Vec2 px) const;
    bool catchesPointer(Vec2 px) const override { return contains(px); }
    bool focusable() const override { return focus && interactable; }
    bool pressed() const { return pressCount_ > 0; }
    // Input calls these; a button held by two fingers releases with the last.
    void press();
    void release(bool click);

  private:
    int pressCount_ = 0;
};

class Slider : public Widget {
  public:
    Vec2 size{300, 36};  // pixels
    float minValue = 0;
    float maxValue = 1;
    float value = 0;
    Color track{0.2f, 0.2f, 0.25f, 0.9f};
    Color fill{0.15f, 0.55f, 0.9f, 1};
    Color knob{1, 1, 1, 1};
    bool focus = false;  // reachable with the arrows / D-pad (menus)
    float step = 0;      // change per left / right press; 0: a twentieth of the range
    Binding onValueChanged;

    void awake() override;
    void onDestroy() override;
    void draw(DrawContext& ctx) override;
    void setValue(float v);  // clamps, calls onValueChanged when it changes
    void dragTo(Vec2 px);
    // One step towards the maximum (+1) or the minimum (-1).
    void nudge(int direction);
    bool contains(Vec2 px) const;
    bool catchesPointer(Vec2 px) const override { return contains(px); }
    bool focusable() const override { return focus; }
};

void registerUiTypes(TypeRegistry& types);
// Draws every enabled canvas and the active widgets under it.
void drawCanvases(class Game& game, DrawContext& ctx);
// The shown widgets in drawing order (later ones lie on top).
void shownWidgets(Game& game, std::vector<Widget*>& out);
// The widget drawn topmost at the point that stops the pointer; null if none.
Widget* widgetAt(Game& game, Vec2 px);

}  // namespace engine
