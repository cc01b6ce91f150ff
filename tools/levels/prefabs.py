"""Writes the prefabs shared by the level scenes into data/prefabs/."""
import json
import os

import art

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "data", "prefabs")

# Collision categories: 1 world, 2 scooter, 4 rider, 8 pickups and zones, 16 traffic.
WORLD, SCOOTER, RIDER, ZONE, TRAFFIC = 1, 2, 4, 8, 16

HULL = [[-0.8, -0.05], [0.62, -0.05], [0.62, 0.45], [0.5, 0.99], [0.34, 0.99], [-0.64, 0.48], [-0.8, 0.28]]


def scooter():
    wheel = lambda name, x, material: {
        "name": name, "position": [x, -0.12, -0.01],
        "components": [
            {"type": "Body", "mass": 0.4, "angularDrag": 0.05},
            {"type": "CircleCollider", "radius": 0.18, "material": material, "category": SCOOTER,
             "mask": WORLD | ZONE | TRAFFIC},
            {"type": "Shape", "order": 19, "parts": art.rimmed(art.wheel_parts()[:1]) + art.wheel_parts()[1:]}]}
    rider = {
        "name": "rider", "position": [-0.36, 0.5, -0.02],
        "components": [
            {"type": "Body", "mass": 1.5, "centerOfMass": [0.08, 0.3], "inertia": 0.2, "angularDrag": 3},
            {"type": "PolygonCollider", "points": [[-0.08, 0.04], [0.14, 0.0], [0.34, 0.56], [0.3, 0.74], [0.16, 0.74], [0.0, 0.44]],
             "category": RIDER, "mask": WORLD | TRAFFIC, "friction": 0.8, "density": 10},
            {"type": "PolygonCollider", "isTrigger": True, "category": RIDER, "mask": WORLD,
             "points": [[-0.1, 0.02], [0.16, -0.02], [0.36, 0.56], [0.32, 0.78], [0.16, 0.78], [-0.02, 0.46]]},
            {"type": "FixedJoint", "connectedBody": "scooter", "anchor": [0, 0], "frequency": 7, "dampingRatio": 0.8},
            {"type": "SpringJoint", "connectedBody": "scooter", "anchor": [0.24, 0.44], "connectedAnchor": [0.4, 0.97],
             "frequency": 4, "dampingRatio": 0.5},
            {"type": "tib", "maestro": "race", "waistjoint": "rider", "torsojoint": "rider",
             "rearwheel": "scooter#0", "frontwheel": "scooter#1"},
            {"type": "Shape", "order": 22, "parts": art.rimmed(art.rider_parts())},
            {"type": "riderpose"}]}
    # Tuned for the pedal lean of every upgrade level (5 to 10 N m each frame, 6 to 12 N m
    # on average per 0.02 s step at 60 frames a second): the heavy floor battery sits low
    # and ahead of the middle so that full throttle on the flat never lifts the front wheel
    # (about 49 N m of weight about the rear contact against at most 34 N m of drive and lean),
    # and the angular drag keeps the lean in the air to about 30 deg/s at level 0 and
    # 50 deg/s at level 5: enough to level a landing, too little to loop on one jump.
    return {
        "name": "scooter", "tag": "Player", "position": [0, 0, 0],
        "components": [
            {"type": "Body", "mass": 6.0, "centerOfMass": [0.2, -0.05], "inertia": 2.4, "linearDrag": 0.02,
             "angularDrag": 6},
            {"type": "PolygonCollider", "points": HULL, "category": SCOOTER, "mask": WORLD | ZONE | TRAFFIC, "friction": 0.3},
            {"type": "WheelJoint", "connectedBody": "rearwheel",
             "suspension": {"dampingRatio": 1.0, "frequency": 6.46, "angle": 90},
             "motor": {"motorSpeed": 0, "maxMotorTorque": 5}},
            {"type": "WheelJoint", "connectedBody": "frontwheel",
             "suspension": {"dampingRatio": 1.0, "frequency": 3.28, "angle": 90},
             "motor": {"motorSpeed": 0, "maxMotorTorque": 3}},
            {"type": "Player", "reartire": "rearwheel", "rearwheel": "scooter#0", "frontwheel": "scooter#1",
             "power": 5, "maxspeed": 5000, "speedt": "speedt", "collectedcoinst": "coinstext", "timert": "timert",
             "starttimer": "starttimer"},
            {"type": "Shape", "order": 20, "parts": art.rimmed(art.chassis_parts())},
            # The fork's slider and the rear shock, moving with the wheels, over the body.
            {"type": "suspension", "order": 21},
            # The ride's sounds: thuds and the crash on the first source, the scrape's loop on the second.
            {"type": "AudioSource", "group": "effects", "volume": 0.9},
            {"type": "AudioSource", "group": "effects", "loop": True, "volume": 0.6},
            {"type": "ridesound", "impact": "scooter#0", "drag": "scooter#1", "thud": "thud", "scrape": "scrape",
             "crash": "crash"},
            # Dust, spray, sparks, puffs and speed lines: drawn behind the wheels, in front of the road.
            {"type": "Particles", "order": 18, "capacity": 256, "seed": 7},
            {"type": "rideeffects"}],
        "children": [wheel("rearwheel", -0.5, "tyre"), wheel("frontwheel", 0.58, "tyrefront"), rider]}


