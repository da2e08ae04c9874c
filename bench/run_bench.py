#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs every benchmark of the game against its target and prints one table.

The whole-process figures (start-up, memory, idle) come from bench_start_probe, run on the
game and on the floor once a round under one private Xvfb, the order turned round every round
and the first round dropped; each such figure is the median of the rounds' paired game/floor
ratios with their interquartile range; the reveal, the counted-yield pause and
the resize storm from bench_window; the engine and the pure layout from bench_micro (Google
Benchmark); the size from a stripped copy of the executable.

    run_bench.py --build-dir DIR [--quick] [--rounds N] [--docs FILE]

--quick runs each thing once or twice with short windows, to show that the tool works from
end to end; it never writes the docs and its figures mean little. The exit status says only
whether every measurement could be taken, never whether a target was met.
"""

import argparse
import datetime
import json
import os
import platform
import select
import shutil
import statistics
import subprocess
import sys
import tempfile

TABLE_BEGIN = "<!-- bench:table:begin -->"
TABLE_END = "<!-- bench:table:end -->"
# The game may take this much longer than the bare window to appear and to paint.
STARTUP_RATIO = 1.1
# Paired start-up rounds after the warm-up, and how often a round also watches the idle window.
FULL_ROUNDS = 40
QUICK_ROUNDS = 2
IDLE_EVERY = 7


class BenchError(RuntimeError):
    pass


def start_xvfb():
    """A private X server on a display number of its own choosing, so that parallel runs
    never collide."""
    if shutil.which("Xvfb") is None:
        raise BenchError("Xvfb is missing: scripts/install-deps bench")
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        ready, _, _ = select.select([read_end], [], [], 20)
        chunk = os.read(read_end, 16) if ready else b""
        if not chunk:
            server.kill()
            raise BenchError("Xvfb did not start")
        number += chunk
    os.close(read_end)
    return server, ":" + number.decode().strip()


def parse_pairs(text):
    values = {}
    for line in text.splitlines():
        key, sep, value = line.partition("=")
        if sep:
            values[key.strip()] = float(value)
    return values


class Runner:
    def __init__(self, build_dir, display, scratch):
        self.build_dir = build_dir
        self.display = display
        self.scratch = scratch
        self.runs = 0

    def exe(self, *parts):
        path = os.path.join(self.build_dir, *parts)
        if not os.access(path, os.X_OK):
            raise BenchError(f"{path} is missing: build the tree first")
        return path

    def fresh_env(self):
        """Every run reads an empty score table and finds no state of an earlier run."""
        self.runs += 1
        home = os.path.join(self.scratch, f"run{self.runs}")
        config = os.path.join(home, "config")
        runtime = os.path.join(home, "runtime")
        os.makedirs(config)
        os.makedirs(runtime, mode=0o700)
        env = dict(os.environ)
        env.update(DISPLAY=self.display, QT_QPA_PLATFORM="xcb", XDG_CONFIG_HOME=config,
                   XDG_RUNTIME_DIR=runtime)
        return env

    def run(self, command, timeout):
        done = subprocess.run(command, env=self.fresh_env(), capture_output=True, text=True,
                              timeout=timeout)
        if done.returncode != 0:
            raise BenchError(f"{os.path.basename(command[0])} failed ({done.returncode}):\n"
                             f"{done.stderr.strip()}")
        return done.stdout


def read_load():
    """The load averages over 1, 5 and 15 minutes, as /proc/loadavg has them."""
    try:
        with open("/proc/loadavg") as f:
            return tuple(float(v) for v in f.read().split()[:3])
    except (OSError, ValueError):
        return None


def startup_series(runner, rounds, settle, idle, idle_every):
    """Runs the game and the floor once each a round, the order turned round every round, so
    that neither always comes first onto a server, caches and a disk the other has just
    used. Round 0 warms them up and is dropped. The idle window is watched in every
    idle_every-th round only (it holds each run for its whole length); the other rounds take
    the start-up and memory figures alone. Returns one record a round:
    {"game": figures, "floor": figures, "first": name, "idle": bool, "load": 1-min load}."""
    probe = runner.exe("bench", "bench_start_probe")
    programs = {"game": runner.exe("app", "quintaro"), "floor": runner.exe("bench", "bench_floor")}
    # Window coordinates of a pixel that both paint table green and no control covers.
    probe_args = ["--settle", str(settle), "--probe", "400,300", "--colour", "008000"]
    records = []
    for round_ in range(rounds + 1):
        order = ("game", "floor") if round_ % 2 == 0 else ("floor", "game")
        watch_idle = round_ > 0 and (round_ - 1) % idle_every == 0
        load = read_load()
        record = {"first": order[0], "idle": watch_idle, "load": load[0] if load else None}
        for name in order:
            out = runner.run([probe, *probe_args, "--idle", str(idle if watch_idle else 0),
                              "--", programs[name]], timeout=120)
            record[name] = parse_pairs(out)
        if round_ > 0:
            records.append(record)
    return records


def window_bench(runner, quick):
    command = [runner.exe("bench", "bench_window")]
    if quick:
        command += ["--rolls", "1", "--yields", "25000", "--storm", "20"]
    return parse_pairs(runner.run(command, timeout=300))


def micro_bench(runner, quick):
    command = [runner.exe("bench", "bench_micro"), "--benchmark_format=json"]
    if quick:
        command += ["--benchmark_min_time=0.01"]
    else:
        command += ["--benchmark_min_time=0.5", "--benchmark_repetitions=5",
                    "--benchmark_report_aggregates_only=true"]
    report = json.loads(runner.run(command, timeout=600))
    results = {}
    for b in report["benchmarks"]:
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        name = b.get("run_name", b["name"]).removesuffix("/real_time")
        if b.get("error_occurred"):
            raise BenchError(f"{name}: {b.get('error_message', 'failed')}")
        # Seconds per item, from the rate Google Benchmark counted.
        results[name] = 1e9 / b["items_per_second"]
        for counter in ("p50_us", "p99_us"):
            if counter in b:
                results[f"{name}:{counter}"] = b[counter] * 1000
    return results


def stripped_size(runner):
    exe = runner.exe("app", "quintaro")
    copy = os.path.join(runner.scratch, "quintaro.stripped")
    subprocess.run(["strip", "-o", copy, exe], check=True)
    return os.path.getsize(copy)


def cache_value(build_dir, key):
    try:
        with open(os.path.join(build_dir, "CMakeCache.txt")) as cache:
            for line in cache:
                if line.startswith(key + ":"):
                    return line.split("=", 1)[1].strip()
    except OSError:
        pass
    return ""


# ---- the table ------------------------------------------------------------------------

def fmt(value, digits=1):
    return f"{value:,.{digits}f}"


def quartiles(values):
    """The lower quartile, the median and the upper quartile (linear between the order
    statistics, as a spreadsheet's QUARTILE does)."""
    if len(values) == 1:
        return values[0], values[0], values[0]
    q1, q2, q3 = statistics.quantiles(values, n=4, method="inclusive")
    return q1, q2, q3


def centre(values, digits=1, unit=""):
    q1, q2, q3 = quartiles(values)
    return f"{fmt(q2, digits)}{unit} (IQR {fmt(q1, digits)}-{fmt(q3, digits)})"


class Table:
    def __init__(self):
        self.rows = []

    def add(self, figure, target, measured, ratio, met, remark=""):
        verdict = "-" if met is None else ("yes" if met else "**no**")
        if remark:
            verdict += f" ({remark})"
        self.rows.append((figure, target, measured, ratio, verdict))

    def markdown(self):
        lines = ["| figure | target | measured | ratio | met |", "|---|---|---|---|---|"]
        lines += ["| " + " | ".join(row) + " |" for row in self.rows]
        return "\n".join(lines)

    def plain(self):
        header = ("figure", "target", "measured", "ratio", "met")
        rows = [header] + [tuple(c.replace("**", "") for c in r) for r in self.rows]
        widths = [max(len(r[i]) for r in rows) for i in range(len(header))]
        out = []
        for n, row in enumerate(rows):
            out.append("  ".join(c.ljust(w) for c, w in zip(row, widths)).rstrip())
            if n == 0:
                out.append("  ".join("-" * w for w in widths))
        return "\n".join(out)


def paired_ratios(records, key, scale=1.0):
    """The game's and the floor's figure of each round, and their ratio round by round."""
    game = [r["game"][key] * scale for r in records]
    floor = [r["floor"][key] * scale for r in records]
    return game, floor, [g / f for g, f in zip(game, floor)]


def versus_floor(table, figure, records, key, target_ratio, digits=1, unit=" ms", scale=1.0):
    """A figure the game and the floor both have, given as the median of the rounds' paired
    ratios with its interquartile range; the target holds the median ratio. The two
    programs' own medians are shown beside it."""
    game, floor, ratios = paired_ratios(records, key, scale)
    q1, q2, q3 = quartiles(ratios)
    target = f"<= {target_ratio} x floor" if target_ratio else "report"
    # A target inside the interquartile range is met or missed by the median alone: the
    # table says so rather than give a plain yes or no.
    spans = bool(target_ratio) and q1 <= target_ratio <= q3
    table.add(figure, target,
              f"game {centre(game, digits, unit)}; floor {centre(floor, digits, unit)}",
              f"{q2:.3f} x floor (IQR {q1:.2f}-{q3:.2f})",
              q2 <= target_ratio if target_ratio else None, "the IQR spans it" if spans else "")


def build_table(records, settle, idle_seconds, window, micro, size, font_size):
    t = Table()
    rounds = len(records)
    paired = f"median of {rounds} paired rounds"
    versus_floor(t, f"start-up to the window mapped ({paired})", records, "map_ms",
                 STARTUP_RATIO)
    if all(r[n]["paint_ms"] >= 0 for r in records for n in ("game", "floor")):
        versus_floor(t, f"start-up to the first paint, probe pixel turns table green ({paired})",
                     records, "paint_ms", STARTUP_RATIO)
    else:
        t.add("start-up to the first paint", f"<= {STARTUP_RATIO} x floor", "not seen in every run",
              "-", False)
    versus_floor(t, f"memory: VmRSS 2 s after the map ({paired})", records, "rss_kb", 1.15, 1,
                 " MiB", 1 / 1024)
    versus_floor(t, f"memory: VmHWM 2 s after the map ({paired})", records, "hwm_kb", None, 1,
                 " MiB", 1 / 1024)

    game_libs = statistics.median(r["game"]["libraries"] for r in records)
    floor_libs = statistics.median(r["floor"]["libraries"] for r in records)
    t.add("shared libraries mapped", "<= floor + 4",
          f"game {game_libs:.0f}; floor {floor_libs:.0f}", f"floor {game_libs - floor_libs:+.0f}",
          game_libs <= floor_libs + 4)

    # Counted at the end of the idle window: a pool that the start-up started is still there.
    watched = [r for r in records if r["idle"]]
    game_threads = [int(r["game"]["threads"]) for r in watched]
    floor_threads = [int(r["floor"]["threads"]) for r in watched]
    t.add(f"threads at the end of the idle window, {settle + idle_seconds:g} s after the map "
          f"({len(watched)} rounds)", "<= floor + 1",
          f"game max {max(game_threads)} (min {min(game_threads)}); floor max {max(floor_threads)}",
          f"floor {max(game_threads) - max(floor_threads):+d}",
          max(game_threads) <= max(floor_threads) + 1)

    for key, what in (("idle_ticks", "CPU ticks"), ("idle_switches", "context switches")):
        game = [int(r["game"][key]) for r in watched]
        floor = [int(r["floor"][key]) for r in watched]
        t.add(f"idle: {what}, all threads, {idle_seconds:g} s without input", "0",
              f"game max {max(game)} (runs {', '.join(map(str, game))}); floor max {max(floor)}",
              "-", max(game) == 0)

    share = window["reveal_cpu_percent"]
    t.add(f"a roll's reveal: CPU / wall (median of {window['reveal_turns']:.0f} turns)",
          "<= 2 %",
          f"{share:.2f} % ({fmt(window['reveal_cpu_ms'], 2)} ms CPU of "
          f"{fmt(window['reveal_wall_ms'])} ms; worst turn {window['reveal_cpu_percent_max']:.2f} %)",
          f"{share / 2:.2f} x target", share <= 2)
    t.add(f"the same pause as {window['yields']:,.0f} event-loop yields", "report",
          f"{fmt(window['yield_pause_wall_ms'])} ms wall, {fmt(window['yield_pause_cpu_ms'])} ms "
          f"CPU ({window['yield_pause_cpu_percent']:.0f} %)",
          f"{window['yield_pause_cpu_ms'] / max(window['reveal_cpu_ms'], 1e-6):,.0f} x the "
          "reveal's CPU", None)

    layout_ms = window["layout_ms_median"]
    t.add(f"relayout: LayoutMainWindow on a live window (median of "
          f"{window['storm_layouts']:.0f} in a {window['storm_steps']:.0f}-step resize storm)",
          "<= 0.5 ms", f"{layout_ms * 1000:.1f} us (max {window['layout_ms_max'] * 1000:.0f} us)",
          f"{layout_ms / 0.5:.2f} x target", layout_ms <= 0.5)

    def micro_row(figure, name, target_ns, unit="ns", per=""):
        ns = micro[name]
        shown = f"{ns:,.1f} ns{per}" if unit == "ns" else f"{ns / 1000:,.1f} us{per}"
        if target_ns is None:
            t.add(figure, "report", shown, "-", None)
        else:
            t.add(figure, f"<= {target_ns:g} ns{per}", shown, f"{ns / target_ns:.2f} x target",
                  ns <= target_ns)

    micro_row("ComputeMainWindowLayout alone", "BM_ComputeMainWindowLayout", 1000)
    # Far below anything a player could notice, 25 times a game: a figure, not a target.
    micro_row("ScoreBoard on random full boards", "BM_ScoreBoard_RandomFull", None, per=" a board")
    # The store keeps no thread of its own while a round's end costs the window under 2 ms.
    micro_row("RecordRoundScore on the window's thread, the real store on disk, p50 (wall)",
              "BM_RecordRoundScore_IniScoreStore:p50_us", None, unit="us", per=" a call")
    micro_row("RecordRoundScore on the window's thread, the real store on disk, p99 (wall)",
              "BM_RecordRoundScore_IniScoreStore:p99_us", 2_000_000, unit="us", per=" a call")
    font = f", {font_size / 1024:,.0f} KiB of it the script font" if font_size else ""
    t.add("size: stripped executable, pictures and font inside", "report",
          f"{size / 1024:,.0f} KiB{font}", "-", None)
    return t


def cpus():
    """The processors this process may run on, as nproc counts them."""
    try:
        return len(os.sched_getaffinity(0))
    except (AttributeError, OSError):
        return os.cpu_count() or 0


def machine_note(build_dir, started):
    model = "unknown CPU"
    try:
        with open("/proc/cpuinfo") as info:
            for line in info:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    qt = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "qt6-base-dev"],
                        capture_output=True, text=True).stdout.strip() or "unknown"
    build_type = cache_value(build_dir, "CMAKE_BUILD_TYPE") or "unknown"
    return (f"{started:%Y-%m-%d %H:%M} UTC; {cpus()} CPUs (nproc), {model}; "
            f"{release()}, Linux {platform.release()}; Qt {qt}; {build_type} build; "
            "Xvfb 1280x1024x24.")


