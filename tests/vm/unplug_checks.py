"""The unplug checks of behaviour that comes with the reconnecting link: the window noticing
that its adapter went away, reopening the same adapter and leaving another alone, and
rs232-send --reconnect. tests/vm/run.sh runs them by name; PENDING lists them until they move
into checks.CHECKS, which ./dev test runs."""

import time

from guestjobs import (adapter_ready, as_tester, cpu_seconds, expect, expect_bytes, finish,
                       handshake, restore_adapter, run_ok, running, start, wait_for_step,
                       window_test)
from guestvm import ADAPTER_SERIAL, OTHER_SERIAL

STEP = 0.1
STEPS = 40
SERIES = "/tmp/short.csv"


def lose_the_window_adapter(guest, function):
    """Starts the window's `function` on ttyUSB0 and unplugs the adapter once it is open."""
    start(guest, "window", window_test(function, "ttyUSB0"))
    wait_for_step(guest, "window", "opened")
    guest.unplug()
    handshake(guest, "unplugged")
    wait_for_step(guest, "window", "closed")


def window_notices_the_unplug(guest):
    try:
        lose_the_window_adapter(guest, "noticesTheUnplug")
        status, said, _ = finish(guest, "window")
        expect(status == 0, f"the window at the unplug:\n{said}")
    finally:
        restore_adapter(guest)


def window_reopens_the_same_adapter(guest):
    try:
        lose_the_window_adapter(guest, "reopensTheSameAdapter")
        guest.lineftdi.take(quiet=0.2)
        guest.plug(ADAPTER_SERIAL)
        status, said, _ = finish(guest, "window", limit=60)
        expect(status == 0, f"the window at the re-plug:\n{said}")
        got, _ = guest.lineftdi.take()
        expect_bytes(got, b"\x0112.5", "U2 sent after the window reopened the adapter")
    finally:
        restore_adapter(guest)


def window_leaves_another_adapter_alone(guest):
    try:
        lose_the_window_adapter(guest, "leavesAnotherAdapterAlone")
        guest.lineftdi.take(quiet=0.2)
        guest.plug(OTHER_SERIAL)
        adapter_ready(guest, OTHER_SERIAL)
        run_ok(guest, "udevadm settle")
        handshake(guest, "replugged")
        status, said, _ = finish(guest, "window", limit=60)
        expect(status == 0, f"the window with another adapter in its place:\n{said}")
        got, _ = guest.lineftdi.take()
        expect_bytes(got, b"", "the other adapter")
    finally:
        restore_adapter(guest)


def play_with_reconnect(guest, serial):
    """Plays STEPS steps of U2 = 5 (01 35) with --reconnect and unplugs the adapter about a
    second in, plugging in `serial` a second later: what the play said, its exit status, the
    messages that arrived and the steps that came due while the adapter was away."""
    run_ok(guest, f"{{ echo U2; for _ in $(seq {STEPS}); do echo 5; done; }} >{SERIES}")
    line = guest.lineftdi
    line.take(quiet=0.2)
    start(guest, "play", as_tester(f"rs232-send --port ttyUSB0 --play {SERIES} "
                                   f"--every {int(STEP * 1000)}ms --reconnect 10s"))
    before = running(guest, "play", line)
    unplugged = guest.unplug()
    before += line.take(quiet=0.2)[0]
    time.sleep(1)
    used_before = cpu_seconds(guest, "rs232-send")
    guest.plug(serial)
    adapter_ready(guest, serial)
    away = time.time() - unplugged
    status, said, used = finish(guest, "play", limit=30)
    after, arrivals = line.take()
    expect(used - used_before <= 0.2, f"the play used {used - used_before:.2f} s of CPU "
           "waiting for the adapter and after")
    return status, said, before, after, arrivals, int(away / STEP)


def reconnect_goes_on_with_the_same_adapter(guest):
    try:
        status, said, before, after, arrivals, missed = play_with_reconnect(guest, ADAPTER_SERIAL)
    finally:
        restore_adapter(guest)
    expect(status == 0, f"the play with --reconnect ended with {status}: {said}")
    expect("skipped" in said, f"no warning of the skipped steps: {said}")
    sent = (len(before) + len(after)) // 2
    expect_bytes(before + after, b"\x015" * sent, "the play's messages")
    expect(0 < len(after) and sent <= STEPS - missed + 2,
           f"{sent} of {STEPS} steps sent, {missed} came due while the adapter was away")
    gaps = [b - a for a, b in zip(arrivals, arrivals[1:])]
    expect(min(gaps, default=STEP) >= STEP / 2,
           f"steps sent in a burst after the re-plug: gaps {gaps}")
    return f"{sent} of {STEPS} steps sent, {missed} due while away"


def reconnect_refuses_another_adapter(guest):
    try:
        status, said, _, after, _, _ = play_with_reconnect(guest, OTHER_SERIAL)
    finally:
        restore_adapter(guest)
    expect(status == 1, f"the play with another adapter plugged in ended with {status}: {said}")
    expect_bytes(after, b"", "the other adapter")


PENDING = [
    window_notices_the_unplug,
    window_reopens_the_same_adapter,
    window_leaves_another_adapter_alone,
    reconnect_goes_on_with_the_same_adapter,
    reconnect_refuses_another_adapter,
]
