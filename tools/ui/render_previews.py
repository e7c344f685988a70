#!/usr/bin/env python3
"""Renders the pictures of real 3D content with the game's own renderer: every level's
preview card (content/ui/sprites/previews/<level id>.png, the stage select's cards) and
every car's picture (content/ui/sprites/ui/cars/<car id>.png, the car's icon in the catalogue).

For each picture it writes a small scene template (a sun, the look of the scene, a camera
and the arena or the car as a template) into a scratch copy of content/, runs the game on
that scene in an offscreen window (software GL) and turns the screenshot into the sprite
with ImageMagick (cut, scaled, a car's backdrop made transparent).
Needs the game built (build/skidlark, or --binary) and ImageMagick (convert).
Run from the repository root:
    python3 tools/ui/render_previews.py [--binary build/skidlark] [--only arena_moon]
The pictures depend on the renderer, the GL driver and the few real-time frames the game runs
before the shot (a car settles on its wheels), so two runs differ in a few pixels and
tools/check_generated.py does not compare them byte for byte; it checks that every level and
car has its picture at its size. Re-run it when an arena or a car changes.
"""
import argparse
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile

CONTENT = "content"
PREVIEWS = os.path.join(CONTENT, "ui", "sprites", "previews")
CARS = os.path.join(CONTENT, "ui", "sprites", "ui", "cars")
NOTE = "rendered by tools/ui/render_previews.py; do not edit"
BASE_Y = -80  # where the arena generators put every arena's root
LEVEL_WINDOW, LEVEL_CUT = (1080, 2340), (1080, 675)  # the window, and the middle band kept
CAR_WINDOW, CAR_CUT = (720, 1560), (720, 540)

# Where the camera of each card stands: (distance from the centre, height, yaw degrees,
# point looked at [x, y, z] relative to the arena's centre, field of view).
DEFAULT_VIEW = (1.45, 0.62, 200.0, [0, 0, 0], 46)
VIEWS = {
    "arena_moon": (1.55, 0.5, 195.0, [0, 8, 40], 50),
    "arena_football": (1.25, 0.7, 160.0, [0, 0, 0], 50),
    "arena_hextiles": (1.9, 0.95, 210.0, [0, -4, 0], 46),
    "race_loop": (0.5, 0.4, 200.0, [0, 0, 0], 55),
    "race_canyon": (0.5, 0.4, 200.0, [0, 0, 0], 55),
    "race_harbour": (0.5, 0.4, 200.0, [0, 0, 0], 55),
}


def radius_of(arena):
    for c in arena.get("components", []):
        if "radius" in c:
            return float(c["radius"])
    return 60.0


def look_at(eye, target):
    d = [target[i] - eye[i] for i in range(3)]
    yaw = math.degrees(math.atan2(d[0], d[2]))
    pitch = math.degrees(math.atan2(-d[1], math.hypot(d[0], d[2])))
    return [round(pitch, 3), round(yaw, 3), 0]


def sun():
    return {"name": "Sun", "rotation": [50, 150, 0],
            "components": [{"type": "DirectionalLight", "color": "#fff1dc", "intensity": 0.9}]}


def camera(eye, target, fov, band):
    """band: the fraction of the window's height the picture keeps (the game draws portrait
    frames, so a wide picture is the middle band of a tall one): the field of view is widened
    so that the band sees fov degrees."""
    fov = math.degrees(2 * math.atan(math.tan(math.radians(fov) / 2) / band))
    return {"name": "MainCamera", "position": [round(v, 3) for v in eye], "rotation": look_at(eye, target),
            "components": [{"type": "Camera", "fieldOfView": round(fov, 3), "nearClipPlane": 0.5, "farClipPlane": 2000}]}


def level_scene(level, content):
    with open(os.path.join(content, "templates", level["Arena"] + ".json")) as f:
        arena = json.load(f)
    radius = radius_of(arena)
    dist, height, yaw, target, fov = VIEWS.get(level["LevelId"], DEFAULT_VIEW)
    a = math.radians(yaw)
    centre = [0, BASE_Y, 0]
    eye = [centre[0] + math.sin(a) * radius * dist, centre[1] + radius * height, centre[2] + math.cos(a) * radius * dist]
    look = [centre[0] + target[0], centre[1] + target[1], centre[2] + target[2]]
    env = {"name": "Environment", "components": [{"type": "RenderEnvironment", "skyTop": "#2f7fe8",
                                                  "skyHorizon": "#bfe3ff", "skyBottom": "#7fb0e6", "fogStart": 200,
                                                  "fogEnd": 900}]}
    return {"name": "Preview", "children": [sun(), env, camera(eye, look, fov, LEVEL_CUT[1] / LEVEL_WINDOW[1]), {"template": level["Arena"]}]}


