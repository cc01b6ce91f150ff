"""Writes the menu scenes into data/scenes/: splash, main menu ("Start"), store, level select,
loading, credits and game over, plus the game's icon (data/icon.png).

Every screen shares level 1's look: the same sky, hills, town and trees, a road with a
scooter riding along it, rounded dark panels and the race screen's button colours.
UI positions are logical pixels of the 1280x720 screen (x right, y down).
"""
import json
import math
import os
import struct
import zlib

import art

HERE = os.path.dirname(__file__)
SCENES = os.path.join(HERE, "..", "..", "data", "scenes")
DATA = os.path.join(HERE, "..", "..", "data")

PANEL = [0.07, 0.1, 0.18, 1]  # opaque: a blended panel this size costs a millisecond a frame
BLUE, GREEN, ORANGE, GREY, PURPLE, RED = "#1e88e5", "#43a047", "#fb8c00", "#546e7a", "#8e24aa", "#e53935"
GOLD, GOLD_LIGHT, PALE, SKYTEXT = "#ffcf33", "#ffe27a", "#b3e5fc", "#cfd8dc"
MARK_OFF = "#3a4458"
ROW = "#18203a"
BACK_KEYS = ["Escape", "pad:B", "Backspace"]
SPEED = 5.5  # metres per second the view and the scooter travel


def darker(hex_color, k=0.72):
    r, g, b = (int(hex_color[i:i + 2], 16) for i in (1, 3, 5))
    return "#%02x%02x%02x" % (int(r * k), int(g * k), int(b * k))


def text(name, x, y, s, size, color="#ffffff", align="center", active=True, wrap=0):
    o = {"name": name, "position": [x, y],
         "components": [{"type": "Text", "text": s, "size": size, "color": color, "align": align}]}
    if wrap:
        o["components"][0]["wrap"] = wrap  # pixels: longer texts break into lines
    if not active:
        o["active"] = False
    return o


def button(name, x, y, w, h, label="", color=BLUE, click=None, keys=(), size=28, active=True, focus=True,
           interactable=True, children=(), icon=""):
    b = {"type": "Button", "size": [w, h], "color": color, "pressedColor": darker(color), "label": label,
         "labelSize": size, "keys": list(keys), "focus": focus, "radius": 16, "icon": icon}
    if not interactable:
        b["interactable"] = False
    if click:
        b["onClick"] = {"object": click[0], "call": click[1]}
    o = {"name": name, "position": [x, y], "components": [b], "children": list(children)}
    if not active:
        o["active"] = False
    return o


def image(name, x, y, w, h, color, radius=0, children=(), active=True, outline=None):
    c = {"type": "Image", "size": [w, h], "color": color, "radius": radius}
    if outline:
        c["outline"], c["outlineWidth"] = outline, 2
    o = {"name": name, "position": [x, y], "components": [c], "children": list(children)}
    if not active:
        o["active"] = False
    return o


def canvas(name, order, children, active=True):
    o = {"name": name, "components": [{"type": "Canvas", "order": order}], "children": children}
    if not active:
        o["active"] = False
    return o


def slider(name, x, y, click=None):
    return {"name": name, "position": [x, y],
            "components": [{"type": "Slider", "size": [380, 34], "minValue": -50, "maxValue": 0, "value": 0,
                            "step": 2.5, "focus": True, "track": [1, 1, 1, 0.18], "fill": "#42a5f5",
                            "knob": "#ffffff"}]}


def coinbox(x, y, name="playercoins", value="0"):
    return image("coinbox", x, y, 220, 72, [0, 0, 0, 0.4], 18, [
        image("coinicon", -64, 0, 44, 44, GOLD, 22, [image("coinshine", -5, -5, 20, 20, GOLD_LIGHT, 10)]),
        text(name, 18, 0, value, 38, GOLD_LIGHT)])


# ---- the moving scenery behind every screen

def rider_parts():
    """The player's red scooter with its rider, wheels included, as one drawing."""
    parts = [art.moved(p, x, -0.12, 4) for x in (-0.5, 0.58) for p in art.wheel_parts()]
    return parts + art.chassis_parts() + [art.moved(p, -0.36, 0.5, 4) for p in art.rider_parts()]