def release():
    """The distribution the figures were measured on, as /etc/os-release names it."""
    try:
        with open("/etc/os-release") as f:
            fields = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
    except OSError:
        return "unknown release"
    return fields.get("PRETTY_NAME", "unknown release").strip('"')


def load_note(load_start, load_end, records):
    """What else the machine was doing: the load averages at the start and the end of the
    run and the 1-minute figure before each round, and plainly whether that was busy."""
    def shown(load):
        return " / ".join(f"{v:.2f}" for v in load) if load else "unknown"
    ones = [r["load"] for r in records if r["load"] is not None]
    during = f"; 1-min load before the rounds {min(ones):.2f}-{max(ones):.2f}" if ones else ""
    note = (f"Load (/proc/loadavg, 1 / 5 / 15 min): {shown(load_start)} at the start, "
            f"{shown(load_end)} at the end{during}; {cpus()} CPUs.")
    peak = max([*ones, *(l[0] for l in (load_start, load_end) if l)], default=0.0)
    if peak >= max(1.0, cpus() / 4):
        note += (" **The machine was busy** (other processes held a 1-min load of up to "
                 f"{peak:.1f}): single runs vary more than on an idle machine; each round runs "
                 "the game and the floor back to back, so load that lasts longer than a round "
                 "falls on both, but load that comes and goes within seconds widens the IQR.")
    elif peak >= 1.0:
        note += f" The machine was lightly loaded (a 1-min load of up to {peak:.1f})."
    else:
        note += " The machine was otherwise idle."
    return note


