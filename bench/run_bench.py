#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs every benchmark of the game against its target and prints one table.

The whole-process figures (start-up, memory, idle) come from bench_start_probe, run on the
game and on the floor in turn under one private Xvfb; the reveal, the counted-yield pause and
the resize storm from bench_window; the engine and the pure layout from bench_micro (Google
Benchmark); the size from a stripped copy of the executable.

    run_bench.py --build-dir DIR [--quick] [--docs FILE]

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


def startup_series(runner, pairs, settle, idle):
    probe = runner.exe("bench", "bench_start_probe")
    programs = {"game": runner.exe("app", "quintaro"), "floor": runner.exe("bench", "bench_floor")}
    # Window coordinates of a pixel that both paint table green and no control covers.
    probe_args = ["--settle", str(settle), "--idle", str(idle), "--probe", "400,300",
                  "--colour", "008000"]
    samples = {"game": [], "floor": []}
    for round_ in range(pairs + 1):  # round 0 warms the server, the caches and the disk
        for name in ("game", "floor"):
            out = runner.run([probe, *probe_args, "--", programs[name]], timeout=120)
            if round_ > 0:
                samples[name].append(parse_pairs(out))
    return samples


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


def spread(values, digits=1, unit=""):
    return (f"{fmt(statistics.median(values), digits)}{unit} "
            f"({fmt(min(values), digits)}-{fmt(max(values), digits)})")


class Table:
    def __init__(self):
        self.rows = []

    def add(self, figure, target, measured, ratio, met):
        verdict = "-" if met is None else ("yes" if met else "**no**")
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


def versus_floor(table, figure, samples, key, target_ratio, digits=1, unit=" ms", scale=1.0):
    game = [s[key] * scale for s in samples["game"]]
    floor = [s[key] * scale for s in samples["floor"]]
    ratio = statistics.median(game) / statistics.median(floor)
    target = f"<= {target_ratio} x floor" if target_ratio else "report"
    table.add(figure, target,
              f"game {spread(game, digits, unit)}; floor {spread(floor, digits, unit)}",
              f"{ratio:.2f} x floor", ratio <= target_ratio if target_ratio else None)


def build_table(samples, idle_seconds, window, micro, size, font_size):
    t = Table()
    pairs = len(samples["game"])
    versus_floor(t, f"start-up to the window mapped (median, min-max of {pairs})", samples,
                 "map_ms", 1.2)
    if all(s["paint_ms"] >= 0 for s in samples["game"] + samples["floor"]):
        versus_floor(t, "start-up to the first paint (probe pixel turns table green)", samples,
                     "paint_ms", 1.2)
    else:
        t.add("start-up to the first paint", "<= 1.2 x floor", "not seen in every run", "-", False)
    versus_floor(t, "memory: VmRSS 2 s after the map", samples, "rss_kb", 1.15, 1, " MiB",
                 1 / 1024)
    versus_floor(t, "memory: VmHWM 2 s after the map", samples, "hwm_kb", None, 1, " MiB",
                 1 / 1024)

    game_libs = statistics.median(s["libraries"] for s in samples["game"])
    floor_libs = statistics.median(s["libraries"] for s in samples["floor"])
    t.add("shared libraries mapped", "<= floor + 4",
          f"game {game_libs:.0f}; floor {floor_libs:.0f}", f"floor {game_libs - floor_libs:+.0f}",
          game_libs <= floor_libs + 4)

    for key, what in (("idle_ticks", "CPU ticks"), ("idle_switches", "context switches")):
        game = [int(s[key]) for s in samples["game"]]
        floor = [int(s[key]) for s in samples["floor"]]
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
    micro_row("RecordRoundScore, QSettings INI file on disk (wall)", "BM_RecordRoundScore_QSettingsStore",
              None, unit="us", per=" a call")
    font = f", {font_size / 1024:,.0f} KiB of it the script font" if font_size else ""
    t.add("size: stripped executable, pictures and font inside", "report",
          f"{size / 1024:,.0f} KiB{font}", "-", None)
    return t


def machine_note(build_dir):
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
    return (f"{datetime.date.today().isoformat()}; {os.cpu_count()} CPUs (nproc), {model}; "
            f"Linux {platform.release()}; Qt {qt}; {build_type} build; Xvfb 1280x1024x24.")


def write_docs(path, table, note):
    block = f"{TABLE_BEGIN}\nMachine: {note}\n\n{table.markdown()}\n{TABLE_END}"
    text = ""
    if os.path.exists(path):
        with open(path) as f:
            text = f.read()
    if TABLE_BEGIN in text and TABLE_END in text:
        head, rest = text.split(TABLE_BEGIN, 1)
        text = head + block + rest.split(TABLE_END, 1)[1]
    else:
        text = "# Benchmarks\n\nWritten by `./bench`.\n\n" + block + "\n"
    with open(path, "w") as f:
        f.write(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--quick", action="store_true")
    parser.add_argument("--docs", help="Markdown file whose table to replace")
    args = parser.parse_args()
    build_dir = os.path.abspath(args.build_dir)

    pairs, settle, idle = (1, 0.5, 1.0) if args.quick else (10, 2.0, 10.0)
    server, display = start_xvfb()
    try:
        with tempfile.TemporaryDirectory(prefix="quintaro-bench-") as scratch:
            runner = Runner(build_dir, display, scratch)
            print(f"bench: start-up, memory and idle, {pairs} game/floor pairs after a warm-up "
                  f"on {display}", file=sys.stderr)
            samples = startup_series(runner, pairs, settle, idle)
            print("bench: reveal, yields and resize storm", file=sys.stderr)
            window = window_bench(runner, args.quick)
            print("bench: engine and layout (Google Benchmark)", file=sys.stderr)
            micro = micro_bench(runner, args.quick)
            size = stripped_size(runner)
    finally:
        server.terminate()
        server.wait()

    font = cache_value(build_dir, "QUINTARO_SCRIPT_FONT")
    font_size = os.path.getsize(font) if font and os.path.exists(font) else 0
    table = build_table(samples, idle, window, micro, size, font_size)
    note = machine_note(build_dir)
    print(f"Machine: {note}\n")
    print(table.plain())
    if args.docs and not args.quick:
        write_docs(args.docs, table, note)
        print(f"\nbench: table written to {args.docs}", file=sys.stderr)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (BenchError, subprocess.TimeoutExpired, subprocess.CalledProcessError) as error:
        print(f"bench: {error}", file=sys.stderr)
        sys.exit(1)
