#!/usr/bin/env python3
"""Sends synthetic input to the X display ($DISPLAY) through the XTest extension.

    xinput.py move X Y                put the pointer at X, Y
    xinput.py click X Y [ctrl+...]    left click at X, Y (with keys held)
    xinput.py doubleclick X Y         left double click at X, Y
    xinput.py drag X1 Y1 X2 Y2        press at X1, Y1, move, release at X2, Y2
    xinput.py key alt+v               press and release a key combination
    xinput.py type TEXT               type printable ASCII text ("\\n" is Return)
    xinput.py close TITLE             ask the top-level windows titled so to close, as a
                                      window manager's close button does

Also a module: XInput().click(x, y), .key("ctrl+s"), .type("text"), ...
"""
import ctypes
import sys
import time

x11 = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XKeycodeToKeysym.restype = ctypes.c_ulong
x11.XKeycodeToKeysym.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]

x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                           ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                           ctypes.POINTER(ctypes.c_uint)]
x11.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
                                   ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
x11.XFree.argtypes = [ctypes.c_void_p]
x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


CLIENT_MESSAGE = 33
MODIFIERS = {"alt": "Alt_L", "ctrl": "Control_L", "shift": "Shift_L"}
# Pause between events, so that the program sees separate presses.
STEP = 0.03


class XInput:
    def __init__(self):
        self.display = x11.XOpenDisplay(None)
        if not self.display:
            raise RuntimeError("cannot open the X display")

    def close(self):
        if self.display:
            x11.XCloseDisplay(self.display)
            self.display = None

    def _flush(self):
        x11.XSync(self.display, 0)
        time.sleep(STEP)

    def keycode(self, name):
        sym = x11.XStringToKeysym(MODIFIERS.get(name.lower(), name).encode())
        code = x11.XKeysymToKeycode(self.display, sym)
        if not sym or not code:
            raise ValueError("unknown key: " + name)
        return code

    def _keys(self, codes):
        for code in codes:
            xtst.XTestFakeKeyEvent(self.display, code, 1, 0)
        self._flush()
        for code in reversed(codes):
            xtst.XTestFakeKeyEvent(self.display, code, 0, 0)
        self._flush()

    def key(self, combination):
        """Presses and releases a combination such as "ctrl+shift+Tab"."""
        self._keys([self.keycode(k) for k in combination.split("+")])

    def type(self, text):
        for ch in text:
            if ch == "\n":
                self.key("Return")
                continue
            if not " " <= ch <= "~":
                raise ValueError("cannot type %r" % ch)
            sym = ord(ch)  # Latin-1 keysyms are the characters' codes
            code = x11.XKeysymToKeycode(self.display, sym)
            if not code:
                raise ValueError("no key for %r" % ch)
            shifted = x11.XKeycodeToKeysym(self.display, code, 0) != sym
            self._keys([self.keycode("shift"), code] if shifted else [code])

    def move(self, x, y):
        xtst.XTestFakeMotionEvent(self.display, -1, int(x), int(y), 0)
        self._flush()

    def click(self, x, y, count=1, held="", button=1):
        """Click(s) at x, y with the keys of `held` ("ctrl", "shift+ctrl") held down; button 1
        is the left one, 3 the right one."""
        codes = [self.keycode(k) for k in held.split("+") if k]
        self.move(x, y)
        for code in codes:
            xtst.XTestFakeKeyEvent(self.display, code, 1, 0)
        for _ in range(count):
            xtst.XTestFakeButtonEvent(self.display, button, 1, 0)
            xtst.XTestFakeButtonEvent(self.display, button, 0, 0)
            self._flush()
        for code in reversed(codes):
            xtst.XTestFakeKeyEvent(self.display, code, 0, 0)
        self._flush()

    def drag(self, x1, y1, x2, y2, steps=10, held=""):
        """A left-button drag in `steps` moves, with the keys of `held` held down."""
        codes = [self.keycode(k) for k in held.split("+") if k]
        self.move(x1, y1)
        for code in codes:
            xtst.XTestFakeKeyEvent(self.display, code, 1, 0)
        xtst.XTestFakeButtonEvent(self.display, 1, 1, 0)
        self._flush()
        for i in range(1, steps + 1):
            self.move(x1 + (x2 - x1) * i / steps, y1 + (y2 - y1) * i / steps)
        xtst.XTestFakeButtonEvent(self.display, 1, 0, 0)
        for code in reversed(codes):
            xtst.XTestFakeKeyEvent(self.display, code, 0, 0)
        self._flush()


    def _atom(self, name):
        return x11.XInternAtom(self.display, name.encode(), 0)

    def _title(self, window):
        kind, fmt, count, after = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.c_void_p()
        for prop in ("_NET_WM_NAME", "WM_NAME"):
            if x11.XGetWindowProperty(self.display, window, self._atom(prop), 0, 1024, 0, 0, ctypes.byref(kind),
                                      ctypes.byref(fmt), ctypes.byref(count), ctypes.byref(after),
                                      ctypes.byref(data)) == 0 and data.value:
                text = ctypes.string_at(data.value, count.value).decode("utf-8", "replace")
                x11.XFree(data)
                if text:
                    return text
        return ""

    def _windows(self):
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        x11.XQueryTree(self.display, x11.XDefaultRootWindow(self.display), ctypes.byref(root), ctypes.byref(parent),
                       ctypes.byref(children), ctypes.byref(count))
        windows = [children[i] for i in range(count.value)]
        if children:
            x11.XFree(children)
        return windows

    def titles(self):
        """The titles of the top-level windows as the window system has them (a program's
        modified mark "[*]" shown as "*" or left out)."""
        return [t for t in (self._title(w) for w in self._windows()) if t]

    def close_window(self, title):
        """Sends WM_DELETE_WINDOW to each top-level window titled `title`, as a window
        manager does for its close button; gives how many there were."""
        sent = 0
        for window in self._windows():
            if self._title(window) != title:
                continue
            event = XEvent()
            event.xclient.type = CLIENT_MESSAGE
            event.xclient.window = window
            event.xclient.message_type = self._atom("WM_PROTOCOLS")
            event.xclient.format = 32
            event.xclient.data[0] = self._atom("WM_DELETE_WINDOW")
            x11.XSendEvent(self.display, window, 0, 0, ctypes.byref(event))
            sent += 1
        self._flush()
        return sent


def main(args):
    command = args[0] if args else ""
    numbers = lambda items: [int(v) for v in items]
    try:
        xi = XInput()
    except RuntimeError as error:
        sys.exit(str(error))
    try:
        if command == "move" and len(args) == 3:
            xi.move(*numbers(args[1:3]))
        elif command == "click" and len(args) in (3, 4):
            xi.click(*numbers(args[1:3]), held=args[3] if len(args) == 4 else "")
        elif command == "doubleclick" and len(args) == 3:
            xi.click(*numbers(args[1:3]), count=2)
        elif command == "drag" and len(args) == 5:
            xi.drag(*numbers(args[1:5]))
        elif command == "key" and len(args) == 2:
            xi.key(args[1])
        elif command == "type" and len(args) == 2:
            xi.type(args[1].replace("\\n", "\n"))
        elif command == "close" and len(args) == 2:
            if not xi.close_window(args[1]):
                sys.exit("no window titled %r" % args[1])
        else:
            sys.exit(__doc__)
    except ValueError as error:
        sys.exit(str(error))
    finally:
        xi.close()


if __name__ == "__main__":
    main(sys.argv[1:])
