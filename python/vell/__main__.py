"""``python -m vell``: the command line with the process's own arguments."""

import sys

from vell import run_cli

if __name__ == "__main__":
    # sys.argv[0] is the path of this file; the usage and messages name the command instead.
    sys.exit(run_cli(["vell", *sys.argv[1:]]))
