#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The game under a real X11 window manager (openbox on a private Xvfb), looked at from
outside with the X11 utilities, as the desktop sees it.

For each screen of the table below it starts the game and checks where its frame lands:

- on a screen where the window fits, the centre of its frame (title bar and borders
  included) is within 2 pixels of the screen's centre;
- on a screen too small for it, the frame's top-left corner is on the screen, so the title
  bar and the menu bar can be reached, the window keeps its size, and the Game menu opens
  when its title is clicked;
- its window class is "quintaro", "Quintaro", the class being the desktop entry's
  StartupWMClass (QUINTARO_DESKTOP_ENTRY names the entry).

On the first screen it also opens How To Play, About and High Scores and reads their
window-manager hints: each asks for a title and a close box and for no minimise or maximise
button. What the window manager does with that is printed, not required (openbox keeps its
minimise button whatever a window asks, by design, and honours the fixed size).

Usage: window_manager_check.py GAME_EXECUTABLE [WINDOW_MANAGER [ARGUMENTS...]]
(openbox when none is named; others are for trying by hand.)
Exits 0 on success, 1 on a fault.
"""

import os
import re
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from desktop_session import (STEP_TIMEOUT, Fault, Processes, Timeout, check,  # noqa: E402
                             desktop_entry, log, private_environment, run_bounded, start_xvfb,
                             wait_for)

OVERALL_TIMEOUT = 100
CENTRE_TOLERANCE = 2.0

# (name, screen, extra environment for the game, what to check)
SCREENS = [
    ("1280x1024", "1280x1024x24", {}, "centred"),
    ("640x480", "640x480x24", {}, "kept on screen"),
    ("1280x1024 at scale 3", "1280x1024x24", {"QT_SCALE_FACTOR": "3"}, "kept on screen"),
]

# _MOTIF_WM_HINTS: flags, functions, decorations (as the toolkit writes them).
MWM_FUNC_MINIMIZE, MWM_FUNC_MAXIMIZE, MWM_FUNC_CLOSE = 0x08, 0x10, 0x20
MWM_DECOR_TITLE, MWM_DECOR_MINIMIZE, MWM_DECOR_MAXIMIZE = 0x08, 0x20, 0x40


class X:
    """The X11 utilities, run against one display."""

    def __init__(self, env):
        self.env = env

    def run(self, *argv):
        done = subprocess.run(argv, env=self.env, capture_output=True, text=True,
                              timeout=STEP_TIMEOUT)
        return done.stdout if done.returncode == 0 else ""

    def windows(self, pid, name=None):
        args = ["xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid)]
        if name is not None:
            args += ["--name", name]
        return [int(w) for w in self.run(*args).split()]

    def prop(self, window, name):
        out = self.run("xprop", "-notype", "-id", str(window), name)
        _, sep, value = out.partition("=")
        return value.strip() if sep else None

    def numbers(self, window, name):
        value = self.prop(window, name)
        return [int(n, 0) for n in value.split(",")] if value else None

    def geometry(self, window):
        """The client area: x, y, width, height in root coordinates."""
        out = self.run("xwininfo", "-id", str(window))
        field = lambda label: int(re.search(rf"{label}:\s+(-?\d+)", out).group(1))  # noqa: E731
        return (field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
                field("Height"))

    def frame(self, window):
        """The frame around the client, from the manager's _NET_FRAME_EXTENTS."""
        x, y, w, h = self.geometry(window)
        left, right, top, bottom = self.numbers(window, "_NET_FRAME_EXTENTS")
        return x - left, y - top, w + left + right, h + top + bottom

    def managed(self, window):
        return self.numbers(window, "_NET_FRAME_EXTENTS") is not None and \
            "Normal" in self.run("xprop", "-id", str(window), "WM_STATE")

    def key(self, *keys):
        self.run("xdotool", "key", "--delay", "60", *keys)


def main_window(x, procs, pid):
    window = wait_for("the game window, managed by the window manager",
                      lambda: next((w for w in x.windows(pid, "^Quintaro$") if x.managed(w)), None),
                      procs=procs)
    # The manager's answer settles within a moment of the map.
    time.sleep(0.3)
    return window


def check_centred(x, window, screen_size, what):
    fx, fy, fw, fh = x.frame(window)
    dx = fx + fw / 2 - screen_size[0] / 2
    dy = fy + fh / 2 - screen_size[1] / 2
    log(f"{what}: frame {fw} x {fh} at {fx},{fy}; its centre is {dx:+.1f}, {dy:+.1f} px from "
        "the screen's")
    return dx, dy


def check_kept_on_screen(x, procs, pid, window, screen_size, design_client):
    fx, fy, fw, fh = x.frame(window)
    cx, cy, cw, ch = x.geometry(window)
    log(f"frame {fw} x {fh} at {fx},{fy} on a {screen_size[0]} x {screen_size[1]} screen")
    check(fx >= 0 and fy >= 0, f"the frame's top-left corner {fx},{fy} is off the screen")
    check((cw, ch) == design_client,
          f"the window is {cw} x {ch}, not its own size {design_client[0]} x {design_client[1]}")
    # The menu bar is the top of the client area; its first title, Game, is clicked there.
    before = set(x.windows(pid))
    x.run("xdotool", "mousemove", str(cx + 20), str(cy + 10), "click", "1")
    popup = wait_for("the Game menu to open",
                     lambda: next(iter(set(x.windows(pid)) - before), None), procs=procs)
    px, py, pw, ph = x.geometry(popup)
    check(px >= 0 and py >= cy and px + pw <= screen_size[0] and py < screen_size[1],
          f"the Game menu opened at {px},{py} ({pw} x {ph}), not on the screen below its title")
    log(f"the Game menu opened at {px},{py}, {pw} x {ph}")
    x.key("Escape")


