"""The failures a check script gathers: each is printed when found, and all end the run."""
import sys

FAILURES = []


def check(ok, what):
    if not ok:
        FAILURES.append(what)
        print("FAILED: " + what, file=sys.stderr)


def finish(what):
    """Ends the script: failed when any check failed."""
    if FAILURES:
        sys.exit("%d check(s) failed" % len(FAILURES))
    print(what + ": all checks passed")
