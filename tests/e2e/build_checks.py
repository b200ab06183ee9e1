"""What the stand-alone checks of the build's products (install_test.py,
package_test.py) share: a failed check ends the script with its message."""

import sys


def fail(message):
    print("FAIL: %s" % message, file=sys.stderr)
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)
