import pytest


@pytest.mark.parametrize("flag", ["--version", "-V"])
def test_version(vell, flag):
    result = vell(flag)
    assert result.returncode == 0
    assert result.stdout == "vell 1.2.0\n"
