import os
import subprocess

import pytest


@pytest.fixture
def vell():
    """Runs the real vell binary and returns the completed process."""
    binary = os.environ.get("VELL_BIN")
    if not binary:
        pytest.fail("VELL_BIN is not set; run the tests through ctest or scripts/test")

    def run(*args, cwd=None, env=None):
        return subprocess.run([binary, *args], cwd=cwd, env=env, capture_output=True, text=True)

    return run