def scenery(camera_y=3.6, rider=True):
    cam = "maincamera"
    objs = [
        {"name": cam, "position": [0, camera_y, -8],
         "components": [{"type": "Camera2D", "size": 5.0, "background": "#7fb7ea"},
                        {"type": "drift", "speed": SPEED}]},
        {"name": "sky", "components": [{"type": "Backdrop", "order": -100, "top": "#3a7bd5", "bottom": "#cfe9ff",
                                        "sun": [1, 0.96, 0.75, 0.95], "sunAt": [0.8, 0.22], "sunRadius": 46}]},
    ]
    # Each band fills only down to the road, which covers everything below it:
    # full-depth bands would paint the lower screen four times over.
    # Level 1's far blue ridge is left out: at menu speed its area cost a
    # third of the frame, and the green hills fill the same part of the view.
    layers = [("layerhills", -1.5, "hills", "#7fb77a", "#6aa566", 5.5, 70, 0.22, 11, -80, 1.0),
              ("layertown", -2.0, "city", "#b08968", "#9c6644", 4.5, 64, 0.35, 5, -75, 0),
              ("layertrees", -2.5, "trees", "#4f8f4a", "#2f6b3a", 3.0, 46, 0.5, 7, -70, 0)]
    for name, y, style, fill, accent, h, period, parallax, seed, order, below in layers:
        hills = {"type": "Hills", "order": order, "style": style, "fill": fill, "accent": accent, "height": h,
                 "period": period, "parallax": parallax, "seed": seed}
        if below is not None:
            hills["depthBelow"] = below
        objs.append({"name": name, "position": [0, y, 0], "components": [hills, {"type": "drift", "speed": SPEED}]})
    # Clouds travel a little slower than the view, so they pass by slowly and come round again.
    for i, (x, y, k) in enumerate(((-6, 8.4, 0.55), (1, 9.1, 0.7), (7, 7.9, 0.6), (12, 8.8, 0.8))):
        objs.append({"name": f"cloud{i + 1}", "position": [x, y, 5],
                     "components": [{"type": "Shape", "order": -60, "parts": art.cloud_parts(1.0)},
                                    {"type": "drift", "speed": SPEED * k, "around": cam, "span": 30}]})
    road = [[round(-40 + 20 * i, 1), 0] for i in range(1200)]
    objs.append({"name": "road", "components": [
        {"type": "Terrain", "order": 0, "points": road, "road": "#3b3f46", "earth": "#8d6e4f",
         "earthDeep": "#6f5139", "kerb": "#6ab04c", "dash": "#f1e3a0"}]})
    if rider:
        objs.append({"name": "menurider", "position": [-4.5, 0.32, 0],
                     "components": [{"type": "Shape", "order": 20, "parts": rider_parts()},
                                    {"type": "drift", "speed": SPEED, "bob": 0.03}]})
        objs.append({"name": "menucoins", "position": [0, 0, 0], "children": [
            {"name": f"menucoin{i}", "position": [4 + 9 * i, 0.9 + (i % 2) * 0.5, 0],
             "components": [{"type": "Shape", "order": 10, "parts": art.coin_parts()},
                            {"type": "drift", "speed": 0, "around": cam, "span": 27}]} for i in range(3)]})
    return objs


def persistent():
    return [{"prefab": "ps"}, {"prefab": "audioman"}, {"prefab": "saveman"}, {"prefab": "admanager"},
            {"name": "gamesettings", "components": [{"type": "gamesettings"}]}]


# ---- screens

def splash():
    objs = persistent() + scenery()
    objs.append({"name": "logo", "components": [{"type": "logocontroller"}]})
    objs.append(canvas("splashcanvas", 1, [
        image("logopanel", 640, 260, 880, 250, PANEL, 36, [
            text("title", 0, -30, "SCOOTER RUSH", 92, "#ffffff"),
            text("tagline", 0, 62, "RIDE  -  LEAN  -  BEAT THE CLOCK", 28, GOLD_LIGHT)]),
        text("splashhint", 640, 430, "LOADING THE ROAD...", 24, "#ffffff")]))
    return objs


