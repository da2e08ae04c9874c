#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Input that a busy machine delivers in one burst, from the X server, to the real game.

The game is stopped (SIGSTOP) for 0.2 s while a roll waits to be placed and the focus is
on the first spot; meanwhile the X server queues a command that asks for a window (Ctrl+N,
the New Game question; F1, How To Play) and then Space, which would place the roll on the
focused spot. Once the game runs again, the window must open with the roll still waiting:
the key queued behind the command does nothing. The window is closed (No to the question,
OK to How To Play) and the game window must look exactly as it did before the burst.

Then, under a window manager (openbox), keys typed ahead of a window: the game asks for a
window (Ctrl+Q, the Exit question; Ctrl+N, the New Game question; F1, How To Play) while
the manager is held up, and is itself held up once the manager has mapped the window and
given it the keys, but before the game has drawn it: Enter pressed then (or pressed and held)
goes to the window, and must not answer it. Once the game runs again and the window is drawn,
a fresh Enter answers it (for Ctrl+Q the game then ends).

Usage: input_burst_check.py GAME_EXECUTABLE
Exits 0 on success, 1 on a fault.
"""

import os
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from desktop_session import (STEP_TIMEOUT, Processes, check, log,  # noqa: E402
                             private_environment, run_bounded, start_xvfb, wait_for)
from png_image import read_png  # noqa: E402

OVERALL_TIMEOUT = 120
HELD = 0.2  # seconds the game is held up
# (what, the keys of the burst, the key that then closes the window without an answer)
BURSTS = [("Ctrl+N, then Space", ["ctrl+n", "space"], "Escape"),
          ("F1, then Space", ["F1", "space"], "Return")]


def run(env, *argv):
    done = subprocess.run(argv, env=env, capture_output=True, text=True, timeout=STEP_TIMEOUT)
    return done.stdout if done.returncode == 0 else ""


def windows(env, pid):
    return [int(w) for w in run(env, "xdotool", "search", "--all", "--onlyvisible", "--pid",
                                str(pid), "--name", ".").split()]


def picture(env, window, path):
    """The window's pixels, rows of bytes."""
    run(env, "import", "-window", str(window), "-depth", "8", f"PNG24:{path}")
    image = read_png(path)
    return [bytes(image._rows[y]) for y in range(image.height)]


def settled(env, window, path):
    """The window's picture once two looks a moment apart agree."""
    def probe():
        first = picture(env, window, path)
        time.sleep(0.3)
        return first if picture(env, window, path) == first else None
    return wait_for("the game window to hold still", probe)


# (what, the key that asks for the window, how Enter goes down before it is drawn)
TYPE_AHEAD = [("Ctrl+Q, then Enter", "ctrl+q", "press"),
              ("Ctrl+Q, then Enter held", "ctrl+q", "hold"),
              ("Ctrl+N, then Enter", "ctrl+n", "press"),
              ("F1, then Enter", "F1", "press")]


def check_type_ahead(env, procs, proc, manager, main, what, ask, enter):
    run(env, "xdotool", "windowactivate", "--sync", str(main))
    time.sleep(0.3)
    known = set(run(env, "xdotool", "search", "--all", "--pid", str(proc.pid), "--name", ".").split())
    os.kill(manager.pid, signal.SIGSTOP)
    try:
        run(env, "xdotool", "key", ask)
        # The game has made its window and asked the manager to map it.
        wait_for(f"the window that {ask} asks for", lambda: set(run(
            env, "xdotool", "search", "--all", "--pid", str(proc.pid), "--name", ".").split()) - known,
            procs=procs)
        time.sleep(0.2)
        os.kill(proc.pid, signal.SIGSTOP)
    finally:
        os.kill(manager.pid, signal.SIGCONT)
    try:
        # The manager maps the window and gives it the keys; the game has not drawn it.
        opened = wait_for("the manager to map the window",
                          lambda: [w for w in windows(env, proc.pid) if w != main])
        wait_for("the manager to give the window the keys",
                 lambda: run(env, "xdotool", "getwindowfocus").strip() == str(opened[0]))
        run(env, "xdotool", "keydown", "Return")
        if enter == "press":
            run(env, "xdotool", "keyup", "Return")
        time.sleep(0.1)
    finally:
        os.kill(proc.pid, signal.SIGCONT)
    if enter == "hold":
        time.sleep(0.8)  # the key repeats meanwhile
        run(env, "xdotool", "keyup", "Return")
    time.sleep(0.5)
    check(proc.poll() is None, f"{what}: Enter pressed before the question was drawn ended the game")
    check(opened[0] in windows(env, proc.pid),
          f"{what}: Enter pressed before the window was drawn answered it")
    # Drawn now: a fresh Enter answers it.
    run(env, "xdotool", "key", "Return")
    if ask == "ctrl+q":
        wait_for("the game to end", lambda: proc.poll() is not None)
    else:
        wait_for("the window to close", lambda: windows(env, proc.pid) == [main], procs=procs)
    log(f"{what}: the early Enter did nothing; a fresh one answered the window")


