#pragma once
// The level editor: a side view of one level over the whole screen, its road's
// control points and everything placed along it as handles to drag, a tool
// bar, and a list that the keyboard walks. Test rides run the level in the
// same game; Escape brings the editor back as it was left.
//
// Mouse: drag a handle to move it; drag empty ground to pan; the wheel zooms.
// A tool from the bar places what it names where the view is clicked.
// Keyboard (the list's focused item is the one selected):
//   Tab / Shift+Tab, Up / Down     the next / previous item (Home, End: the first, last)
//   Left / Right (Shift: x10)      move it 0.5 m along the road; with Ctrl up / down
//   N                              a road point after it; Delete / Backspace removes it
//   1, 2, 3                        the piece from the point: smooth, straight, gap
//   C, R, A                        a coin, a run of coins, an arc of coins at it
//   K, V, L, P                     a checkpoint, traffic, a light, the police at it
//   F, B                           the finish, the start at it
//   Q / E                          the item's setting down / up (coins in a run, cars in
//                                  traffic, spacing, sizes, looks); G the next setting
//   H                              a tall roof on a gap's landing, or none
//   I                              type the level's title (Enter keeps it, Escape does not)
//   M                              the next theme
//   = / -                          zoom in / out
//   Ctrl+Z, Ctrl+Y (Ctrl+Shift+Z)  undo, redo;  Ctrl+S save
//   T                              test ride from the start; Shift+T from the cursor
//   Escape                         leave (twice with unsaved changes)

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editor/command_stack.h"
#include "editor/edit_view.h"
#include "editor/level_items.h"
#include "editor/level_rules.h"
#include "engine/core/overlay.h"
#include "engine/platform/gfx_types.h"
#include "levels/level.h"

namespace engine {
class Game;
namespace gfx {
class Renderer;
}
}  // namespace engine

namespace editor {

// What the game around the editor does for it.
struct EditorHooks {
    // Builds the level's scene and starts a single-player ride of it; false
    // with the reason in *error when it cannot.
    std::function<bool(const levels::Level&, std::string* error)> startRide;
    // A ride ended (Escape): brings back the scene the editor was opened over.
    std::function<void()> endRide;
    // The editor was left.
    std::function<void()> closed;
    // The stock scooter's jump, measured once, the first time a ride is asked for.
    std::function<JumpReach()> measureReach;
};

class Editor : public engine::Overlay {
  public:
    enum class Mode { Closed, Edit, Ride };
    // The name a test ride's scene is active under.
    static constexpr const char* kRideScene = "test ride";
    enum class Tool {
        Select,
        Point,
        Coin,
        Run,
        Checkpoint,
        Traffic,
        Light,
        Police,
        Finish,
        Start,
        RideHere
    };

    Editor(engine::Game& game, EditorHooks hooks);
    ~Editor() override;
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    // Opens the level file at path; a file that is not there yet is a new
    // level, written there on the first save. False with the reason (the
    // file, the piece and what is wrong) when the file cannot be read.
    bool open(const std::filesystem::path& path, std::string* error);
    void close();
    Mode mode() const { return mode_; }
    bool isOpen() const { return mode_ != Mode::Closed; }

    // Writes the level to its file, whole or not at all; false and the reason on screen.
    bool save();
    void undo();
    void redo();
    // Starts a test ride from the start or, given, from x along the road. A
    // level the editor forbids is not ridden: its problems go on screen.
    bool testRide(std::optional<double> fromX = std::nullopt);
    // Back from a ride to the editor as it was.
    void endRide();

    const levels::Level& level() const { return level_; }
    const std::filesystem::path& file() const { return file_; }
    bool dirty() const { return stack_.dirty(); }
    std::optional<ItemRef> selected() const { return selected_; }
    Tool tool() const { return tool_; }
    const EditView& view() const { return view_; }
    // The status line as drawn, and the problems box (empty when not shown).
    const std::string& message() const { return message_; }
    const std::vector<Problem>& problems() const { return problems_; }
    // The title being typed (I), or nullopt when none is.
    const std::optional<std::string>& typing() const { return typing_; }
    // The selected item's setting that Q / E change (an index into settingsOf).
    std::size_t setting() const { return setting_; }
    std::size_t handleCount() const { return items_.size(); }
    // Replaces the level as a change of its own (undoable), as a tool would.
    void edit(const std::string& what, const std::function<void(levels::Level&)>& change,
              const std::string& mergeKey = {});