def main_menu(openon=""):
    m = "menu"
    call = lambda op: (m, "mastermaestro." + op)
    main = [
        image("namechip", 190, 52, 320, 64, [0, 0, 0, 0.4], 18, [
            image("nameicon", -126, 0, 40, 40, "#ffd166", 20),
            text("signedin", -94, 0, "NOT SIGNED IN", 26, "#ffffff", "left")]),
        image("gamename", 640, 160, 760, 150, PANEL, 32, [
            text("title", 0, -14, "SCOOTER RUSH", 80),
            text("tagline", 0, 48, "20 LEVELS AGAINST THE CLOCK", 24, GOLD_LIGHT)]),
        button("play", 640, 302, 380, 96, "PLAY", GREEN, call("startgame"), size=46, icon=""),
        button("shop", 295, 412, 220, 70, "STORE", ORANGE, call("store")),
        button("settings", 525, 412, 220, 70, "SETTINGS", BLUE, call("settingscreen")),
        button("leaderboard", 755, 412, 220, 70, "RANKINGS", BLUE, call("leader")),
        button("creditsb", 985, 412, 220, 70, "CREDITS", GREY, call("credits")),
        button("mylevelsb", 295, 500, 220, 62, "MY LEVELS", GREEN, call("mylevels"), size=26),
        button("videob", 550, 500, 270, 62, "WATCH VIDEO  +5", PURPLE, call("watchvideo"), size=24),
        button("newsaveb", 805, 500, 220, 62, "NEW SAVE", GREY, call("namepanel"), size=26),
        button("quitb", 1010, 500, 170, 62, "QUIT", RED, call("quitgame"), size=26),
        text("notice", 640, 560, "", 22, "#ffcc80"),
    ]
    rows = [("TIRES", "energy", "+20% Tires Friction"), ("BALANCE", "pins", "+20% Balance Control"),
            ("SIREN", "siren", "+1% siren time"), ("ENGINE", "engine", "+20% Engine Torque"),
            ("TOP SPEED", "maxspeed", "+20% Max Speed"), ("SUSPENSION", "suspension", "+20% Suspension Frequency")]
    store_rows = [text("storetitle", 0, -235, "UPGRADE STORE", 50)]
    fields = {}
    for i, (title, key, bonus) in enumerate(rows):
        y = -160 + i * 68
        store_rows.append(image(f"{key}row", 0, y, 1100, 60, ROW, 14))
        store_rows.append(text(f"{key}name", -530, y, title, 28, "#ffffff", "left"))
        marks = []
        for k in range(5):
            marks.append(image(f"{key}mark{k}", -300 + k * 40, y, 32, 32, MARK_OFF, 9))
        store_rows += marks
        store_rows.append(text(f"{key}description", -100, y, bonus, 22, PALE, "left"))
        store_rows.append(image(f"{key}coin", 288, y, 28, 28, GOLD, 14))
        store_rows.append(text(f"{key}price", 310, y, "30", 28, GOLD_LIGHT, "left"))
        store_rows.append(button(f"buy{key}", 482, y, 120, 50, "BUY", GREEN, call("buy" + key), size=24))
        fields[key + "description"] = f"{key}description"
        fields[key + "price"] = f"{key}price"
        fields[key + "upgrade"] = [f"{key}mark{k}" for k in range(5)]
    store_rows.append(text("storenote", 0, 236, "", 22, "#ff8a80", wrap=1060))
    store = image("notebook", 640, 390, 1140, 540, PANEL, 28, store_rows, active=False)

    # The ON / OFF switches are buttons, so the keyboard and a gamepad reach them too.
    def volume(label, y, key, on, off, op):
        return [text(f"{key}label", -350, y, label, 30, "#ffffff", "left"),
                slider(key, 70, y),
                button(on, 330, y, 84, 40, "ON", GREEN, call(op), size=22),
                button(off, 330, y, 84, 40, "OFF", RED, call(op), size=22, active=False)]
    switch = lambda name, x, y, label, op: button(name, x, y, 320, 62, label, BLUE, ("controls", "controlsmenu." + op),
                                                  size=22)
    settings = image("notebook2", 640, 390, 820, 540, PANEL, 28,
                     [text("settingstitle", 0, -215, "SETTINGS", 50)]
                     + volume("MUSIC", -130, "musicslider", "musiconb", "musicoffb", "togglemusic")
                     + volume("EFFECTS", -55, "soundslider", "soundonb", "soundoffb", "toggleeffects")
                     + [switch("fullscreenb", -170, 30, "FULLSCREEN : OFF", "togglefullscreen"),
                        switch("vsyncb", 170, 30, "VSYNC : ON", "togglevsync"),
                        switch("frameRateb", -170, 108, "FRAME RATE (F3) : OFF", "toggleframerate"),
                        switch("controlsb", 170, 108, "CONTROLS", "open"),
                        switch("ghostsb", -170, 180, "GHOST : ON", "toggleghosts"),
                        text("clashnotice", 0, 222, "", 20, "#ff8a80", wrap=760),
                        text("settingshint", 0, 250, "CHANGES ARE SAVED WHEN YOU GO BACK", 20, SKYTEXT)],
                     active=False)
    actions = [("ACCELERATE", "accelerate"), ("BRAKE", "brake"), ("PAUSE", "pause")]
    control_rows = [text("controlstitle", 0, -200, "CONTROLS", 50),
                    text("keyhead", -20, -130, "KEY", 24, SKYTEXT), text("key2head", 200, -130, "SECOND KEY", 24, SKYTEXT),
                    text("padhead", 410, -130, "GAMEPAD", 24, SKYTEXT)]
    for i, (label, key) in enumerate(actions):
        y = -70 + i * 78
        rebind = lambda what: ("controls", f"controlsmenu.rebind{key}{what}")
        control_rows += [text(f"{key}label", -470, y, label, 28, "#ffffff", "left"),
                         button(f"{key}key", -20, y, 200, 60, "", GREY, rebind("key"), size=24),
                         button(f"{key}key2", 200, y, 200, 60, "", GREY, rebind("key2"), size=24),
                         button(f"{key}pad", 410, y, 180, 60, "", GREY, rebind("pad"), size=24)]
    control_rows += [text("controlsprompt", 0, 158, "", 22, GOLD_LIGHT, wrap=980),
                     button("restoreb", -130, 215, 300, 60, "RESTORE DEFAULTS", ORANGE, ("controls", "controlsmenu.restore"),
                            size=22),
                     button("controlsback", 130, 215, 180, 60, "BACK", GREY, ("controls", "controlsmenu.close"),
                            keys=BACK_KEYS, size=24)]
    controls = image("controlspanel", 640, 390, 1040, 520, PANEL, 28, control_rows, active=False)
    names = image("nameslist", 640, 380, 700, 380, PANEL, 28, [
        text("namestitle", 0, -135, "START A NEW SAVE", 44),
        text("nameslabel", 0, -70, "SIGNED IN AS", 22, SKYTEXT),
        text("namefield", 0, -32, "", 34, GOLD_LIGHT),
        text("nameswarn", 0, 30, "COINS, UPGRADES AND BEST TIMES START AGAIN FROM ZERO", 20, "#ffcc80", wrap=560),
        button("savebutton", -130, 110, 240, 66, "START OVER", ORANGE, call("asknewsave"), interactable=False),
        button("namecancel", 130, 110, 200, 66, "CANCEL", GREY, call("backward"), keys=BACK_KEYS)], active=False)
    back = button("back", 110, 52, 170, 60, "BACK", GREY, call("backward"), keys=BACK_KEYS, size=26, active=False)
    comp = {"type": "mastermaestro", "play": "play", "settings": "settings", "shop": "shop",
            "leaderboard": "leaderboard", "back": "back", "gamename": "gamename", "notebook": "notebook",
            "notebook2": "notebook2", "soundonb": "soundonb", "soundoffb": "soundoffb", "musiconb": "musiconb",
            "musicoffb": "musicoffb", "nameslist": "nameslist", "namefield": "namefield",
            "playercoins": "playercoins", "sound": "soundslider", "music": "musicslider", "yes": GOLD,
            "savebutton": "savebutton", "namecancel": "namecancel", "nameswarn": "nameswarn", "signedin": "signedin", "notice": "notice", "storenote": "storenote",
            "mainextras": ["namechip", "creditsb", "videob", "newsaveb", "quitb"]}
    comp.update(fields)
    if openon:
        comp["openon"] = openon
    objs = scenery()
    objs.append({"name": m, "components": [comp]})
    objs.append({"name": "controls", "components": [{
        "type": "controlsmenu", "panel": "controlspanel", "settingspanel": "notebook2", "settingsback": "back",
        "keybuttons": [f"{k}key" for _, k in actions], "secondkeybuttons": [f"{k}key2" for _, k in actions],
        "padbuttons": [f"{k}pad" for _, k in actions], "prompt": "controlsprompt", "clashnotice": "clashnotice",
        "fullscreenb": "fullscreenb", "vsyncb": "vsyncb", "frameRateb": "frameRateb", "ghostsb": "ghostsb", "clashcolor": RED}]})
    objs.append(canvas("menucanvas", 1, main + [coinbox(1130, 52), store, settings, controls, names, back]))
    return objs


