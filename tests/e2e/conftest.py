import os
import subprocess
import sys

import pytest


@pytest.fixture
def vell():
    """Runs the real vell binary and returns the completed process."""
    binary = os.environ.get("VELL_BIN")
    if not binary:
        pytest.fail("VELL_BIN is not set; run the tests through ctest or scripts/test")

    def run(*args, cwd=None, env=None, **kwargs):
        return subprocess.run(
            [binary, *args], cwd=cwd, env=env, capture_output=True, text=True, **kwargs
        )

    return run


@pytest.fixture
def vell_env():
    """The environment for a run with colour decided by the test alone."""
    env = {k: v for k, v in os.environ.items() if k not in ("NO_COLOR", "CLICOLOR_FORCE", "CLICOLOR")}
    return env


def python_package_dir():
    path = os.environ.get("VELL_PYTHONPATH")
    if not path:
        pytest.fail("VELL_PYTHONPATH is not set; run the tests through ctest or scripts/test")
    return path


@pytest.fixture
def vell_py():
    """The `vell` Python package from the build tree."""
    path = python_package_dir()
    if path not in sys.path:
        sys.path.insert(0, path)
    import vell as package

    return package


@pytest.fixture
def run_python():
    """Runs a Python snippet in a fresh interpreter that can import the `vell` package."""

    def run(code, cwd=None):
        env = dict(os.environ)
        env["PYTHONPATH"] = python_package_dir()
        return subprocess.run(
            ["/usr/bin/python3", "-c", code], cwd=cwd, env=env, capture_output=True, text=True
        )

    return run


@pytest.fixture
def stopped():
    """Processes to end however the test ends."""
    processes = []
    yield processes
    for process in processes:
        if process.poll() is None:
            process.kill()
        process.communicate()
