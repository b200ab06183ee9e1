#!/usr/bin/env python3
"""`cmake --install` into a scratch prefix places the player, its menu entry
and its icon where XDG desktops look: the entry runs radio-vl and names the
icon, and the icon is a sound 64 x 64 RGBA PNG holding the program's picture,
centred with transparent margins."""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib


def fail(message):
    print("FAIL: %s" % message, file=sys.stderr)
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)


def read_png(path):
    """(width, height, colour type, RGBA rows) of a PNG, every CRC checked."""
    with open(path, "rb") as f:
        data = f.read()
    check(data[:8] == b"\x89PNG\r\n\x1a\n", "no PNG signature")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        crc = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])[0]
        check(zlib.crc32(kind + body) == crc, "bad CRC in %r" % kind)
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
        if kind == b"IEND":
            break
    check(header is not None and pos == len(data), "no IHDR, or bytes after IEND")
    w, h, depth, colour = header[:4]
    check(depth == 8 and colour == 6, "not 8-bit RGBA")
    raw = zlib.decompress(idat)
    stride = 4 * w + 1
    check(len(raw) == h * stride, "pixel data of the wrong size")
    rows = []
    for y in range(h):
        check(raw[y * stride] == 0, "row %d uses a filter" % y)
        rows.append(raw[y * stride + 1:(y + 1) * stride])
    return w, h, rows


def main():
    build = os.path.abspath(os.environ.get("RADIO_VL_BUILD", "build"))
    prefix = tempfile.mkdtemp(prefix="radio-vl-install.")
    try:
        r = subprocess.run(["cmake", "--install", build, "--prefix", prefix],
                           capture_output=True, timeout=120)
        check(r.returncode == 0, "cmake --install failed: %s" % r.stderr.decode()[-2000:])
        binary = os.path.join(prefix, "bin", "radio-vl")
        check(os.access(binary, os.X_OK), "no executable bin/radio-vl")

        entry_path = os.path.join(prefix, "share", "applications", "radio-vl.desktop")
        check(os.path.isfile(entry_path), "no share/applications/radio-vl.desktop")
        with open(entry_path, encoding="utf-8") as f:
            lines = f.read().splitlines()
        check(lines[0] == "[Desktop Entry]", "the entry does not start with [Desktop Entry]")
        entry = dict(l.split("=", 1) for l in lines[1:] if "=" in l)
        for key, value in (("Type", "Application"), ("Name", "Радио VL"), ("Exec", "radio-vl"),
                           ("Icon", "radio-vl"), ("Terminal", "false")):
            check(entry.get(key) == value, "%s=%r in the entry, expected %r"
                  % (key, entry.get(key), value))
        if shutil.which("desktop-file-validate"):
            r = subprocess.run(["desktop-file-validate", entry_path], capture_output=True)
            check(r.returncode == 0, "desktop-file-validate: %s" % r.stdout.decode())

        icon = os.path.join(prefix, "share", "icons", "hicolor", "64x64", "apps", "radio-vl.png")
        check(os.path.isfile(icon), "no share/icons/hicolor/64x64/apps/radio-vl.png")
        w, h, rows = read_png(icon)
        check((w, h) == (64, 64), "the icon is %dx%d, not 64x64" % (w, h))
        alpha = [[rows[y][4 * x + 3] for x in range(w)] for y in range(h)]
        # The 54-pixel picture sits at 5..58; the margin is transparent.
        for y in range(h):
            for x in range(w):
                if not (5 <= x < 59 and 5 <= y < 59):
                    check(alpha[y][x] == 0, "margin pixel (%d,%d) is not transparent" % (x, y))
        check(alpha[32][32] == 255, "the icon's centre is not opaque")
        opaque = sum(1 for row in alpha for a in row if a == 255)
        check(opaque > 54 * 54 // 2, "only %d opaque pixels in the icon" % opaque)
    finally:
        shutil.rmtree(prefix, ignore_errors=True)
    print("PASS")


if __name__ == "__main__":
    main()
