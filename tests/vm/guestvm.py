"""The test guest under QEMU: its two serial lines as ptys that the host reads, the agent
that runs commands in it, and QMP, which unplugs and re-plugs its USB adapter."""

import base64
import json
import os
import select
import socket
import subprocess
import termios
import threading
import time
import tty

# The adapter the guest boots with, and the by-id name udev gives it: QEMU's usb-serial is
# an FTDI FT232 (0403:6001) whose descriptors say "QEMU" and "QEMU USB SERIAL".
ADAPTER_SERIAL = "RS232VM1"
OTHER_SERIAL = "RS232VM2"


def by_id_name(serial):
    return f"/dev/serial/by-id/usb-QEMU_QEMU_USB_SERIAL_{serial}-if00-port0"


class Line:
    """One serial line of the guest: a pty whose slave QEMU opens and whose master the host
    reads, everything that arrived kept with the host's time of its arrival."""

    def __init__(self):
        self.master, self.slave = os.openpty()
        # QEMU sets OPOST on its end whenever the guest sets the line; with ONLCR and the
        # other output mappings off, 0x0A still arrives alone.
        tty.setraw(self.slave)
        attrs = termios.tcgetattr(self.slave)
        attrs[1] = 0
        termios.tcsetattr(self.slave, termios.TCSANOW, attrs)
        self.path = os.ttyname(self.slave)
        self._chunks = []
        self._lock = threading.Lock()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        while True:
            readable, _, _ = select.select([self.master], [], [], 1.0)
            if not readable:
                continue
            try:
                data = os.read(self.master, 4096)
            except OSError:
                return
            with self._lock:
                self._chunks.append((time.time(), data))

    def first_bytes(self, limit=20.0):
        """Waits until something has arrived since the last take, for at most `limit` s; True
        when it has."""
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            with self._lock:
                if self._chunks:
                    return True
            time.sleep(0.05)
        return False

    def take(self, quiet=0.5, limit=30.0):
        """What arrived since the last take, once the line has been idle for `quiet` s,
        and the times at which its pieces arrived."""
        deadline = time.monotonic() + limit
        seen = -1
        while time.monotonic() < deadline:
            with self._lock:
                count = len(self._chunks)
            if count == seen:
                break
            seen = count
            time.sleep(quiet)
        with self._lock:
            chunks, self._chunks = self._chunks, []
        return b"".join(data for _, data in chunks), [when for when, _ in chunks]


