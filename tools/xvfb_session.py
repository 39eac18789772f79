#!/usr/bin/env python3
"""Runs the program in a real window on a virtual X display and drives it.

The program shows its window through SDL when DISPLAY is set. This tool
starts Xvfb, runs the program in a working folder with that display, types
keys into its window and takes pictures of the window, so that what a user
sees can be looked at and checked without a screen.

Steps (command line, after the options), carried out in order:
  keys:NAME,NAME,...  key presses; NAME a key name of X (F1, Down, Return,
                      Tab, Prior, Next, a, b, ...); "A" to "Z" are typed
                      with Shift
  type:TEXT           the characters of TEXT (letters, digits, blanks)
  wait:SECONDS        a pause
  shot:FILE.png       a picture of the window once it has stopped changing
  end                 waits for the program to end (it must end itself)

The module also offers the pieces to a test (Session, read_png).
Exit status: 0 when every step was carried out, 77 when Xvfb is not
installed, 1 otherwise.
"""

import ctypes
import ctypes.util
import os
import shutil
import struct
import subprocess
import sys
import time
import zlib

SKIPPED = 77

# ---- libX11 (and libXtst when it is there) through ctypes --------------------------

_Window = ctypes.c_ulong


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


class _XKeyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", _Window), ("root", _Window),
                ("subwindow", _Window), ("time", ctypes.c_ulong), ("x", ctypes.c_int),
                ("y", ctypes.c_int), ("x_root", ctypes.c_int), ("y_root", ctypes.c_int),
                ("state", ctypes.c_uint), ("keycode", ctypes.c_uint), ("same_screen", ctypes.c_int)]


class _XEvent(ctypes.Union):
    _fields_ = [("xkey", _XKeyEvent), ("pad", ctypes.c_long * 24)]


def _load_x11():
    name = ctypes.util.find_library("X11") or "libX11.so.6"
    x = ctypes.CDLL(name)
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = _Window
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XQueryTree.argtypes = [ctypes.c_void_p, _Window, ctypes.POINTER(_Window), ctypes.POINTER(_Window),
                             ctypes.POINTER(ctypes.POINTER(_Window)), ctypes.POINTER(ctypes.c_uint)]
    x.XFetchName.argtypes = [ctypes.c_void_p, _Window, ctypes.POINTER(ctypes.c_char_p)]
    x.XFree.argtypes = [ctypes.c_void_p]
    x.XGetImage.restype = ctypes.POINTER(_XImage)
    x.XGetImage.argtypes = [ctypes.c_void_p, _Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                            ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
    x.XStringToKeysym.restype = ctypes.c_ulong
    x.XStringToKeysym.argtypes = [ctypes.c_char_p]
    x.XKeysymToKeycode.restype = ctypes.c_ubyte
    x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x.XSetInputFocus.argtypes = [ctypes.c_void_p, _Window, ctypes.c_int, ctypes.c_ulong]
    x.XSendEvent.argtypes = [ctypes.c_void_p, _Window, ctypes.c_int, ctypes.c_long,
                             ctypes.POINTER(_XEvent)]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x.XSetErrorHandler.argtypes = [_ErrorHandler]
    x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, _Window, ctypes.c_void_p]
    x.XTranslateCoordinates.argtypes = [ctypes.c_void_p, _Window, _Window, ctypes.c_int, ctypes.c_int,
                                        ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                        ctypes.POINTER(_Window)]
    return x


_ErrorHandler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
_IGNORE_X_ERRORS = _ErrorHandler(lambda dpy, err: 0)


def _load_xtst():
    try:
        t = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
    except OSError:
        return None
    t.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    return t


def xvfb_available():
    return shutil.which("Xvfb") is not None


# ---- PNG ------------------------------------------------------------------------------

def write_png(path, width, height, rgb):
    """RGB bytes (3 per pixel, rows from the top) as an 8-bit PNG."""
    raw = b"".join(b"\x00" + rgb[y * width * 3:(y + 1) * width * 3] for y in range(height))

    def chunk(kind, data):
        c = kind + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 6)))
        f.write(chunk(b"IEND", b""))


