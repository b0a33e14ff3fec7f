#!/usr/bin/env python3
"""The program as a user meets it once installed.

    installed_program.py BUILD_DIR SOURCE_DIR

Installs the build into a fresh prefix (and the analysis harness beside it), then, with HOME
and the XDG folders in a temporary home and the working folder elsewhere: starts the installed
kovra offscreen, which makes the user's private data folder and kovra.db from the shipped
schema; analyses the shipped demonstration log into that database with the installed harness,
which finds the same folders as the program; widens the database and starts kovra again, which
narrows it and says so once. Nothing may be written into the prefix or the working folder.
Every installed location that the README, the help page and the manual page name is there
once the program has started, with and without XDG_DATA_HOME.
"""
import gzip
import os
import re
import shutil
import sqlite3
import stat
import subprocess
import sys
import tempfile
import time

from checklist import check, finish


def mode(path):
    return stat.S_IMODE(os.stat(path).st_mode)


def snapshot(folder):
    """Every path below the folder with its size, mode and modification time."""
    seen = {}
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = os.path.join(root, name)
            st = os.lstat(path)
            seen[os.path.relpath(path, folder)] = (st.st_size, st.st_mode, st.st_mtime_ns)
    return seen


def start_program(kovra, env, cwd, database, settle=2.0, limit=30.0, ready=None, errors_path=None):
    """Starts kovra, waits until ready() holds (by default: its database is there) and it has
    run a while, then ends it. Its stderr goes to errors_path when given, so that ready() may
    read it. Returns (still running when ended, its stderr)."""
    ready = ready or (lambda: os.path.exists(database))
    errors = open(errors_path, "w+b") if errors_path else tempfile.TemporaryFile()
    program = subprocess.Popen([kovra], env=env, cwd=cwd, stdout=subprocess.DEVNULL, stderr=errors)
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline and program.poll() is None and not ready():
        time.sleep(0.1)
    time.sleep(settle)
    running = program.poll() is None
    if running:
        program.terminate()
    program.wait(timeout=30)
    errors.seek(0)
    return running, errors.read().decode("utf-8", "replace")


# A location a user reads about: under the home, the XDG data folder or the installed prefix.
DOCUMENTED_PATH = re.compile(r"(?:~|\$XDG_DATA_HOME|/usr)/[^\s<>`'\"()（），。；、]*")


def documented_paths(text):
    """The installed locations a text names, placeholders and patterns left out."""
    text = re.sub(r"\\f[BIRP]", "", text).replace("\\-", "-")  # a manual page's fonts and dashes
    return {path.rstrip(".,;:") for path in DOCUMENTED_PATH.findall(text) if "*" not in path}


def check_documented_paths(documents, prefix, home, xdg_data_home):
    """Each named location exists: ~ is the home of a start without XDG variables."""
    for name, text in documents.items():
        paths = documented_paths(text)
        for path in sorted(paths):
            head, rest = path.split("/", 1)
            base = {"~": home, "$XDG_DATA_HOME": xdg_data_home, "": prefix}[head]
            if head == "":
                rest = rest[len("usr/"):]
            check(os.path.exists(os.path.join(base, rest)), "%s names %s, which is there" % (name, path))
        if name != "README.md":
            for what in ("kovra.db", "sample/", "ip.dbf"):
                check(any(path.endswith(what) for path in paths),
                      "%s says where %s lies once installed: %s" % (name, what, sorted(paths)))


def read_documents(source, prefix):
    with open(os.path.join(source, "README.md"), encoding="utf-8") as f:
        documents = {"README.md": f.read()}
    with open(os.path.join(prefix, "share", "kovra", "help", "index.html"), encoding="utf-8") as f:
        documents["the help page"] = f.read()
    manual = os.path.join(prefix, "share", "man", "man1", "kovra.1.gz")
    check(os.path.isfile(manual), "the manual page is installed")
    if os.path.isfile(manual):
        with gzip.open(manual, "rt", encoding="utf-8") as f:
            documents["the manual page"] = f.read()
    return documents