    // engine::Overlay
    bool modal() const override { return mode_ == Mode::Edit; }
    bool coversScreen() const override { return mode_ == Mode::Edit; }
    void draw(engine::gfx::Renderer& renderer) override;
    void update(double realSeconds) override;
    bool pointerDown(int id, engine::Vec2 px) override;
    bool pointerUp(int id, engine::Vec2 px) override;
    bool pointerMove(int id, engine::Vec2 px) override;
    bool wheel(engine::Vec2 px, float steps) override;
    bool controlDown(const std::string& name) override;
    bool controlUp(const std::string& name) override;
    bool textInput(const std::string& utf8) override;

  private:
    struct ToolButton {
        std::string label;
        engine::Rect rect;
        std::function<void()> use;
        std::optional<Tool> tool;  // lit while this tool is chosen
    };
    void layout();
    void measureBar(engine::gfx::Renderer& r);
    void refresh();  // the road and the handles again after a change
    void setLevel(const levels::Level& l);
    void select(std::optional<ItemRef> item);
    std::optional<ItemRef> handleAt(engine::Vec2 px) const;
    engine::Vec2 itemAt(ItemRef ref) const;
    void placeAt(Tool tool, engine::Vec2 world);
    void setPiece(levels::Piece piece);
    void changeSetting(int by);
    void nextSetting();
    void toggleTall();
    void startTitle();
    bool typeTitle(const std::string& control);
    void nudge(engine::Vec2 metres);
    void removeSelected();
    void say(std::string line) { message_ = std::move(line); }
    const JumpReach& reach();
    void drawView(engine::gfx::Renderer& r);
    void drawPanels(engine::gfx::Renderer& r);
    // Draws a panel through its cached texture, painted again only when its key changes;
    // paint gets the panel's origin on screen, to draw in the texture's pixels.
    void cachedPanel(engine::gfx::Renderer& r, std::size_t which, engine::Rect rect,
                     const std::string& key,
                     const std::function<void(engine::gfx::Renderer&, engine::Vec2)>& paint);

    engine::Game& game_;
    EditorHooks hooks_;
    Mode mode_ = Mode::Closed;
    std::filesystem::path file_;
    levels::Level level_;
    CommandStack<levels::Level> stack_;
    RoadPath path_;
    std::vector<Item> items_;
    std::optional<ItemRef> selected_;
    Tool tool_ = Tool::Select;
    EditView view_;
    std::vector<ToolButton> buttons_;
    bool barMeasured_ = false;
    float barFont_ = 13;  // the tool bar's labels, pixels: as large as lets them all fit
    engine::Rect listArea_, statusArea_;
    int listTop_ = 0;  // first item shown in the list
    std::string message_;
    std::vector<Problem> problems_;
    std::optional<std::string> typing_;
    std::size_t setting_ = 0;
    std::optional<JumpReach> reach_;
    bool ctrl_ = false, shift_ = false;
    bool leaveAsked_ = false;      // Escape once with unsaved changes
    engine::Vec2 cursor_{-1, -1};  // last pointer position, logical pixels
    bool pointerLast_ = false;     // the pointer moved after the last key
    // A press on the view or a button, until its release.
    struct Drag {
        enum class What { None, Item, Pan, Button } what = What::None;
        std::optional<ItemRef> item;
        levels::Level before;
        std::string name;
        engine::Vec2 grab;  // world offset from the pointer to the handle
        engine::Vec2 last;  // last pointer position, pixels
        int button = -1;
        bool placed = false;  // the item was placed by this press: the drag amends that change
    } drag_;
    std::vector<engine::gfx::Vertex> scratch_;
    // The frame's dots in one batch per colour: a run of one colour fills as one.
    std::vector<std::pair<engine::Color, std::vector<engine::gfx::Vertex>>> dots_;
    std::vector<engine::gfx::Vertex>& dotBatch(engine::Color c);
    struct Face {
        engine::Vec2 at;
        float radius;
        engine::Color color;
    };
    std::vector<Face> faces_;
    // The tool bar, the list and the status line, each as last drawn. The texture lives in the
    // renderer it was made in (owner, never dereferenced): a renderer gone takes it along.
    struct PanelCache {
        const engine::gfx::Renderer* owner = nullptr;
        engine::gfx::TextureId texture;
        std::string key;
    };
    std::array<PanelCache, 3> panels_;
    std::vector<engine::Vec2> line_;
};

}  // namespace editor