def level_select():
    L = "levelselect"
    buttons, times, nums = [], [], []
    for n in range(1, 21):
        r, c = divmod(n - 1, 5)
        x, y = 640 + (c - 2) * 232, 205 + r * 122
        buttons.append(button(f"level{n}b", x, y, 208, 106, "", BLUE, (L, f"levelmaestro.loadlist{n}"), children=[
            text(f"level{n}num", 0, -16, str(n), 44),
            text(f"level{n}time", 0, 30, "--", 22, GOLD_LIGHT)]))
        times.append(f"level{n}time")
        nums.append(f"level{n}num")
    # Past twenty levels the grid pages: these show only when there is a page on that side.
    pages = [button("levelsprev", 70, 450, 90, 110, "<", GREY, (L, "levelmaestro.prevpage"), size=34, active=False),
             button("levelsnext", 1210, 450, 90, 110, ">", GREY, (L, "levelmaestro.nextpage"), size=34,
                    active=False)]
    list_canvas = canvas("levellist", 1, [image("levelstitlechip", 640, 66, 560, 76, PANEL, 22, [
                                              text("levelstitle", 0, 0, "CHOOSE A LEVEL", 50)]),
                                          ]
                         + buttons + pages)
    detail = canvas("leveldetail", 2, [
        image("detailpanel", 640, 405, 660, 560, PANEL, 30, [
            text("levelnum", 0, -200, "LEVEL 1", 64),
            text("modehint", 0, -45, "RIDE ALONE OR AGAINST OTHER PLAYERS ONLINE", 18, SKYTEXT),
            image("besttimechip", 0, -133, 460, 56, [0, 0, 0, 0.35], 16, [
                text("scoret", 0, 0, "BEST TIME : --", 34, GOLD_LIGHT)]),
            text("medalt", 0, -89, "", 24, GOLD_LIGHT),
            image("singlemark", -130, 55, 170, 8, GOLD, 4),
            image("multimark", 130, 55, 170, 8, GOLD, 4, active=False),
            button("singleb", -130, 5, 230, 66, "ALONE", BLUE, (L, "levelmaestro.singleplayer"), size=28),
            button("multib", 130, 5, 230, 66, "ONLINE", BLUE, (L, "levelmaestro.multiplayer"), size=28),
            text("searching", 0, 75, "", 24, GOLD_LIGHT),
            button("launchb", 0, 140, 320, 88, "RIDE!", GREEN, (L, "levelmaestro.launchlevel"), size=42),
            # The ghost to race against: the player's best, one of the server's top ten, none.
            button("ghostprevb", -265, 222, 56, 46, "<", GREY, (L, "levelmaestro.ghostprev"), size=26),
            text("ghostt", 0, 222, "GHOST : MY BEST", 22),
            button("ghostnextb", 265, 222, 56, 46, ">", GREY, (L, "levelmaestro.ghostnext"), size=26),
            text("ghostwhy", 0, 256, "", 15, SKYTEXT, wrap=600),
            # The level's best run, watched; greyed while there is none.
            button("bestrunb", 235, -200, 150, 50, "BEST RUN", GREY, (L, "levelmaestro.bestrun"), size=22)])],
        active=False)
    back = canvas("levelback", 3, [button("levelsback", 110, 52, 170, 60, "BACK", GREY, (L, "levelmaestro.back"),
                                          keys=BACK_KEYS, size=26)])
    # MY LEVELS: the player's own levels and the ones they added (the data folder's levels/, and
    # files opened with --level-file), and the game server's shared levels to download into it.
    M = "mylevels"
    mylevelsb = button("mylevelsb", 1140, 52, 210, 60, "MY LEVELS", PURPLE, (M, "mylevels.open"), size=24)
    rows = [button(f"mylevel{i}b", 640, 196 + i * 76, 820, 64, "", ROW, (M, f"mylevels.pick{i + 1}"), children=[
                text(f"mylevel{i}name", -390, 0, "", 26, align="left"),
                text(f"mylevel{i}time", 390, 0, "", 24, GOLD_LIGHT, align="right")], active=False)
            for i in range(5)]
    mine = canvas("mylevelscanvas", 4, [
        image("mylevelspanel", 640, 390, 900, 620, PANEL, 30, [
            text("mylevelstitle", 0, -270, "MY LEVELS", 48),
            text("mylevelsmsg", 0, 200, "", 20, SKYTEXT, wrap=820)])]
        + rows + [
        button("mylevelsprev", 270, 640, 110, 60, "<", GREY, (M, "mylevels.prev"), size=30),
        button("mylevelsnew", 470, 640, 220, 60, "NEW", GREEN, (M, "mylevels.make"), keys=["N"], size=28),
        button("browseb", 730, 640, 240, 60, "BROWSE", BLUE, (M, "mylevels.browse"), size=28),
        button("mylevelsnext", 1010, 640, 110, 60, ">", GREY, (M, "mylevels.next"), size=30),
        button("mylevelsclose", 110, 52, 170, 60, "BACK", GREY, (M, "mylevels.close"), keys=BACK_KEYS, size=26)],
        active=False)
    # One level of MY LEVELS: its best time and medal, its author's time, its board on the game
    # server, and what can be done with it.
    board = [text(f"mineboard{i}", 0, 10 + i * 30, "", 20, PALE) for i in range(4)]
    mydetail = canvas("minedetailcanvas", 6, [
        image("minedetailpanel", 640, 390, 760, 560, PANEL, 30, [
            text("minetitle", 0, -225, "", 44, wrap=700),
            image("minebestchip", 0, -155, 460, 52, [0, 0, 0, 0.35], 16, [
                text("minebest", 0, 0, "BEST TIME : --", 32, GOLD_LIGHT)]),
            text("minemedal", 0, -110, "", 22, GOLD_LIGHT),
            text("mineauthor", 0, -70, "", 20, SKYTEXT, wrap=700),
            text("minemsg", 0, 140, "", 20, "#ffcc80", wrap=700)] + board + [
            button("mineplay", -240, 215, 220, 74, "PLAY", GREEN, (M, "mylevels.play"), size=34),
            button("mineedit", 0, 215, 220, 74, "EDIT", BLUE, (M, "mylevels.edit"), keys=["E"], size=30),
            button("minepublish", 240, 215, 220, 74, "PUBLISH", PURPLE, (M, "mylevels.publish"), size=28)]),
        button("minedetailback", 110, 52, 170, 60, "BACK", GREY, (M, "mylevels.unpick"), keys=BACK_KEYS, size=26)],
        active=False)
    shared = [button(f"shared{i}b", 640, 236 + i * 70, 820, 60, "", ROW, (M, f"mylevels.fetch{i + 1}"), children=[
                  text(f"shared{i}name", -390, 0, "", 24, align="left"),
                  text(f"shared{i}info", 390, 0, "", 20, GOLD_LIGHT, align="right")], active=False)
              for i in range(5)]
    browse = canvas("browsecanvas", 5, [
        image("browsepanel", 640, 390, 900, 620, PANEL, 30, [
            text("browsetitle", 0, -270, "SHARED LEVELS", 48),
            text("browsemsg", 0, 215, "", 20, SKYTEXT, wrap=820)]),
        button("browsenewest", 400, 164, 220, 52, "NEWEST", BLUE, (M, "mylevels.newest"), size=22),
        button("browseplayed", 640, 164, 220, 52, "MOST PLAYED", BLUE, (M, "mylevels.played"), size=22),
        button("browsename", 880, 164, 220, 52, "BY NAME", BLUE, (M, "mylevels.byname"), size=22)]
        + shared + [
        button("browseprev", 350, 640, 150, 60, "<", GREY, (M, "mylevels.browseprev"), size=30),
        button("browsenext", 930, 640, 150, 60, ">", GREY, (M, "mylevels.browsenext"), size=30),
        button("browseclose", 110, 52, 170, 60, "BACK", GREY, (M, "mylevels.browseclose"), keys=BACK_KEYS,
               size=26)],
        active=False)
    objs = scenery()
    objs.append({"name": L, "components": [{
        "type": "levelmaestro", "canvas1": "levellist", "canvas2": "leveldetail",
        "levels": [f"level{n}b" for n in range(1, 21)], "levelnum": "levelnum", "scoret": "scoret",
        "medalt": "medalt", "times": times, "nums": nums, "prevpage": "levelsprev", "nextpage": "levelsnext",
        "singlemark": "singlemark", "multimark": "multimark", "searching": "searching",
        "c3": "levelhint", "bestrun": "bestrunb", "ghostt": "ghostt", "ghostwhy": "ghostwhy",
        "ghostprev": "ghostprevb", "ghostnext": "ghostnextb"}]})
    objs.append(canvas("levelhintcanvas", 0, [text("levelhint", 640, 690, "", 18)]))
    objs.append({"name": M, "components": [{
        "type": "mylevels", "list": "levellist", "back": "levelback", "mine": "mylevelscanvas",
        "rows": [f"mylevel{i}b" for i in range(5)], "names": [f"mylevel{i}name" for i in range(5)],
        "times": [f"mylevel{i}time" for i in range(5)], "message": "mylevelsmsg", "browse": "browsecanvas",
        "shared": [f"shared{i}b" for i in range(5)], "sharednames": [f"shared{i}name" for i in range(5)],
        "sharedinfo": [f"shared{i}info" for i in range(5)], "browsemessage": "browsemsg",
        "detail": "minedetailcanvas", "title": "minetitle", "best": "minebest", "medal": "minemedal",
        "author": "mineauthor", "board": [f"mineboard{i}" for i in range(4)], "detailmessage": "minemsg",
        "play": "mineplay", "edit": "mineedit", "publish": "minepublish"}]})
    list_canvas["children"].append(mylevelsb)
    objs += [list_canvas, detail, back, mine, browse, mydetail]
    return objs