def ghost(name="ghost", wheels="ghost", racer=None):
    """An opponent's scooter, drawn only: moved by the race relay, or by its
    computer racer (a component type) while nobody holds its place. Its wheels
    are objects of their own, named after `wheels`, so they can turn."""
    parts = art.chassis_parts("#2a9d8f", "#1f776c")
    parts += [art.moved(p, -0.36, 0.5, 4) for p in art.rider_parts("#6d597a", "#e5e5e5")]
    tint = [1, 1, 1, 0.75]
    wheel = lambda where, x: {"name": wheels + where, "position": [x, -0.12, 0],
                              "components": [{"type": "Shape", "order": 17, "color": tint, "parts": art.wheel_parts()}]}
    # The racer's name over its head, set by the race (the HUD draws over it).
    components = [{"type": "Shape", "order": 18, "color": tint, "parts": parts},
                  {"type": "Label", "order": 19, "size": 16, "above": 2.0}]
    if racer:
        components.append({"type": racer, "fronttire": wheels + "front", "reartire": wheels + "rear"})
    return {"name": name, "components": components, "children": [wheel("rear", -0.5), wheel("front", 0.58)]}


def coin():
    return {"name": "coin", "tag": "coin",
            "components": [{"type": "CircleCollider", "radius": 0.28, "isTrigger": True, "category": ZONE, "mask": SCOOTER},
                           {"type": "Shape", "order": 10, "parts": art.coin_parts()}]}


def cloud():
    """A drifting cloud: its body drifts along the level, its drawing (the child)
    is placed in the sky by the drift and keeps its size on screen."""
    return {"name": "cloud", "components": [{"type": "Body", "bodyType": "kinematic", "gravityScale": 0},
                                            {"type": "clouds"}],
            "children": [{"name": "puff", "components": [
                {"type": "Shape", "order": -60, "keepOnScreen": 1, "parts": art.cloud_parts()}]}]}


def finish():
    """The finish gate over the road with its zone: the race ends on leaving the zone."""
    check = []
    for i in range(10):
        for j in range(2):
            color = "#111111" if (i + j) % 2 else "#fafafa"
            x0, y0 = -2.0 + i * 0.4, 3.4 + j * 0.3
            check.append(art.poly([[x0, y0], [x0 + 0.4, y0], [x0 + 0.4, y0 + 0.3], [x0, y0 + 0.3]], color))
    parts = [art.poly([[-2.2, 0], [-2.0, 0], [-2.0, 4.2], [-2.2, 4.2]], "#8d99ae"),
             art.poly([[2.0, 0], [2.2, 0], [2.2, 4.2], [2.0, 4.2]], "#8d99ae")] + check
    return {"name": "finishgate",
            "components": [{"type": "Shape", "order": 5, "parts": parts}],
            "children": [{"name": "finishzone", "tag": "finish", "position": [0, 2.5, 0],
                          "components": [{"type": "BoxCollider", "size": [4, 6], "isTrigger": True, "category": ZONE,
                                          "mask": SCOOTER | RIDER}]}]}


