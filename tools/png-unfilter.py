#!/usr/bin/env python3
"""Rewrites 8-bit, non-interlaced PNG pictures in place with every row unfiltered
(filter type 0) and the data compressed at zlib's best level: the same pixels and
chunks, decoded without undoing a row filter. Pictures decoded before the first
frame of the main window are kept so (the splash, the logo).
    tools/png-unfilter.py FILE.png ...
"""
import struct
import sys
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"
CHANNELS = {0: 1, 2: 3, 4: 2, 6: 4}  # grey, RGB, grey and alpha, RGBA


def chunks(data):
    if not data.startswith(SIGNATURE):
        raise ValueError("not a PNG picture")
    at = len(SIGNATURE)
    while at < len(data):
        (length,) = struct.unpack(">I", data[at:at + 4])
        kind = data[at + 4:at + 8]
        body = data[at + 8:at + 8 + length]
        if len(body) != length:
            raise ValueError("a chunk is cut short")
        yield kind, body
        at += 12 + length


def unfiltered_rows(raw, width, height, bpp):
    stride = width * bpp
    if len(raw) != height * (stride + 1):
        raise ValueError("the picture data has the wrong size")
    prior = bytearray(stride)
    for y in range(height):
        at = y * (stride + 1)
        kind = raw[at]
        row = bytearray(raw[at + 1:at + 1 + stride])
        for x in range(stride):
            left = row[x - bpp] if x >= bpp else 0
            up = prior[x]
            corner = prior[x - bpp] if x >= bpp else 0
            if kind == 1:
                row[x] = (row[x] + left) & 255
            elif kind == 2:
                row[x] = (row[x] + up) & 255
            elif kind == 3:
                row[x] = (row[x] + ((left + up) >> 1)) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                row[x] = (row[x] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
            elif kind != 0:
                raise ValueError("unknown row filter %d" % kind)
        yield bytes(row)
        prior = row


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def rewrite(path):
    parts = list(chunks(open(path, "rb").read()))
    header = parts[0][1]
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", header)
    if depth != 8 or interlace != 0 or colour not in CHANNELS:
        raise ValueError("only 8-bit non-interlaced grey or RGB pictures")
    raw = zlib.decompress(b"".join(body for kind, body in parts if kind == b"IDAT"))
    rows = unfiltered_rows(raw, width, height, CHANNELS[colour])
    data = zlib.compress(b"".join(b"\x00" + row for row in rows), 9)
    out = SIGNATURE
    for kind, body in parts:
        if kind == b"IDAT":
            if data:
                out += chunk(b"IDAT", data)
                data = b""
        else:
            out += chunk(kind, body)
    open(path, "wb").write(out)


if __name__ == "__main__":
    for name in sys.argv[1:]:
        rewrite(name)