def check_shared_data_folders(kovra, harness, shipped, env, cwd, work):
    """XDG_DATA_HOME names a shared folder whose kovra/ another user made, open to all: the
    program and the harness refuse it, name it on stderr and write nothing there (another user
    could replace the database). A kovra/ of the user's own that is open to all is narrowed and
    used."""
    other_user = 65534  # nobody
    if os.geteuid() != 0:
        print("installed program: not root, a folder cannot be given to another user; that case is left out")
    else:
        shared = os.path.join(work, "shared")
        refused = os.path.join(shared, "kovra")
        os.makedirs(refused)
        for folder in (shared, refused):
            os.chmod(folder, 0o777)
        os.chown(refused, other_user, other_user)
        shared_env = dict(env, XDG_DATA_HOME=shared)
        said = "数据文件夹 %s/ 属于其他用户" % refused
        errors_path = os.path.join(work, "refusal.txt")

        def refusal_said():
            with open(errors_path, "rb") as f:
                return said in f.read().decode("utf-8", "replace")

        running, errors = start_program(kovra, shared_env, cwd, os.path.join(refused, "kovra.db"), settle=0.5,
                                        ready=refusal_said, errors_path=errors_path)
        check(said in errors, "the program refuses another user's data folder and names it: " + errors)
        check(os.listdir(refused) == [], "nothing is written into another user's data folder: %s" % os.listdir(refused))
        st = os.stat(refused)
        check(st.st_uid == other_user and stat.S_IMODE(st.st_mode) == 0o777,
              "another user's data folder keeps its owner and mode")
        run = subprocess.run([harness, os.path.join(shipped, "sample", "ex261102.log")], env=shared_env, cwd=cwd,
                             capture_output=True, text=True, timeout=300)
        check(run.returncode != 0 and "analyse_log: " + said in run.stderr,
              "the harness refuses it too: %d %s" % (run.returncode, run.stderr[-2000:]))
        check(os.listdir(refused) == [], "nor does the harness write there: %s" % os.listdir(refused))

    own = os.path.join(work, "own")
    own_data = os.path.join(own, "kovra")
    os.makedirs(own_data)
    for folder in (own, own_data):
        os.chmod(folder, 0o777)
    own_database = os.path.join(own_data, "kovra.db")
    running, errors = start_program(kovra, dict(env, XDG_DATA_HOME=own), cwd, own_database)
    check(running and os.path.isfile(own_database), "a data folder of the user's own is used: " + errors)
    check(mode(own_data) == 0o700, "and narrowed to 0700, not %o" % mode(own_data))
    check(mode(own) == 0o777, "its parent keeps its mode")


