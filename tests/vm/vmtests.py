#!/usr/bin/python3 -B
"""Boots the test guest and runs the checks in it, each timed; ends with "N passed, N failed".

    tests/vm/vmtests.py IMAGE RUN-FOLDER ACCEL [CHECK...]

ACCEL is kvm or tcg. Without CHECK names it runs every check: checks.CHECKS, then
unplug_checks.CHECKS; names pick checks, and "unplug" picks all of the unplug checks."""

import sys
import time
import traceback

import checks
import unplug_checks
from guestjobs import CheckFailed, adapter_ready
from guestvm import ADAPTER_SERIAL, Guest


def chosen(names):
    every = checks.CHECKS + unplug_checks.CHECKS
    if names == ["unplug"]:
        return unplug_checks.CHECKS
    known = {check.__name__: check for check in every}
    unknown = [name for name in names if name not in known]
    if unknown:
        sys.exit(f"no such check: {', '.join(unknown)}; there are {', '.join(known)}")
    return [known[name] for name in names] if names else every


def main():
    image, run_dir, accel, *names = sys.argv[1:]
    selected = chosen(names)
    started = time.monotonic()
    try:
        guest = Guest(image, run_dir, accel)
    except RuntimeError as failure:
        print(f"FAIL {failure}\n0 passed, 1 failed")
        return 1
    passed = failed = 0
    try:
        guest.wait_until_ready(limit=180)
        print(f"guest booted in {time.monotonic() - started:.1f} s ({accel})", flush=True)
        # udev may still be naming the adapter and handing it to dialout when the guest is up.
        adapter_ready(guest, ADAPTER_SERIAL)
        for check in selected:
            began = time.monotonic()
            try:
                note = check(guest)
                passed += 1
                print(f"PASS {check.__name__} ({time.monotonic() - began:.1f} s)"
                      + (f": {note}" if note else ""), flush=True)
            except CheckFailed as failure:
                failed += 1
                print(f"FAIL {check.__name__}: {failure}", flush=True)
            except Exception:
                failed += 1
                print(f"FAIL {check.__name__}:\n{traceback.format_exc()}", flush=True)
    except Exception:
        failed += 1
        print(f"FAIL the guest did not come up; see {run_dir}/console.log:\n"
              f"{traceback.format_exc()}", flush=True)
    finally:
        guest.stop()
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
