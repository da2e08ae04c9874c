#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The real program ends at once after Exit when nothing waits to be saved: Ctrl+Q answered
Yes on a private Xvfb, the process is gone within half a second (a player would feel a game
that stays a second after its window went). Each case is a table the player may have: none
yet, one from the previous build with its bookkeeping and its files beside it, and one the
game cannot write (a session that saved nothing has nothing to say about it either).

Usage: exit_check.py GAME_EXECUTABLE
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
from desktop_session import (Processes, check, log, private_environment, run_bounded,  # noqa: E402
                             start_xvfb, wait_for)

OVERALL_TIMEOUT = 100
EXIT_BOUND = 0.5  # seconds from the answer to the end of the process

PREVIOUS_BUILD = ("[HighScores]\nScore1=210\nScore2=0\nScore3=0\nScore4=0\nScore5=0\n"
                  "User1=2023/1/2 3:04\nUser2=\nUser3=\nUser4=\nUser5=\n"
                  "[ScoreRecords]\nTaken=00ff-1\nSet=00ff-1\n")


def fresh(config):
    pass


def previous_build(config):
    with open(os.path.join(config, "QTR.ini"), "w") as f:
        f.write(PREVIOUS_BUILD)
    with open(os.path.join(config, "QTR.ini.scores-wait-0100-2"), "w") as f:
        f.write("[HighScores]\nScore1=5\n")
    open(os.path.join(config, "QTR.ini.scores-lock"), "w").close()


def read_only(config):
    previous_build(config)
    os.chmod(os.path.join(config, "QTR.ini"), 0o444)


CASES = [("no table yet", fresh), ("a table of the previous build", previous_build),
         ("a read-only table", read_only)]


def xdotool(env, *args):
    return subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True,
                          timeout=10).stdout.split()


def exit_time(procs, game, env, scratch, name):
    errors = os.path.join(scratch, f"errors-{len(procs.started)}")
    proc = procs.start(f"play ({name})", [game], env, errors)
    window = wait_for("the game's window",
                      lambda: xdotool(env, "search", "--onlyvisible", "--name", "^Quintaro$"),
                      procs=procs)[0]
    # A write past a file size limit must fail, not end the game: it ignores SIGXFSZ.
    with open(f"/proc/{proc.pid}/status") as status:
        ignored = int(next(line for line in status if line.startswith("SigIgn:")).split()[1], 16)
    check(ignored >> (signal.SIGXFSZ - 1) & 1, f"{name}: the game does not ignore SIGXFSZ")
    time.sleep(0.5)
    xdotool(env, "windowfocus", "--sync", window)
    xdotool(env, "key", "ctrl+q")
    wait_for("the question", lambda: len(xdotool(env, "search", "--onlyvisible", "--name",
                                                 "^Quintaro$")) > 1, procs=procs)
    time.sleep(0.3)
    answered = time.monotonic()
    xdotool(env, "key", "Return")
    while proc.poll() is None and time.monotonic() - answered < 10:
        time.sleep(0.005)
    took = time.monotonic() - answered
    check(proc.poll() == 0, f"{name}: the game did not end after Exit (status {proc.poll()})")
    procs.stop(proc)
    with open(errors) as f:
        told = [line for line in f if "high scores" in line]
    return took, told


def work():
    game = sys.argv[1]
    with tempfile.TemporaryDirectory() as scratch, Processes() as procs:
        env = private_environment(scratch)
        env["QT_QPA_PLATFORM"] = "xcb"
        # This check times the end of the process; leaks are the sanitizer suite's, offscreen.
        # On a real display Qt 6.8 (not 6.4) leaves its platform services' objects unfreed at
        # exit, which LeakSanitizer would turn into a failed exit status.
        env["ASAN_OPTIONS"] = (env.get("ASAN_OPTIONS", "") + ":detect_leaks=0").lstrip(":")
        start_xvfb(procs, env, scratch)
        for name, make in CASES:
            config = os.path.join(scratch, "config")
            subprocess.run(["rm", "-rf", config], check=True)
            os.makedirs(config, mode=0o700)
            make(config)
            before = sorted(os.listdir(config))
            took, told = exit_time(procs, game, env, scratch, name)
            log(f"{name}: ended {took:.3f} s after Exit was answered; said {told}")
            check(took < EXIT_BOUND, f"{name}: the game stayed {took:.2f} s after Exit")
            check(not told, f"{name}: it said {told}")
            after = sorted(os.listdir(config))
            check(after == before, f"{name}: the folder went from {before} to {after}")


if __name__ == "__main__":
    sys.exit(run_bounded(OVERALL_TIMEOUT, work, "the game ended at once after Exit"))
