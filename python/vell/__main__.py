"""``python -m vell``: the command line with the process's own arguments."""

import sys

from vell import run_cli

if __name__ == "__main__":
    sys.exit(run_cli(sys.argv))