def main():
    build = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp(prefix="kovra-install-")
    try:
        prefix = os.path.join(work, "prefix")
        home = os.path.join(work, "home")
        cwd = os.path.join(work, "elsewhere")
        os.makedirs(home)
        os.makedirs(cwd)
        for extra in ([], ["--component", "harness"]):
            subprocess.run(["cmake", "--install", build, "--prefix", prefix] + extra, check=True,
                           stdout=subprocess.DEVNULL)
        shipped = os.path.join(prefix, "share", "kovra")
        for name in ("schema.sql", "ip.dbf", "rur.ini", "reportmodels/dayreport.htm", "help/index.html",
                     "sample/ex261102.log"):
            check(os.path.isfile(os.path.join(shipped, name)), "shipped data has " + name)
        check(not os.path.exists(os.path.join(shipped, "iptable")), "the IP ranges' sources are not shipped")
        desktop = os.path.join(prefix, "share", "applications", "kovra.desktop")
        check(os.path.isfile(desktop), "menu entry installed")
        check(os.path.isfile(os.path.join(prefix, "share", "icons", "hicolor", "scalable", "apps", "kovra.svg")),
              "icon installed")
        validator = shutil.which("desktop-file-validate")
        if validator and os.path.isfile(desktop):
            result = subprocess.run([validator, desktop], capture_output=True, text=True)
            check(result.returncode == 0 and not result.stdout.strip(), "menu entry is valid: " + result.stdout)

        env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
        env.update(HOME=home, XDG_DATA_HOME=os.path.join(home, "data"), XDG_CONFIG_HOME=os.path.join(home, "config"),
                   XDG_CACHE_HOME=os.path.join(home, "cache"), QT_QPA_PLATFORM="offscreen")
        user = os.path.join(home, "data", "kovra")
        database = os.path.join(user, "kovra.db")
        before = snapshot(prefix)

        running, errors = start_program(os.path.join(prefix, "bin", "kovra"), env, cwd, database)
        check(running, "the installed program starts and keeps running: " + errors)
        check(os.path.isfile(database), "kovra.db made under XDG_DATA_HOME/kovra")
        if os.path.isfile(database):
            check(mode(user) == 0o700, "user's data folder is 0700, not %o" % mode(user))
            check(mode(database) == 0o600, "kovra.db is 0600, not %o" % mode(database))
            for name in ("LogFiles", "Report"):
                check(os.path.isdir(os.path.join(user, name)), name + " made in the user's data folder")
            with sqlite3.connect(database) as db:
                check(db.execute("select count(*) from webservice where CENTERID=0").fetchone()[0] == 1,
                      "the database is made from the shipped schema, with the demonstration site")

        harness = os.path.join(prefix, "libexec", "kovra", "analyse_log")
        run = subprocess.run([harness, os.path.join(shipped, "sample", "ex261102.log")], env=env, cwd=cwd,
                             capture_output=True, text=True, timeout=300)
        check(run.returncode == 0, "the demonstration log is analysed: " + run.stdout[-2000:] + run.stderr[-2000:])
        check("生成如下日期的分析数据:2026/11/02" in run.stdout, "the analysis wrote its day: " + run.stdout[-2000:])
        if os.path.isfile(database):
            with sqlite3.connect(database) as db:
                days = db.execute("select count(*) from daytotal where CENTERID=0 and RIQI='2026/11/02'").fetchone()[0]
            check(days > 0, "the day's totals are in the user's kovra.db")
            for suffix in ("", "-wal", "-shm"):
                if os.path.exists(database + suffix):
                    check(mode(database + suffix) == 0o600, "kovra.db%s is 0600 after the analysis" % suffix)

            # An earlier version left the database readable by everyone: the start narrows it.
            for suffix in ("", "-wal", "-shm"):
                if os.path.exists(database + suffix):
                    os.chmod(database + suffix, 0o644)
            # The file is there from the start, so wait for the program to have opened it: on a
            # loaded machine (a sanitizer build) that takes longer than the settling time.
            running, errors = start_program(os.path.join(prefix, "bin", "kovra"), env, cwd, database,
                                            ready=lambda: mode(database) == 0o600)
            check(running, "the program starts again: " + errors)
            for suffix in ("", "-wal", "-shm"):
                if os.path.exists(database + suffix):
                    check(mode(database + suffix) == 0o600, "kovra.db%s narrowed to 0600" % suffix)
            check(errors.count("已改为仅本人可读写") == 1, "the narrowing is said once: " + errors)

        check_shared_data_folders(os.path.join(prefix, "bin", "kovra"), harness, shipped, env, cwd, work)

        # A user without XDG variables: the home's default data folder.
        plain_home = os.path.join(work, "plain-home")
        os.makedirs(plain_home)
        plain_env = {k: v for k, v in env.items() if not k.startswith("XDG_")}
        plain_env["HOME"] = plain_home
        plain_database = os.path.join(plain_home, ".local", "share", "kovra", "kovra.db")
        running, errors = start_program(os.path.join(prefix, "bin", "kovra"), plain_env, cwd, plain_database)
        check(running and os.path.isfile(plain_database), "without XDG_DATA_HOME kovra.db is made in "
              "~/.local/share/kovra: " + errors)
        # Asked in a terminal without a display, it answers and names the same folder.
        terminal_env = {k: v for k, v in plain_env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        for option, expected in (("--help", os.path.join(plain_home, ".local", "share", "kovra") + "/\n"),
                                 ("--version", "Kovra ")):
            answer = subprocess.run([os.path.join(prefix, "bin", "kovra"), option], env=terminal_env, cwd=cwd,
                                    capture_output=True, text=True, timeout=60)
            check(answer.returncode == 0 and expected in answer.stdout,
                  "kovra %s answers without a display: %d %s%s" % (option, answer.returncode, answer.stdout,
                                                                    answer.stderr))
        check_documented_paths(read_documents(os.path.abspath(sys.argv[2]), prefix), prefix, plain_home,
                               env["XDG_DATA_HOME"])
        for name in ("copyright", "changelog.gz"):
            check(os.path.isfile(os.path.join(prefix, "share", "doc", "kovra", name)), name + " installed")

        check(snapshot(prefix) == before, "nothing is written into the prefix")
        check(os.listdir(cwd) == [], "nothing is written into the working folder: %s" % os.listdir(cwd))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    finish("installed program")


if __name__ == "__main__":
    main()
