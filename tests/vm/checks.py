"""The checks of the installed package on the guest's real drivers, the 8250 UART (ttyS1) and
the FTDI adapter (ttyUSB0), each a function of the running guest."""

import shlex

from guestjobs import (ADAPTER_DESCRIPTION, ALL_VALUES, CHANNEL_NAMES, EXPECTED, LINES,
                       as_tester, expect, expect_bytes, finish, kernel_log_time,
                       cpu_seconds, restore_adapter, run_ok, running, start, stop_program,
                       window_test)

PROGRAMS = ["/usr/bin/rs232-tester", "/usr/bin/rs232-send", "/usr/bin/rs232-monitor",
            "/usr/local/bin/tst_vmwindow"]

# A series of 200 steps at 100 ms, each U2 = 5 (01 35): long enough to hold the port while
# the checks act, and a stream in which any other message would stand out.
SERIES = "/tmp/long.csv"
PLAY = f"rs232-send --play {SERIES} --every 100ms"
MAKE_SERIES = f"{{ echo U2; for _ in $(seq 200); do echo 5; done; }} >{SERIES}"


# The port's modem lines as its driver gives them (TIOCMGET), read by root beside the program
# that holds the port, which closing this second descriptor leaves alone.
MODEM_LINES = ("perl -MFcntl -e 'sysopen(my $port, $ARGV[0], O_RDONLY | O_NONBLOCK | O_NOCTTY) "
               "or die \"$!\\n\"; my $lines = pack(\"L\", 0); "
               "ioctl($port, 0x5415, $lines) or die \"$!\\n\"; print unpack(\"L\", $lines)'")
TIOCM_DTR = 0x002
TIOCM_RTS = 0x004


def line_of(guest, port):
    return getattr(guest, LINES[port])


def installs_and_finds_its_libraries(guest):
    status = run_ok(guest, "dpkg-query -W -f='${Status} ${Version}' rs232-tester")
    expect(status.startswith("install ok installed "), f"rs232-tester is {status!r}")
    version = status.rsplit(" ", 1)[1]
    for program in PROGRAMS:
        libraries = run_ok(guest, f"ldd {program}")
        expect("not found" not in libraries, f"{program} misses libraries:\n{libraries}")
    said = run_ok(guest, as_tester("rs232-send --version")).strip()
    expect(said == f"rs232-send {version}", f"rs232-send --version says {said!r}")


def line_was_19200_8n1(guest, port, arrivals):
    """At each arrival the driver had last programmed 19200 baud, 8N1, no flow control."""
    if port == "ttyS1":
        wanted = {"serial_update_parameters": "baudrate=19200 parity='N' data=8 stop=1"}
    else:
        wanted = {"usb_serial_set_baud": "baud rate 19200",
                  "usb_serial_set_data": "parity N, data bits 8, stop bits 1",
                  "usb_serial_set_flow_control": "flow control 0"}
    for event, text in wanted.items():
        events = guest.trace_events(event)
        for arrival in arrivals:
            before = [said for when, said in events if when <= arrival]
            expect(before, f"{port}: no {event} before the bytes")
            # "dev BUS:ADDRESS ..." names the adapter, whose address changes at each plug
            last = before[-1].split(" ", 2)[2] if event.startswith("usb") else before[-1]
            expect(last == text, f"{port}: the bytes passed after {event} {last!r}")


def sends_with(guest, port, program, command):
    line = line_of(guest, port)
    line.take(quiet=0.2)
    output = run_ok(guest, command)
    got, arrivals = line.take()
    expect_bytes(got, EXPECTED, f"{program} on {port}\n{output}")
    line_was_19200_8n1(guest, port, arrivals)


def send_puts_the_bytes_on_each_line(guest):
    values = " ".join(f"{n}={v}" for n, v in zip(CHANNEL_NAMES, ALL_VALUES))
    for port in LINES:
        send = f"rs232-send --port {port}"
        sends_with(guest, port, "rs232-send", as_tester(
            f"sh -c '{send} U2=12.5 T3= && {send} --all {values} && {send} --clear'"))


def window_puts_the_bytes_on_each_line(guest):
    for port in LINES:
        sends_with(guest, port, "the window", window_test("sendsTheMessages", port))


def second_program_is_refused(guest):
    run_ok(guest, MAKE_SERIES)
    for port in LINES:
        line = line_of(guest, port)
        line.take(quiet=0.2)
        start(guest, "holder", as_tester(f"{PLAY} --port {port}"))
        sent = running(guest, "holder", line)
        for user, wrap in (("root", lambda c: c), ("tester", as_tester)):
            status, said = guest.run(wrap(f"rs232-send --port {port} U1=1"))
            expect(status == 1 and "in use by another program" in said,
                   f"{port}: a second rs232-send as {user} gave {status}: {said}")
        settings = run_ok(guest, f"stty -a -F /dev/{port}")
        flags = settings.replace(";", " ").split()
        expect("speed 19200 baud" in settings, f"{port} while held:\n{settings}")
        for flag in ("-parenb", "cs8", "-cstopb", "-crtscts", "-ixon", "-ixoff"):
            expect(flag in flags, f"{port} while held: no {flag} in\n{settings}")
        lines = int(run_ok(guest, f"{MODEM_LINES} /dev/{port}"))
        for name, bit in (("DTR", TIOCM_DTR), ("RTS", TIOCM_RTS)):
            expect(lines & bit, f"{port} while held: {name} is down (TIOCMGET {lines:#05x})")
        stop_program(guest, "rs232-send")
        status, said, _ = finish(guest, "holder")
        expect(status == 143, f"{port}: the holder ended with {status}: {said}")
        sent += line.take()[0]
        expect(sent == b"\x015" * (len(sent) // 2), f"{port}: other bytes among the play's: "
               f"{sent.hex(' ')}")


def lists_and_describes_the_adapter(guest):
    listed = run_ok(guest, as_tester("rs232-send --list")).split()
    for port in LINES:
        expect(port in listed, f"rs232-send --list lacks {port}: {listed}")
    run_ok(guest, window_test("describesThePort", "ttyUSB0",
                              f"RS232_VM_DESCRIPTION={shlex.quote(ADAPTER_DESCRIPTION)}"))


def play_ends_at_unplug(guest):
    run_ok(guest, MAKE_SERIES)
    line = guest.lineftdi
    line.take(quiet=0.2)
    start(guest, "play", as_tester(f"{PLAY} --port ttyUSB0"))
    running(guest, "play", line)
    used_before = cpu_seconds(guest, "rs232-send")
    try:
        guest.unplug()
        status, said, used = finish(guest, "play", limit=10)
        unplugged = kernel_log_time(guest, "USB disconnect")
        ended = kernel_log_time(guest, "rs232-vm: play ended")
    finally:
        restore_adapter(guest)
    expect(status == 1, f"the play ended with {status} at the unplug: {said}")
    expect("ttyUSB0" in said, f"the play's error names no port: {said}")
    expect(ended - unplugged <= 0.5,
           f"the play ended {ended - unplugged:.3f} s after the unplug: {said}")
    measured = (f"ended {ended - unplugged:.3f} s after the unplug, "
                f"{used - used_before:.2f} s of CPU after it")
    expect(used - used_before <= 0.1, f"the play spun: {measured}")
    return measured


CHECKS = [
    installs_and_finds_its_libraries,
    lists_and_describes_the_adapter,
    send_puts_the_bytes_on_each_line,
    window_puts_the_bytes_on_each_line,
    second_program_is_refused,
    play_ends_at_unplug,
]