class Guest:
    def __init__(self, image, run_dir, accel):
        self.run_dir = run_dir
        os.makedirs(run_dir, exist_ok=True)
        self.trace_path = os.path.join(run_dir, "trace.log")
        self.console_path = os.path.join(run_dir, "console.log")
        self.plugged = ADAPTER_SERIAL
        self.line8250 = Line()
        self.lineftdi = Line()
        agent_path = os.path.join(run_dir, "agent.sock")
        qmp_path = os.path.join(run_dir, "qmp.sock")
        for path in (agent_path, qmp_path, self.trace_path):
            if os.path.exists(path):
                os.unlink(path)
        listener = socket.socket(socket.AF_UNIX)
        listener.bind(agent_path)
        listener.listen(1)
        accel_option = "tcg,thread=multi" if accel == "tcg" else accel
        command = [
            "qemu-system-x86_64", "-accel", accel_option, "-smp", "2", "-m", "1024",
            "-nodefaults", "-no-user-config", "-display", "none", "-no-reboot",
            "-kernel", f"{image}/vmlinuz", "-initrd", f"{image}/initrd.img",
            "-append", "root=/dev/vda rw console=ttyS0 quiet panic=-1",
            "-drive", f"file={image}/rootfs.img,format=raw,if=virtio,snapshot=on",
            "-chardev", f"file,id=console,path={self.console_path}", "-serial", "chardev:console",
            "-chardev", f"serial,id=line8250,path={self.line8250.path}",
            "-serial", "chardev:line8250",
            "-device", "qemu-xhci,id=xhci",
            "-chardev", f"serial,id=lineftdi,path={self.lineftdi.path}",
            "-device", f"usb-serial,id=ftdi,bus=xhci.0,chardev=lineftdi,serial={ADAPTER_SERIAL}",
            "-device", "virtio-serial-pci",
            "-chardev", f"socket,id=agent,path={agent_path}",
            "-device", "virtserialport,chardev=agent,name=rs232.agent",
            "-qmp", f"unix:{qmp_path},server=on,wait=off",
            "-msg", "timestamp=on", "-D", self.trace_path,
            "-trace", "serial_update_parameters", "-trace", "usb_serial_set_*",
        ]
        log_path = os.path.join(run_dir, "qemu.log")
        with open(log_path, "wb") as log:
            self.qemu = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=log,
                                         stderr=subprocess.STDOUT)
        try:
            self._connect(listener, qmp_path)
        except OSError as failure:
            self.stop()
            with open(log_path, errors="replace") as log:
                raise RuntimeError(f"QEMU cannot run here ({accel}): {failure}\n"
                                   f"{log.read()}") from None

    def _connect(self, listener, qmp_path):
        listener.settimeout(0.2)
        deadline = time.monotonic() + 30
        while True:
            try:
                self.agent, _ = listener.accept()
                break
            except socket.timeout:
                if self.qemu.poll() is not None or time.monotonic() > deadline:
                    raise OSError("QEMU did not connect the agent's port")
        listener.close()
        self._agent_input = self.agent.makefile("rb")
        self._next_id = 0
        self.qmp = self._connect_qmp(qmp_path)

    def wait_until_ready(self, limit):
        """Waits for the agent's first word, that is for the guest to have booted."""
        self.agent.settimeout(limit)
        line = self._agent_input.readline()
        self.agent.settimeout(None)
        if line.strip() != b"ready":
            raise RuntimeError(f"the guest's agent said {line!r} instead of ready")

    def run(self, script, limit=120):
        """Runs a bash script in the guest as root; its exit status and output."""
        self._next_id += 1
        ident = str(self._next_id)
        encoded = base64.b64encode(script.encode()).decode()
        self.agent.sendall(f"{ident} {encoded}\n".encode())
        self.agent.settimeout(limit)
        try:
            while True:
                words = self._agent_input.readline().split()
                if not words:
                    raise RuntimeError("the guest's agent went away")
                if words[0].decode() == ident:
                    break
        finally:
            self.agent.settimeout(None)
        output = base64.b64decode(words[2]) if len(words) > 2 else b""
        return int(words[1]), output.decode(errors="replace")

    def _connect_qmp(self, path):
        deadline = time.monotonic() + 10
        while True:
            try:
                qmp = socket.socket(socket.AF_UNIX)
                qmp.connect(path)
                break
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.05)
        self._qmp_input = qmp.makefile("rb")
        self._qmp_input.readline()
        self._qmp_send(qmp, {"execute": "qmp_capabilities"})
        return qmp

    def _qmp_send(self, qmp, message, wait_event=None):
        qmp.sendall(json.dumps(message).encode() + b"\n")
        answered = False
        while not answered or wait_event:
            reply = json.loads(self._qmp_input.readline())
            if "error" in reply:
                raise RuntimeError(f"QMP {message['execute']}: {reply['error']}")
            if "return" in reply:
                answered = True
            if reply.get("event") == wait_event:
                wait_event = None
        return time.time()

    def unplug(self):
        """Unplugs the USB adapter; the host's time at which it was gone."""
        self.plugged = None
        return self._qmp_send(self.qmp, {"execute": "device_del", "arguments": {"id": "ftdi"}},
                              wait_event="DEVICE_DELETED")

    def plug(self, serial):
        """Plugs in an adapter with this serial number on the same line."""
        self.plugged = serial
        self._qmp_send(self.qmp, {"execute": "device_add", "arguments": {
            "driver": "usb-serial", "id": "ftdi", "bus": "xhci.0", "chardev": "lineftdi",
            "serial": serial}})

    def trace_events(self, name):
        """Each traced event of this name, as (host time, its text after the name)."""
        events = []
        with open(self.trace_path, errors="replace") as trace:
            for line in trace:
                stamp, _, rest = line.partition(":")
                if rest.startswith(name + " ") and "@" in stamp:
                    events.append((float(stamp.split("@")[1]), rest[len(name) + 1:].strip()))
        return events

    def stop(self):
        if self.qemu.poll() is None:
            self.qemu.terminate()
            try:
                self.qemu.wait(10)
            except subprocess.TimeoutExpired:
                self.qemu.kill()
                self.qemu.wait()
        self._close_lines()

    def _close_lines(self):
        for line in (self.line8250, self.lineftdi):
            os.close(line.slave)
