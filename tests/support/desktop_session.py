#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""What the tests that drive the real game from outside share: processes that never outlive
the test, servers that report themselves ready (a virtual X server, a session bus, the
accessibility bus), and polling with a bounded wait.

Imported by the scripts of tests/accessibility and tests/desktop; not a test itself.
"""

import ctypes
import os
import select
import shutil
import signal
import subprocess
import time

STEP_TIMEOUT = 10.0


class Fault(Exception):
    pass


class Timeout(Exception):
    pass


def log(message):
    print(message, flush=True)


def run_bounded(seconds, work, passed):
    """Runs work() with the whole run bounded to `seconds`, a signal ending it as a timeout;
    logs PASS with `passed` and the time taken, or the FAULT. Returns the exit status."""
    def on_signal(signum, _frame):
        raise Timeout(f"stopped by signal {signum}" if signum != signal.SIGALRM
                      else f"the whole run took over {seconds} s")
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGALRM):
        signal.signal(sig, on_signal)
    signal.alarm(seconds)
    started = time.monotonic()
    try:
        work()
    except (Fault, Timeout) as error:
        log(f"FAULT: {error}")
        return 1
    finally:
        signal.alarm(0)
    log(f"PASS: {passed} in {time.monotonic() - started:.1f} s")
    return 0


# --- processes -------------------------------------------------------------------------

PR_SET_PDEATHSIG = 1
PR_SET_CHILD_SUBREAPER = 36

_libc = ctypes.CDLL(None, use_errno=True)


def _die_with_parent():
    # If this script is killed outright, the servers it started go with it.
    _libc.prctl(PR_SET_PDEATHSIG, signal.SIGTERM, 0, 0, 0)


class Processes:
    """Starts processes and guarantees that none of them, nor anything they start, outlives us."""

    def __init__(self):
        self.started = []  # (name, Popen), in start order
        self.logs = []
        # Daemons started by our daemons (the accessibility bus, the registry) are
        # reparented to us rather than to init when their parent goes, so we can find them.
        self.subreaper = _libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) == 0

    def start(self, name, argv, env, log_path, pass_fds=()):
        exe = shutil.which(argv[0], path=env.get("PATH"))
        if exe is None:
            raise Fault(f"{argv[0]} is not installed (needed to {name})")
        with open(log_path, "wb") as output:
            proc = subprocess.Popen([exe] + list(argv[1:]), env=env, pass_fds=pass_fds,
                                    stdin=subprocess.DEVNULL, stdout=output, stderr=output,
                                    preexec_fn=_die_with_parent)
        self.started.append((name, proc))
        self.logs.append((name, log_path))
        return proc

    def __enter__(self):
        return self

    def __exit__(self, kind, _value, _traceback):
        """Shows what the processes printed when the check failed, then stops them all; a
        process that outlives that fails the check."""
        if kind is not None and issubclass(kind, (Fault, Timeout)):
            self.show_logs()
        if not self.stop_all() and kind is None:
            raise Fault("cleanup left processes behind")
        return False

    def show_logs(self):
        for name, path in self.logs:
            with open(path, errors="replace") as f:
                text = f.read().strip()
            if text:
                log(f"--- output of the process started to {name} ---\n{text}")

    def stop(self, proc):
        """Stops one of the processes before the others; it is no longer checked or shown."""
        _stop(proc)
        self.started = [(name, p) for name, p in self.started if p is not proc]

    def check_alive(self):
        for name, proc in self.started:
            if proc.poll() is not None:
                raise Fault(f"{name} (pid {proc.pid}) exited early with status {proc.returncode}")

    def stop_all(self):
        # The game first, so it does not see its buses vanish under it; then the rest.
        for name, proc in reversed(self.started):
            _stop(proc)
        for pid in self._descendants():
            _stop_pid(pid)
        leftovers = self._descendants()
        if leftovers:
            log(f"FAULT: processes still running after cleanup: {leftovers}")
            return False
        return True

    def _descendants(self):
        me = os.getpid()
        parent_of = {}
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/stat") as f:
                    stat = f.read()
            except OSError:
                continue
            # The command name may hold blanks and parentheses; the fields follow its last ')'.
            fields = stat[stat.rfind(")") + 2:].split()
            if fields[0] == "Z":
                try:
                    os.waitpid(int(entry), os.WNOHANG)
                except ChildProcessError:
                    pass
                continue
            parent_of[int(entry)] = int(fields[1])
        found = []
        frontier = {me}
        while frontier:
            children = [pid for pid, ppid in parent_of.items() if ppid in frontier and pid != me]
            found.extend(children)
            frontier = set(children)
            for pid in children:
                parent_of.pop(pid, None)
        return found


def _stop(proc):
    if proc.poll() is not None:
        return
    proc.terminate()
    try:
        proc.wait(timeout=3)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait(timeout=3)


def _stop_pid(pid):
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    deadline = time.monotonic() + 3
    while time.monotonic() < deadline:
        try:
            done, _ = os.waitpid(pid, os.WNOHANG)
            if done:
                return
        except ChildProcessError:
            # Not our child (no subreaper): it is gone once kill(0) fails.
            try:
                os.kill(pid, 0)
            except ProcessLookupError:
                return
        time.sleep(0.05)
    try:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
    except (ProcessLookupError, ChildProcessError):
        pass


def read_line_from(fd, what, timeout):
    """Reads the one line a server writes on a pipe once it is ready (display, bus address)."""
    deadline = time.monotonic() + timeout
    data = b""
    while not data.endswith(b"\n"):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            raise Fault(f"{what} did not report itself ready within {timeout:.0f} s")
        chunk = os.read(fd, 256)
        if not chunk:
            raise Fault(f"{what} exited before reporting itself ready")
        data += chunk
    return data.decode().strip()



def private_environment(scratch):
    """The caller's environment without its display, buses and toolkit settings, with XDG
    folders of its own under scratch (the runtime folder 0700, as the session's must be)."""
    env = {k: v for k, v in os.environ.items()
           if not k.startswith(("DBUS_", "AT_SPI_", "XDG_", "WAYLAND_", "QT_")) and k != "DISPLAY"}
    for sub in ("config", "runtime", "cache", "data"):
        path = os.path.join(scratch, sub)
        os.makedirs(path, mode=0o700, exist_ok=True)
        os.chmod(path, 0o700)  # whatever the umask
        env[f"XDG_{sub.upper()}_HOME" if sub != "runtime" else "XDG_RUNTIME_DIR"] = path
    return env


def start_xvfb(procs, env, scratch, screen="1024x768x24"):
    """A virtual X server on a display number of its own choosing; env is set to reach it."""
    read_fd, write_fd = os.pipe()
    procs.start("run a virtual X server",
                ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", screen,
                 "-nolisten", "tcp", "-noreset"], env, os.path.join(scratch, "xvfb.log"),
                pass_fds=[write_fd])
    os.close(write_fd)
    display = read_line_from(read_fd, "Xvfb", STEP_TIMEOUT)
    os.close(read_fd)
    env["DISPLAY"] = ":" + display


