#!/usr/bin/env python3
"""Whole-process figures of an analysis, side by side with Webalizer (Debian's `webalizer`).

    bench/peer_compare.py [--build build-rel] [--work DIR] [--pairs 5] [--lines 1000000]
                          [--only peer,shares,bigday,before] [--big-lines 1000000,5000000]
                          [--before OLD_ANALYSE_LOG] [--year-lines 11000000]
                          [--peer-logs w3c,combined,modern,modern-w3c] [--year-reports]

Generates the logs once into DIR (tests/tools/gen_analysis_log.py: W3C and combined logs of
--lines lines over 7 days in both mixes, and one-day W3C logs of --big-lines lines), installs
Webalizer when it is missing, and prints one table per comparison:

  peer    our analysis (build/bench/analyse_log, all families, every day table written to a
          fresh kovra.db) against Webalizer on the same file, in pairs of runs whose order
          alternates; the ratios are the medians of the pairs' ratios (ours / Webalizer's) of
          wall and of processor seconds. The logs: W3C and combined of the classic mix (many
          pages with per-item queries, new addresses each day, older browsers), and combined
          and W3C of the modern mix (about 5,000 pages, 7,000 addresses in all, today's
          browsers, https referrers). --peer-logs picks among w3c,combined,modern,modern-w3c.
  shares  the default run against `--shares 1` on the W3C log, paired the same way.
  bigday  one day of each --big-lines size: lines per second against the 7-day W3C log.
  before  with --before (a copy of an earlier analyse_log; it reads the data of --build):
          this build against that binary on the W3C and the combined log and on one W3C
          day of --lines lines, paired the same way; only when asked for with --only. With
          --year-lines N also a combined log of N lines over the 365 days of last year (the
          analysis takes no day after tomorrow, so the year must lie in the past). With
          --year-reports this build then analyses the year once more into DIR/year-home and
          times every report of the year (bench/report_timings, 3 builds each, the median) and
          the first showing of the three slowest in a fresh program (bench/open_report, from
          the period group's "查询" to the report window's first paint).

After the tables it prints the efficiency aims it has figures for, each with the figure and
"met" or "not met": on the classic combined log processor time at most Webalizer's, wall at
most 0.35 of Webalizer's and a peak of at most 100 MiB; the 1M-line day's peak at most 120 MiB
(the day of --lines lines of `before`, else the 1M-line day of `bigday`); bytes written at most
1.5 times the final database and the database at most 100 MB (our runs of the 1M-line logs:
"File system outputs" of /usr/bin/time, the size of kovra.db after the run); the year at most
0.75 of the --before binary's wall and processor time; every report of the year within 0.5 s.
A ratio counts only when the load average was below 1 before the runs (they lift it themselves).

Build the benchmark in Release first:
    cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release && cmake --build build-rel --target analyse_log

Times are wall-clock seconds from /usr/bin/time -v (medians), with its peak resident memory
and the CPU seconds (user + system) of the whole process. The
machine should be quiet: other work on it shows as noise in the ratios (repeat with more
pairs when the spread is wide). The load average is printed before and after the runs.
"""
import argparse
import datetime
import os
import re
import shutil
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
GEN = os.path.join(ROOT, "tests", "tools", "gen_analysis_log.py")


def timed(cmd, cwd=None):
    """Wall seconds, peak resident MiB, user+system seconds and bytes written of one run."""
    out = subprocess.run(["/usr/bin/time", "-v"] + cmd, cwd=cwd, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, text=True)
    if out.returncode != 0:
        sys.exit("failed (%d): %s\n%s" % (out.returncode, " ".join(cmd), out.stderr[-2000:]))
    text = out.stderr
    wall = re.search(r"Elapsed \(wall clock\) time \(h:mm:ss or m:ss\): (\S+)", text).group(1)
    parts = [float(p) for p in wall.split(":")]
    seconds = parts[-1] + 60 * parts[-2] + (3600 * parts[-3] if len(parts) > 2 else 0)
    peak = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", text).group(1)) / 1024
    cpu = float(re.search(r"User time \(seconds\): (\S+)", text).group(1)) + \
        float(re.search(r"System time \(seconds\): (\S+)", text).group(1))
    written = int(re.search(r"File system outputs: (\d+)", text).group(1)) * 512
    return seconds, peak, cpu, written


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def ensure_webalizer():
    if shutil.which("webalizer"):
        return
    print("installing webalizer ...", flush=True)
    subprocess.run(["apt-get", "install", "-y", "webalizer"], check=True, stdout=subprocess.DEVNULL)


def ensure_log(path, *args):
    if not os.path.exists(path):
        print("writing", path, "...", flush=True)
        subprocess.run([sys.executable, GEN, path] + list(args), check=True, stdout=subprocess.DEVNULL)
    return path


