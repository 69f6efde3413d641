#!/usr/bin/env python3
"""Sends synthetic input to the X display ($DISPLAY) through the XTest extension.

    xinput.py move X Y        put the pointer at X, Y
    xinput.py click X Y       left click at X, Y
    xinput.py key alt+v       press and release a key combination
"""
import ctypes
import sys

x11 = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]

MODIFIERS = {"alt": "Alt_L", "ctrl": "Control_L", "shift": "Shift_L"}


def keycode(display, name):
    sym = x11.XStringToKeysym(MODIFIERS.get(name.lower(), name).encode())
    code = x11.XKeysymToKeycode(display, sym)
    if not sym or not code:
        sys.exit("unknown key: " + name)
    return code


def main(args):
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("cannot open the X display")
    command = args[0] if args else ""
    if command in ("move", "click") and len(args) == 3:
        xtst.XTestFakeMotionEvent(display, -1, int(args[1]), int(args[2]), 0)
        if command == "click":
            xtst.XTestFakeButtonEvent(display, 1, 1, 0)
            xtst.XTestFakeButtonEvent(display, 1, 0, 0)
    elif command == "key" and len(args) == 2:
        codes = [keycode(display, k) for k in args[1].split("+")]
        for code in codes:
            xtst.XTestFakeKeyEvent(display, code, 1, 0)
        for code in reversed(codes):
            xtst.XTestFakeKeyEvent(display, code, 0, 0)
    else:
        sys.exit(__doc__)
    x11.XFlush(display)
    x11.XCloseDisplay(display)


if __name__ == "__main__":
    main(sys.argv[1:])
