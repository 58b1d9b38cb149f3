"""What the checks share: the messages they expect, programs started in the guest that run on
while the host acts, and the checks' own failure."""

import shlex
import time

from guestvm import ADAPTER_SERIAL, by_id_name

LINES = {"ttyS1": "line8250", "ttyUSB0": "lineftdi"}

# U2 = 12.5; T3 (code 0x0A) with no value; send all with "k.k" for channel k; clear all.
ALL_VALUES = [f"{k}.{k}" for k in range(1, 17)]
CHANNEL_NAMES = [f"{q}{n}" for q in "UITH" for n in range(1, 5)]
EXPECTED = (b"\x01" + b"12.5" + b"\x0a" + b"\x00" + "".join(ALL_VALUES).encode() + b"\x11")

ADAPTER_DESCRIPTION = "\n".join([
    "QEMU QEMU USB SERIAL", f"Serial number {ADAPTER_SERIAL}", "USB ID 0403:6001",
    by_id_name(ADAPTER_SERIAL)])

HANDSHAKES = "/run/rs232-vm"


class CheckFailed(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise CheckFailed(message)


def run_ok(guest, script, limit=120):
    status, output = guest.run(script, limit)
    expect(status == 0, f"in the guest, exit {status}:\n{script}\n{output}")
    return output


def as_tester(command):
    """A command line run as the guest's user in dialout, not root; in the same process, so
    that its CPU time is the command's own."""
    return f"setpriv --reuid=tester --regid=tester --init-groups env HOME=/home/tester {command}"


def start(guest, name, command):
    """Starts a command in the guest that outlives the agent's request; its exit status,
    output and CPU seconds go to files named for it, and the kernel's log notes its end.
    Clears every handshake first."""
    run_ok(guest, f"""
mkdir -p -m 1777 {HANDSHAKES}
rm -f {HANDSHAKES}/*
setsid bash -c {shlex.quote(f'''
TIMEFORMAT="%3U %3S"
{{ time {command} >{HANDSHAKES}/{name}.out 2>&1; }} 2>{HANDSHAKES}/{name}.cpu
status=$?
echo "rs232-vm: {name} ended" >/dev/kmsg
echo $status >{HANDSHAKES}/{name}.status''')} </dev/null >/dev/null 2>&1 &
""")


def wait_for_file(guest, path, limit=30):
    run_ok(guest, f"""
for _ in $(seq {limit * 10}); do [[ -e {path} ]] && exit 0; sleep 0.1; done
echo "{path} did not appear in {limit} s"; exit 1""", limit + 10)


def wait_for_step(guest, name, step, limit=30):
    """Waits for the started command `name` to say it did `step`; fails at once, with what
    it said, when it ends before."""
    status, _ = guest.run(f"""
for _ in $(seq {limit * 10}); do
  [[ -e {HANDSHAKES}/{step} ]] && exit 0
  [[ -e {HANDSHAKES}/{name}.status ]] && exit 2
  sleep 0.1
done; exit 1""", limit + 10)
    if status != 0:
        ended, said, _ = finish(guest, name) if status == 2 else (None, "", 0)
        raise CheckFailed(f"{name} did not reach {step!r} (exit {ended}):\n{said}")


def running(guest, name, line, limit=15):
    """The bytes that the started command `name` sends on `line` in its first second once it
    has begun to send, which on a busy machine may take it more than a second; fails, with
    what it said, when it sends none within `limit` s."""
    deadline = time.monotonic() + limit
    got = b""
    while not got and time.monotonic() < deadline:
        got, _ = line.take(quiet=0.5, limit=1.5)
    if not got:
        status, said, _ = finish(guest, name)
        raise CheckFailed(f"{name} sent nothing and ended with {status}:\n{said}")
    return got


def finish(guest, name, limit=30):
    """Waits for a started command to end: its exit status, output and CPU seconds."""
    wait_for_file(guest, f"{HANDSHAKES}/{name}.status", limit)
    status, cpu, output = run_ok(guest, f"cd {HANDSHAKES} && cat {name}.status && "
                                 f"tail -1 {name}.cpu && cat {name}.out").split("\n", 2)
    status, cpu = int(status), sum(float(x) for x in cpu.split())
    return status, output, cpu


def handshake(guest, step):
    run_ok(guest, f"mkdir -p -m 1777 {HANDSHAKES} && touch {HANDSHAKES}/{step}")


def kernel_log_time(guest, text):
    """The kernel's time stamp, in seconds, of its last message that contains `text`."""
    line = run_ok(guest, f"dmesg | grep -F {shlex.quote(text)} | tail -1")
    expect(line.startswith("["), f"the kernel logged no {text!r}")
    return float(line[1:line.index("]")])


def _pid_of(program):
    """Bash that sets $pid to the running `program`'s process, or fails."""
    return f"""
pid=
for p in /proc/[0-9]*; do
  read -r comm <$p/comm 2>/dev/null && [[ $comm == {program} ]] && pid=${{p#/proc/}}
done
[[ -n $pid ]] || {{ echo "{program} is not running"; exit 1; }}"""


def cpu_seconds(guest, program):
    """CPU seconds (user and system) that the running `program` has used so far."""
    ticks = run_ok(guest, _pid_of(program) + """
read -ra f </proc/$pid/stat; echo $(( f[13] + f[14] ))""")
    return int(ticks) / 100


def stop_program(guest, program):
    run_ok(guest, _pid_of(program) + "\nkill -TERM $pid")


def adapter_ready(guest, serial, limit=30):
    """Waits until udev has linked the adapter by its id and given its node to dialout."""
    run_ok(guest, f"""
for _ in $(seq {limit * 10}); do
  if [[ $(readlink -f {by_id_name(serial)}) == /dev/ttyUSB0 &&
        $(stat -c %G:%a /dev/ttyUSB0) == dialout:660 ]]; then exit 0; fi
  sleep 0.1
done
echo "ttyUSB0 of adapter {serial} not ready in {limit} s"; ls -l /dev/ttyUSB0; exit 1""",
           limit + 10)


def window_test(function, port, extra_env=""):
    return as_tester(f"env QT_QPA_PLATFORM=offscreen RS232_VM_PORT={port} {extra_env} "
                     f"tst_vmwindow {function}")


def hex_bytes(data):
    return data.hex(" ") if data else "(nothing)"


def expect_bytes(got, wanted, where):
    expect(got == wanted, f"{where}:\n  expected {hex_bytes(wanted)}\n  got      {hex_bytes(got)}")


def restore_adapter(guest):
    """Puts the guest's own adapter back, whatever a check left plugged in."""
    if guest.plugged == ADAPTER_SERIAL:
        return
    if guest.plugged:
        guest.unplug()
    guest.plug(ADAPTER_SERIAL)
    adapter_ready(guest, ADAPTER_SERIAL)
