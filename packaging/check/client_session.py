"""A desktop session for one user on a private X display, in which the installed client is
started from its desktop entry and used as a student uses it: controls are found by the
names the client gives its accessibility tree (AT-SPI) and pressed and typed into through
the X server, as a mouse and keyboard would. Nothing in the client is scripted or replaced.
"""
import os
import shutil
import struct
import subprocess
import tempfile
import time
import zlib

import gi

gi.require_version("Atspi", "2.0")
gi.require_version("Gio", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

from steps import StepFailed, wait_for  # noqa: E402


class Picture:
    """A screenshot of the X display (xwd of a TrueColor screen), read as RGB pixels."""

    def __init__(self, display):
        raw = subprocess.run(["xwd", "-root", "-silent", "-display", display],
                             check=True, capture_output=True).stdout
        fields = struct.unpack(">25I", raw[:100])
        header_size, bits_per_pixel, self.width, self.height = (
            fields[0], fields[11], fields[4], fields[5])
        self._line, colours = fields[12], fields[19]
        self._big_endian = fields[7] == 1
        self._masks = fields[14:17]
        if bits_per_pixel not in (24, 32):
            raise StepFailed(f"xwd picture of {bits_per_pixel} bits per pixel")
        self._bytes = bits_per_pixel // 8
        self._pixels = raw[header_size + colours * 12:]

    def rgb(self, x, y):
        offset = y * self._line + x * self._bytes
        value = int.from_bytes(self._pixels[offset:offset + self._bytes],
                               "big" if self._big_endian else "little")
        return tuple((value & mask) >> (mask.bit_length() - 8) for mask in self._masks)

    def coloured_area(self, cell=8):
        """The bounding box (x, y, w, h) of the largest connected area of strongly coloured
        cells, as a video picture is and the client's own light and dark surfaces are not;
        None when there is none."""
        columns, rows = self.width // cell, self.height // cell
        coloured = set()
        for row in range(rows):
            for column in range(columns):
                r, g, b = self.rgb(column * cell + cell // 2, row * cell + cell // 2)
                if max(r, g, b) - min(r, g, b) > 96:
                    coloured.add((column, row))
        best = []
        while coloured:
            pending, area = [coloured.pop()], []
            while pending:
                column, row = pending.pop()
                area.append((column, row))
                for near in ((column + 1, row), (column - 1, row), (column, row + 1), (column, row - 1)):
                    if near in coloured:
                        coloured.remove(near)
                        pending.append(near)
            best = max(best, area, key=len)
        if not best:
            return None
        left, top = min(c for c, _ in best), min(r for _, r in best)
        right, bottom = max(c for c, _ in best), max(r for _, r in best)
        return left * cell, top * cell, (right - left + 1) * cell, (bottom - top + 1) * cell

    def differs_from(self, other, box, step=4):
        x0, y0, w, h = box
        return any(self.rgb(x, y) != other.rgb(x, y)
                   for y in range(y0, min(y0 + h, self.height), step)
                   for x in range(x0, min(x0 + w, self.width), step))

    def save_png(self, path):
        rows = b"".join(b"\0" + bytes(channel for x in range(self.width) for channel in self.rgb(x, y))
                        for y in range(self.height))

        def chunk(kind, data):
            return (struct.pack(">I", len(data)) + kind + data
                    + struct.pack(">I", zlib.crc32(kind + data)))
        with open(path, "wb") as file:
            file.write(b"\x89PNG\r\n\x1a\n"
                       + chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0))
                       + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


class ClientSession:
    """Xvfb, a D-Bus session with the accessibility bus and an unlocked secret store, and
    the client started from `desktop_entry`. Use as a context manager."""

    def __init__(self, desktop_entry, log_dir, size="1280x800"):
        self.desktop_entry = desktop_entry
        self.log_dir = log_dir
        self.size = size
        self.processes = []
        self.client_pid = None
        self.app = None

    def __enter__(self):
        self.scratch = tempfile.mkdtemp(prefix="session-")
        try:
            self._start_session()
        except BaseException:
            self.__exit__()
            raise
        return self

    def _start_session(self):
        runtime = os.path.join(self.scratch, "runtime")
        os.mkdir(runtime, 0o700)
        os.environ["XDG_RUNTIME_DIR"] = runtime
        read_end, write_end = os.pipe()
        self._start("xvfb", ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                             self.size + "x24", "-nolisten", "tcp"], pass_fds=(write_end,))
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            self.display = ":" + pipe.readline().strip()
        os.environ["DISPLAY"] = self.display
        bus = self._start("dbus", ["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                          stdout=subprocess.PIPE)
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().decode().strip()
        if shutil.which("gnome-keyring-daemon"):
            subprocess.run(["gnome-keyring-daemon", "--unlock", "--components=secrets"],
                           input=b"session", check=True, capture_output=True, timeout=30)
        # Qt speaks to assistive tools only when asked to or when one is running.
        os.environ["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        Atspi.init()
        entry = Gio.DesktopAppInfo.new_from_filename(self.desktop_entry)
        if entry is None:
            raise StepFailed(f"{self.desktop_entry} is not a valid desktop entry")
        launched = []
        with open(os.path.join(self.log_dir, "client.log"), "wb") as log:
            entry.launch_uris_as_manager_with_fds(
                [], None, GLib.SpawnFlags.SEARCH_PATH | GLib.SpawnFlags.DO_NOT_REAP_CHILD,
                None, None, lambda info, pid, data: launched.append(pid), None,
                -1, log.fileno(), log.fileno())
        if not launched:
            raise StepFailed(f"{self.desktop_entry} launched nothing")
        self.client_pid = launched[0]

    def __exit__(self, *exc):
        if self.client_pid:
            _stop(self.client_pid)
        for process in reversed(self.processes):
            _stop(process.pid)
        shutil.rmtree(self.scratch, ignore_errors=True)

    def _start(self, name, argv, **kwargs):
        kwargs.setdefault("stdout", open(os.path.join(self.log_dir, name + ".log"), "wb"))
        process = subprocess.Popen(argv, stderr=subprocess.STDOUT, **kwargs)
        self.processes.append(process)
        return process

    # The client's accessibility tree.

    def application(self, timeout=60):
        def probe():
            desktop = Atspi.get_desktop(0)
            for i in range(desktop.get_child_count()):
                app = desktop.get_child_at_index(i)
                if app is not None and app.get_process_id() == self.client_pid:
                    return app
            return None
        if self.app is None:
            self.app = wait_for("the client's window", probe, timeout)
        return self.app

    def shown(self):
        """Every node of the tree that is on screen now."""
        pending, nodes = [self.application()], []
        while pending:
            node = pending.pop()
            if node is None:
                continue
            try:
                states = node.get_state_set()
                if node is not self.app and not states.contains(Atspi.StateType.SHOWING):
                    continue
                nodes.append(node)
                pending.extend(node.get_child_at_index(i)
                               for i in range(node.get_child_count()))
            except GLib.Error:
                continue  # the node went away while it was read
        return nodes

    def find(self, name, role=None, timeout=60):
        """The shown node called `name` (or whose name `name` accepts, when it is a
        function), and of role `role` (e.g. "push button") when given."""
        matches = name if callable(name) else name.__eq__

        def probe():
            for node in self.shown():
                if matches(node.get_name() or "") and (role is None or node.get_role_name() == role):
                    return node
            return None
        return wait_for(f'"{name}" on screen' if not callable(name) else f"a {role} on screen",
                        probe, timeout)

    def names(self):
        return sorted({n.get_name() for n in self.shown() if n.get_name()})

    @staticmethod
    def box(node):
        rect = node.get_extents(Atspi.CoordType.SCREEN)
        return rect.x, rect.y, rect.width, rect.height

    # Mouse and keyboard, through the X server.

    def click(self, node):
        x, y, w, h = self.box(node)
        self._xdotool("mousemove", "--sync", str(x + w // 2), str(y + h // 2), "click", "1")

    def type(self, text):
        self._xdotool("type", "--delay", "60", text)

    def key(self, name):
        self._xdotool("key", name)

    def picture(self):
        return Picture(self.display)

    def _xdotool(self, *args):
        subprocess.run(["xdotool", *args], check=True, timeout=30)


def _stop(pid):
    try:
        os.kill(pid, 15)
    except ProcessLookupError:
        return
    for _ in range(50):
        try:
            if os.waitpid(pid, os.WNOHANG)[0]:
                return
        except ChildProcessError:
            return
        time.sleep(0.1)
    try:
        os.kill(pid, 9)
        os.waitpid(pid, 0)
    except (ProcessLookupError, ChildProcessError):
        pass
