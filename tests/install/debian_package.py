#!/usr/bin/env python3
"""The Debian package as apt and lintian see it.

    debian_package.py BUILD_DIR CPACK

Makes the package of the build with cpack in a temporary folder, then checks its control
fields (a maintainer that is the project at a real address, an extended description, the
recommendation of xdg-utils), that it holds the program, its data, the manual page, the
copyright and the changelog (whose latest entry is the package's version), and that the
manual page renders without a warning. When lintian is installed, the package must show no
error; its warnings are printed.
"""
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile

from checklist import check, finish


def build_package(build, cpack, out):
    subprocess.run([cpack, "--config", os.path.join(build, "CPackConfig.cmake"), "-G", "DEB", "-B", out],
                   check=True, stdout=subprocess.DEVNULL)
    debs = [name for name in os.listdir(out) if name.endswith(".deb")]
    if len(debs) != 1:
        sys.exit("cpack made %s, not one package" % debs)
    return os.path.join(out, debs[0])


def field(deb, name):
    return subprocess.run(["dpkg-deb", "-f", deb, name], capture_output=True, text=True, check=True).stdout


def check_control(deb):
    maintainer = field(deb, "Maintainer").strip()
    check(re.fullmatch(r"Kovra[^<>]*<[^@<>\s]+@[^@<>\s]+\.[a-z]+>", maintainer) is not None,
          "the maintainer is the project with its address: " + maintainer)
    check("localhost" not in maintainer, "the maintainer's address is not on localhost: " + maintainer)
    description = field(deb, "Description").rstrip("\n").split("\n")
    extended = [line.strip() for line in description[1:] if line.strip() not in ("", ".")]
    check(len(extended) >= 2, "the description has an extended part: %r" % description)
    check("CPack" not in "\n".join(description), "the description is the program's, not cpack's template")
    recommends = [item.strip() for item in field(deb, "Recommends").split(",")]
    check("xdg-utils" in recommends, "the package recommends xdg-utils: %r" % recommends)
    depends = field(deb, "Depends")
    for name in ("fonts-wqy-microhei", "qt6-translations-l10n", "libc6"):
        check(name in depends, "the package depends on " + name + ": " + depends)


def check_contents(deb, work):
    root = os.path.join(work, "root")
    subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
    for path in ("usr/bin/kovra", "usr/share/kovra/schema.sql", "usr/share/kovra/ip.dbf",
                 "usr/share/kovra/help/index.html", "usr/share/kovra/sample/ex261102.log",
                 "usr/share/applications/kovra.desktop", "usr/share/doc/kovra/copyright",
                 "usr/share/doc/kovra/changelog.gz", "usr/share/man/man1/kovra.1.gz"):
        check(os.path.isfile(os.path.join(root, path)), "the package holds /" + path)
    check(not os.path.exists(os.path.join(root, "usr/libexec")), "the test harness stays out of the package")

    changelog = os.path.join(root, "usr/share/doc/kovra/changelog.gz")
    if os.path.isfile(changelog):
        with gzip.open(changelog, "rt", encoding="utf-8") as text:
            first = text.readline()
        version = field(deb, "Version").strip()
        check(first.startswith("kovra (%s) " % version),
              "the changelog's latest entry is version %s: %s" % (version, first.strip()))

    manual = os.path.join(root, "usr/share/man/man1/kovra.1.gz")
    if os.path.isfile(manual) and shutil.which("man"):
        env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8")
        shown = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", manual], capture_output=True,
                               text=True, env=env)
        check(shown.returncode == 0 and not shown.stderr.strip(), "the manual page renders: " + shown.stderr)
        for section in ("NAME", "SYNOPSIS", "DESCRIPTION", "FILES"):
            check(section in shown.stdout, "the manual page has the section " + section)


def run_lintian(deb):
    lintian = shutil.which("lintian")
    if not lintian:
        print("lintian is not installed: the package is not checked by it")
        return
    result = subprocess.run([lintian, "--no-cfg", "--display-level", ">=warning", deb], capture_output=True,
                            text=True)
    tags = [line for line in result.stdout.splitlines() if re.match(r"[EW]: ", line)]
    errors = [line for line in tags if line.startswith("E: ")]
    print("lintian: %d error(s), %d warning(s)" % (len(errors), len(tags) - len(errors)))
    for line in tags:
        print("  " + line)
    check(result.returncode != 1, "lintian ran: " + result.stderr)
    check(not errors, "lintian reports no error")


def main():
    build = os.path.abspath(sys.argv[1])
    if not shutil.which("dpkg-deb"):
        print("dpkg-deb is not installed: no Debian package is made here")
        sys.exit(77)
    work = tempfile.mkdtemp(prefix="kovra-package-")
    try:
        deb = build_package(build, sys.argv[2], os.path.join(work, "dist"))
        check_control(deb)
        check_contents(deb, work)
        run_lintian(deb)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    finish("debian package")


if __name__ == "__main__":
    main()
