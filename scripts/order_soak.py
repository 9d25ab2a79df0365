#!/usr/bin/env python3
"""Runs the order model (tst_ordermodel) for hours: many seeds, every fault kind.

Each seed plays a random site history against the real server in a network
of its own: a network of four controllers behind one link and one of two
behind the other, every fault kind (the network's losses, repeats, delays,
copies of start reports and of the old count after a start; reported and
unreported restarts; the server stopped and killed; clients dropped).  For any seed whose checkpoints diverge the script prints the
seed and the shortest history it finds that still diverges (it cuts the
history down deterministically: the prefix to the first divergent
checkpoint, then chunks and single steps removed while the divergence
stays), and keeps it in the output folder, so that

    ZYN_ORDER_HISTORY=<file> build/tests/zyn_own_network build/tests/tst_ordermodel

plays it again.  At the end it prints the counts over all seeds.

    scripts/order_soak.py --build build --seeds 40 --length 1200 --jobs 2
    scripts/order_soak.py --build build --hours 3 --first-seed 1000
    scripts/order_soak.py --build build --seed-list 60018,60026 --length 500
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import time
from concurrent.futures import FIRST_COMPLETED, ThreadPoolExecutor, wait

FAULTS = "all"  # --faults replaces it


def run_once(args, env_extra, timeout):
    """Plays one history; returns the test's JSON report (or None)."""
    with tempfile.NamedTemporaryFile(suffix=".json", delete=False) as handle:
        out = handle.name
    env = dict(os.environ)
    env.update(env_extra)
    env["ZYN_ORDER_OUT"] = out
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    # A long history takes longer than Qt Test's five minutes for one function.
    env.setdefault("QTEST_FUNCTION_TIMEOUT", str(args.timeout * 1000))
    command = [os.path.join(args.build, "tests", "zyn_own_network"), os.path.join(args.build, "tests", "tst_ordermodel"),
               "randomSiteHistories"]
    try:
        subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=timeout)
    except subprocess.TimeoutExpired:
        pass
    try:
        with open(out, encoding="utf-8") as handle:
            return json.load(handle)
    except (OSError, ValueError):
        return None
    finally:
        if os.path.exists(out):
            os.unlink(out)


AMBIGUOUS = "ambiguous: "


def verdict(divergence):
    """Its excuse, the reading a start leaves open (never an excuse), or
    "no excuse"."""
    if divergence["excuse"]:
        return divergence["excuse"]
    if divergence.get("ambiguity"):
        return AMBIGUOUS + divergence["ambiguity"]
    return "no excuse"


def failing_kinds(report):
    return sorted({(d["kind"], d["where"]) for d in report["divergences"]
                   if verdict(d) == "no excuse" and d["step"] == report["failingStep"]})


def replay(args, lines, kinds):
    """The report of the history when it still diverges the same way, else None."""
    with tempfile.NamedTemporaryFile("w", suffix=".history", delete=False, encoding="utf-8") as handle:
        handle.write("\n".join(lines) + "\n")
        path = handle.name
    try:
        report = run_once(args, {"ZYN_ORDER_HISTORY": path, "ZYN_ORDER_FAULTS": FAULTS}, args.timeout)
    finally:
        os.unlink(path)
    if report is not None and report["failingStep"] >= 0 and set(failing_kinds(report)) & set(kinds):
        return report
    return None