class Runner:
    def __init__(self, build, work):
        self.analyse = os.path.join(build, "bench", "analyse_log")
        self.data = os.path.join(build, "bin")
        if not os.path.exists(self.analyse):
            sys.exit("no %s: build the benchmarks first (cmake --build %s --target analyse_log)" % (self.analyse, build))
        self.work = work
        self.home = os.path.join(work, "home")
        self.peer_out = os.path.join(work, "webalizer")
        self.peer_conf = os.path.join(work, "webalizer.conf")
        open(self.peer_conf, "w").close()  # Webalizer's defaults, not the system's site settings

    def ours(self, log, *extra, binary=None, home=None):
        home = home or self.home
        shutil.rmtree(home, ignore_errors=True)
        os.makedirs(home)
        # analyse_log takes these from --home before its own build's: a binary copied out of
        # its build tree (--before) finds none of its own and would run without the IP table.
        for name in ("ip.dbf", "rur.ini", "schema.sql"):
            shutil.copy(os.path.join(self.data, name), home)
        result = timed([binary or self.analyse, "--home", home] + list(extra) + [log])
        database = os.path.join(home, "kovra.db")
        return result + (os.path.getsize(database) if os.path.exists(database) else 0,)

    def peer(self, log, fmt):
        shutil.rmtree(self.peer_out, ignore_errors=True)
        os.makedirs(self.peer_out)
        return timed(["webalizer", "-c", self.peer_conf, "-Q", "-F", fmt, "-o", self.peer_out, log])


def paired(pairs, first, second):
    """Runs the two in alternating order; returns both series, the pairs' wall ratios and
    their processor ratios."""
    a, b, ratios, cpu_ratios = [], [], [], []
    for i in range(pairs):
        if i % 2 == 0:
            ra, rb = first(), second()
        else:
            rb, ra = second(), first()
        a.append(ra)
        b.append(rb)
        ratios.append(ra[0] / rb[0])
        cpu_ratios.append(ra[2] / max(rb[2], 0.01))
        print("  pair %d: %.2f s / %.2f s = %.3f, CPU %.2f s / %.2f s = %.3f, peak %.0f / %.0f MiB" % (
            i + 1, ra[0], rb[0], ratios[-1], ra[2], rb[2], cpu_ratios[-1], ra[1], rb[1]), flush=True)
    return a, b, ratios, cpu_ratios


SERIES = {}  # (kind, name) -> (ours, other, wall ratios, CPU ratios) of the pairs


def row(kind, name, lines, ours, other, ratios, cpu_ratios):
    SERIES[(kind, name)] = (ours, other, ratios, cpu_ratios)
    return (kind, name, med(ours, 0), med(other, 0), statistics.median(ratios), lines / med(ours, 0),
            med(ours, 1), med(other, 1), med(ours, 2), med(other, 2), statistics.median(cpu_ratios))


