#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs every benchmark of a release build, prints one table and writes it as JSON.

  run_bench.py --build BUILD_DIR [--out bench/results.json] [--only PART...]

The Google Benchmark programs report the median of their repetitions with
the smallest and largest value; the whole-process figures (GUI and
corvane-cli over a minute of scanning) are run here, several times, and
measured with wait4's resource usage. Nothing here judges a time.
"""
import argparse
import datetime
import json
import os
import platform
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

# Environment knobs, for a quicker run while working on the benchmarks.
PROCESS_SECONDS = float(os.environ.get("CORVANE_BENCH_SECONDS", "60"))
PROCESS_RUNS = int(os.environ.get("CORVANE_BENCH_PROCESS_RUNS", "3"))
SCENARIO = "home-av"

# The Google Benchmark programs and what each row takes from them:
# (figure, label, program, benchmark run name, field, unit, bound field, bound kind)
# field "real_time"/"cpu_time" or a counter; bound kind "floor" (a time the
# waits cannot go below), "limit" (the round trips and deadlines the figure
# needs at the least), "ceiling" (a rate the work cannot go above) or
# "target" (the most the figure should come to).
ROWS = [
    (1, "first complete list, in-process wire", "bench_scan",
     "BM_FirstListInProcess/iterations:1/repeats:7/manual_time", "real_time", "ms", "limit_ms", "limit"),
    (1, "  of which engine start (first full step)", "bench_scan",
     "BM_FirstListInProcess/iterations:1/repeats:7/manual_time", "step_ms", "ms", "step_limit_ms", "limit"),
    (1, "  of which the rate tick (phase 3)", "bench_scan",
     "BM_FirstListInProcess/iterations:1/repeats:7/manual_time", "rate_tick_ms", "ms", "rate_floor_ms", "floor"),
    (1, "  closing the cards (in every full step)", "bench_scan",
     "BM_FirstListInProcess/iterations:1/repeats:7/manual_time", "close_ms", "ms", None, None),
    (1, "  opening the cards (in every full step)", "bench_scan",
     "BM_FirstListInProcess/iterations:1/repeats:7/manual_time", "open_ms", "ms", None, None),
    (1, "first complete list, veth + corvane-sim", "bench_scan",
     "BM_FirstListOverVeth/iterations:1/repeats:7/manual_time", "real_time", "ms", "limit_ms", "limit"),
    (1, "  of which engine start (first full step)", "bench_scan",
     "BM_FirstListOverVeth/iterations:1/repeats:7/manual_time", "step_ms", "ms", "step_limit_ms", "limit"),
    (1, "  of which the rate tick (phase 3)", "bench_scan",
     "BM_FirstListOverVeth/iterations:1/repeats:7/manual_time", "rate_tick_ms", "ms", "rate_floor_ms", "floor"),
    (1, "  closing the cards (in every full step)", "bench_scan",
     "BM_FirstListOverVeth/iterations:1/repeats:7/manual_time", "close_ms", "ms", None, None),
    (1, "  opening the cards (in every full step)", "bench_scan",
     "BM_FirstListOverVeth/iterations:1/repeats:7/manual_time", "open_ms", "ms", None, None),
    (2, "full scan step, 1 card", "bench_scan",
     "BM_FullScanStep/cards:1/iterations:3/repeats:7/real_time", "real_time", "ms", "limit_ms", "limit"),
    (2, "full scan step, 2 cards", "bench_scan",
     "BM_FullScanStep/cards:2/iterations:3/repeats:7/real_time", "real_time", "ms", "limit_ms", "limit"),
    (2, "full scan step, 8 cards", "bench_scan",
     "BM_FullScanStep/cards:8/iterations:3/repeats:7/real_time", "real_time", "ms", "limit_ms", "limit"),
    (2, "full scan step, Turbo adapter", "bench_scan",
     "BM_FullScanStepTurbo/iterations:3/repeats:7/real_time", "real_time", "ms", "limit_ms", "limit"),
    (2, "full scan step, 1 card, veth + corvane-sim", "bench_scan",
     "BM_FullScanStepOverVeth/iterations:3/repeats:7/real_time", "real_time", "ms", "limit_ms", "limit"),
    (2, "  one round trip over veth (get version, corvane-sim)", "bench_scan",
     "BM_FullScanStepOverVeth/iterations:3/repeats:7/real_time", "round_trip_ms", "ms", None, None),
    (2, "  processor time, 1 card", "bench_scan",
     "BM_FullScanStep/cards:1/iterations:3/repeats:7/real_time", "cpu_time", "ms", None, None),
    (2, "  processor time, 2 cards", "bench_scan",
     "BM_FullScanStep/cards:2/iterations:3/repeats:7/real_time", "cpu_time", "ms", None, None),
    (2, "  processor time, 8 cards", "bench_scan",
     "BM_FullScanStep/cards:8/iterations:3/repeats:7/real_time", "cpu_time", "ms", None, None),
    (2, "one scan cycle (period 30), 1 card", "bench_scan",
     "BM_ScanCycle/iterations:1/repeats:3/manual_time", "real_time", "ms", "floor_ms", "floor"),
    (2, "one scan cycle under a flood of replies to the card, 1 card", "bench_scan",
     "BM_ScanCycleFlooded/iterations:1/repeats:3/manual_time", "real_time", "ms", "limit_ms", "limit"),
    (2, "  the same cycle without the flood", "bench_scan",
     "BM_ScanCycleFlooded/iterations:1/repeats:3/manual_time", "quiet_ms", "ms", None, None),
    (2, "  flood frames per second", "bench_scan",
     "BM_ScanCycleFlooded/iterations:1/repeats:3/manual_time", "flood_per_s", "/s", None, None),
    (2, "GUI thread blocked, longest in one cycle", "bench_gui",
     "BM_GuiLongestBlock/iterations:1/repeats:3/manual_time", "real_time", "ms", "floor_ms", "floor"),
    (2, "  scan tick, longest in one cycle", "bench_gui",
     "BM_GuiLongestBlock/iterations:1/repeats:3/manual_time", "longest_tick_ms", "ms", "floor_ms", "floor"),
    (2, "GUI thread blocked during wrong Turbo password (3 forms)", "bench_gui",
     "BM_PrivacyOperationBlock/operation:0/iterations:1/repeats:3/manual_time", "real_time", "ms", None, None),
    (2, "  the operation itself", "bench_gui",
     "BM_PrivacyOperationBlock/operation:0/iterations:1/repeats:3/manual_time", "operation_ms", "ms", None, None),
    (2, "GUI thread blocked during right Turbo password typed lower-case", "bench_gui",
     "BM_PrivacyOperationBlock/operation:1/iterations:1/repeats:3/manual_time", "real_time", "ms", None, None),
    (2, "  the operation itself", "bench_gui",
     "BM_PrivacyOperationBlock/operation:1/iterations:1/repeats:3/manual_time", "operation_ms", "ms", None, None),
    (2, "GUI thread blocked during HomePlug 1.0 add, wrong password", "bench_gui",
     "BM_PrivacyOperationBlock/operation:2/iterations:1/repeats:3/manual_time", "real_time", "ms", None, None),
    (2, "  the operation itself", "bench_gui",
     "BM_PrivacyOperationBlock/operation:2/iterations:1/repeats:3/manual_time", "operation_ms", "ms", None, None),
    (2, "GUI thread blocked during AV add", "bench_gui",
     "BM_PrivacyOperationBlock/operation:3/iterations:1/repeats:3/manual_time", "real_time", "ms", None, None),
    (2, "  the operation itself", "bench_gui",
     "BM_PrivacyOperationBlock/operation:3/iterations:1/repeats:3/manual_time", "operation_ms", "ms", None, None),
    (2, "GUI thread blocked during Set Local Device Only, AV", "bench_gui",
     "BM_PrivacyOperationBlock/operation:4/iterations:1/repeats:3/manual_time", "real_time", "ms", None, None),
    (2, "  the operation itself", "bench_gui",
     "BM_PrivacyOperationBlock/operation:4/iterations:1/repeats:3/manual_time", "operation_ms", "ms", None, None),
    (2, "GUI thread blocked during Set All Devices, AV (3 devices)", "bench_gui",
     "BM_PrivacyOperationBlock/operation:5/iterations:1/repeats:3/manual_time", "real_time", "ms", None, None),
    (2, "  the operation itself", "bench_gui",
     "BM_PrivacyOperationBlock/operation:5/iterations:1/repeats:3/manual_time", "operation_ms", "ms", None, None),
    (6, "Link page: Refresh to a drawn tone-map plot", "bench_gui",
     "BM_LinkPageRefresh/iterations:1/repeats:7/manual_time", "real_time", "ms", "limit_ms", "floor"),
    (6, "  round trips the reading needed", "bench_gui",
     "BM_LinkPageRefresh/iterations:1/repeats:7/manual_time", "round_trips", "", None, None),
    (6, "  one round trip (get version, local adapter)", "bench_gui",
     "BM_LinkPageRefresh/iterations:1/repeats:7/manual_time", "round_trip_ms", "ms", None, None),
    (7, "interface thread, longest gap: 60 s of scanning, home-av", "bench_gui",
     "BM_InterfaceThreadScanning/iterations:1/repeats:3/manual_time", "real_time", "ms", "target_ms", "target"),
    (7, "interface thread, longest gap: a wrong Turbo password", "bench_gui",
     "BM_InterfaceThreadDuring/operation:0/iterations:1/repeats:3/manual_time", "real_time", "ms", "target_ms", "target"),
    (7, "  a wrong Turbo password: click to effect", "bench_gui",
     "BM_InterfaceThreadDuring/operation:0/iterations:1/repeats:3/manual_time", "operation_ms", "ms", None, None),
    (7, "interface thread, longest gap: an AV add", "bench_gui",
     "BM_InterfaceThreadDuring/operation:1/iterations:1/repeats:3/manual_time", "real_time", "ms", "target_ms", "target"),
    (7, "  an AV add: click to effect", "bench_gui",
     "BM_InterfaceThreadDuring/operation:1/iterations:1/repeats:3/manual_time", "operation_ms", "ms", None, None),
    (7, "interface thread, longest gap: Set All Devices", "bench_gui",
     "BM_InterfaceThreadDuring/operation:2/iterations:1/repeats:3/manual_time", "real_time", "ms", "target_ms", "target"),
    (7, "  Set All Devices: click to effect", "bench_gui",
     "BM_InterfaceThreadDuring/operation:2/iterations:1/repeats:3/manual_time", "operation_ms", "ms", None, None),
    (7, "interface thread, longest gap: AV upgrade, 300,000 B image", "bench_gui",
     "BM_InterfaceThreadDuring/operation:3/iterations:1/repeats:3/manual_time", "real_time", "ms", "target_ms", "target"),
    (7, "  the upgrade: click to effect", "bench_gui",
     "BM_InterfaceThreadDuring/operation:3/iterations:1/repeats:3/manual_time", "operation_ms", "ms", None, None),
    (4, "AV upgrade, 300,000 B image + 7,992 B block", "bench_upgrade",
     "BM_AvUpgrade/iterations:1/repeats:5/manual_time", "real_time", "ms", "limit_ms", "limit"),
    (4, "Turbo upgrade, 100,000 B image + 960 B config", "bench_upgrade",
     "BM_TurboUpgrade/iterations:1/repeats:5/manual_time", "real_time", "ms", "floor_ms", "floor"),
    (5, "NMK derivations", "bench_core",
     "BM_DeriveNetworkMembershipKey/repeats:7", "items_per_second", "/s", "BM_ChainedSha256Floor/repeats:7", "ceiling"),
    (5, "DAK derivations", "bench_core",
     "BM_DeriveDeviceAccessKey/repeats:7", "items_per_second", "/s", "BM_ChainedSha256Floor/repeats:7", "ceiling"),
    (5, "HomePlug 1.0 key derivations", "bench_core",
     "BM_DeriveHomePlug1Key/repeats:7", "items_per_second", "/s", "BM_ChainedMd5Floor/repeats:7", "ceiling"),
    (5, "decodeAvMessage, get version (0xA001)", "bench_core",
     "BM_DecodeGetVersion/repeats:7", "items_per_second", "/s", None, None),
    (5, "decodeAvMessage, network info (0xA039)", "bench_core",
     "BM_DecodeNetworkInfo/repeats:7", "items_per_second", "/s", None, None),
    (5, "decodeAvMessage, config block (0xA059)", "bench_core",
     "BM_DecodeConfigBlock/repeats:7", "items_per_second", "/s", None, None),
    (5, "decodeAvMessage, the three in turn", "bench_core",
     "BM_DecodeMix/repeats:7", "items_per_second", "/s", None, None),
]

PROGRAMS = ["bench_core", "bench_scan", "bench_gui", "bench_upgrade"]
TO_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


def log(text):
    print(text, file=sys.stderr, flush=True)


def run_program(build, name, logs):
    """One Google Benchmark program: its entries by (run name, aggregate), or the reason it did not run."""
    path = os.path.join(build, "bench", name)
    if not os.path.exists(path):
        return None, f"{name} not built"
    out = os.path.join(logs, name + ".json")
    log(f"== {name}")
    with open(os.path.join(logs, name + ".log"), "w") as console:
        code = subprocess.call([path, "--benchmark_out=" + out, "--benchmark_out_format=json"],
                               stdout=console, stderr=subprocess.STDOUT, cwd=logs,
                               env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    if not os.path.exists(out):
        return None, f"{name} failed (exit {code})"
    entries = {}
    for b in json.load(open(out))["benchmarks"]:
        key = (b.get("run_name", b["name"]), b.get("aggregate_name", ""))
        entries[key] = b
    return entries, None


def value_of(entry, field):
    if field in ("real_time", "cpu_time"):
        return entry[field] * TO_MS[entry["time_unit"]]
    return entry.get(field)


def bench_row(results, row):
    figure, label, program, run, field, unit, bound_field, bound_kind = row
    entries, problem = results[program]
    # An indented label is a part of the row above it.
    out = {"figure": figure, "label": label.strip(), "part": label.startswith(" "), "unit": unit,
           "bound_kind": bound_kind, "run": run, "field": field}
    if entries is None:
        return dict(out, note=problem)
    median = entries.get((run, "median"))
    if median is None:
        skipped = [e for (r, _), e in entries.items() if r.startswith(run.split("/")[0])]
        message = skipped[0].get("error_message", "skipped") if skipped else "not run"
        return dict(out, note=message)
    out.update(median=value_of(median, field), min=value_of(entries[(run, "min")], field),
               max=value_of(entries[(run, "max")], field), runs=int(median.get("repetitions", 0)))
    if bound_kind in ("floor", "limit", "target"):
        out["bound"] = median.get(bound_field)
    elif bound_kind == "ceiling":
        ceiling = entries.get((bound_field, "median"))
        out["bound"] = ceiling and ceiling.get("items_per_second")
    return out


def measure_process(command, cwd, env, seconds):
    """Runs a program (stopped with SIGTERM after `seconds` when given): wall, processor time, peak memory."""
    start = time.monotonic()
    child = subprocess.Popen(command, cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if seconds is not None:
        deadline = start + seconds
        while child.poll() is None and time.monotonic() < deadline:
            time.sleep(0.1)
        if child.returncode is None:
            child.send_signal(signal.SIGTERM)
    _, status, usage = os.wait4(child.pid, 0)
    child.returncode = os.waitstatus_to_exitcode(status)
    return {"wall_s": time.monotonic() - start, "cpu_s": usage.ru_utime + usage.ru_stime,
            "peak_mib": usage.ru_maxrss / 1024.0}


def working_folder(parent):
    """A fresh working folder seeded with the maker's files, as the demo uses."""
    folder = tempfile.mkdtemp(prefix="work-", dir=parent)
    for name in os.listdir(os.path.join(ROOT, "data")):
        source = os.path.join(ROOT, "data", name)
        if os.path.isfile(source):
            shutil.copy(source, folder)
    return folder