def loading_screen():
    objs = scenery()
    objs.append({"name": "loader", "components": [{"type": "loading", "loadingBar": "loadingbar"}]})
    objs.append(canvas("loadingcanvas", 1, [
        image("loadingpanel", 640, 330, 700, 220, PANEL, 30, [
            text("loadingtitle", 0, -50, "LOADING...", 52),
            {"name": "loadingbar", "position": [0, 40],
             "components": [{"type": "Slider", "size": [560, 36], "minValue": 0, "maxValue": 1, "value": 0,
                             "track": [1, 1, 1, 0.18], "fill": GREEN, "knob": GOLD_LIGHT}]}])]))
    return objs


LIBRARIES = [
    ("SDL2, SDL2_ttf, SDL2_image", "zlib licence"),
    ("Box2D 2.4", "MIT licence"),
    ("nlohmann/json", "MIT licence"),
    ("SQLite", "public domain"),
    ("FreeType (through SDL2_ttf)", "FreeType licence"),
    ("DejaVu Sans font", "Bitstream Vera licence"),
    ("GoogleTest, Google Benchmark (tests)", "BSD-3 / Apache 2.0"),
]


def credits():
    C = "creditsscreen"
    lines = [text("creditstitle", 0, -240, "CREDITS", 52),
             text("madeby", 0, -178, "A GAME BY THE SCOOTERRUSH TEAM", 28, GOLD_LIGHT),
             text("madeby2", 0, -142, "code, vector art, music and sound effects made for this game", 20, SKYTEXT,
                  wrap=900),
             text("libstitle", 0, -92, "BUILT WITH", 26, "#ffffff")]
    for i, (lib, lic) in enumerate(LIBRARIES):
        y = -52 + i * 36
        lines.append(text(f"lib{i}", 40, y, lib, 22, "#ffffff", "right"))
        lines.append(text(f"lic{i}", 80, y, lic, 22, PALE, "left"))
    lines += [button("privacyb", -130, 230, 300, 64, "PRIVACY POLICY", BLUE, (C, "creditcontroller.privacypolicy"),
                     size=24),
              button("creditsback", 130, 230, 200, 64, "BACK", GREY, (C, "creditcontroller.back"), keys=BACK_KEYS)]
    objs = scenery()
    objs.append({"name": C, "components": [{"type": "creditcontroller"}]})
    objs.append(canvas("creditscanvas", 1, [image("creditspanel", 640, 375, 960, 590, PANEL, 30, lines)]))
    return objs