def check_dialog(x, procs, pid, title, keys, screen_size):
    x.key(*keys)
    dialog = wait_for(f"the {title} window",
                      lambda: next((w for w in x.windows(pid, f"^{title}$") if x.managed(w)), None),
                      procs=procs)
    time.sleep(0.2)
    flags, functions, decorations = x.numbers(dialog, "_MOTIF_WM_HINTS")[:3]
    check(functions & MWM_FUNC_CLOSE and decorations & MWM_DECOR_TITLE,
          f"{title} asks for no title or no close box (functions {functions:#x}, "
          f"decorations {decorations:#x})")
    check(not functions & (MWM_FUNC_MINIMIZE | MWM_FUNC_MAXIMIZE) and
          not decorations & (MWM_DECOR_MINIMIZE | MWM_DECOR_MAXIMIZE),
          f"{title} asks for a minimise or maximise button (functions {functions:#x}, "
          f"decorations {decorations:#x})")
    allowed = x.prop(dialog, "_NET_WM_ALLOWED_ACTIONS") or ""
    granted = [a.replace("_NET_WM_ACTION_", "").lower() for a in
               ("_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE",
                "_NET_WM_ACTION_CLOSE") if a in allowed]
    dx, dy = check_centred(x, dialog, screen_size, title)
    log(f"{title}: asks for title and close only; the window manager allows {', '.join(granted)}")
    check("_NET_WM_ACTION_MAXIMIZE" not in allowed and "_NET_WM_ACTION_RESIZE" not in allowed,
          f"the window manager lets the fixed-size {title} window be resized or maximised: "
          f"{allowed}")
    x.key("Return")
    wait_for(f"the {title} window to close", lambda: not x.windows(pid, f"^{title}$"), procs=procs)


def run_screen(game, manager, scratch, name, screen, extra_env, what):
    env = private_environment(os.path.join(scratch, re.sub(r"\W+", "_", name)))
    with Processes() as procs:
        start_xvfb(procs, env, scratch, screen)
        x = X(env)
        procs.start("run the window manager", manager, env, os.path.join(scratch, "manager.log"))
        # The manager's check window goes up early in its start-up, before it answers requests
        # (openbox then loads its theme and menus, which in a fresh Debian 13 root outlasted the
        # 200 ms the game waits for its frame, and drops what it was sent meanwhile); its client
        # list comes last, as it begins to manage windows. A player's manager has long been
        # running when the game starts.
        wait_for("the window manager to manage the screen",
                 lambda: all(f"{name}(" in x.run("xprop", "-root", name)
                             for name in ("_NET_SUPPORTING_WM_CHECK", "_NET_CLIENT_LIST")),
                 procs=procs)
        game_proc = procs.start("run the game", [os.path.abspath(game)],
                                dict(env, QT_QPA_PLATFORM="xcb", **extra_env),
                                os.path.join(scratch, "game.log"))
        window = main_window(x, procs, game_proc.pid)
        size = tuple(int(n) for n in screen.split("x")[:2])
        wm_class = x.prop(window, "WM_CLASS")
        startup_class = desktop_entry()[1].get("StartupWMClass")
        check(wm_class == f'"quintaro", "{startup_class}"' and startup_class == "Quintaro",
              f"the window class is {wm_class}; the desktop entry's StartupWMClass is "
              f"{startup_class}")
        if what == "centred":
            dx, dy = check_centred(x, window, size, f"{name}, game window")
            check(abs(dx) <= CENTRE_TOLERANCE and abs(dy) <= CENTRE_TOLERANCE,
                  f"the frame's centre is {dx:+.1f}, {dy:+.1f} px from the screen's, more than "
                  f"{CENTRE_TOLERANCE:g}")
            x.run("xdotool", "windowactivate", "--sync", str(window))
            check_dialog(x, procs, game_proc.pid, "How To Play Quintaro", ["F1"], size)
            check_dialog(x, procs, game_proc.pid, "About Quintaro", ["alt+h", "a"], size)
            check_dialog(x, procs, game_proc.pid, "High Scores",
                         ["alt+g", "Down", "Down", "Return"], size)
        else:
            scale = float(extra_env.get("QT_SCALE_FACTOR", "1"))
            _, _, w, h = x.geometry(window)
            check_kept_on_screen(x, procs, game_proc.pid, window, size, (w, h))
            log(f"{name}: the window keeps its {w / scale:.0f} x {h / scale:.0f} "
                "(device-independent) pixels")
        procs.check_alive()


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    manager = argv[2:] or ["openbox", "--sm-disable"]


    def work():
        for name, screen, extra_env, what in SCREENS:
            log(f"--- {name}: {what}")
            with tempfile.TemporaryDirectory(prefix="quintaro-wm-") as scratch:
                run_screen(argv[1], manager, scratch, name, screen, extra_env, what)
    return run_bounded(OVERALL_TIMEOUT, work, f"placed and framed under {manager[0]}")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