def process_rows(build, logs, cycle_ms):
    """The GUI runs for the whole time and is then stopped; the CLI scans as many cycles as fit in it."""
    cycles = max(1, round(PROCESS_SECONDS * 1000.0 / cycle_ms)) if cycle_ms else None
    gui = os.path.join(build, "ui", "corvane")
    cli = os.path.join(build, "cli", "corvane-cli")
    programs = [
        ("GUI", gui, lambda work: [gui, "--simulate", SCENARIO], PROCESS_SECONDS, ""),
        ("corvane-cli", cli,
         lambda work: [cli, "--workdir", work, "--simulate", SCENARIO, "scan", "--cycles", str(cycles)],
         None, f", --cycles {cycles}"),
    ]
    rows = []
    for name, path, command, seconds, detail in programs:
        label = f"{name}, {PROCESS_SECONDS:.0f} s of scanning on {SCENARIO}"
        if not os.path.exists(path):
            rows.append({"figure": 3, "label": label, "note": f"{os.path.relpath(path, build)} not built"})
            continue
        if seconds is None and cycles is None:
            rows.append({"figure": 3, "label": label, "note": "no scan cycle time to size the run"})
            continue
        runs = []
        for i in range(PROCESS_RUNS):
            work = working_folder(logs)
            runtime = tempfile.mkdtemp(prefix="runtime-", dir=logs)  # its own single-copy lock
            env = dict(os.environ, QT_QPA_PLATFORM="offscreen", CORVANE_SCRIPTED_UI="1", XDG_RUNTIME_DIR=runtime)
            log(f"== {name} run {i + 1}/{PROCESS_RUNS}")
            runs.append(measure_process(command(work), work, env, seconds))
        wall = statistics.median(r["wall_s"] for r in runs)
        for field, what, unit in (("cpu_s", "processor time", "s"), ("peak_mib", "peak memory", "MiB")):
            values = [r[field] for r in runs]
            rows.append({"figure": 3, "label": f"{label}: {what}", "unit": unit, "bound_kind": None,
                         "median": statistics.median(values), "min": min(values), "max": max(values),
                         "runs": len(runs), "wall_s": wall, "note": f"wall {wall:.1f} s{detail}"})
    return rows


