#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Input that a busy machine delivers in one burst, from the X server, to the real game.

The game is stopped (SIGSTOP) for 0.2 s while a roll waits to be placed and the focus is
on the first spot; meanwhile the X server queues a command that asks for a window (Ctrl+N,
the New Game question; F1, How To Play) and then Space, which would place the roll on the
focused spot. Once the game runs again, the window must open with the roll still waiting:
the key queued behind the command does nothing. The window is closed (No to the question,
OK to How To Play) and the game window must look exactly as it did before the burst.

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

OVERALL_TIMEOUT = 100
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
    return run_bounded(OVERALL_TIMEOUT, work, "queued input waits for its window")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
