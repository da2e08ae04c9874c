#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The game takes no command line: the toolkit's own options, given to the real program,
change nothing it does or reads; the toolkit's environment variables still work.

- With no display but QT_QPA_PLATFORM=offscreen and `-stylesheet FIFO`, the game starts and
  keeps running, and never opens the FIFO: its writing end never finds a reader (a program
  that read the style sheet would wait on the FIFO for ever instead of starting).
- On a private Xvfb, started with `-platform offscreen -reverse -qwindowtitle ...
  -qwindowgeometry ... -stylesheet FIFO`, the window still comes up on the X server, titled
  "Quintaro", at the size it has with no argument at all, with the Game menu at the left end
  of its menu bar (a click there opens it, below its title), and the FIFO unopened.
- QT_SCALE_FACTOR=2 doubles the window's size in pixels.

Usage: command_line_check.py GAME_EXECUTABLE
Exits 0 on success, 1 on a fault.
"""

import errno
import os
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from desktop_session import (Processes, check, log, private_environment, run_bounded,  # noqa: E402
                             start_xvfb, wait_for)
from window_manager_check import X  # noqa: E402

OVERALL_TIMEOUT = 90
# How long the game must keep running with the FIFO unopened; start-up takes well under it.
RUNNING_SECONDS = 3.0
TOOLKIT_OPTIONS = ["-reverse", "-qwindowtitle", "Not the game", "-qwindowgeometry",
                   "200x150+0+0", "-style", "Windows"]


def fifo_has_reader(path):
    """Whether some process has the FIFO open for reading (opening its writing end without
    waiting fails with ENXIO when none has)."""
    try:
        fd = os.open(path, os.O_WRONLY | os.O_NONBLOCK)
    except OSError as error:
        if error.errno == errno.ENXIO:
            return False
        raise
    os.close(fd)
    return True


def check_runs_without_reading(proc, fifo, what):
    deadline = time.monotonic() + RUNNING_SECONDS
    while time.monotonic() < deadline:
        check(proc.poll() is None, f"{what}: the game ended with status {proc.returncode}")
        check(not fifo_has_reader(fifo), f"{what}: the game opened the style sheet {fifo}")
        time.sleep(0.05)
    log(f"{what}: running after {RUNNING_SECONDS:g} s, the style sheet never opened")


def offscreen_with_style_sheet(game, scratch):
    fifo = os.path.join(scratch, "style.qss")
    os.mkfifo(fifo)
    env = dict(private_environment(os.path.join(scratch, "offscreen")), QT_QPA_PLATFORM="offscreen")
    with Processes() as procs:
        proc = procs.start("run the game offscreen", [game, "-stylesheet", fifo], env,
                           os.path.join(scratch, "offscreen.log"))
        check_runs_without_reading(proc, fifo, "offscreen, -stylesheet FIFO")


def game_window(x, procs, proc):
    # The window the game maps first is its main window, whatever its title.
    return wait_for("the game window on the X server",
                    lambda: next(iter(x.windows(proc.pid)), None), procs=procs)


def start_game(procs, game, args, env, scratch, name, **extra):
    return procs.start(f"run the game ({name})", [game] + args,
                       dict(env, QT_QPA_PLATFORM="xcb", **extra),
                       os.path.join(scratch, f"{name}.log"))


def on_x_server(game, scratch):
    fifo = os.path.join(scratch, "style-x.qss")
    os.mkfifo(fifo)
    env = private_environment(os.path.join(scratch, "x"))
    with Processes() as procs:
        start_xvfb(procs, env, scratch, "1280x1024x24")
        x = X(env)

        plain = start_game(procs, game, [], env, scratch, "plain")
        window = game_window(x, procs, plain)
        time.sleep(0.3)
        _, _, width, height = x.geometry(window)
        log(f"no arguments: the window is {width} x {height}")
        scaled = start_game(procs, game, [], env, scratch, "scaled", QT_SCALE_FACTOR="2")
        scaled_window = game_window(x, procs, scaled)
        time.sleep(0.3)
        _, _, sw, sh = x.geometry(scaled_window)
        log(f"QT_SCALE_FACTOR=2: the window is {sw} x {sh}")
        check((sw, sh) == (2 * width, 2 * height),
              f"QT_SCALE_FACTOR=2 made the window {sw} x {sh}, not {2 * width} x {2 * height}")
        procs.stop(plain)
        procs.stop(scaled)

        args = ["-platform", "offscreen", *TOOLKIT_OPTIONS, "-stylesheet", fifo]
        proc = start_game(procs, game, args, env, scratch, "options")
        window = game_window(x, procs, proc)
        time.sleep(0.3)
        title = x.run("xdotool", "getwindowname", str(window)).strip()
        check(title == "Quintaro", f"-qwindowtitle: the window is titled {title!r}")
        cx, cy, w, h = x.geometry(window)
        check((w, h) == (width, height),
              f"-qwindowgeometry: the window is {w} x {h}, not {width} x {height}")
        # Mirrored, the menu bar would have Game at its right end and nothing at its left.
        before = set(x.windows(proc.pid))
        x.run("xdotool", "mousemove", str(cx + 20), str(cy + 10), "click", "1")
        popup = wait_for("a menu to open where Game is, at the left of the menu bar",
                         lambda: next(iter(set(x.windows(proc.pid)) - before), None), procs=procs)
        px, py, _, _ = x.geometry(popup)
        check(cx <= px < cx + 40 and py > cy,
              f"-reverse: the menu opened at {px},{py}, not below the left end of the menu bar "
              f"at {cx},{cy}")
        log(f"the Game menu opened at {px},{py}, below the menu bar's left end")
        x.key("Escape")
        check_runs_without_reading(proc, fifo, "X11, " + " ".join(args))


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    game = os.path.abspath(argv[1])

    def work():
        with tempfile.TemporaryDirectory(prefix="quintaro-args-") as scratch:
            offscreen_with_style_sheet(game, scratch)
            on_x_server(game, scratch)
    return run_bounded(OVERALL_TIMEOUT, work, "no argument changed what the game does")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