def runs_note(records, settle, idle):
    """How the start-up rows were taken, and whether the order within a round mattered."""
    watched = sum(1 for r in records if r["idle"])
    note = (f"Start-up rows: {len(records)} rounds after a dropped warm-up round, each running "
            f"the game and the floor once, one after the other, the order turned round every "
            f"round; each figure is the median of the rounds' game/floor ratios, with "
            f"the interquartile range (IQR) of those ratios; the idle window ({idle:g} s) is "
            f"watched in {watched} of the rounds.")
    for key, what in (("map_ms", "Mapped"), ("paint_ms", "First paint")):
        splits = []
        for first in ("game", "floor"):
            part = [r for r in records if r["first"] == first]
            if part and all(r[n][key] >= 0 for r in part for n in ("game", "floor")):
                _, _, ratios = paired_ratios(part, key)
                splits.append(f"{statistics.median(ratios):.2f} x with the {first} first "
                              f"({len(part)} round{'s' if len(part) != 1 else ''})")
        if len(splits) == 2:
            note += f" {what} by order: {splits[0]}, {splits[1]}."
    return note


def write_docs(path, table, notes):
    block = f"{TABLE_BEGIN}\n" + "\n\n".join(notes) + f"\n\n{table.markdown()}\n{TABLE_END}"
    text = ""
    if os.path.exists(path):
        with open(path) as f:
            text = f.read()
    if TABLE_BEGIN in text and TABLE_END in text:
        head, rest = text.split(TABLE_BEGIN, 1)
        text = head + block + rest.split(TABLE_END, 1)[1]
    else:
        text = "# Benchmarks\n\nWritten by `./benchmark`.\n\n" + block + "\n"
    with open(path, "w") as f:
        f.write(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--quick", action="store_true")
    parser.add_argument("--rounds", type=int, help="paired start-up rounds after the warm-up "
                        f"(default {FULL_ROUNDS}, --quick {QUICK_ROUNDS})")
    parser.add_argument("--docs", help="Markdown file whose table to replace")
    args = parser.parse_args()
    build_dir = os.path.abspath(args.build_dir)

    if args.quick:
        rounds, settle, idle, idle_every = QUICK_ROUNDS, 0.5, 1.0, 1
    else:
        rounds, settle, idle, idle_every = FULL_ROUNDS, 2.0, 10.0, IDLE_EVERY
    if args.rounds is not None:
        if args.rounds < 1:
            parser.error("--rounds must be at least 1")
        rounds = args.rounds

    started = datetime.datetime.now(datetime.timezone.utc)
    load_start = read_load()
    server, display = start_xvfb()
    try:
        with tempfile.TemporaryDirectory(prefix="quintaro-bench-") as scratch:
            runner = Runner(build_dir, display, scratch)
            print(f"bench: start-up, memory and idle, {rounds} game/floor rounds after a "
                  f"warm-up on {display}", file=sys.stderr)
            records = startup_series(runner, rounds, settle, idle, idle_every)
            print("bench: reveal, yields and resize storm", file=sys.stderr)
            window = window_bench(runner, args.quick)
            print("bench: engine and layout (Google Benchmark)", file=sys.stderr)
            micro = micro_bench(runner, args.quick)
            size = stripped_size(runner)
    finally:
        server.terminate()
        server.wait()
    load_end = read_load()
    # Every round's figures, for a look beyond the table.
    with open(os.path.join(build_dir, "startup-rounds.json"), "w") as raw:
        json.dump(records, raw, indent=1)

    font = cache_value(build_dir, "QUINTARO_SCRIPT_FONT")
    font_size = os.path.getsize(font) if font and os.path.exists(font) else 0
    table = build_table(records, settle, idle, window, micro, size, font_size)
    notes = [f"Machine: {machine_note(build_dir, started)}", load_note(load_start, load_end, records),
             runs_note(records, settle, idle)]
    print("\n\n".join(n.replace("**", "") for n in notes) + "\n")
    print(table.plain())
    elapsed = datetime.datetime.now(datetime.timezone.utc) - started
    print(f"\nbench: measured in {elapsed.total_seconds() / 60:.1f} min", file=sys.stderr)
    if args.docs and not args.quick:
        write_docs(args.docs, table, notes)
        print(f"bench: table written to {args.docs}", file=sys.stderr)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (BenchError, subprocess.TimeoutExpired, subprocess.CalledProcessError) as error:
        print(f"bench: {error}", file=sys.stderr)
        sys.exit(1)