def check_burst(env, procs, proc, main, here, what, keys, close):
    run(env, "xdotool", "windowfocus", "--sync", str(main))
    before = settled(env, main, os.path.join(here, "before.png"))
    os.kill(proc.pid, signal.SIGSTOP)
    try:
        for key in keys:
            run(env, "xdotool", "key", key)
        time.sleep(HELD)
    finally:
        os.kill(proc.pid, signal.SIGCONT)
    opened = wait_for(f"the window that {keys[0]} asks for",
                      lambda: [w for w in windows(env, proc.pid) if w != main], procs=procs)
    time.sleep(0.3)
    others = [w for w in windows(env, proc.pid) if w != main]
    check(len(others) == 1, f"{what}: {len(others)} windows opened over the game")
    run(env, "xdotool", "windowfocus", "--sync", str(opened[0]))
    run(env, "xdotool", "key", close)
    wait_for("the window to close", lambda: windows(env, proc.pid) == [main], procs=procs)
    after = settled(env, main, os.path.join(here, "after.png"))
    differ = sum(1 for a, b in zip(before, after) if a != b)
    check(after == before, f"{what}: the game changed behind the window "
                           f"({differ} rows of pixels differ): the queued key acted")
    log(f"{what}: the window opened with the roll still waiting; the game is unchanged")


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2

    def work():
        with tempfile.TemporaryDirectory(prefix="quintaro-burst-") as scratch:
            env = private_environment(scratch)
            with Processes() as procs:
                start_xvfb(procs, env, scratch)
                proc = procs.start("run the game", [os.path.abspath(argv[1])], env,
                                   os.path.join(scratch, "game.log"))
                main = wait_for("the game window",
                                lambda: next(iter(windows(env, proc.pid)), None), procs=procs)
                run(env, "xdotool", "windowfocus", "--sync", str(main))
                time.sleep(0.3)
                # A roll from the roll picture, which has the focus: once it is shown the
                # focus is on the first spot, and Space there would place it. Each burst
                # leaves the game so.
                run(env, "xdotool", "key", "ctrl+r")
                for what, keys, close in BURSTS:
                    check_burst(env, procs, proc, main, scratch, what, keys, close)
                procs.stop(proc)
                manager = procs.start("run the window manager", ["openbox", "--sm-disable"], env,
                                      os.path.join(scratch, "manager.log"))
                wait_for("the window manager to manage the screen",
                         lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in run(
                             env, "xprop", "-root", "_NET_SUPPORTING_WM_CHECK"), procs=procs)
                for what, ask, enter in TYPE_AHEAD:
                    game = procs.start("run the game", [os.path.abspath(argv[1])], env,
                                       os.path.join(scratch, "game.log"))
                    main = wait_for("the game window", lambda: next(iter(
                        windows(env, game.pid)), None), procs=procs)
                    check_type_ahead(env, procs, game, manager, main, what, ask, enter)
                    if game.poll() is None:
                        procs.stop(game)
                    else:
                        procs.started = [(n, p) for n, p in procs.started if p is not game]
    return run_bounded(OVERALL_TIMEOUT, work, "queued input waits for its window")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
