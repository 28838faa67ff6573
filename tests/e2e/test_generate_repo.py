"""bench/generate_repo, which writes the benchmarks' repositories, as a command: an option is
never taken for the folder to write."""

import os
import subprocess

import pytest

pytestmark = pytest.mark.skipif("VELL_GENERATE_REPO" not in os.environ,
                                reason="the benchmarks are not built")

USAGE = "usage: generate_repo [--cycle] DIR [requirements]"


@pytest.mark.parametrize("args, code, stream", [
    (["--help"], 0, "stdout"),
    (["-h"], 0, "stdout"),
    (["--cycle", "out", "--help"], 0, "stdout"),
    (["--bogus", "out"], 2, "stderr"),
    (["out", "--cycles"], 2, "stderr"),
])
def test_help_prints_the_usage_and_an_unknown_option_is_an_error_both_writing_nothing(
        tmp_path, args, code, stream):
    result = subprocess.run([os.environ["VELL_GENERATE_REPO"], *args], cwd=tmp_path,
                            capture_output=True, text=True)
    assert result.returncode == code
    assert USAGE in getattr(result, stream).splitlines()
    assert list(tmp_path.iterdir()) == []