def number(value, unit):
    if value is None:
        return "—"
    if unit == "/s":
        return f"{value:,.0f}/s" if value < 1e5 else f"{value / 1e6:,.2f} M/s"
    if unit == "ms" and value >= 10000:
        return f"{value / 1000:,.2f} s"
    if value < 1:
        return f"{value:.2f} {unit}"
    return f"{value:,.1f} {unit}" if value < 100 else f"{value:,.0f} {unit}"


def gap(row):
    median, bound = row.get("median"), row.get("bound")
    if median is None or not bound:
        return "—"
    if row["bound_kind"] in ("floor", "limit", "target"):
        sign = "+" if median >= bound else "−"
        return f"{sign}{number(abs(median - bound), row['unit'])} ({median / bound:.2f}×)"
    return f"{bound / median:.2f}× below"


def add_before(rows, path):
    """The median of the same row in an earlier run (results-before.json), to compare against."""
    if not os.path.exists(path):
        return
    with open(path) as f:
        earlier = {(r["figure"], r["label"], r.get("part")): r.get("median") for r in json.load(f)["rows"]}
    for r in rows:
        r["before"] = earlier.get((r["figure"], r["label"], r.get("part")))


def previous_rows(path):
    """The rows of an earlier results file by benchmark run and field, and by figure, label
    and the label's turn among its equals (files older than the run names have only those),
    to keep the rows not run again."""
    if not os.path.exists(path):
        return {}
    with open(path) as f:
        old = json.load(f)["rows"]
    kept = {}
    for r, key in zip(old, label_keys(old)):
        kept[key] = r
        if "run" in r:
            kept[(r["run"], r["field"])] = r
    return kept