def car_scene(template):
    # A car on a plain backdrop of one colour that the picture then cuts away.
    env = {"name": "Environment", "components": [{"type": "RenderEnvironment", "skyTop": "#ff00ff",
                                                  "skyHorizon": "#ff00ff", "skyBottom": "#ff00ff", "fogStart": 500,
                                                  "fogEnd": 900, "ambientSky": "#c8ccd8", "ambientGround": "#807870"}]}
    eye = [6.5, 3.4, 8.0]
    return {"name": "CarPreview", "children": [
        sun(), env, camera(eye, [0, 0.55, 0], 40, CAR_CUT[1] / CAR_WINDOW[1]),
        {"name": "Car", "template": template, "rotation": [0, 0, 0]}]}


def run_game(binary, content, scene, size, shot):
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", ALSOFT_DRIVERS="null", LIBGL_ALWAYS_SOFTWARE="1")
    profile = tempfile.mkdtemp(prefix="skidlark-preview-profile-")
    try:
        run = subprocess.run([binary, "--content", content, "--scene", scene, "--window", size, "--frames", "12",
                              "--screenshot", shot, "--profile", profile], env=env, capture_output=True, text=True)
    finally:
        shutil.rmtree(profile, ignore_errors=True)
    if run.returncode != 0 or not os.path.isfile(shot):
        raise RuntimeError("the game did not render %s (exit %d):\n%s" % (scene, run.returncode, run.stderr[-2000:]))


def meta(path):
    with open(path, "w") as f:
        json.dump({"_comment": NOTE}, f, indent=1, sort_keys=True)
        f.write("\n")


def magick(args, out):
    subprocess.run(["convert"] + args + ["-strip", "-define", "png:exclude-chunks=date,time", out], check=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", default=os.path.join("build", "skidlark"))
    parser.add_argument("--only", action="append", help="a level or car id (repeatable)")
    args = parser.parse_args()
    if not os.path.isfile(args.binary):
        print("render_previews: build the game first (%s not found)" % args.binary, file=sys.stderr)
        return 1
    if not shutil.which("convert"):
        print("render_previews: ImageMagick's convert is missing", file=sys.stderr)
        return 1
    binary = os.path.abspath(args.binary)
    scratch = tempfile.mkdtemp(prefix="skidlark-previews-")
    try:
        content = os.path.join(scratch, "content")
        shutil.copytree(CONTENT, content)
        scenes = os.path.join(content, "templates", "previews")
        os.makedirs(scenes, exist_ok=True)
        jobs = []
        for name in sorted(os.listdir(os.path.join(CONTENT, "levels"))):
            with open(os.path.join(CONTENT, "levels", name)) as f:
                level = json.load(f)
            jobs.append((level["LevelId"], level_scene(level, content), LEVEL_WINDOW, "level"))
        with open(os.path.join(CONTENT, "progression", "cars.json")) as f:
            cars = json.load(f)
        for car in cars["cars"]:
            jobs.append((car["Id"], car_scene(car["Template"]), CAR_WINDOW, "car"))
        for ident, scene, size, kind in jobs:
            if args.only and ident not in args.only:
                continue
            with open(os.path.join(scenes, ident + ".json"), "w") as f:
                json.dump(scene, f, indent=1)
            shot = os.path.join(scratch, ident + ".png")
            run_game(binary, content, "previews/" + ident, "%dx%d" % size, shot)
            if kind == "level":
                out = os.path.join(PREVIEWS, ident + ".png")
                # 256 colours (dithered): less than half the bytes the web build preloads.
                magick([shot, "-gravity", "center", "-crop", "%dx%d+0+0" % LEVEL_CUT, "+repage", "-resize", "480x300!",
                        "-colors", "256"], "PNG8:" + out)
                meta(os.path.join(PREVIEWS, ident + ".json"))
            else:
                out = os.path.join(CARS, ident + ".png")
                os.makedirs(CARS, exist_ok=True)
                magick([shot, "-gravity", "center", "-crop", "%dx%d+0+0" % CAR_CUT, "+repage", "-fuzz", "12%",
                        "-transparent", "#ff00ff", "-trim", "+repage", "-resize", "256x192",
                        "-background", "none", "-gravity", "center", "-extent", "256x192"], out)
                meta(os.path.join(CARS, ident + ".json"))
            print("rendered " + out)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
