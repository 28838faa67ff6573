import json
import stat

import pytest

from support import git_work_tree, has_git_ancestor

BLOCK = "# BEGIN vell-managed\nvell rehash || exit $?\nvell lint || exit $?\n# END vell-managed\n"


@pytest.fixture
def repo(tmp_path):
    return git_work_tree(tmp_path, "repo")


def test_install_twice_is_byte_identical_and_reports_updated(vell, repo):
    hook = repo / ".git" / "hooks" / "pre-commit"
    if hook.exists():
        hook.unlink()
    first = vell("--repo-root", str(repo), "install-hook", "--json")
    assert first.returncode == 0, first.stderr
    assert json.loads(first.stdout) == {"action": "installed", "hook": str(hook.resolve())}
    assert list(json.loads(first.stdout)) == ["action", "hook"]
    content = hook.read_bytes()
    assert content == ("#!/bin/sh\n\n" + BLOCK).encode()

    hook.chmod(0o700)
    second = vell("install-hook", cwd=repo)
    assert second.returncode == 0, second.stderr
    assert "Pre-commit hook region updated" in second.stdout
    assert "hook" in second.stdout and str(hook.resolve()) in second.stdout
    assert hook.read_bytes() == content
    assert stat.S_IMODE(hook.stat().st_mode) == 0o755


def test_user_lines_survive_reinstall(vell, repo):
    hook = repo / ".git" / "hooks" / "pre-commit"
    hook.write_text("#!/bin/sh\necho mine\n# BEGIN vell-managed\nold\n# END vell-managed\necho after\n")
    result = vell("--repo-root", str(repo), "install-hook")
    assert result.returncode == 0, result.stderr
    assert hook.read_text() == "#!/bin/sh\necho mine\n" + BLOCK + "echo after\n"


def test_no_git_exits_3(vell, tmp_path):
    if has_git_ancestor(tmp_path):
        pytest.skip("the temporary folder lies inside a git work tree")
    text = vell("--repo-root", str(tmp_path), "install-hook")
    assert text.returncode == 3
    assert f"no .git directory found from {tmp_path}" in text.stderr
    as_json = vell("--repo-root", str(tmp_path), "--json", "install-hook")
    assert as_json.returncode == 3
    assert json.loads(as_json.stderr) == {
        "error": {"kind": "error", "message": f"no .git directory found from {tmp_path}"}
    }
    assert not (tmp_path / ".git").exists()
