#!/usr/bin/env python3
"""The Debian package, built by CPack from the build folder and unpacked
with dpkg-deb -x (nothing is installed): it is radio-vl_<project
version>_amd64.deb, holds the player, its accessibility module and its
desktop files under /usr, its Depends name the libraries the binary and the
module link (computed by dpkg-shlibdeps, each with a version), and the menu
entry, the metainfo and the package pass desktop-file-validate, appstreamcli
validate and lintian without errors. What it ships is built with Debian's
hardening: hardening-check passes on the player (and on the module, whose
code has no call for fortify to protect), and lintian, pedantic, names no
hardening tag."""

import os
import re
import shutil
import subprocess
import tempfile

from build_checks import check, fail


def run(argv, **kw):
    return subprocess.run(argv, capture_output=True, timeout=kw.pop("timeout", 300), **kw)


def cached(build, name):
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as f:
        for line in f:
            if line.startswith(name + ":"):
                return line.split("=", 1)[1].strip()
    fail("no %s in the build's cache" % name)


def main():
    build = os.path.abspath(os.environ.get("RADIO_VL_BUILD", "build"))
    version = cached(build, "CMAKE_PROJECT_VERSION")
    # A sanitizer or debug build is never what ships: its package is checked
    # for everything but the hardening.
    hardened = cached(build, "RADIO_VL_HARDENED") == "ON"
    work = tempfile.mkdtemp(prefix="radio-vl-package.")
    try:
        r = run(["cpack", "--config", os.path.join(build, "CPackConfig.cmake"), "-B", work],
                cwd=build)
        check(r.returncode == 0, "cpack failed: %s" % (r.stdout + r.stderr).decode()[-3000:])
        deb = os.path.join(work, "radio-vl_%s_amd64.deb" % version)
        check(os.path.isfile(deb), "no %s among %s" % (os.path.basename(deb), os.listdir(work)))

        def field(name):
            return run(["dpkg-deb", "-f", deb, name]).stdout.decode().strip()
        check(field("Package") == "radio-vl", "Package is %r" % field("Package"))
        check(field("Version") == version, "Version %r, the project's is %r"
              % (field("Version"), version))
        check(field("Architecture") == "amd64", "Architecture is %r" % field("Architecture"))
        depends = {}
        for item in field("Depends").split(","):
            m = re.match(r"\s*([a-z0-9.+-]+)\s*(\(.*\))?\s*$", item)
            check(m is not None, "odd Depends item %r" % item)
            depends[m.group(1)] = m.group(2)
        # dpkg-shlibdeps names each library package with a lower bound.
        # The accessibility module's own libraries count too.
        for lib in ("libc6", "libstdc++6", "libfltk1.3", "libcurl4", "libmpg123-0", "libpulse0",
                    "libsystemd0", "zlib1g", "libatk1.0-0", "libatk-bridge2.0-0",
                    "libglib2.0-0"):
            check(lib in depends, "%s missing from Depends %s" % (lib, sorted(depends)))
            check(depends[lib] and depends[lib].startswith("(>= "),
                  "%s has no version bound: %r" % (lib, depends[lib]))
        kiss = [d for d in depends if d.startswith("libkissfft")]
        check(kiss, "no KISS FFT library in Depends %s" % sorted(depends))

        root = os.path.join(work, "root")
        r = run(["dpkg-deb", "-x", deb, root])
        check(r.returncode == 0, "dpkg-deb -x: %s" % r.stderr.decode())
        usr = os.path.join(root, "usr")
        wanted = ["bin/radio-vl", "lib/radio-vl/radio-vl-access.so",
                  "share/applications/radio-vl.desktop",
                  "share/metainfo/fm.velmora.radio_vl.metainfo.xml",
                  "share/man/man1/radio-vl.1.gz", "share/doc/radio-vl/copyright",
                  "share/doc/radio-vl/changelog.gz"]
        wanted += ["share/icons/hicolor/%dx%d/apps/radio-vl.png" % (n, n)
                   for n in (16, 32, 48, 64, 128, 256)]
        for path in wanted:
            check(os.path.isfile(os.path.join(usr, path)), "the package has no /usr/%s" % path)
        check(os.access(os.path.join(usr, "bin/radio-vl"), os.X_OK), "radio-vl is not executable")
        found = sorted(os.path.relpath(os.path.join(d, f), usr)
                       for d, _, files in os.walk(root) for f in files)
        check(found == sorted(wanted), "unexpected files: %s" % sorted(set(found) - set(wanted)))

        r = run(["desktop-file-validate", os.path.join(usr, "share/applications/radio-vl.desktop")])
        check(r.returncode == 0 and not r.stdout.strip(),
              "desktop-file-validate: %s" % r.stdout.decode())
        r = run(["appstreamcli", "validate", "--no-net",
                 os.path.join(usr, "share/metainfo/fm.velmora.radio_vl.metainfo.xml")])
        check(r.returncode == 0, "appstreamcli validate: %s" % r.stdout.decode())
        if hardened:
            # PIE, stack protector, fortified calls, RELRO and bind-now. Debian
            # 12's C library start files carry no CET marks, so no program built
            # on it has control-flow protection, and dpkg-buildflags asks none.
            r = run(["hardening-check", "--nocfprotection", os.path.join(usr, "bin/radio-vl")])
            check(r.returncode == 0, "hardening-check:\n%s" % r.stdout.decode())
            # The module makes no libc call whose buffer's size the compiler
            # knows (its copies are the containers' own), so fortify finds
            # nothing to protect there, which hardening-check counts as missing.
            r = run(["hardening-check", "--nocfprotection", "--nofortify",
                     os.path.join(usr, "lib/radio-vl/radio-vl-access.so")])
            check(r.returncode == 0, "hardening-check:\n%s" % r.stdout.decode())
        r = run(["lintian", "--pedantic", "--display-info", "--tag-display-limit", "0", deb])
        lines = r.stdout.decode().splitlines()
        errors = [l for l in lines if l.startswith("E:")]
        check(not errors, "lintian errors:\n%s" % "\n".join(errors))
        hardening = [l for l in lines if ": hardening-" in l]
        check(not hardened or not hardening, "lintian hardening tags:\n%s" % "\n".join(hardening))
        # 0: clean; 1: tags of the error level (none, above); else lintian failed.
        check(r.returncode in (0, 1), "lintian failed: %s" % r.stderr.decode()[-1000:])
        print(r.stdout.decode(), end="")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("PASS")


if __name__ == "__main__":
    main()