def start_buses(procs, env, scratch):
    """A private session bus and, activated through it, the accessibility bus."""
    read_fd, write_fd = os.pipe()
    procs.start("run a private session bus",
                ["dbus-daemon", "--session", "--nofork", "--nopidfile",
                 f"--print-address={write_fd}"], env, os.path.join(scratch, "dbus.log"),
                pass_fds=[write_fd])
    os.close(write_fd)
    env["DBUS_SESSION_BUS_ADDRESS"] = read_line_from(read_fd, "dbus-daemon", STEP_TIMEOUT)
    os.close(read_fd)

    # Asking for the accessibility bus's address starts it (the session bus activates
    # at-spi-bus-launcher, as on a desktop), so it is up before the game looks for it.
    from gi.repository import Gio, GLib
    try:
        bus = Gio.DBusConnection.new_for_address_sync(
            env["DBUS_SESSION_BUS_ADDRESS"],
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        reply = bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                              None, GLib.VariantType.new("(s)"), Gio.DBusCallFlags.NONE,
                              int(STEP_TIMEOUT * 1000), None)
        bus.close_sync(None)
    except GLib.Error as error:
        raise Fault(f"the accessibility bus could not be started (is at-spi2-core installed?): "
                    f"{error.message}")
    log(f"session bus {env['DBUS_SESSION_BUS_ADDRESS']}, accessibility bus {reply.unpack()[0]}")


def wait_for(what, probe, timeout=STEP_TIMEOUT, procs=None):
    """Polls probe() until it returns something true; returns that."""
    try:
        from gi.repository import GLib
    except ImportError:
        GLib = None
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        # Lets libatspi handle what the bus has sent meanwhile.
        while GLib is not None and GLib.MainContext.default().iteration(False):
            pass
        try:
            result = probe()
            if result:
                return result
        except Exception as error:  # a D-Bus error while the tree is changing: try again
            last_error = error
        if procs is not None:
            procs.check_alive()
        if time.monotonic() > deadline:
            detail = f" (last error: {last_error})" if last_error else ""
            raise Fault(f"timed out after {timeout:.0f} s waiting for {what}{detail}")
        time.sleep(0.1)


def check(condition, message):
    if not condition:
        raise Fault(message)


def the_one(found, what):
    if len(found) != 1:
        raise Fault(f"expected exactly one {what}, found {len(found)}")
    return found[0]


def desktop_entry():
    """The desktop entry the build made, named by QUINTARO_DESKTOP_ENTRY: (its name without
    ".desktop", its keys)."""
    path = os.environ.get("QUINTARO_DESKTOP_ENTRY")
    if not path or not os.path.exists(path):
        raise Fault(f"no desktop entry at QUINTARO_DESKTOP_ENTRY={path!r} (set by CTest)")
    keys = {}
    with open(path) as f:
        for line in f:
            key, sep, value = line.strip().partition("=")
            if sep and not key.startswith("#"):
                keys.setdefault(key, value)
    return os.path.basename(path).removesuffix(".desktop"), keys
