#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The game in a Wayland session, as a player on a Wayland desktop starts it.

Starts a compositor of its own (Weston's headless back end, drawing in software, with a
magenta background so that nothing on the screen is table green but the game), a session
bus and the accessibility bus, and runs the real game on QT_QPA_PLATFORM=wayland. Then:

- before any input, a screenshot through weston-screenshooter shows the table green and
  the die icon in the title bar that the toolkit draws itself: the icon is there from the
  first frame, not only after a later repaint;
- over AT-SPI the window appears with its controls, and a roll and a placement work;
- its Wayland app id is the name of its desktop entry (QUINTARO_DESKTOP_ENTRY), as the
  protocol log shows (WAYLAND_DEBUG=client);
- the game prints nothing else at all: no warning from the toolkit or the protocol.

Usage: wayland_session.py GAME_EXECUTABLE
Exits 0 on success, 1 on a fault, 77 when the AT-SPI bindings for Python are missing.
"""

import glob
import os
import re
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "accessibility"))
from desktop_session import (STEP_TIMEOUT, Fault, Processes, Timeout, check,  # noqa: E402
                             desktop_entry, log, private_environment, run_bounded, start_buses,
                             wait_for)
import png_image  # noqa: E402

SKIP = 77
OVERALL_TIMEOUT = 60
SOCKET = "quintaro-test"
BACKGROUND = (255, 0, 255)
TABLE_GREEN = (0, 128, 0)
# Qt's own title bar (the "bradient" decoration of Qt 6.4): 3 pixels of frame at the
# sides, a 30-pixel title bar, and the window icon at 22 x 22 pixels, 8 pixels in from the
# frame's left edge and 4 down from its top.
ICON_LEFT, ICON_TOP, ICON_SIDE = 8, 4, 22

# What WAYLAND_DEBUG writes: one line a message, after its time stamp. libwayland 1.21
# (Debian 12) names an object interface@id, 1.23 (Debian 13) interface#id.
PROTOCOL_LINE = re.compile(r"^\[\s*\d+\.\d+\]")
APP_ID_CALL = re.compile(r'xdg_toplevel[@#]\d+\.set_app_id\("([^"]*)"\)')

WESTON_INI = f"""[core]
idle-time=0
[shell]
background-color=0xff{BACKGROUND[0]:02x}{BACKGROUND[1]:02x}{BACKGROUND[2]:02x}
panel-position=none
"""


def start_weston(procs, env, scratch):
    config = os.path.join(scratch, "weston.ini")
    with open(config, "w") as f:
        f.write(WESTON_INI)
    # --debug lets weston-screenshooter take its picture.
    procs.start("run the Wayland compositor",
                ["weston", "--backend=headless-backend.so", "--use-pixman", "--width=1024",
                 "--height=768", f"--socket={SOCKET}", f"--config={config}", "--debug"],
                env, os.path.join(scratch, "weston.log"))
    socket = os.path.join(env["XDG_RUNTIME_DIR"], SOCKET)
    wait_for("the compositor's socket", lambda: os.path.exists(socket), procs=procs)
    env["WAYLAND_DISPLAY"] = SOCKET


def screenshot(procs, env, scratch):
    """The whole output as the compositor shows it."""
    shots = os.path.join(scratch, "shots")
    os.makedirs(shots, exist_ok=True)
    done = subprocess.run(["weston-screenshooter"], cwd=shots, env=env, capture_output=True,
                          text=True, timeout=STEP_TIMEOUT)
    files = sorted(glob.glob(os.path.join(shots, "*.png")))
    check(done.returncode == 0 and files,
          f"weston-screenshooter took no picture ({done.returncode}): {done.stderr.strip()}")
    path = files[-1]
    return path, png_image.read_png(path)


def green_box(image):
    """The bounding box of the table-green pixels, scanned on a 2-pixel grid."""
    xs, ys = [], []
    for y in range(0, image.height, 2):
        for x in range(0, image.width, 2):
            if image.pixel(x, y) == TABLE_GREEN:
                xs.append(x)
                ys.append(y)
    if len(xs) < 20000:
        return None
    return min(xs), min(ys), max(xs), max(ys)


def check_screenshot(image, path):
    box = green_box(image)
    check(box, f"no table green on the screen ({path})")
    left, top, right, bottom = box
    check(right - left >= 400 and bottom - top >= 350,
          f"the table green covers only {right - left} x {bottom - top} pixels ({path})")
    # Up from the green, past the menu bar, to where the compositor's background starts:
    # the top of the window's frame. Looked for at a column that the title does not cross.
    x = left + 40
    y = top
    while y > 0 and image.pixel(x, y - 1) != BACKGROUND:
        y -= 1
    frame_top, frame_left = y, left - 3
    check(top - frame_top >= 40, f"no title bar above the menu bar ({path})")
    # The icon: the die's dark outline and pips in a title bar that is light everywhere
    # else at that end.
    dark = sum(1 for yy in range(frame_top + ICON_TOP, frame_top + ICON_TOP + ICON_SIDE)
               for xx in range(frame_left + ICON_LEFT, frame_left + ICON_LEFT + ICON_SIDE)
               if max(image.pixel(xx, yy)) < 90)
    check(dark >= 20, f"no icon in the title bar: {dark} dark pixels where it belongs ({path})")
    log(f"screenshot: table green {right - left + 1} x {bottom - top + 1} at {left},{top}; "
        f"the icon shows {dark} dark pixels in the title bar")


def run(game, scratch):
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi
    import play_through_atspi as atspi

    env = private_environment(scratch)
    game_log = os.path.join(scratch, "game.log")
    with Processes() as procs:
        start_weston(procs, env, scratch)
        start_buses(procs, env, scratch)
        os.environ.update({k: env[k] for k in ("DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR")})
        game_env = dict(env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="wayland",
                        WAYLAND_DEBUG="client")
        game_proc = procs.start("run the game", [os.path.abspath(game)], game_env, game_log)

        check(Atspi.init() in (0, 1), "libatspi could not be initialised")
        Atspi.set_timeout(atspi.CALL_TIMEOUT_MS, atspi.CALL_TIMEOUT_MS)
        app = atspi.find_application(Atspi, procs, game_proc.pid)
        Atspi.Accessible.set_cache_mask(app, Atspi.Cache.NONE)
        tree = atspi.Tree(Atspi, app)
        wait_for("the game window in the tree",
                 lambda: tree.find(app, name="Quintaro", role=Atspi.Role.FRAME, depth=1),
                 procs=procs)
        game_window = atspi.Game(Atspi, tree, procs)
        game_window.check_start_screen()

        # Nothing has touched the window yet, so it has painted only what it painted first.
        time.sleep(1.0)
        path, image = screenshot(procs, env, scratch)
        check_screenshot(image, path)

        game_window.play_first_turn()
        procs.check_alive()
    app_id = desktop_entry()[0]
    protocol, said = [], []
    with open(game_log, errors="replace") as f:
        for line in f:
            (protocol if PROTOCOL_LINE.match(line) else said).append(line.rstrip("\n"))
    ids = [m.group(1) for line in protocol for m in [APP_ID_CALL.search(line)] if m]
    check(ids and all(i == app_id for i in ids),
          f"the game's Wayland app ids are {ids}, not the desktop entry's name {app_id!r}")
    log(f"Wayland app id {ids[0]!r}, the desktop entry's name")
    said = "\n".join(line for line in said if line.strip())
    check(not said, f"the game printed on the Wayland session:\n{said}")


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi, GLib  # noqa: F401
    except (ImportError, ValueError) as error:
        log(f"SKIP: the AT-SPI bindings for Python cannot be imported ({error})")
        return SKIP


    def work():
        with tempfile.TemporaryDirectory(prefix="quintaro-wayland-") as scratch:
            run(argv[1], scratch)
    return run_bounded(OVERALL_TIMEOUT, work, "played on a Wayland session")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