def game_over():
    objs = scenery(rider=False)
    objs.append({"name": "gameover", "components": [{"type": "gameovermaestro"}]})
    objs.append(canvas("gameovercanvas", 1, [
        image("gameoverpanel", 640, 330, 720, 240, PANEL, 30, [
            text("gameovertitle", 0, -30, "GAME OVER", 84, "#ff8a80"),
            text("gameoverhint", 0, 60, "BACK TO THE MENU...", 26, SKYTEXT)])]))
    return objs


# ---- the icon: a red scooter on a blue rounded square, drawn here without any image library

def write_icon(path, size=128):
    k = size / 128  # the drawing is laid out on 128 pixels
    px = [[(0, 0, 0, 0)] * size for _ in range(size)]

    def blend(x, y, c):
        if 0 <= x < size and 0 <= y < size:
            px[y][x] = c

    def inside_poly(pts, x, y):
        hit = False
        for i in range(len(pts)):
            (x1, y1), (x2, y2) = pts[i], pts[(i + 1) % len(pts)]
            if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
                hit = not hit
        return hit

    def rgba(h, a=255):
        return (int(h[1:3], 16), int(h[3:5], 16), int(h[5:7], 16), a)

    r = round(26 * k)
    for y in range(size):
        for x in range(size):
            cx, cy = min(max(x, r), size - 1 - r), min(max(y, r), size - 1 - r)
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                t = y / size
                top, bottom = (58, 123, 213), (127, 183, 234)
                px[y][x] = tuple(int(a + (b - a) * t) for a, b in zip(top, bottom)) + (255,)
    for y in range(round(92 * k), round(104 * k)):
        for x in range(round(8 * k), round(120 * k)):
            blend(x, y, rgba("#3b3f46"))
    # scooter art in metres -> icon pixels
    scale, ox, oy = 62 * k, 64 * k, 80 * k

    def to_px(p):
        return (ox + p[0] * scale, oy - p[1] * scale)

    parts = rider_parts()
    for p in parts:
        color = rgba(p["color"]) if isinstance(p.get("color"), str) else None
        if color is None:
            continue
        if "poly" in p:
            pts = [to_px(q) for q in p["poly"]]
            xs, ys = [q[0] for q in pts], [q[1] for q in pts]
            for y in range(int(min(ys)), int(max(ys)) + 1):
                for x in range(int(min(xs)), int(max(xs)) + 1):
                    if inside_poly(pts, x + 0.5, y + 0.5):
                        blend(x, y, color)
        elif "circle" in p:
            cx, cy = to_px(p["circle"])
            rr = p["radius"] * scale
            for y in range(int(cy - rr), int(cy + rr) + 2):
                for x in range(int(cx - rr), int(cx + rr) + 2):
                    if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= rr * rr:
                        blend(x, y, color)
        elif "line" in p:
            w = max(1.0, p["width"] * scale / 2)
            pts = [to_px(q) for q in p["line"]]
            for (x1, y1), (x2, y2) in zip(pts, pts[1:]):
                steps = int(max(abs(x2 - x1), abs(y2 - y1)) * 2) + 1
                for s in range(steps + 1):
                    t = s / steps
                    cx, cy = x1 + (x2 - x1) * t, y1 + (y2 - y1) * t
                    for y in range(int(cy - w), int(cy + w) + 1):
                        for x in range(int(cx - w), int(cx + w) + 1):
                            if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= w * w:
                                blend(x, y, color)
    raw = b"".join(b"\x00" + bytes(v for c in row for v in c) for row in px)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) + \
        chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def write(name, objects):
    with open(os.path.join(SCENES, name + ".json"), "w") as f:
        json.dump({"format": 1, "gravity": [0, -9.81], "objects": objects}, f, separators=(",", ":"))
        f.write("\n")


if __name__ == "__main__":
    write("splash", splash())
    write("start", main_menu())
    write("store", main_menu("store"))
    write("levels", level_select())
    write("loading", loading_screen())
    write("credits", credits())
    write("gameover", game_over())
    write_icon(os.path.join(DATA, "icon.png"))
    print("menu scenes written")
