"""The unplug checks of behaviour that comes with the reconnecting link: the window noticing
that its adapter went away, reopening the same adapter and leaving another alone, and
rs232-send --reconnect. They run after checks.CHECKS; tests/vm/run.sh unplug runs them alone."""

import time

from guestjobs import (adapter_ready, as_tester, cpu_seconds, expect, expect_bytes, finish,
                       handshake, restore_adapter, run_ok, running, start, wait_for_step,
                       window_test)
from guestvm import ADAPTER_SERIAL, OTHER_SERIAL

STEP = 0.1
STEPS = 40
SERIES = "/tmp/short.csv"


def window_at_unplug(guest, function, replug, wanted, what):
    """Runs the window's `function` on ttyUSB0, unplugs the adapter once the window has it
    open and, once it is closed, `replug`s; the function passes and `wanted` is what arrives
    on the line after the unplug."""
    try:
        start(guest, "window", window_test(function, "ttyUSB0"))
        wait_for_step(guest, "window", "opened")
        guest.unplug()
        handshake(guest, "unplugged")
        wait_for_step(guest, "window", "closed")
        guest.lineftdi.take(quiet=0.2)
        replug(guest)
        status, said, _ = finish(guest, "window", limit=60)
        expect(status == 0, f"the window, {what}:\n{said}")
        got, _ = guest.lineftdi.take()
        expect_bytes(got, wanted, f"the line, {what}")
    finally:
        restore_adapter(guest)


def plug_another_adapter(guest):
    guest.plug(OTHER_SERIAL)
    adapter_ready(guest, OTHER_SERIAL)
    run_ok(guest, "udevadm settle")
    handshake(guest, "replugged")


def window_notices_the_unplug(guest):
    window_at_unplug(guest, "noticesTheUnplug", lambda _: None, b"", "at the unplug")


def window_reopens_the_same_adapter(guest):
    window_at_unplug(guest, "reopensTheSameAdapter", lambda g: g.plug(ADAPTER_SERIAL),
                     b"\x0112.5", "the same adapter back, U2 sent")


def window_leaves_another_adapter_alone(guest):
    window_at_unplug(guest, "leavesAnotherAdapterAlone", plug_another_adapter, b"",
                     "another adapter in its place")


def play_with_reconnect(guest, serial):
    """Plays STEPS steps of U2 = 5 (01 35) with --reconnect and unplugs the adapter about a
    second in, plugging in `serial` a second later: what the play said, its exit status, the
    messages that arrived and the steps that came due while the adapter was away."""
    run_ok(guest, f"{{ echo U2; for _ in $(seq {STEPS}); do echo 5; done; }} >{SERIES}")
    line = guest.lineftdi
    line.take(quiet=0.2)
    start(guest, "play", as_tester(f"rs232-send --port ttyUSB0 --play {SERIES} "
                                   f"--every {int(STEP * 1000)}ms --reconnect 10s"))
    try:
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
    finally:
        restore_adapter(guest)
    expect(used - used_before <= 0.2, f"the play used {used - used_before:.2f} s of CPU "
           "waiting for the adapter and after")
    return status, said, before, after, arrivals, int(away / STEP)


def reconnect_goes_on_with_the_same_adapter(guest):
    status, said, before, after, arrivals, missed = play_with_reconnect(guest, ADAPTER_SERIAL)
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
    status, said, _, after, _, _ = play_with_reconnect(guest, OTHER_SERIAL)
    expect(status == 1, f"the play with another adapter plugged in ended with {status}: {said}")
    expect_bytes(after, b"", "the other adapter")


CHECKS = [
    window_notices_the_unplug,
    window_reopens_the_same_adapter,
    window_leaves_another_adapter_alone,
    reconnect_goes_on_with_the_same_adapter,
    reconnect_refuses_another_adapter,
]