class Picture:
    """A window picture: width, height and RGB bytes, rows from the top."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.rgb[i:i + 3])

    def save(self, path):
        write_png(path, self.width, self.height, self.rgb)


# ---- the session ------------------------------------------------------------------------

class SessionError(RuntimeError):
    pass


class Session:
    """Xvfb, the program in its window, keys and pictures."""

    def __init__(self, program, home, args=(), size=(1280, 1024), log=None):
        self.program, self.home, self.args = program, home, list(args)
        self.size, self.log = size, log
        self.xvfb = self.proc = self.dpy = None
        self.window = 0
        self.x11 = _load_x11()
        self.xtst = _load_xtst()

    # Start and end.
    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()

    def start(self):
        if not xvfb_available():
            raise SessionError("Xvfb is not installed")
        r, w = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", "%dx%dx24" % self.size, "-nolisten", "tcp"],
            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        number = b""
        deadline = time.time() + 20
        while not number.endswith(b"\n") and time.time() < deadline:
            part = os.read(r, 16)
            if not part:
                break
            number += part
        os.close(r)
        if not number.strip():
            raise SessionError("Xvfb did not start")
        self.display = ":" + number.decode().strip()
        # An X error (a window that went away) is no reason to end.
        self.x11.XSetErrorHandler(_IGNORE_X_ERRORS)
        self.dpy = self.x11.XOpenDisplay(self.display.encode())
        if not self.dpy:
            raise SessionError("cannot connect to " + self.display)
        env = dict(os.environ)
        env["DISPLAY"] = self.display
        env.pop("SDL_VIDEODRIVER", None)
        env.pop("WAYLAND_DISPLAY", None)
        self.proc = subprocess.Popen([self.program] + self.args, cwd=self.home, env=env,
                                     stdin=subprocess.DEVNULL, stdout=self.log or subprocess.DEVNULL,
                                     stderr=subprocess.STDOUT if self.log else subprocess.DEVNULL)
        self.window = self._find_window(30)

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        if self.dpy:
            self.x11.XCloseDisplay(self.dpy)
            self.dpy = None
        if self.xvfb:
            self.xvfb.terminate()
            try:
                self.xvfb.wait(10)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()
                self.xvfb.wait()
            self.xvfb = None

    def wait_end(self, timeout=60):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise SessionError("the program did not end")

    # The window.
    def _children(self, w):
        root, parent = _Window(), _Window()
        kids = ctypes.POINTER(_Window)()
        n = ctypes.c_uint()
        if not self.x11.XQueryTree(self.dpy, w, ctypes.byref(root), ctypes.byref(parent),
                                   ctypes.byref(kids), ctypes.byref(n)):
            return []
        out = [kids[i] for i in range(n.value)]
        if kids:
            self.x11.XFree(kids)
        return out

    def _name(self, w):
        name = ctypes.c_char_p()
        if self.x11.XFetchName(self.dpy, w, ctypes.byref(name)) and name.value is not None:
            text = name.value.decode("latin-1")
            return text
        return ""

    def _find_window(self, timeout):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if self.proc.poll() is not None:
                raise SessionError("the program ended before its window showed")
            todo = [self.x11.XDefaultRootWindow(self.dpy)]
            while todo:
                w = todo.pop()
                if "ZELVAROX32" in self._name(w):
                    return w
                todo.extend(self._children(w))
            time.sleep(0.1)
        raise SessionError("no window of the program")

    def _attributes(self):
        """The window's attributes (x, y, width, height, ... as ints)."""
        attrs = (ctypes.c_int * 64)()
        if not self.x11.XGetWindowAttributes(self.dpy, self.window, attrs):
            # SDL may make its window anew when it sets up the renderer:
            # the one found first is gone, look again.
            self.window = self._find_window(30)
            self._focus()
            self.x11.XGetWindowAttributes(self.dpy, self.window, attrs)
        return attrs

    def _origin(self):
        root = self.x11.XDefaultRootWindow(self.dpy)
        x, y, child = ctypes.c_int(), ctypes.c_int(), _Window()
        self.x11.XTranslateCoordinates(self.dpy, self.window, root, 0, 0, ctypes.byref(x),
                                       ctypes.byref(y), ctypes.byref(child))
        return root, x.value, y.value

    def grab(self):
        """The window as it is now (Picture), read from the screen: what
        the user sees (a window drawn through OpenGL may not give its
        pixels back itself)."""
        attrs = self._attributes()
        width, height = attrs[2], attrs[3]
        root, ox, oy = self._origin()
        img = None
        if width > 0 and height > 0:
            img = self.x11.XGetImage(self.dpy, root, ox, oy, width, height, 0xFFFFFFFF, 2)  # ZPixmap
        if not img:
            # Not (yet) on the screen: nothing to see.
            return Picture(max(width, 0), max(height, 0), bytes(3 * max(width, 0) * max(height, 0)))
        im = img.contents
        if im.bits_per_pixel != 32:
            self.x11.XDestroyImage(img)
            raise SessionError("unexpected pixel layout (%d bits)" % im.bits_per_pixel)
        raw = ctypes.string_at(im.data, im.bytes_per_line * im.height)
        stride = im.bytes_per_line
        rows = []
        for y in range(im.height):
            line = raw[y * stride:y * stride + 4 * im.width]
            rgb = bytearray(3 * im.width)
            rgb[0::3] = line[2::4]
            rgb[1::3] = line[1::4]
            rgb[2::3] = line[0::4]
            rows.append(bytes(rgb))
        w, h = im.width, im.height
        self.x11.XDestroyImage(img)
        return Picture(w, h, b"".join(rows))

    def shown(self, timeout=30):
        """Waits until the window shows something, then until it settles."""
        deadline = time.time() + timeout
        while time.time() < deadline and not any(self.grab().rgb):
            time.sleep(0.2)
        self._focus()
        return self.settled()

    def _focus(self):
        # The keys go to the window (no window manager gives it the focus).
        self.x11.XSetInputFocus(self.dpy, self.window, 2, 0)  # RevertToParent, CurrentTime
        self.x11.XSync(self.dpy, 0)

    def settled(self, quiet=0.6, timeout=30):
        """A picture once the window has not changed for QUIET seconds."""
        last = self.grab()
        since = time.time()
        deadline = since + timeout
        while time.time() < deadline:
            time.sleep(0.1)
            now = self.grab()
            if now.rgb != last.rgb:
                last, since = now, time.time()
            elif time.time() - since >= quiet:
                return now
        return last

    # Keys.
    def _keycode(self, name):
        sym = self.x11.XStringToKeysym(name.encode())
        if not sym:
            raise SessionError("no key named " + name)
        code = self.x11.XKeysymToKeycode(self.dpy, sym)
        if not code:
            raise SessionError("no key code for " + name)
        return code

    def _send(self, code, press):
        if self.xtst:
            self.xtst.XTestFakeKeyEvent(self.dpy, code, 1 if press else 0, 0)
            return
        ev = _XEvent()
        k = ev.xkey
        k.type = 2 if press else 3  # KeyPress, KeyRelease
        k.display = self.dpy
        k.window = self.window
        k.root = self.x11.XDefaultRootWindow(self.dpy)
        k.keycode = code
        k.same_screen = 1
        k.state = self._state
        self.x11.XSendEvent(self.dpy, self.window, 1, 3, ctypes.byref(ev))  # KeyPress|KeyReleaseMask

    _state = 0

    def key(self, name):
        self._attributes()  # the window the keys go to is still there
        shift = len(name) == 1 and name.isupper()
        code = self._keycode(name.lower() if shift else name)
        if shift:
            sc = self._keycode("Shift_L")
            self._send(sc, True)
            self._state = 1
        self._send(code, True)
        self._send(code, False)
        if shift:
            self._send(sc, False)
            self._state = 0
        self.x11.XSync(self.dpy, 0)
        time.sleep(0.05)

    def keys(self, names):
        for n in names:
            self.key(n)

    def type(self, text):
        names = {" ": "space", ".": "period", "-": "minus", "/": "slash", ",": "comma"}
        for ch in text:
            self.key(names.get(ch, ch))


