#!/usr/bin/env python3
"""Exports report pages from the demonstration database and loads each one in headless Chromium.

    html_pages.py BUILD_DIR

Analyses the demonstration W3C log into a fresh program folder, writes the HTML pages of
reports 8, 33, 1, 2 and 4 and the extension page of report 25's first page by regions with
show_report --html, and loads every page in Chromium: the page
must show its table rows, its chart picture (when it has one) must load with its natural
width of 510, and the browser must log no console error. A screenshot of the first page is
kept as BUILD_DIR/report-page.png for review.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

REPORTS = [(8, "--day", "2026/11/02", []), (33, "--day", "2026/11/02", []), (1, "--month", "2026/11", []),
           (2, "--month", "2026/11", []), (4, "--day", "2026/11/02", [])]

CHECKER = """<!DOCTYPE html><html><head><meta charset="utf-8"></head><body>
<iframe id="f" src="%s" width="900" height="900"></iframe>
<script>
document.getElementById('f').onload = function () {
  var d = this.contentDocument;
  var img = d.querySelector('img');
  var out = document.createElement('pre');
  out.id = 'result';
  out.textContent = 'rows=' + d.querySelectorAll('tr').length +
      ' img=' + (img ? (img.complete ? img.naturalWidth : -1) : 'none') +
      ' title=' + d.title;
  document.body.appendChild(out);
};
</script></body></html>"""


def chromium():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    sys.exit("html_pages: no chromium on this machine (scripts/setup installs it)")


def browse(browser, profile, args, url):
    cmd = [browser, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
           "--disable-background-networking", "--disable-component-update", "--disable-sync",
           "--allow-file-access-from-files", "--user-data-dir=" + profile, "--enable-logging=stderr", "--v=0",
           "--virtual-time-budget=4000"] + args + [url]
    return subprocess.run(cmd, capture_output=True, text=True, timeout=120)


def main():
    build = os.path.abspath(sys.argv[1])
    browser = chromium()
    work = tempfile.mkdtemp(prefix="kovra-html-")
    try:
        home = os.path.join(work, "home")
        shutil.copytree(os.path.join(build, "bin"), home)
        if os.path.exists(os.path.join(home, "kovra.db")):
            os.remove(os.path.join(home, "kovra.db"))
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        subprocess.run([os.path.join(build, "bench", "analyse_log"), "--home", home,
                        os.path.join(home, "sample", "ex261102.log")], check=True, capture_output=True, env=env)
        failures = []
        shot = None
        reports = list(REPORTS)
        # The drill-down of report 25 into the regions of its first page.
        pages_report = subprocess.run([os.path.join(build, "bench", "show_report"), "--home", home, "--site", "0",
                                       "--report", "25", "--day", "2026/11/02"], capture_output=True, text=True, env=env)
        lines = pages_report.stdout.splitlines()
        if len(lines) < 2 or lines[1].startswith("jlzs"):
            failures.append("report 25: no page to drill into")
        else:
            reports.append((25, "--day", "2026/11/02", ["--ext", "地区", "--item", lines[1].split("\t")[1]]))
        for index, kind, when, extra in reports:
            out = subprocess.run([os.path.join(build, "bench", "show_report"), "--home", home, "--site", "0",
                                  "--report", str(index), kind, when, "--html"] + extra,
                                 capture_output=True, text=True, env=env)
            pages = [l.split("\t", 1)[1] for l in out.stdout.splitlines() if l.startswith("html\t")]
            if out.returncode != 0 or not pages:
                failures.append("report %d: no page (%s)" % (index, out.stderr.strip()))
                continue
            page = pages[0]
            checker = os.path.join(os.path.dirname(page), "check-%d.html" % index)
            with open(checker, "w", encoding="utf-8") as f:
                f.write(CHECKER % os.path.basename(page))
            profile = os.path.join(work, "profile-%d" % index)
            run = browse(browser, profile, ["--dump-dom"], "file://" + checker)
            result = re.search(r"rows=(\d+) img=(\S+) title=(.*)", run.stdout)
            if not result:
                failures.append("report %d: the page did not load: %s" % (index, run.stderr[-2000:]))
                continue
            rows, img = int(result.group(1)), result.group(2)
            wants_chart = index not in (1, 2, 4)
            if rows < (2 if extra else 3):
                failures.append("report %d: %d table rows" % (index, rows))
            if wants_chart and img != "510":
                failures.append("report %d: chart picture width %s, not 510" % (index, img))
            errors = [l for l in run.stderr.splitlines()
                      if "CONSOLE" in l and ("Uncaught" in l or "Failed to load" in l or ":ERROR:" in l)]
            if errors:
                failures.append("report %d: console errors: %s" % (index, errors))
            print("report %d: %s: %d rows, picture %s" % (index, os.path.basename(page), rows, img))
            if shot is None:
                shot = page
        if shot:
            png = os.path.join(build, "report-page.png")
            browse(browser, os.path.join(work, "profile-shot"), ["--screenshot=" + png, "--window-size=900,900"],
                   "file://" + shot)
            print("screenshot: " + png)
        if failures:
            print("\n".join(failures))
            return 1
        print("%d passed, 0 failed" % len(reports))
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
