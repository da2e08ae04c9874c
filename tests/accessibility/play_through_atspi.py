#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Reads and plays the game the way a screen reader does: over AT-SPI, from another process.

Starts its own session bus, accessibility bus and X server, runs the real game on them,
checks what the accessibility tree says, and then plays a whole game, opens the High Scores
window from the menu and answers the New Game question using nothing but accessible
actions, reading every result back from the tree. Everything it starts is stopped at the
end, whatever happened.

Usage: play_through_atspi.py GAME_EXECUTABLE [--show-tree]
Exits 0 on success, 1 on a fault, 77 when the AT-SPI bindings for Python are missing.
"""

import os
import re
import signal
import sys
import tempfile
import time
import warnings

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from desktop_session import (Fault, Processes, Timeout, check, log,  # noqa: E402
                             private_environment, start_buses, start_xvfb, the_one, wait_for)

SKIP = 77

# Generous: the game registers with the accessibility registry asynchronously, and a
# loaded machine may take seconds to start three servers and a Qt program.
APP_TIMEOUT = 20.0
# The whole run; CTest's own timeout is above this so that our cleanup always gets to run.
OVERALL_TIMEOUT = 50
# How long a single call on the accessibility bus may take before it counts as unanswered.
CALL_TIMEOUT_MS = 10000
HELD_REPLY_TIMEOUT_MS = 1500

# A table on disk before the game starts, so the High Scores window has a line to read.
SEEDED_SCORE = "235"
SEEDED_STAMP = "1/2/2024 3:04:05 PM"

# The name the game gives itself, which is also its X11 window class.
APP_NAME = "Quintaro"


# --- the accessibility tree ------------------------------------------------------------


class Tree:
    def __init__(self, Atspi, app):
        self.Atspi = Atspi
        self.app = app

    def nodes(self, root, depth=None):
        """root and every accessible under it, depth first, down to depth levels below it."""
        out = []
        stack = [(root, 0)]
        while stack:
            node, level = stack.pop()
            out.append(node)
            if depth is not None and level >= depth:
                continue
            for i in reversed(range(node.get_child_count())):
                child = node.get_child_at_index(i)
                if child is not None:
                    stack.append((child, level + 1))
        return out

    def find(self, root, name=None, description=None, role=None, pattern=None, depth=None):
        found = []
        for node in self.nodes(root, depth):
            if node is root:
                continue
            if role is not None and node.get_role() != role:
                continue
            if name is not None and node.get_name() != name:
                continue
            if pattern is not None and not re.fullmatch(pattern, node.get_name() or ""):
                continue
            if description is not None and node.get_description() != description:
                continue
            found.append(node)
        return found

    def describe(self, root=None, max_depth=12):
        """The tree as a screen reader would walk it: role, name, description, actions, state."""
        Atspi = self.Atspi
        lines = []

        def visit(node, depth):
            role = node.get_role_name()
            name = node.get_name()
            desc = node.get_description()
            actions = action_names(node)
            states = node.get_state_set()
            flags = ["showing" if states.contains(Atspi.StateType.SHOWING) else "hidden"]
            if states.contains(Atspi.StateType.FOCUSABLE):
                flags.append("focusable")
            if not states.contains(Atspi.StateType.ENABLED):
                flags.append("disabled")
            text = f"{'  ' * depth}[{role}] {name!r}"
            if desc:
                text += f" desc={desc!r}"
            if actions:
                text += f" actions={actions}"
            text += f" ({', '.join(flags)})"
            lines.append(text)
            if depth < max_depth:
                for i in range(node.get_child_count()):
                    child = node.get_child_at_index(i)
                    if child is not None:
                        visit(child, depth + 1)

        visit(root or self.app, 0)
        return "\n".join(lines)


def action_names(node):
    from gi.repository import Atspi
    if "Action" not in node.get_interfaces():
        return []
    with warnings.catch_warnings():
        # Deprecated in favour of atspi_action_get_name, which the Python binding lacks.
        warnings.simplefilter("ignore", DeprecationWarning)
        return [Atspi.Action.get_action_name(node, i)
                for i in range(Atspi.Action.get_n_actions(node))]


def press(node, what, action="Press", may_hold_reply=False):
    """Does an accessible action as a screen reader does, and insists on a prompt answer.

    Qt answers an action only once the code behind it has returned. A command that runs a
    modal window inside that code holds the answer until the window is closed, and the
    screen reader waits in vain. The game's own controls must not do that; a menu entry
    does (that is Qt's own menu item), so there a missing answer is accepted and what
    counts is what opens.
    """
    from gi.repository import Atspi, GLib
    names = action_names(node)
    if action not in names:
        raise Fault(f"{what} offers no {action!r} action (it offers {names})")
    if may_hold_reply:
        Atspi.set_timeout(HELD_REPLY_TIMEOUT_MS, HELD_REPLY_TIMEOUT_MS)
    try:
        done = Atspi.Action.do_action(node, names.index(action))
    except GLib.Error as error:
        unanswered = "Did not receive a reply" in error.message
        if may_hold_reply and unanswered:
            return
        if unanswered:
            raise Fault(f"the {action!r} action of {what} got no answer within "
                        f"{CALL_TIMEOUT_MS // 1000} s: the action must return before the "
                        "command it starts runs a modal window")
        raise Fault(f"the {action!r} action of {what} failed: {error.message}")
    finally:
        Atspi.set_timeout(CALL_TIMEOUT_MS, CALL_TIMEOUT_MS)
    if not done:
        raise Fault(f"{what}: the {action!r} action was refused")


def showing(Atspi, node):
    return node.get_state_set().contains(Atspi.StateType.SHOWING)


def find_application(Atspi, procs, pid):
    def probe():
        desktop = Atspi.get_desktop(0)
        desktop.clear_cache()
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_name() == APP_NAME and app.get_process_id() == pid:
                return app
        return None
    return wait_for(f'the application "{APP_NAME}" on the AT-SPI desktop', probe,
                    timeout=APP_TIMEOUT, procs=procs)


# --- the checks ------------------------------------------------------------------------



class Game:
    """The game window as a screen reader finds it, and a player's moves through it.

    The controls are looked up once in the whole tree; after that their names and states
    are read afresh from the same objects, as a reader following the game would.
    """

    ROLL_PROMPT = "Select A Location for the Roll on the Grid"

    def __init__(self, Atspi, tree, procs):
        self.Atspi = Atspi
        self.tree = tree
        self.procs = procs
        Role = Atspi.Role
        self.frame = the_one(tree.find(name="Quintaro", role=Role.FRAME, root=tree.app,
                                       depth=1), "game window")
        nodes = tree.nodes(self.frame)
        by_description = {}
        self.spots = {}
        for node in nodes:
            if node.get_description():
                by_description.setdefault(node.get_description(), []).append(node)
            match = re.fullmatch(r"Row (\d), column (\d): .*", node.get_name() or "")
            if match:
                key = (int(match.group(1)), int(match.group(2)))
                check(key not in self.spots, f"two controls are named as spot {key}")
                self.spots[key] = node
        check(sorted(self.spots) == [(r, c) for r in range(1, 6) for c in range(1, 6)],
              f"the spots found are {sorted(self.spots)}, not rows and columns 1 to 5")

        def labelled(description):
            return the_one(by_description.get(description, []),
                           f"control described as {description!r}")

        def button(name):
            return the_one([n for n in nodes if n.get_name() == name and n.get_role() == Role.PUSH_BUTTON],
                           f'push button "{name}"')

        self.status_label = labelled("Status")
        self.total_label = labelled("Total")
        self.roll_label = labelled("Roll")
        self.points = {(kind, n): labelled(f"{kind} {n} points")
                       for kind in ("Row", "Column") for n in range(1, 6)}
        self.roll_picture = button("Roll")
        self.new_game_picture = button("New Game")
        self.menu_bar = the_one([n for n in nodes if n.get_role() == Role.MENU_BAR], "menu bar")
        self.dice = None  # nameless until the first roll

    def wait_for(self, what, probe):
        return wait_for(what, probe, procs=self.procs)

    def showing(self, node):
        return showing(self.Atspi, node)

    def status(self):
        return self.status_label.get_name()

    def window(self, name, roles):
        """A window of the game other than the main one, open and showing, or None."""
        for node in self.tree.find(name=name, root=self.tree.app, depth=1):
            if node.get_role() in roles and self.showing(node):
                return node
        return None

    def check_start_screen(self):
        Atspi = self.Atspi
        for (r, c), spot in sorted(self.spots.items()):
            what = f"spot {r},{c}"
            check(spot.get_name() == f"Row {r}, column {c}: empty",
                  f"{what} reads {spot.get_name()!r} on a new board")
            check(spot.get_role() == Atspi.Role.PUSH_BUTTON,
                  f"{what} has the role {spot.get_role_name()!r}, not push button")
            check(action_names(spot) == ["Press"],
                  f"{what} offers the actions {action_names(spot)}, not just Press")
            states = spot.get_state_set()
            check(not states.contains(Atspi.StateType.FOCUSABLE),
                  f"{what} can take the keyboard focus")
            check(states.contains(Atspi.StateType.SHOWING), f"{what} is not showing")
        for name, picture in (("Roll", self.roll_picture), ("New Game", self.new_game_picture)):
            check(action_names(picture) == ["Press"],
                  f'"{name}" offers the actions {action_names(picture)}, not just Press')
            check(not picture.get_state_set().contains(Atspi.StateType.FOCUSABLE),
                  f'"{name}" can take the keyboard focus')
            check(self.showing(picture), f'"{name}" is not showing')
        check(self.total_label.get_name() == "0",
              f"the total reads {self.total_label.get_name()!r}, not '0'")
        check(self.status() == "Roll The Dice",
              f"the status reads {self.status()!r}, not 'Roll The Dice'")
        check(not self.roll_label.get_name(),
              f"the roll label reads {self.roll_label.get_name()!r} before a roll")
        for (kind, n), label in self.points.items():
            check(not self.showing(label), f"{kind.lower()} {n} points are showing on an empty board")

    def roll(self):
        """Presses "Roll" and reads the roll once it is shown; returns (die1, die2, roll)."""
        press(self.roll_picture, '"Roll"')

        def revealed():
            if self.status() != self.ROLL_PROMPT:
                return None
            if self.dice is None:
                self.dice = [the_one(self.tree.find(pattern=rf"{which} die: [1-6]", root=self.frame),
                                     f"{which.lower()} die") for which in ("First", "Second")]
            if not all(self.showing(d) for d in self.dice):
                return None
            return [d.get_name() for d in self.dice]

        names = self.wait_for("the roll to be shown (status text and both dice)", revealed)
        dice = []
        for which, name in zip(("First", "Second"), names):
            match = re.fullmatch(rf"{which} die: ([1-6])", name or "")
            check(match, f"the {which.lower()} die reads {name!r}")
            dice.append(int(match.group(1)))
        rolled = self.roll_label.get_name()
        match = re.fullmatch(r"= (\d+)", rolled or "")
        check(match, f"the roll label reads {rolled!r}, not '= N'")
        roll = int(match.group(1))
        check(roll == sum(dice), f"the roll label reads {rolled!r} but the dice read {dice}")
        check(not self.showing(self.roll_picture),
              '"Roll" is still showing while a roll waits to be placed')
        return dice[0], dice[1], roll

    def place(self, r, c, roll):
        press(self.spots[(r, c)], f"spot {r},{c}")
        want = f"Row {r}, column {c}: {roll}"
        self.wait_for(f"spot {r},{c} to read {want!r}", lambda: self.spots[(r, c)].get_name() == want)

    def play_first_turn(self):
        die1, die2, roll = self.roll()
        log(f"rolled {die1} and {die2}: = {roll}")
        self.place(1, 1, roll)
        empty = [key for key, spot in self.spots.items() if spot.get_name().endswith(": empty")]
        check(len(empty) == 24, f"{len(empty)} spots read empty after one placement, not 24")
        check(self.status() == "Roll The Dice",
              f"after the placement the status reads {self.status()!r}, not 'Roll The Dice'")
        check(self.showing(self.roll_picture), '"Roll" is not offered again after the placement')
        check(not any(self.showing(d) for d in self.dice), "a die still shows after the placement")
        check(not self.roll_label.get_name(), "the roll label still reads the roll after the placement")
        log(f"placed {roll} in row 1, column 1")
        return roll

    def high_scores_from_menu(self):
        Role = self.Atspi.Role
        game_menu = the_one(self.tree.find(name="Game", role=Role.MENU_ITEM, root=self.menu_bar),
                            '"Game" menu')
        # As a reader opens it: the menu first, then its entry.
        press(game_menu, '"Game" menu', action="ShowMenu")
        popup = the_one(self.tree.find(role=Role.POPUP_MENU, root=game_menu), '"Game" popup menu')
        self.wait_for('the "Game" menu to open', lambda: self.showing(popup))
        entry = the_one(self.tree.find(name="High Scores", role=Role.MENU_ITEM, root=popup),
                        '"High Scores" menu entry')
        press(entry, '"High Scores" menu entry', may_hold_reply=True)
        window = self.wait_for("the High Scores window",
                               lambda: self.window("High Scores", (Role.DIALOG,)))
        lines = self.high_score_lines(window)
        expected = f"{SEEDED_SCORE}  {SEEDED_STAMP}"
        check(lines[0] == expected, f"the Rank 1 line reads {lines[0]!r}, not {expected!r}")
        for n, line in enumerate(lines[1:], start=2):
            check(line.startswith("0"), f"the unused Rank {n} line reads {line!r}")
        log(f"High Scores from the menu, Rank 1: {lines[0]!r}")
        self.close_high_scores(window)
        check(not self.showing(popup), 'the "Game" menu is still open after the High Scores window closed')

    def high_score_lines(self, window):
        return [the_one(self.tree.find(description=f"Rank {n}", root=window), f'"Rank {n}" line').get_name()
                for n in range(1, 6)]

    def close_high_scores(self, window):
        Role = self.Atspi.Role
        press(the_one(self.tree.find(name="OK", role=Role.PUSH_BUTTON, root=window), "OK button"),
              "the OK button")
        self.wait_for("the High Scores window to close",
                      lambda: not self.window("High Scores", (Role.DIALOG,)))

    def decline_new_game(self, r, c, value):
        Role = self.Atspi.Role
        press(self.new_game_picture, '"New Game"')
        question = self.wait_for("the New Game question",
                                 lambda: self.window("Quintaro", (Role.ALERT, Role.DIALOG)))
        text = "Are you sure you want to quit this game and start a new one?"
        check(self.tree.find(name=text, root=question), f"the question does not read {text!r}")
        buttons = self.tree.find(role=Role.PUSH_BUTTON, root=question)
        names = sorted(b.get_name() for b in buttons)
        check(names == ["No", "Yes"], f"the question offers the buttons {names}, not Yes and No")
        press(next(b for b in buttons if b.get_name() == "No"), "the question's No button")
        self.wait_for("the question to close", lambda: not self.window("Quintaro", (Role.ALERT, Role.DIALOG)))
        check(self.spots[(r, c)].get_name() == f"Row {r}, column {c}: {value}",
              "answering No to New Game changed the board")
        log("New Game asked, answered No")

    def play_to_the_end(self, placed):
        """Fills the board in reading order; returns the total the game shows."""
        for r in range(1, 6):
            for c in range(1, 6):
                if (r, c) not in placed:
                    placed[(r, c)] = self.roll()[2]
                    self.place(r, c, placed[(r, c)])
        self.wait_for("'Game Over!'", lambda: self.status() == "Game Over!")
        check(not self.showing(self.roll_picture), '"Roll" is still offered after the game')
        points = 0
        for (kind, n), label in self.points.items():
            check(self.showing(label), f"{kind.lower()} {n} points are not showing")
            check(re.fullmatch(r"\d+", label.get_name() or ""),
                  f"{kind.lower()} {n} points read {label.get_name()!r}")
            points += int(label.get_name())
        total = int(self.total_label.get_name())
        check(total == points, f"the total reads {total}, but the lines read {points} in all")
        board = " ".join(str(placed[(r, c)]) for r in range(1, 6) for c in range(1, 6))
        log(f"game over with {board}: total {total}")
        return total

    def end_of_game_high_scores(self, total):
        Role = self.Atspi.Role
        if total == 0:
            return  # nothing to enter (all but impossible with 25 random rolls)
        window = self.wait_for("the High Scores window at the end of the game",
                               lambda: self.window("High Scores", (Role.DIALOG,)))
        lines = self.high_score_lines(window)
        rank = 1 if total > int(SEEDED_SCORE) else 2
        line = lines[rank - 1]
        check(line.startswith(f"{total}  ") and len(line) > len(f"{total}  "),
              f"the Rank {rank} line reads {line!r}, not the new {total} with its stamp")
        log(f"High Scores at the end, Rank {rank}: {line!r}")
        self.close_high_scores(window)
        check(self.status() == "Game Over!", "the status changed when the High Scores window closed")


# --- the run ---------------------------------------------------------------------------


def seed_scores(env):
    with open(os.path.join(env["XDG_CONFIG_HOME"], "QTR.ini"), "w") as f:
        f.write(f"[HighScores]\nScore1={SEEDED_SCORE}\nUser1={SEEDED_STAMP}\n")


def run(game, show_tree, scratch):
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi

    env = private_environment(scratch)
    seed_scores(env)

    procs = Processes()
    try:
        start_xvfb(procs, env, scratch)
        start_buses(procs, env, scratch)
        # This process reads the accessibility tree through the same buses.
        os.environ.update({k: env[k] for k in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
                                               "XDG_RUNTIME_DIR")})
        game_env = dict(env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
        game_proc = procs.start("run the game", [os.path.abspath(game)], game_env,
                                os.path.join(scratch, "game.log"))

        check(Atspi.init() in (0, 1), "libatspi could not be initialised")
        Atspi.set_timeout(CALL_TIMEOUT_MS, CALL_TIMEOUT_MS)
        app = find_application(Atspi, procs, game_proc.pid)
        Atspi.Accessible.set_cache_mask(app, Atspi.Cache.NONE)
        tree = Tree(Atspi, app)
        wait_for("the game window in the tree",
                 lambda: tree.find(app, name="Quintaro", role=Atspi.Role.FRAME, depth=1),
                 procs=procs)
        try:
            game = Game(Atspi, tree, procs)
            game.check_start_screen()
            first = game.play_first_turn()
            game.high_scores_from_menu()
            game.decline_new_game(1, 1, first)
            game.end_of_game_high_scores(game.play_to_the_end({(1, 1): first}))
            if show_tree:
                log("What a screen reader sees at the end:\n" + tree.describe())
        except (Fault, Timeout):
            try:
                log("What a screen reader sees now:\n" + tree.describe())
            except Exception as error:
                log(f"(the tree could not be read: {error})")
            raise
    except (Fault, Timeout):
        procs.show_logs()
        raise
    finally:
        clean = procs.stop_all()
    check(clean, "cleanup left processes behind")


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi, GLib  # noqa: F401
    except (ImportError, ValueError) as error:
        log(f"SKIP: the AT-SPI bindings for Python cannot be imported ({error}); "
            "install python3-gi and gir1.2-atspi-2.0")
        return SKIP
    if not os.access(argv[1], os.X_OK):
        log(f"FAULT: no game executable at {argv[1]}")
        return 1

    def on_signal(signum, _frame):
        raise Timeout(f"stopped by signal {signum}" if signum != signal.SIGALRM
                      else f"the whole run took over {OVERALL_TIMEOUT} s")
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGALRM):
        signal.signal(sig, on_signal)
    signal.alarm(OVERALL_TIMEOUT)

    started = time.monotonic()
    try:
        with tempfile.TemporaryDirectory(prefix="quintaro-a11y-") as scratch:
            run(argv[1], "--show-tree" in argv[2:], scratch)
    except (Fault, Timeout) as error:
        log(f"FAULT: {error}")
        return 1
    finally:
        signal.alarm(0)
    log(f"PASS: read and played through AT-SPI in {time.monotonic() - started:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
