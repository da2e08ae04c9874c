#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Reads and plays the game the way a screen reader does: over AT-SPI, from another process.

Starts its own session bus, accessibility bus and X server, runs the real game on them,
checks what the accessibility tree says, and then plays a whole game, opens the High Scores
window from the menu and answers the New Game question using nothing but accessible
actions, reading every result back from the tree. One turn is played with the keyboard
alone (Space, the arrows), checking where the focus goes and the focus, name, showing and
notification events a reader hears; every menu entry that opens a window must answer
within a second; every object of the window keeps its path through the whole game.
Everything it starts is stopped at the end, whatever happened.

Usage: play_through_atspi.py GAME_EXECUTABLE [--show-tree]
Exits 0 on success, 1 on a fault, 77 when the AT-SPI bindings for Python are missing.
"""

import os
import re
import sys
import tempfile
import time
import warnings

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from desktop_session import (Fault, Processes, Timeout, check, log,  # noqa: E402
                             private_environment, run_bounded, start_buses, start_xvfb, the_one,
                             wait_for)

SKIP = 77

# Generous: the game registers with the accessibility registry asynchronously, and a
# loaded machine may take seconds to start three servers and a Qt program.
APP_TIMEOUT = 20.0
# The whole run; CTest's own timeout is above this so that our cleanup always gets to run.
# A whole game read object by object takes about a minute on a busy machine.
OVERALL_TIMEOUT = 110
# How long a single call on the accessibility bus may take before it counts as unanswered.
CALL_TIMEOUT_MS = 10000

# A table on disk before the game starts, so the High Scores window has a line to read.
SEEDED_SCORE = "235"
SEEDED_STAMP = "1/2/2024 3:04:05 PM"

# The name the game gives itself, which is also its X11 window class.
APP_NAME = "Quintaro"

# A completed line as a reader hears it: its five values in line order and its points.
LINE_NAME = r"(Row|Column) (\d): ((?:\d+ ){4}\d+), (\d+) points"
# The total as a reader hears it, with the spots still empty.
TOTAL_NAME = r"Total (\d+), (\d+) spots? empty"
# A spot as a reader hears it at each arrow: what it holds first, then its row and column.
SPOT_NAME = r"(empty|\d+), (\d) (\d)"


def spot_name(r, c, value="empty"):
    return f"{value}, {r} {c}"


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


def press(node, what, action="Press", within_ms=None):
    """Does an accessible action as a screen reader does, and insists on a prompt answer.

    Qt answers an action only once the code behind it has returned. A command that ran a
    modal window inside that code would hold the answer until the window was closed, and
    the screen reader would wait in vain; the game opens its windows from its event loop
    instead, so every action answers at once. Returns the seconds the answer took.
    """
    from gi.repository import Atspi, GLib
    names = action_names(node)
    if action not in names:
        raise Fault(f"{what} offers no {action!r} action (it offers {names})")
    limit = within_ms or CALL_TIMEOUT_MS
    Atspi.set_timeout(limit, limit)
    started = time.monotonic()
    try:
        done = Atspi.Action.do_action(node, names.index(action))
    except GLib.Error as error:
        if "Did not receive a reply" in error.message:
            raise Fault(f"the {action!r} action of {what} got no answer within "
                        f"{limit / 1000:g} s: the action must return before the command it "
                        "starts runs a modal window")
        raise Fault(f"the {action!r} action of {what} failed: {error.message}")
    finally:
        Atspi.set_timeout(CALL_TIMEOUT_MS, CALL_TIMEOUT_MS)
    took = time.monotonic() - started
    if not done:
        raise Fault(f"{what}: the {action!r} action was refused")
    if within_ms is not None and took * 1000 > within_ms:
        raise Fault(f"the {action!r} action of {what} took {took:.2f} s to answer")
    return took


# X keysyms of the keys a keyboard player uses.
KEYSYMS = {"space": 0x20, "Tab": 0xFF09, "Left": 0xFF51, "Up": 0xFF52, "Right": 0xFF53,
           "Down": 0xFF54, "Return": 0xFF0D}


def key(name):
    """Presses and releases a key on the X server, as the keyboard would."""
    from gi.repository import Atspi
    if not Atspi.generate_keyboard_event(KEYSYMS[name], None, Atspi.KeySynthType.SYM):
        raise Fault(f"the {name} key could not be pressed")


class Events:
    """The events the game sends over the bus, as a caching screen reader hears them."""

    KINDS = ("object:state-changed:focused", "object:state-changed:showing",
             "object:state-changed:visible",
             "object:property-change:accessible-name",
             "object:property-change:accessible-description", "object:children-changed")

    def __init__(self, Atspi):
        self.Atspi = Atspi
        self.seen = []  # (type, detail1, role, name read when heard)
        self.listener = Atspi.EventListener.new(self._heard)
        for kind in self.KINDS:
            self.listener.register(kind)

    def _heard(self, event):
        try:
            role, name = event.source.get_role(), event.source.get_name()
        except Exception:  # the source went away before it could be read
            role, name = None, None
        self.seen.append((event.type, event.detail1, role, name))

    def clear(self):
        self.seen = []

    def any(self, kind, role=None, pattern=None, detail1=None):
        return [e for e in self.seen if e[0].startswith(kind)
                and (role is None or e[2] == role)
                and (detail1 is None or e[1] == detail1)
                and (pattern is None or re.fullmatch(pattern, e[3] or ""))]


def extents(Atspi, node):
    return Atspi.Component.get_extents(node, Atspi.CoordType.SCREEN)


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
            match = re.fullmatch(SPOT_NAME, node.get_name() or "")
            if match:
                key = (int(match.group(2)), int(match.group(3)))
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
        self.roll_label = labelled("Roll")
        self.new_game_picture = button("New Game")
        self.menu_bar = the_one([n for n in nodes if n.get_role() == Role.MENU_BAR], "menu bar")
        status_bar = the_one([n for n in nodes if n.get_role() == Role.STATUS_BAR], "status bar")
        self.status_bar = status_bar
        self.announcer = the_one(tree.find(role=Role.NOTIFICATION, root=status_bar),
                                 "notification in the status bar")
        self.events = Events(Atspi)
        self.paths_at_start = self.paths()

    def paths(self):
        """Every object of the game window by where it stands in the tree (its child
        indexes from the window down), with its path on the bus and its role."""
        out = {}
        stack = [((), self.frame)]
        while stack:
            where, node = stack.pop()
            out[where] = (node.path, node.get_role_name())
            for i in range(node.get_child_count()):
                child = node.get_child_at_index(i)
                if child is not None:
                    stack.append((where + (i,), child))
        return out

    def check_same_objects(self):
        """A reader that keeps an object keeps it for the life of its control: after a whole
        game every object of the window is the one that was there at the start."""
        now = self.paths()
        changed = [f"{role} at {where}: {path} is now {now.get(where, ('gone',))[0]}"
                   for where, (path, role) in sorted(self.paths_at_start.items())
                   if now.get(where, (None,))[0] != path]
        check(not changed, f"{len(changed)} objects were replaced during the game: {changed[:5]}")
        log(f"all {len(now)} objects of the window kept their paths through the game")

    def named(self, pattern, role=None):
        """The one showing control whose name matches; looked up afresh, because a control
        that comes into view is offered to readers as a new object."""
        found = [n for n in self.tree.find(pattern=pattern, role=role, root=self.frame)
                 if self.showing(n)]
        return the_one(found, f"showing control named like {pattern!r}")

    def roll_picture(self):
        return self.named("Roll", role=self.Atspi.Role.PUSH_BUTTON)

    def total(self):
        """The total, and the spots its name says are still empty."""
        match = re.fullmatch(TOTAL_NAME, self.named(TOTAL_NAME).get_name())
        return int(match.group(1))

    def spots_left(self):
        return int(re.fullmatch(TOTAL_NAME, self.named(TOTAL_NAME).get_name()).group(2))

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
            check(spot.get_name() == spot_name(r, c),
                  f"{what} reads {spot.get_name()!r} on a new board")
            check(spot.get_role() == Atspi.Role.PUSH_BUTTON,
                  f"{what} has the role {spot.get_role_name()!r}, not push button")
            check(action_names(spot) == ["Press"],
                  f"{what} offers the actions {action_names(spot)}, not just Press")
            states = spot.get_state_set()
            check(states.contains(Atspi.StateType.FOCUSABLE),
                  f"{what} cannot take the keyboard focus")
            check(states.contains(Atspi.StateType.SHOWING), f"{what} is not showing")
        for name, picture in (("Roll", self.roll_picture()), ("New Game", self.new_game_picture)):
            check(action_names(picture) == ["Press"],
                  f'"{name}" offers the actions {action_names(picture)}, not just Press')
            check(picture.get_state_set().contains(Atspi.StateType.FOCUSABLE),
                  f'"{name}" cannot take the keyboard focus')
            check(self.showing(picture), f'"{name}" is not showing')
        check(self.total() == 0, f"the total reads {self.total()}, not 0")
        check(self.spots_left() == 25, f"the total says {self.spots_left()} spots are empty, not 25")
        total = self.named(TOTAL_NAME)
        check(total.get_description() == "Total",
              f"the total is described as {total.get_description()!r}, not 'Total'")
        check(self.status() == "Roll The Dice",
              f"the status reads {self.status()!r}, not 'Roll The Dice'")
        check(not self.roll_label.get_name(),
              f"the roll label reads {self.roll_label.get_name()!r} before a roll")
        # Nothing stale: the hidden line labels say nothing (not the design's "55"), and the
        # drawn lines are not offered as nameless objects.
        nodes = self.tree.nodes(self.frame)
        stale = [n.get_name() for n in nodes
                 if re.fullmatch(r"(Row|Column) \d(:| points).*|55|222", n.get_name() or "")]
        check(not stale, f"an empty board offers {stale}")
        fillers = [n for n in nodes if n.get_role() == Atspi.Role.FILLER and not n.get_name()
                   and n.get_child_count() == 0]
        check(not fillers, f"{len(fillers)} nameless empty fillers are offered (the drawn lines?)")

    def roll(self):
        """Presses "Roll" and reads the roll once it is shown; returns (die1, die2, roll)."""
        press(self.roll_picture(), '"Roll"')
        return self.read_roll()

    def read_roll(self):
        def revealed():
            if self.status() != self.ROLL_PROMPT:
                return None
            return [self.named(rf"{which} die: [1-6]").get_name() for which in ("First", "Second")]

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
        check(not self.tree.find(name="Roll", role=self.Atspi.Role.PUSH_BUTTON, root=self.frame)
              or not self.showing(self.tree.find(name="Roll", role=self.Atspi.Role.PUSH_BUTTON, root=self.frame)[0]),
              '"Roll" is still showing while a roll waits to be placed')
        return dice[0], dice[1], roll

    def place(self, r, c, roll):
        press(self.spots[(r, c)], f"spot {r},{c}")
        want = spot_name(r, c, roll)
        self.wait_for(f"spot {r},{c} to read {want!r}", lambda: self.spots[(r, c)].get_name() == want)

    def play_first_turn(self):
        die1, die2, roll = self.roll()
        log(f"rolled {die1} and {die2}: = {roll}")
        self.place(1, 1, roll)
        empty = [key for key, spot in self.spots.items() if spot.get_name().startswith("empty,")]
        check(len(empty) == 24, f"{len(empty)} spots read empty after one placement, not 24")
        check(self.spots_left() == 24, f"the total says {self.spots_left()} spots are empty, not 24")
        check(self.status() == "Roll The Dice",
              f"after the placement the status reads {self.status()!r}, not 'Roll The Dice'")
        self.roll_picture()  # offered again
        dice = [n for n in self.tree.find(pattern=r"(First|Second) die: [1-6]", root=self.frame) if self.showing(n)]
        check(not dice, "a die still shows after the placement")
        check(not self.roll_label.get_name(), "the roll label still reads the roll after the placement")
        log(f"placed {roll} in row 1, column 1")
        return roll

    def menu_entry(self, menu, name):
        """Opens a menu as a reader does and presses one of its entries; the entry must
        answer within a second, whatever window it opens."""
        Role = self.Atspi.Role
        top = the_one(self.tree.find(name=menu, role=Role.MENU_ITEM, root=self.menu_bar), f'"{menu}" menu')
        press(top, f'"{menu}" menu', action="ShowMenu")
        popup = the_one(self.tree.find(role=Role.POPUP_MENU, root=top), f'"{menu}" popup menu')
        self.wait_for(f'the "{menu}" menu to open', lambda: self.showing(popup))
        entry = the_one(self.tree.find(name=name, role=Role.MENU_ITEM, root=popup), f'"{name}" menu entry')
        took = press(entry, f'"{name}" menu entry', within_ms=1000)
        return popup, took

    def every_menu_window(self):
        """Each menu entry that opens a window answers at once; the window then opens."""
        Role = self.Atspi.Role
        for menu, name, title, button in (("Help", "How To Play", "How To Play Quintaro", "OK"),
                                          ("Help", "About Quintaro", "About Quintaro", "OK"),
                                          ("Game", "New Game", "Quintaro", "No"),
                                          ("Game", "Exit", "Quintaro", "No")):
            popup, took = self.menu_entry(menu, name)
            window = self.wait_for(f"the window of {name!r}",
                                   lambda: self.window(title, (Role.DIALOG, Role.ALERT)))
            if window.get_role() == Role.DIALOG:
                self.check_spoken_whole(window)
            press(the_one(self.tree.find(name=button, role=Role.PUSH_BUTTON, root=window),
                          f"{button} button"), f"the {button} button")
            self.wait_for(f"the window of {name!r} to close",
                          lambda: not self.window(title, (Role.DIALOG, Role.ALERT)))
            log(f"menu entry {name!r} answered in {took * 1000:.0f} ms; its window opened and closed")

    def check_spoken_whole(self, window):
        """A reader says a window's labels as it opens only when they are three words or
        more, and then not its description: the window's texts are in its description, in
        order, and none of them is a plain label."""
        Role = self.Atspi.Role
        title = window.get_name()
        texts = [n for n in self.tree.nodes(window) if n.get_role() in (Role.LABEL, Role.STATIC, Role.HEADING,
                                                                        Role.PARAGRAPH) and self.showing(n)]
        check(texts, f"{title!r} shows no texts")
        plain = [n.get_name() for n in texts if n.get_role() in (Role.LABEL, Role.STATIC)]
        check(not plain, f"{title!r} has plain labels that a reader leaves out as it opens: {plain}")
        description = window.get_description() or ""
        at = 0
        for node in sorted(texts, key=lambda n: (extents(self.Atspi, n).y, extents(self.Atspi, n).x)):
            for line in (node.get_name() or "").split("\n"):
                line = " ".join(line.split())
                found = description.find(line, at)
                check(line and found >= 0, f"{title!r} opens without saying {line!r}: {description!r}")
                at = found + len(line)
        log(f"{title!r} says as it opens: {description!r}")

    def high_scores_from_menu(self):
        Role = self.Atspi.Role
        popup, took = self.menu_entry("Game", "High Scores")
        window = self.wait_for("the High Scores window",
                               lambda: self.window("High Scores", (Role.DIALOG,)))
        self.check_spoken_whole(window)
        lines = self.high_score_lines(window)
        expected = f"Rank 1: {SEEDED_SCORE}  {SEEDED_STAMP}"
        check(lines[0] == expected, f"the Rank 1 line reads {lines[0]!r}, not {expected!r}")
        for n, line in enumerate(lines[1:], start=2):
            check(line == f"Rank {n}: 0", f"the unused Rank {n} line reads {line!r}")
        log(f"High Scores from the menu (answered in {took * 1000:.0f} ms), Rank 1: {lines[0]!r}")
        self.close_high_scores(window)
        check(not self.showing(popup), 'the "Game" menu is still open after the High Scores window closed')

    def focused(self):
        return [n for n in self.tree.nodes(self.frame)
                if n.get_state_set().contains(self.Atspi.StateType.FOCUSED)]

    def wait_focus(self, pattern):
        def probe():
            now = self.focused()
            return now if len(now) == 1 and re.fullmatch(pattern, now[0].get_name() or "") else None
        node = self.wait_for(f"the focus on {pattern!r}", probe)[0]
        self.wait_for(f"a focus event for {pattern!r}",
                      lambda: self.events.any("object:state-changed:focused", pattern=pattern, detail1=1))
        return node

    def keyboard_turn(self):
        """A turn with the keyboard alone: Space on the roll picture rolls, the focus lands on
        the first empty spot once the roll is shown, the arrows move it and stop at the
        edge, Space places. Checks the focus, name, showing and notification events."""
        Atspi, Role = self.Atspi, self.Atspi.Role
        # There is no window manager to give the window the keyboard: a click on its status
        # bar does, as a player's click would.
        box = Atspi.Component.get_extents(self.status_bar, Atspi.CoordType.SCREEN)
        Atspi.generate_mouse_event(box.x + box.width // 2, box.y + box.height // 2, "b1c")
        self.wait_focus("Roll")
        self.events.clear()
        key("space")
        die1, die2, roll = self.read_roll()
        spot = self.wait_focus(spot_name(1, 2))
        # The roll was said once; the spots do not repeat it each time the focus passes.
        others = {self.spots[(r, c)].get_description() for r in range(1, 6) for c in range(1, 6)}
        check(others == {""}, f"while the roll waits the spots' descriptions read {others}")
        check(self.events.any("object:state-changed:showing", pattern=rf"(First|Second) die: [1-6]", detail1=1),
              "no showing event for the dice")
        # A reader that read the dice's states while they were hidden learns that they are
        # visible again, or its review leaves them out.
        check(len(self.events.any("object:state-changed:visible", pattern=rf"(First|Second) die: [1-6]",
                                  detail1=1)) == 2,
              "no visible event for each die")
        check(self.events.any("object:state-changed:showing", role=Role.NOTIFICATION, detail1=1),
              "the roll was not announced in the status bar")
        want = f"Roll {roll}: {die1} and {die2}"
        check(self.announcer.get_name() == want,
              f"the roll was announced as {self.announcer.get_name()!r}, not {want!r}")
        check(self.events.any("object:property-change:accessible-name", pattern=self.ROLL_PROMPT),
              "no name-changed event for the status text")
        for arrow, where in (("Up", (1, 2)), ("Right", (1, 3)), ("Down", (2, 3)), ("Left", (2, 2)),
                             ("Up", (1, 2))):
            key(arrow)
            if arrow == "Up" and where == (1, 2) and self.focused()[0].get_name() == spot_name(*where):
                time.sleep(0.3)  # an edge: the focus must stay
            self.wait_focus(spot_name(*where))
        self.events.clear()
        key("space")
        want = spot_name(1, 2, roll)
        self.wait_for(f"spot 1,2 to read {want!r}", lambda: self.spots[(1, 2)].get_name() == want)
        self.wait_for("a name-changed event for the placed spot",
                      lambda: self.events.any("object:property-change:accessible-name", pattern=want))
        said = self.wait_for("the placement to be announced",
                             lambda: (self.announcer.get_name() or "").startswith(f"Placed {roll}")
                             and self.announcer.get_name())
        check(said == f"Placed {roll}", f"the placement was announced as {said!r}")
        log(f"keyboard turn: rolled {die1} and {die2}, placed {roll} in row 1, column 2; said {said!r}")
        return roll

    def checked_end_events(self):
        """What a reader heard while the last lines were completed."""
        Role = self.Atspi.Role
        # The total's name changes with every placement: it says the spots still empty.
        check(self.events.any("object:property-change:accessible-name", pattern=TOTAL_NAME),
              "no name-changed event for the total")
        check(self.events.any("object:state-changed:showing", pattern=LINE_NAME, detail1=1),
              "no showing event for the line points")
        check(self.events.any("object:property-change:accessible-name", pattern="Game Over!"),
              "no name-changed event for 'Game Over!'")
        said = self.announcer.get_name() or ""
        check(said.endswith(f"Game Over! Total {self.total()}") and re.search(LINE_NAME, said),
              f"the end of the game was announced as {said!r}")
        check(not re.search(r"pair|kind|straight|house", said, re.IGNORECASE),
              f"the end of the game names a kind of hand: {said!r}")
        log(f"the last placement was announced as {said!r}")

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
        check(self.spots[(r, c)].get_name() == spot_name(r, c, value),
              "answering No to New Game changed the board")
        log("New Game asked, answered No")

    def play_to_the_end(self, placed):
        """Fills the board in reading order; returns the total the game shows."""
        for r in range(1, 6):
            for c in range(1, 6):
                if (r, c) not in placed:
                    if len(placed) == 24:
                        self.events.clear()
                    placed[(r, c)] = self.roll()[2]
                    self.place(r, c, placed[(r, c)])
        self.wait_for("'Game Over!'", lambda: self.status() == "Game Over!")
        self.checked_end_events()
        rolls = [n for n in self.tree.find(name="Roll", role=self.Atspi.Role.PUSH_BUTTON, root=self.frame)
                 if self.showing(n)]
        check(not rolls, '"Roll" is still offered after the game')
        points = 0
        for kind in ("Row", "Column"):
            for n in range(1, 6):
                label = self.named(rf"{kind} {n}: .*")
                match = re.fullmatch(LINE_NAME, label.get_name())
                check(match, f"a line reads {label.get_name()!r}")
                values = [int(placed[(n, i) if kind == "Row" else (i, n)]) for i in range(1, 6)]
                check([int(v) for v in match.group(3).split()] == values,
                      f"{kind} {n} reads {label.get_name()!r}, its spots hold {values}")
                check(label.get_description() == f"{kind} {n} points",
                      f"{kind} {n} is described as {label.get_description()!r}")
                points += int(match.group(4))
        total = self.total()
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
        check(line.startswith(f"Rank {rank}: {total}  ") and len(line) > len(f"Rank {rank}: {total}  "),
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

    with Processes() as procs:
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
            second = game.keyboard_turn()
            game.high_scores_from_menu()
            game.every_menu_window()
            game.decline_new_game(1, 1, first)
            game.end_of_game_high_scores(game.play_to_the_end({(1, 1): first, (1, 2): second}))
            game.check_same_objects()
            if show_tree:
                log("What a screen reader sees at the end:\n" + tree.describe())
        except (Fault, Timeout):
            try:
                log("What a screen reader sees now:\n" + tree.describe())
            except Exception as error:
                log(f"(the tree could not be read: {error})")
            raise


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


    def work():
        with tempfile.TemporaryDirectory(prefix="quintaro-a11y-") as scratch:
            run(argv[1], "--show-tree" in argv[2:], scratch)
    return run_bounded(OVERALL_TIMEOUT, work, "read and played through AT-SPI")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