def read_png(path):
    """A Picture from an 8-bit RGB PNG written by write_png."""
    data = open(path, "rb").read()
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            width, height = struct.unpack(">II", body[:8])
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    raw = zlib.decompress(idat)
    stride = 3 * width
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 3] if i >= 3 else 0
            b = prev[i]
            c = prev[i - 3] if i >= 3 else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return Picture(width, height, b"".join(rows))


def main(argv):
    import argparse
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--program", required=True)
    ap.add_argument("--home", required=True, help="working folder of the run")
    ap.add_argument("--arg", action="append", default=[], help="an argument of the program")
    ap.add_argument("--quiet", type=float, default=0.6,
                    help="seconds without a change before a picture is taken (more for slow builds)")
    ap.add_argument("steps", nargs="*")
    a = ap.parse_args(argv)
    if not xvfb_available():
        print("xvfb_session: Xvfb is not installed - nothing done")
        return SKIPPED
    try:
        with Session(os.path.abspath(a.program), a.home, a.arg) as s:
            s.shown()
            for step in a.steps:
                kind, _, what = step.partition(":")
                if kind == "keys":
                    s.keys([k for k in what.split(",") if k])
                elif kind == "type":
                    s.type(what)
                elif kind == "wait":
                    time.sleep(float(what))
                elif kind == "shot":
                    s.settled(a.quiet).save(what)
                    print("xvfb_session: " + what)
                elif kind == "end":
                    print("xvfb_session: the program ended with status %d" % s.wait_end())
                else:
                    raise SessionError("unknown step " + step)
    except SessionError as e:
        print("xvfb_session: " + str(e))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