def med(series, i):
    return statistics.median(r[i] for r in series)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=os.path.join(ROOT, "build-rel"))
    ap.add_argument("--work", default=os.path.join(ROOT, "build-rel", "peer"))
    ap.add_argument("--pairs", type=int, default=5)
    ap.add_argument("--lines", type=int, default=1000000)
    ap.add_argument("--big-lines", default="1000000,5000000")
    ap.add_argument("--only", default="peer,shares,bigday")
    ap.add_argument("--peer-logs", default="w3c,combined,modern,modern-w3c")
    ap.add_argument("--before", help="an earlier analyse_log binary to pair this build against")
    ap.add_argument("--year-lines", type=int, default=0,
                    help="with --only before: also a combined log of this many lines over the first 365 "
                         "days of last year (11000000 for the year)")
    ap.add_argument("--year-reports", action="store_true",
                    help="with --year-lines: time every report of the year and the first showing of the slowest")
    a = ap.parse_args()
    only = set(a.only.split(","))
    os.makedirs(a.work, exist_ok=True)
    run = Runner(os.path.abspath(a.build), os.path.abspath(a.work))
    lines = a.lines
    w3c = ensure_log(os.path.join(a.work, "w3c-%d-7days.log" % lines), "--lines", str(lines), "--days", "7")
    rows = []
    year_reports = None
    load_before = load()
    print("load average before: %s (%d processors)" % (load(), os.cpu_count() or 0), flush=True)

    if "peer" in only:
        ensure_webalizer()
        peer_logs = {
            "w3c": ("W3C", lambda: w3c, "w"),
            "combined": ("combined", lambda: ensure_log(
                os.path.join(a.work, "combined-%d-7days.log" % lines), "--lines", str(lines), "--days", "7",
                "--format", "combined"), "clf"),
            "modern": ("combined modern", lambda: ensure_log(
                os.path.join(a.work, "combined-modern-%d-7days.log" % lines), "--lines", str(lines), "--days",
                "7", "--format", "combined", "--mix", "modern"), "clf"),
            "modern-w3c": ("W3C modern", lambda: ensure_log(
                os.path.join(a.work, "w3c-modern-%d-7days.log" % lines), "--lines", str(lines), "--days",
                "7", "--mix", "modern"), "w"),
        }
        for key in a.peer_logs.split(","):
            name, make, fmt = peer_logs[key]
            log = make()
            print("%s: ours / Webalizer" % name, flush=True)
            ours, peer, ratios, cpu_ratios = paired(a.pairs, lambda: run.ours(log), lambda: run.peer(log, fmt))
            rows.append(row("peer", name, lines, ours, peer, ratios, cpu_ratios))

    if "shares" in only:
        print("W3C: default / --shares 1", flush=True)
        many, one, ratios, cpu_ratios = paired(a.pairs, lambda: run.ours(w3c),
                                               lambda: run.ours(w3c, "--shares", "1"))
        rows.append(row("shares", "W3C", lines, many, one, ratios, cpu_ratios))

    if "before" in only:
        if not a.before:
            sys.exit("--only before needs --before OLD_ANALYSE_LOG")
        combined = ensure_log(os.path.join(a.work, "combined-%d-7days.log" % lines), "--lines", str(lines),
                              "--days", "7", "--format", "combined")
        # One day of --lines lines as well: a day counted before it can be written.
        day = ensure_log(os.path.join(a.work, "w3c-%d-1day.log" % lines), "--lines", str(lines),
                         "--lines-per-day", str(lines))
        logs = [("W3C", w3c, lines), ("combined", combined, lines), ("W3C, 1 day", day, lines)]
        if a.year_lines > 0:
            # The analysis takes no day after tomorrow: the year is last year.
            first = datetime.date(datetime.date.today().year - 1, 1, 1)
            logs.append(("combined, year", ensure_log(
                os.path.join(a.work, "combined-%d-year-%d.log" % (a.year_lines, first.year)),
                "--lines", str(a.year_lines), "--days", "365", "--format", "combined",
                "--first-day", first.strftime("%Y/%m/%d")), a.year_lines))
        for name, log, count in logs:
            print("%s: this build / --before" % name, flush=True)
            new, old, ratios, cpu_ratios = paired(a.pairs, lambda: run.ours(log),
                                                  lambda: run.ours(log, binary=a.before))
            rows.append(row("before", name, count, new, old, ratios, cpu_ratios))
        if a.year_lines > 0 and a.year_reports:
            year_reports = time_year_reports(run, os.path.abspath(a.build), logs[-1][1], first)

    if "bigday" in only:
        print("W3C over 7 days, then one day of each size", flush=True)
        base = [run.ours(w3c) for _ in range(max(1, a.pairs // 2))]
        base_rate = lines / med(base, 0)
        for big in (int(n) for n in a.big_lines.split(",")):
            log = ensure_log(os.path.join(a.work, "w3c-%d-1day.log" % big), "--lines", str(big),
                             "--lines-per-day", str(big))
            results = [run.ours(log) for _ in range(max(1, a.pairs // 2))]
            rate = big / med(results, 0)
            rows.append(("bigday", "%dM in 1 day" % (big // 1000000) if big >= 1000000 else "%d in 1 day" % big,
                         med(results, 0), med(base, 0), rate / base_rate, rate, med(results, 1), med(base, 1),
                         med(results, 2), med(base, 2), med(results, 2) / med(base, 2)))

    print()
    print("load average after: %s (%d processors)" % (load(), os.cpu_count() or 0))
    print("%-7s %-16s %9s %9s %7s %11s %9s %9s %9s %9s %9s" % (
        "", "log", "ours s", "other s", "ratio", "lines/s", "ours MiB", "other MiB", "ours CPU", "other CPU",
        "CPU ratio"))
    for kind, name, ours, other, ratio, rate, mem, other_mem, cpu, other_cpu, cpu_ratio in rows:
        print("%-7s %-16s %9.2f %9.2f %7.3f %11.0f %9.0f %9.0f %9.2f %9.2f %9.3f" % (
            kind, name, ours, other, ratio, rate, mem, other_mem, cpu, other_cpu, cpu_ratio))
    print()
    print("s = wall seconds, CPU = user + system seconds, MiB = peak resident (medians)")
    print("peer: other = Webalizer, ratio and CPU ratio = ours / Webalizer (medians of pairs)")
    print("shares: ours = default run, other = --shares 1, ratio = default / --shares 1")
    print("bigday: other = the 7-day log, ratio = lines/s of the day / lines/s over 7 days, "
          "CPU ratio = the day's CPU / the 7-day log's")
    if "before" in only:
        print("before: other = the --before binary, ratio = this build / --before")
    if year_reports:
        print()
        print("the year's ten slowest reports (ms; build = median of 3 builds, click = the first showing in a "
              "fresh program):")
        for index, name, build_ms, click_ms in year_reports[:10]:
            print("  %-4s %-40s build %8.1f   click to paint %s" % (
                index, name, build_ms, "%.1f" % click_ms if click_ms is not None else "-"))
    print_aims(year_reports, load_before, load())


def time_year_reports(run, build, log, first):
    """Analyses the year into DIR/year-home, then times its reports: (index, name, build ms,
    click-to-paint ms or None) for every report, slowest build first."""
    home = os.path.join(run.work, "year-home")
    print("the year once more into %s, then its reports" % home, flush=True)
    run.ours(log, home=home)
    last = first + datetime.timedelta(days=364)
    period = [first.strftime("%Y/%m/%d"), last.strftime("%Y/%m/%d")]
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    out = subprocess.run([os.path.join(build, "bench", "report_timings"), "--home", home, "--site", "0",
                          "--period"] + period + ["--runs", "3"], env=env, capture_output=True, text=True)
    if out.returncode != 0:
        sys.exit("report_timings failed (%d)\n%s" % (out.returncode, out.stderr[-2000:]))
    reports = []
    for line in out.stdout.splitlines():
        cells = line.split("\t")
        if len(cells) >= 6 and cells[0].isdigit():
            reports.append([cells[0], cells[1], float(cells[3]), None])
    reports.sort(key=lambda r: -r[2])
    # The three slowest whole reports (not the raw records' further pages) shown as a user opens them.
    shown = 0
    for r in reports:
        if shown == 3:
            break
        if r[1].startswith("records "):
            continue
        click = subprocess.run([os.path.join(build, "bench", "open_report"), "--home", home, "--site", "0",
                                "--report", r[0], "--period"] + period, env=env, capture_output=True, text=True)
        found = re.search(r"wall_ms (\S+)", click.stdout)
        if click.returncode != 0 or not found:
            sys.exit("open_report failed (%d) for report %s\n%s" % (click.returncode, r[0], click.stderr[-2000:]))
        r[3] = float(found.group(1))
        shown += 1
    return [tuple(r) for r in reports]


def print_aims(year_reports, load_before, load_after):
    """Each efficiency aim this run has figures for: the figure, the aim, met or not."""
    aims = []

    def aim(what, figure, limit, unit=""):
        aims.append((what, figure, limit, unit, figure <= limit))

    combined = SERIES.get(("peer", "combined"))
    if combined:
        ours, _, ratios, cpu_ratios = combined
        aim("combined log: processor time / Webalizer's", statistics.median(cpu_ratios), 1.0)
        aim("combined log: wall / Webalizer's", statistics.median(ratios), 0.35)
        aim("combined log: peak", med(ours, 1), 100, " MiB")
    day = SERIES.get(("before", "W3C, 1 day"))
    if day:
        aim("the 1M-line day: peak", med(day[0], 1), 120, " MiB")
    elif SERIES.get(("bigday", "1M in 1 day")):
        aim("the 1M-line day: peak", med(SERIES[("bigday", "1M in 1 day")][0], 1), 120, " MiB")
    ours_1m = [r for (kind, _), (ours, _, _, _) in SERIES.items() if kind == "peer" for r in ours]
    if ours_1m:
        aim("7-day logs: bytes written / the database (largest)", max(r[3] / max(r[4], 1) for r in ours_1m), 1.5)
        aim("7-day logs: the database (largest)", max(r[4] for r in ours_1m) / 1e6, 100, " MB")
    year = SERIES.get(("before", "combined, year"))
    if year:
        aim("the year: wall / --before's", statistics.median(year[2]), 0.75)
        aim("the year: processor time / --before's", statistics.median(year[3]), 0.75)
    if year_reports:
        aim("the year's reports: slowest build", max(r[2] for r in year_reports), 500, " ms")
        clicks = [r[3] for r in year_reports if r[3] is not None]
        if clicks:
            aim("the year's reports: slowest first showing", max(clicks), 500, " ms")
    if not aims:
        return
    # Our own runs lift the load average; what counts is the machine's before them.
    quiet = float(load_before.split()[0]) < 1
    print()
    print("aims (load average %s before, %s after%s):" % (
        load_before.split()[0], load_after.split()[0], "" if quiet else "; not quiet: ratios do not count"))
    for what, figure, limit, unit, met in aims:
        shown = ("%9.1f" % figure if unit else "%9.3f" % figure) + unit
        print("  %-52s %-13s aim <= %g%s  %s" % (what, shown, limit, unit, "met" if met else "not met"))


if __name__ == "__main__":
    main()