def shrink(args, history, kinds, report):
    """The shortest history found that still diverges (chunks, then single
    steps removed), and its report."""
    lines = [line for line in history.splitlines() if line.strip()]
    body, last = lines[:-1], lines[-1]
    trials = 0
    chunk = max(1, len(body) // 2)
    def more_trials():
        return trials < args.shrink_trials and (args.shrink_until is None or time.time() < args.shrink_until)

    while chunk >= 1 and more_trials():
        start = 0
        changed = False
        while start < len(body) and more_trials():
            candidate = body[:start] + body[start + chunk:]
            trials += 1
            replayed = replay(args, candidate + [last], kinds)
            if replayed:
                body, report = candidate, replayed
                changed = True
            else:
                start += chunk
        if not changed:
            chunk //= 2
    return body + [last], trials, report


def play_seed(args, seed):
    started = time.time()
    explain = os.path.join(args.out, "explain-%d" % seed)
    os.makedirs(explain, exist_ok=True)
    report = run_once(args, {"ZYN_ORDER_SEED": str(seed), "ZYN_ORDER_LENGTH": str(args.length),
                             "ZYN_ORDER_FAULTS": FAULTS, "ZYN_ORDER_WHOLE": "1", "ZYN_ORDER_EXPLAIN": explain},
                      args.timeout)
    if not os.listdir(explain):
        os.rmdir(explain)
    return seed, report, time.time() - started


def keep_report(out, seed, report):
    """Every seed with any divergence keeps its whole history and its report,
    so that a record can be looked at again after the run."""
    with open(os.path.join(out, "full-%d.history" % seed), "w", encoding="utf-8") as handle:
        handle.write(report["history"].rstrip("\n") + "\n")
    with open(os.path.join(out, "report-%d.json" % seed), "w", encoding="utf-8") as handle:
        json.dump(report, handle, ensure_ascii=False, indent=1)


def add(totals, tally):
    for key, value in tally.items():
        totals[key] = totals.get(key, 0) + value


def count_divergences(report, counts):
    for divergence in report["divergences"]:
        key = "%s / %s / %s" % (divergence["kind"], divergence["where"] or "-", verdict(divergence))
        counts[key] = counts.get(key, 0) + 1


def closing_note(divergences):
    """The figures a soak is judged by: a state missing is never excused."""
    def total(test):
        return sum(count for key, count in divergences.items() if test(*key.split(" / ")))
    print("genuine states missing:          %d" % total(lambda kind, where, excuse: kind == "missing"))
    print("rows missing:                    %d" % total(lambda kind, where, excuse: kind == "row missing"))
    print("divergences without excuse:      %d" % total(lambda kind, where, excuse: excuse == "no excuse"))
    print("ended states shown after unreported restarts, by reason:")
    by_reason(divergences, lambda excuse: excuse != "no excuse" and not excuse.startswith(AMBIGUOUS))
    print("ended states shown that a start leaves ambiguous (not excused), by reading:")
    by_reason(divergences, lambda excuse: excuse.startswith(AMBIGUOUS))


def by_reason(divergences, test):
    reasons = {}
    for key, count in divergences.items():
        kind, where, excuse = key.split(" / ")
        if kind == "ended shown" and test(excuse):
            reasons[excuse] = reasons.get(excuse, 0) + count
    for reason in sorted(reasons):
        print("   %-70s %d" % (reason, reasons[reason]))
    if not reasons:
        print("   none")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build")
    parser.add_argument("--seeds", type=int, default=40)
    parser.add_argument("--first-seed", type=int, default=1000)
    parser.add_argument("--seed-list", default="",
                        help="seeds joined by commas, played in that order instead of a range (to play again the "
                             "seeds an earlier soak found diverging)")
    parser.add_argument("--hours", type=float, default=0, help="run until then (seeds go on past --seeds)")
    parser.add_argument("--length", type=int, default=1200, help="steps of each history")
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--timeout", type=int, default=3600)
    parser.add_argument("--shrink-trials", type=int, default=60)
    parser.add_argument("--shrink-minutes", type=float, default=0, help="time for cutting the histories down (0: no limit)")
    parser.add_argument("--out", default="order-soak")
    parser.add_argument("--faults", default="all", help="fault kinds switched on: all, or names joined by commas")
    args = parser.parse_args()
    global FAULTS
    FAULTS = args.faults
    os.makedirs(args.out, exist_ok=True)

    began = time.time()
    deadline = began + args.hours * 3600 if args.hours > 0 else None
    totals, divergences = {}, {}
    seeds_done, failing, diverging = 0, [], {}
    listed = [int(one) for one in args.seed_list.split(",") if one.strip()]
    if listed:
        args.first_seed, args.seeds = 0, len(listed)
    seed = args.first_seed

    def more():
        if listed and seed >= len(listed):
            return False
        if deadline is not None:
            return time.time() < deadline
        return seed < args.first_seed + args.seeds

    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        running = []
        while more() or running:
            while more() and len(running) < args.jobs:
                running.append(pool.submit(play_seed, args, listed[seed] if listed else seed))
                seed += 1
            # The next seed starts as soon as any one ends: one long seed
            # must not leave the other jobs idle behind it.
            finished = next(iter(wait(running, return_when=FIRST_COMPLETED).done))
            running.remove(finished)
            number, report, took = finished.result()
            if report is None:
                print("seed %d: no report (the test did not finish)" % number, flush=True)
                failing.append(number)
                continue
            seeds_done += 1
            add(totals, report["tally"])
            count_divergences(report, divergences)
            print("seed %d: %d events, %d checkpoints, %.0f s, %s" % (
                number, report["tally"]["events"], report["tally"]["checkpoints"], took,
                "DIVERGES at step %d" % report["failingStep"] if report["failingStep"] >= 0 else "agrees"), flush=True)
            for divergence in report["divergences"]:
                if divergence["kind"] == "missing":
                    print("   genuine state missing at step %d, %s, %s" % (
                        divergence["step"], divergence["where"], divergence["state"]), flush=True)
                elif divergence.get("ambiguity"):
                    print("   ambiguous at step %d, %s, %s: %s; %s" % (
                        divergence["step"], divergence["where"], divergence["state"], divergence["ambiguity"],
                        divergence["excuseDetail"]), flush=True)
            if report["divergences"]:
                keep_report(args.out, number, report)
            if report["failingStep"] >= 0:
                failing.append(number)
                diverging[number] = report

    # The shortest histories, side by side once every seed is played.
    args.shrink_until = time.time() + args.shrink_minutes * 60 if args.shrink_minutes > 0 else None
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        shrunk = {number: pool.submit(shrink, args, report["history"], failing_kinds(report), report)
                  for number, report in diverging.items()}
        for number in sorted(shrunk):
            shortest, trials, cut = shrunk[number].result()
            path = os.path.join(args.out, "seed-%d.history" % number)
            with open(path, "w", encoding="utf-8") as handle:
                handle.write("\n".join(shortest) + "\n")
            print("seed %d diverges: %s" % (number, "; ".join("%s at %s" % k for k in failing_kinds(diverging[number]))))
            print("shortest history found (%d steps, %d trials), kept in %s; it diverges so:" % (
                len(shortest), trials, path))
            for divergence in cut["divergences"]:
                if divergence["step"] == cut["failingStep"]:
                    print("   %s %s %s" % (divergence["kind"], divergence["where"], divergence["state"]))
            print("\n".join("   " + line for line in shortest), flush=True)

    print("\n== order soak: %d seeds, %.1f minutes" % (seeds_done, (time.time() - began) / 60))
    for key in sorted(totals):
        print("%-28s %d" % (key, totals[key]))
    print("divergences (kind / where / excuse or ambiguity):")
    for key in sorted(divergences):
        print("   %-60s %d" % (key, divergences[key]))
    if not divergences:
        print("   none")
    closing_note(divergences)
    print("seeds diverging without excuse: %s" % (", ".join(map(str, sorted(failing))) or "none"))
    return 1 if failing else 0


if __name__ == "__main__":
    sys.exit(main())
