#!/usr/bin/env python3
"""`cmake --install` into a scratch prefix places the player, its menu entry,
its icon, its AppStream metainfo and its manual page where desktops look:
the entry runs radio-vl and names the icon, and the icon is a sound RGBA PNG
in each hicolor size, the program's picture drawn at that size (opaque in
the middle, transparent at the rounded corners). The manual page lists the
exit statuses the program has, among them the one it ends with when there
is no display."""

import gzip
import os
import re
import shutil
import struct
import subprocess
import tempfile
import zlib

from build_checks import check, fail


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


def man_exit_statuses(man):
    """The statuses the manual page's EXIT STATUS section lists, as ints."""
    with gzip.open(man, "rt", encoding="utf-8") as f:
        text = f.read()
    m = re.search(r"^\.SH EXIT STATUS\n(.*?)(?=^\.SH |\Z)", text, re.M | re.S)
    check(m is not None, "the manual page has no EXIT STATUS section")
    return [int(code) for code in re.findall(r"^\.TP\n\.B (\d+)$", m.group(1), re.M)]


def check_exit_statuses(binary, man):
    """The page lists 0 (every normal end) and the status of a start with no
    display, which the player meets here with and without /ih."""
    listed = man_exit_statuses(man)
    check(0 in listed, "the manual page lists exit statuses %s, not 0" % listed)
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    for args in ([], ["/ih"]):
        r = subprocess.run([binary] + args, env=env, capture_output=True, timeout=60)
        check(b"Can't open display" in r.stderr, "radio-vl %s with no display said %r"
              % (" ".join(args), r.stderr[-300:]))
        check(r.returncode in listed, "radio-vl %s with no display ended with %d; the manual "
              "page lists %s" % (" ".join(args), r.returncode, listed))
        check(r.returncode != 0, "radio-vl %s with no display ended with 0" % " ".join(args))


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

        for size in (16, 32, 48, 64, 128, 256):
            icon = os.path.join(prefix, "share", "icons", "hicolor", "%dx%d" % (size, size), "apps",
                                "radio-vl.png")
            check(os.path.isfile(icon), "no icon at %dx%d" % (size, size))
            w, h, rows = read_png(icon)
            check((w, h) == (size, size), "the %d icon is %dx%d" % (size, w, h))
            alpha = [[rows[y][4 * x + 3] for x in range(w)] for y in range(h)]
            for x, y in ((0, 0), (w - 1, 0), (0, h - 1), (w - 1, h - 1)):
                check(alpha[y][x] == 0, "corner (%d,%d) of the %d icon is not transparent"
                      % (x, y, size))
            check(alpha[h // 2][w // 2] == 255, "the %d icon's centre is not opaque" % size)
            opaque = sum(1 for row in alpha for a in row if a == 255)
            check(opaque > size * size // 2, "only %d opaque pixels in the %d icon" % (opaque, size))

        metainfo = os.path.join(prefix, "share", "metainfo", "fm.velmora.radio_vl.metainfo.xml")
        check(os.path.isfile(metainfo), "no share/metainfo/fm.velmora.radio_vl.metainfo.xml")
        if shutil.which("appstreamcli"):
            r = subprocess.run(["appstreamcli", "validate", "--no-net", metainfo],
                               capture_output=True)
            check(r.returncode == 0, "appstreamcli validate: %s" % r.stdout.decode())
        man = os.path.join(prefix, "share", "man", "man1", "radio-vl.1.gz")
        check(os.path.isfile(man), "no share/man/man1/radio-vl.1.gz")
        check_exit_statuses(binary, man)
    finally:
        shutil.rmtree(prefix, ignore_errors=True)
    print("PASS")


if __name__ == "__main__":
    main()