def write(name, obj):
    with open(os.path.join(OUT, name + ".json"), "w") as f:
        json.dump(obj, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    write("scooter", scooter())
    write("ghost", ghost())
    # The third and fourth places' scooters carry the computer racers.
    write("donutsguy", ghost("donutsguy", "donutsguy", "donutsguy"))
    write("ai4", ghost("ai4", "ai4", "ai4"))
    write("coin", coin())
    write("cloud", cloud())
    write("finish", finish())


# ---- the race screen: HUD, pedals, pause menu, panels and the race controller

PANEL = [0.06, 0.09, 0.16, 0.95]  # nearly opaque: the world behind must not read as part of the panel
BLUE, GREEN, ORANGE, GREY = "#1e88e5", "#43a047", "#fb8c00", "#546e7a"


def text(name, x, y, s, size, color="#ffffff", align="center", active=True, wrap=0):
    o = {"name": name, "position": [x, y], "components": [{"type": "Text", "text": s, "size": size, "color": color, "align": align}]}
    if wrap:
        o["components"][0]["wrap"] = wrap  # pixels: longer texts break into lines
    if not active:
        o["active"] = False
    return o


def button(name, x, y, w, h, label="", icon="", color=BLUE, keys=(), click=None, press=None, release=None, active=True,
           pressed=None, action=None, focus=False):
    b = {"type": "Button", "size": [w, h], "color": color, "label": label, "icon": icon, "keys": list(keys)}
    if focus:
        b["focus"] = True  # a panel's button: the arrows, Tab and the D-pad reach it
    if action:
        b["action"] = action  # the player's own controls for it (settings) replace keys
    if pressed:
        b["pressedColor"] = pressed
    if click:
        b["onClick"] = {"object": click[0], "call": click[1]}
    if press:
        b["onPress"] = {"object": press[0], "call": press[1]}
    if release:
        b["onRelease"] = {"object": release[0], "call": release[1]}
    o = {"name": name, "position": [x, y], "components": [b]}
    if not active:
        o["active"] = False
    return o


def image(name, x, y, w, h, color, radius=0, children=(), active=True, extra=()):
    o = {"name": name, "position": [x, y],
         "components": [{"type": "Image", "size": [w, h], "color": color, "radius": radius}] + list(extra),
         "children": list(children)}
    if not active:
        o["active"] = False
    return o


def hud():
    top = [
        image("speedbox", 120, 62, 200, 96, [0, 0, 0, 0.35], 18, [
            text("speedt", 0, -12, "0", 52),
            text("speedunit", 0, 30, "km/h", 20, "#cfd8dc")]),
        image("clockbox", 640, 52, 230, 76, [0, 0, 0, 0.35], 18, [text("timert", 0, 0, "0.00", 46)]),
        image("coinbox", 1010, 52, 180, 76, [0, 0, 0, 0.35], 18, [
            image("coinicon", -52, 0, 44, 44, "#ffcf33", 22),
            text("coinstext", 22, 0, "X 0", 36, "#ffe27a")]),
        text("playername", 130, 140, "", 22, "#ffffff", "center"),
        text("player2name", 130, 168, "", 20, "#b2dfdb", "center"),
        text("player3name", 130, 192, "", 20, "#b2dfdb", "center"),
        text("player4name", 130, 216, "", 20, "#b2dfdb", "center"),
        text("starttimer", 640, 300, "3", 170, "#ffffff"),
        # At the left edge while the siren sounds: how far behind the police car is.
        image("policemarker", 110, 330, 200, 44, [0.1, 0.15, 0.45, 0.75], 14,
              [text("policemarkertext", 0, 0, "", 24, "#ffffff")], active=False),
        button("pauseb", 1208, 60, 84, 84, icon="pause", color=[0, 0, 0, 0.45], pressed=[0, 0, 0, 0.65], keys=["Escape", "P", "pad:Start"],
               click=("race", "maestro.pause"), action="pause"),
        button("brakepedal", 100, 664, 170, 96, label="BRAKE", icon="brake", color=[0.85, 0.2, 0.22, 0.8], pressed=[0.6, 0.1, 0.12, 0.9],
               keys=["Left", "A", "pad:LeftTrigger", "pad:B", "pad:DpadLeft"],
               press=("scooter", "Player.brake"), release=("scooter", "Player.nobrake"), action="brake"),
        button("accelerator", 1180, 664, 170, 96, label="GAS", icon="gas", color=[0.2, 0.7, 0.3, 0.8], pressed=[0.1, 0.5, 0.2, 0.9],
               keys=["Right", "D", "pad:RightTrigger", "pad:A", "pad:DpadRight"],
               press=("scooter", "Player.accelerate"), release=("scooter", "Player.deaccelerate"), action="accelerate"),
    ]
    pause_menu = [
        image("panel", 640, 380, 520, 470, PANEL, 28, [text("pausetitle", 0, -175, "PAUSED", 56)], active=False),
        button("play", 640, 330, 360, 78, "RESUME", color=GREEN, keys=["Escape", "P", "pad:Start", "pad:A", "Enter"],
               click=("race", "maestro.unpause"), active=False, focus=True),
        button("restart", 640, 428, 360, 78, "RESTART", color=ORANGE, keys=["R", "pad:Y"],
               click=("race", "maestro.restartlevel"), active=False, focus=True),
        button("quit", 640, 526, 360, 78, "QUIT", color=GREY, keys=["Q", "pad:Back", "pad:B"],
               click=("race", "maestro.quitlevel"), active=False, focus=True),
    ]
    fall = [
        image("panel2", 640, 380, 560, 470, PANEL, 28, [
            text("falltitle", 0, -175, "OUCH!", 60, "#ff8a80"),
            button("continueb", 0, -75, 400, 78, "CONTINUE  (5 COINS)", color=GREEN, keys=["Enter", "C", "pad:A"],
                   click=("race", "maestro.payforhealth"), focus=True),
            button("adb", 0, 15, 400, 70, "WATCH A VIDEO", color="#8e24aa", keys=["W", "pad:X"],
                   click=("race", "maestro.showad"), focus=True),
            button("fallrestart", -102, 110, 196, 70, "RESTART", color=ORANGE, keys=["R", "pad:Y"],
                   click=("race", "maestro.restartlevel"), focus=True),
            button("fallquit", 102, 110, 196, 70, "QUIT", color=GREY, keys=["Q", "pad:Back"],
                   click=("race", "maestro.quitlevel"), focus=True)], active=False),
        # In the fall panel's place while it is open.
        image("paypanel", 640, 380, 520, 400, [0.04, 0.06, 0.12, 0.96], 28, [
            text("paytitle", 0, -140, "CONTINUE FOR 5 COINS?", 36),
            text("paycoins", 0, -78, "YOU HAVE : 0", 34, "#ffe27a"),
            text("paynote", 0, -12, "", 20, "#cfd8dc", wrap=440),
            # Drawn greyed by the controller while the balance cannot pay.
            button("yesb", -110, 100, 190, 80, "YES", color=GREEN, keys=["Enter", "Y", "pad:A"],
                   click=("race", "maestro.yespay"), focus=True),
            button("nob", 110, 100, 190, 80, "NO", color=GREY, keys=["N", "Escape", "pad:B"],
                   click=("race", "maestro.nopay"), focus=True)], active=False),
    ]
    results = [
        {"name": "c1", "position": [640, 380], "components": [{"type": "Canvas", "order": 5}]},
        # Opaque: a fall panel left open stays shown under it.
        image("result", 640, 380, 620, 480, [0.06, 0.09, 0.16, 1], 28, [
            {"name": "resultcanvas2", "components": [{"type": "Canvas", "order": 6}], "children": [
                text("resultsingletitle", 0, -178, "FINISH!", 60, "#a5d6a7"),
                text("resultsingle", 0, -98, "0.00", 80),
                text("balancelabel", -12, 96, "BALANCE", 30, "#cfd8dc", align="right"),
                text("coinssingle", 12, 96, "X 0", 44, "#ffe27a", align="left")]},
            {"name": "resultcanvas1", "components": [{"type": "Canvas", "order": 6, "enabled": False}], "children": [
                text("result1", -120, -200, "1st", 34, align="left"), text("result1t", 200, -200, "0.00", 34, align="right"),
                text("result2", -120, -155, "2nd", 34, align="left"), text("result2t", 200, -155, "0.00", 34, align="right"),
                text("result3", -120, -110, "3rd", 34, align="left"), text("result3t", 200, -110, "0.00", 34, align="right"),
                text("result4", -120, -65, "4th", 34, align="left"), text("result4t", 200, -65, "0.00", 34, align="right"),
                text("balancelabel1", -12, 96, "BALANCE", 30, "#cfd8dc", align="right"),
                text("coinst", 12, 96, "X 0", 40, "#ffe27a", align="left")]},
            # Both layouts: the level's best time, and the mark when this run set it.
            image("newbest", 0, -16, 200, 42, "#ffb300", 21, [text("newbesttext", 0, 0, "NEW BEST", 28, "#1b1b1d")],
                  active=False),
            text("resultbest", 0, 30, "BEST --", 34, "#e0e0e0"),
            text("resultmedal", 0, 62, "", 24, "#ffd166"),
            # In the mark's place when the result could not be written.
            text("savestatus", 0, -16, "", 26, "#ff8a80"),
            # Under the balance: a finish or a leaderboard time the game server refused, and why.
            text("servernote", 0, 124, "", 20, "#ff8a80"),
            button("leaveb", 110, 175, 220, 76, "CONTINUE", icon="", color=GREEN,
                   keys=["Enter", "Escape", "pad:A", "pad:B", "pad:Start"], click=("race", "maestro.finishquit"), focus=True),
            button("resultrestart", -130, 175, 180, 76, "RETRY", color=ORANGE, keys=["R", "pad:Y"],
                   click=("race", "maestro.restartlevel"), focus=True),
            # The race just ridden, watched.
            button("watchb", 235, -200, 130, 52, "WATCH", keys=["V", "pad:X"],
                   click=("race", "maestro.watchreplay"), focus=True)], active=False),
    ]
    race = {"name": "race", "tag": "maestro", "components": [{
        "type": "maestro", "pauseb": "pauseb", "play": "play", "quit": "quit", "restart": "restart",
        "panel": "panel", "panel2": "panel2", "player": "scooter", "playername": "playername", "result": "result",
        "result1": "result1", "result2": "result2", "result3": "result3", "result4": "result4",
        "result1t": "result1t", "result2t": "result2t", "result3t": "result3t", "result4t": "result4t",
        "coinst": "coinst", "c1": "c1", "paypanel": "paypanel", "paycoins": "paycoins", "paynote": "paynote",
        "waist": "rider", "torso": "rider", "tib": "rider", "bikebody": "scooter",
        "player2": "opponent2", "player3": "opponent3", "player4": "opponent4",
        "player2name": "player2name", "player3name": "player3name", "player4name": "player4name",
        "resultcanvas1": "resultcanvas1", "resultcanvas2": "resultcanvas2",
        "resultsingle": "resultsingle", "coinssingle": "coinssingle",
        "resulttitle": "resultsingletitle", "resultbest": "resultbest", "resultmedal": "resultmedal",
        "newbest": "newbest", "yes": "yesb", "savestatus": "savestatus",
        "servernote": "servernote"}]}
    return {"name": "racescreen", "children": [
        race,
        {"name": "hud", "components": [{"type": "Canvas", "order": 1},
                                       {"type": "touchcontrols", "brake": "brakepedal", "gas": "accelerator",
                                        "pause": "pauseb"}], "children": top},
        {"name": "pausemenu", "components": [{"type": "Canvas", "order": 3}], "children": pause_menu},
        {"name": "fallmenu", "components": [{"type": "Canvas", "order": 2}], "children": fall},
        {"name": "resultlayer", "components": [{"type": "Canvas", "order": 4}], "children": results},
    ]}


if __name__ == "__main__":
    write("racescreen", hud())