def label_keys(rows):
    """(figure, label, part, turn) of each row: labels repeat ("of which engine start")."""
    seen = {}
    keys = []
    for r in rows:
        key = (r["figure"], r["label"], r.get("part"))
        seen[key] = seen.get(key, 0) + 1
        keys.append(key + (seen[key],))
    return keys


def table(rows):
    lines = ["| # | measurement | median | before | spread (min – max) | floor / limit / ceiling / target | gap | note |",
             "|---|---|---|---|---|---|---|---|"]
    for r in rows:
        unit = r.get("unit", "")
        label = ("↳ " if r.get("part") else "") + r["label"]
        if "median" in r:
            spread = f"{number(r['min'], unit)} – {number(r['max'], unit)}"
            bound = number(r.get("bound"), unit) if r.get("bound_kind") else "—"
            lines.append(f"| {r['figure']} | {label} | {number(r['median'], unit)} | "
                         f"{number(r.get('before'), unit)} | {spread} | "
                         f"{bound} | {gap(r)} | {r.get('note', '')} |")
        else:
            lines.append(f"| {r['figure']} | {label} | — | {number(r.get('before'), unit)} | — | — | — | "
                         f"{r.get('note', '')} |")
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--out", default=os.path.join(HERE, "results.json"))
    parser.add_argument("--only", nargs="+", metavar="PART", choices=PROGRAMS + ["processes"],
                        help="run only these programs (and \"processes\" for figure 3)")
    args = parser.parse_args()
    wanted = set(args.only or PROGRAMS + ["processes"])
    build = os.path.abspath(args.build)
    load = os.getloadavg()[0]  # the figures move with what else the machine runs
    logs = os.path.join(build, "bench-runs")
    shutil.rmtree(logs, ignore_errors=True)
    os.makedirs(logs)

    results = {name: run_program(build, name, logs) if name in wanted else (None, "not asked for")
               for name in PROGRAMS}
    # With --only the rows of the programs not run stay as the last run left them.
    kept = previous_rows(args.out) if args.only else {}
    rows = []
    ordered = sorted(ROWS, key=lambda row: row[0])  # as the results file lists them
    turns = label_keys([{"figure": r[0], "label": r[1].strip(), "part": r[1].startswith(" ")} for r in ordered])
    for row, turn in zip(ordered, turns):
        old = kept.get((row[3], row[4])) or kept.get(turn)
        rows.append(old if row[2] not in wanted and old else bench_row(results, row))
    cycle = next((r.get("median") for r in rows if r["label"].startswith("one scan cycle")), None)
    if "processes" in wanted:
        rows += process_rows(build, logs, cycle)
    else:
        rows += [r for r in kept.values() if r["figure"] == 3 and "run" not in r]
    rows.sort(key=lambda r: r["figure"])
    add_before(rows, os.path.join(HERE, "results-before.json"))

    print(table(rows))
    report = {
        "generated": datetime.datetime.now(datetime.timezone.utc).isoformat(timespec="seconds"),
        "machine": {"host": platform.node(), "processors": os.cpu_count(), "kernel": platform.release(),
                    "root": os.geteuid() == 0, "load_average_at_start": load},
        "process_seconds": PROCESS_SECONDS,
        "rows": rows,
    }
    with open(args.out, "w") as f:
        json.dump(report, f, indent=2)
        f.write("\n")
    log(f"Wrote {args.out}")


if __name__ == "__main__":
    main()
