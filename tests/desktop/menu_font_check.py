#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The real game on a machine with only the build list's fonts shows its menu bar in the
design's face: on a private Xvfb, with a fontconfig of the test's own that has the machine's
rules but only the Liberation and Dancing Script folders, where fontconfig answers the
toolkit's "Sans Serif" with Liberation Mono. The screenshot's menu bar is measured by
scripts/check-look against Liberation Sans.

Usage: menu_font_check.py GAME_EXECUTABLE CHECK_LOOK SANS_FONT_DIR SCRIPT_FONT_DIR
Exits 0 on success, 1 on a fault.
"""

import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from desktop_session import (Fault, Processes, check, log, private_environment,  # noqa: E402
                             run_bounded, start_xvfb, wait_for)
from window_manager_check import X  # noqa: E402

OVERALL_TIMEOUT = 60

FONTS_CONF = """<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <dir>{sans}</dir>
  <dir>{script}</dir>
  <cachedir>{cache}</cachedir>
  <include ignore_missing="yes">/etc/fonts/conf.d</include>
</fontconfig>
"""


def main(argv):
    if len(argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    game, check_look, sans, script = (os.path.abspath(a) for a in argv[1:])

    def work():
        check(os.path.isfile(os.path.join(sans, "LiberationSans-Regular.ttf")),
              f"no Liberation Sans in {sans}: install the build list (scripts/install-deps build)")
        with tempfile.TemporaryDirectory(prefix="quintaro-font-") as scratch:
            conf = os.path.join(scratch, "fonts.conf")
            with open(conf, "w") as f:
                f.write(FONTS_CONF.format(sans=sans, script=script, cache=os.path.join(scratch, "fc")))
            env = dict(private_environment(scratch), FONTCONFIG_FILE=conf, HOME=scratch)
            with Processes() as procs:
                start_xvfb(procs, env, scratch, "800x700x24")
                x = X(env)
                proc = procs.start("run the game", [game], dict(env, QT_QPA_PLATFORM="xcb"),
                                   os.path.join(scratch, "game.log"))
                wait_for("the game window on the X server",
                         lambda: next(iter(x.windows(proc.pid)), None), procs=procs)
                time.sleep(0.5)
                shot = os.path.join(scratch, "shot.png")
                x.run("import", "-window", "root", shot)
                check(os.path.isfile(shot), "import took no screenshot")
                done = subprocess.run([sys.executable, check_look, shot], capture_output=True,
                                      text=True, timeout=30)
                log((done.stdout + done.stderr).strip())
                if done.returncode != 0:
                    raise Fault("the menu bar is not drawn in the design's face")
    return run_bounded(OVERALL_TIMEOUT, work, "the menu bar is in Liberation Sans")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
