"""The history commands in the clones CI systems make: shallow (`--depth`), partial
(`--filter=blob:none`) and sparse checkouts. Every clone is a real one, made with a `file://`
URL from one source repository whose history is built once for the module; the source's own
answers are the measure of what a clone must give."""

import http.server
import json
import os
import re
import subprocess
import threading

import pytest

from reporting_repo import Repo, requirement

SYS_1 = ".vell/requirements/SYS/REQ-SYS-0001.toml"


def sw(id_, title, parent):
    return requirement(id_, title, "The software shall do it.", category="SW",
                       extra=f'\n[trace]\nparents = ["{parent}"]\n')


@pytest.fixture(scope="module")
def source(tmp_path_factory):
    """Ten commits; HEAD~7 is c3 and HEAD~5 is c5."""
    repo = Repo(tmp_path_factory.mktemp("source"))
    repo.write("requirements/SW/REQ-SW-0001.toml", sw("REQ-SW-0001", "Driver", "REQ-SYS-0001"))
    repo.write("requirements/SW/REQ-SW-0002.toml", sw("REQ-SW-0002", "Logger", "REQ-SYS-0002"))
    repo.commit("c1")
    steps = [
        ("requirements/SYS/REQ-SYS-0001.toml", requirement("REQ-SYS-0001", "Boot", "The system shall boot in 2 s.")),
        ("requirements/SW/REQ-SW-0002.toml", sw("REQ-SW-0002", "Log writer", "REQ-SYS-0002")),
        ("requirements/SYS/REQ-SYS-0003.toml", requirement("REQ-SYS-0003", "Log", "The system shall log.")),
        ("requirements/SYS/REQ-SYS-0002.toml", requirement("REQ-SYS-0002", "Stop", "The system shall stop at once.")),
        ("../docs/notes.md", "notes\n"),
        ("requirements/SYS/REQ-SYS-0001.toml", requirement("REQ-SYS-0001", "Boot", "The system shall boot in 1 s.")),
        ("requirements/SW/REQ-SW-0003.toml", sw("REQ-SW-0003", "Timer", "REQ-SYS-0003")),
        ("needs/NEED-0001.toml", repo.root.joinpath(".vell/needs/NEED-0001.toml").read_text() + 'rationale = "r"\n'),
        ("requirements/SYS/REQ-SYS-0001.toml", requirement("REQ-SYS-0001", "Boot", "The system shall boot at once.")),
    ]
    for number, (rel, text) in enumerate(steps, start=2):
        repo.write(rel, text)
        repo.commit(f"c{number}")
    # What a server must allow for clones that leave blobs behind.
    repo.git("config", "uploadpack.allowFilter", "true")
    repo.git("config", "uploadpack.allowAnySHA1InWant", "true")
    return repo


def run(vell, source, root, *args):
    return vell("--repo-root", str(root), *args, env=dict(source.env, NO_COLOR="1"))


def short(commit):
    return commit[:8]


# Shallow clones: the boundary is the root, as for `git log`.

@pytest.fixture(scope="module")
def shallow(source, tmp_path_factory):
    base = tmp_path_factory.mktemp("shallow")
    return {depth: source.clone(base / f"depth{depth}", "--depth", str(depth)) for depth in (1, 5)}


@pytest.mark.parametrize("depth, id_, path, cut_short", [
    (1, "REQ-SYS-0001", SYS_1, True),
    (5, "REQ-SYS-0001", SYS_1, True),
    (5, "REQ-SYS-0003", ".vell/requirements/SYS/REQ-SYS-0003.toml", True),
    # Added after the boundary: its whole history is there, and nothing is said.
    (5, "REQ-SW-0003", ".vell/requirements/SW/REQ-SW-0003.toml", False),
])
def test_log_lists_what_a_shallow_clone_holds(vell, source, shallow, depth, id_, path, cut_short):
    root = shallow[depth]
    expected = source.git_in(root, "log", "--format=%H", "--", path).split()
    boundary = source.git_in(root, "rev-parse", f"HEAD~{depth - 1}").strip()
    # The boundary holds the file exactly when the history is cut short there.
    assert (expected[-1] == boundary) == cut_short

    result = run(vell, source, root, "--json", "log", id_)
    assert result.returncode == 0, result.stderr
    assert [c["hash"] for c in json.loads(result.stdout)["commits"]] == expected
    warnings = [line for line in result.stderr.splitlines() if line]
    if cut_short:
        assert len(warnings) == 1, result.stderr
        assert short(boundary) in warnings[0]
        assert "shallow clone" in warnings[0] and "`git fetch --unshallow`" in warnings[0]
    else:
        assert warnings == []

    text = run(vell, source, root, "log", id_)
    assert text.returncode == 0, text.stderr
    assert f"  {id_}  {len(expected)} commits" in text.stdout
    assert text.stderr.count("git fetch --unshallow") == (1 if cut_short else 0)


@pytest.mark.parametrize("args", [["diff", "HEAD~3", "HEAD"], ["impact", "HEAD~3"]])
def test_a_revision_past_the_boundary_fails_saying_the_clone_is_shallow(vell, source, shallow, args):
    result = run(vell, source, shallow[1], *args)
    assert (result.returncode, result.stdout) == (3, "")
    assert "could not resolve 'HEAD~3'" in result.stderr
    assert "shallow clone" in result.stderr and "`git fetch --unshallow`" in result.stderr


# Partial clones: blobs left with the promisor remote are fetched, never taken as empty.

@pytest.mark.parametrize("args", [["impact", "HEAD~5"], ["diff", "HEAD~7", "HEAD"],
                                  ["--json", "diff", "HEAD~7", "HEAD"]])
def test_a_partial_clone_answers_as_the_full_repository(vell, source, tmp_path, args):
    root = source.clone(tmp_path / "partial", "--filter=blob:none")
    expected = run(vell, source, source.root, *args)
    assert expected.returncode == 0, expected.stderr
    assert "REQ-SYS-0001" in expected.stdout and "REQ-SW-0003" in expected.stdout
    result = run(vell, source, root, *args)
    assert (result.returncode, result.stderr) == (0, "")
    assert result.stdout == expected.stdout


@pytest.mark.parametrize("args, revision", [(["impact", "HEAD~5"], "HEAD~5"),
                                            (["diff", "HEAD~7", "HEAD"], "HEAD~7")])
def test_a_partial_clone_without_its_promisor_names_file_revision_and_clone(vell, source, tmp_path,
                                                                           args, revision):
    root = source.clone(tmp_path / "partial", "--filter=blob:none")
    source.git_in(root, "remote", "set-url", "origin", f"file://{tmp_path}/gone")
    result = run(vell, source, root, *args)
    assert (result.returncode, result.stdout) == (3, "")
    assert f"{SYS_1} at `{revision}` is not in this partial clone" in result.stderr
    assert "git could not fetch it" in result.stderr


# Sparse checkouts: item files left out of the work tree are not taken for deleted.

@pytest.mark.parametrize("index", ["--no-sparse-index", "--sparse-index"])
@pytest.mark.parametrize("args", [["impact", "HEAD~5"], ["coverage"]])
def test_a_sparse_cone_leaving_a_category_out_is_refused_until_it_is_added(vell, source, tmp_path,
                                                                           index, args):
    root = source.clone(tmp_path / "sparse")
    source.git_in(root, "sparse-checkout", "set", "--cone", index,
        ".vell/requirements/SYS", ".vell/needs", ".vell/stakeholders")
    assert not (root / ".vell/requirements/SW").exists()
    assert source.git_in(root, "status", "--porcelain") == ""
    result = run(vell, source, root, *args)
    assert (result.returncode, result.stdout) == (3, "")
    assert "3 item files are outside this sparse checkout" in result.stderr
    assert "run `git sparse-checkout add .vell`" in result.stderr

    # Following the advice: the cone still leaves files out, but no item file.
    source.git_in(root, "sparse-checkout", "add", ".vell")
    assert not (root / "docs").exists()
    assert (root / ".git/index").read_bytes()[:8] == b"DIRC\0\0\0\3"
    expected = run(vell, source, source.root, *args)
    result = run(vell, source, root, *args)
    assert (result.returncode, result.stdout) == (expected.returncode, expected.stdout)


# Treeless clones (`--filter=tree:0`): the trees of past commits are fetched as blobs are.

def missing_kinds(source, root, *revisions):
    """The kinds of the objects below `revisions` that the clone lacks, as git lists them
    without fetching any (a missing tree hides what is below it)."""
    listed = source.git_in(root, "rev-list", "--objects", "--missing=print", *revisions)
    missing = "".join(token[1:] + "\n" for token in listed.split() if token.startswith("?"))
    kinds = subprocess.run(["git", "cat-file", "--batch-check=%(objecttype)"], input=missing,
                           cwd=source.root, env=source.env, check=True, capture_output=True,
                           text=True).stdout
    return set(kinds.split())


@pytest.mark.parametrize("args, read", [
    (["--json", "log", "REQ-SYS-0001"], ["HEAD"]),
    (["diff", "HEAD~7", "HEAD"], ["--no-walk", "HEAD~7"]),
    (["impact", "HEAD~5"], ["--no-walk", "HEAD~5"]),
])
def test_a_treeless_clone_answers_as_the_full_repository(vell, source, tmp_path, args, read):
    root = source.clone(tmp_path / "treeless", "--filter=tree:0")
    assert "tree" in missing_kinds(source, root, *read)
    expected = run(vell, source, source.root, *args)
    assert expected.returncode == 0, expected.stderr
    result = run(vell, source, root, *args)
    assert (result.returncode, result.stdout, result.stderr) == (0, expected.stdout, "")
    # The clone now holds every tree of what was read, and is still a treeless one.
    assert "tree" not in missing_kinds(source, root, *read)
    assert source.git_in(root, "config", "remote.origin.partialclonefilter") == "tree:0\n"


@pytest.mark.parametrize("args, what", [
    (["log", "REQ-SYS-0001"], f"the history of {SYS_1}"),
    (["diff", "HEAD~7", "HEAD"], "the tree of `HEAD~7`"),
    (["impact", "HEAD~5"], "the tree of `HEAD~5`"),
])
def test_a_treeless_clone_without_its_promisor_names_the_partial_clone(vell, source, tmp_path,
                                                                       args, what):
    root = source.clone(tmp_path / "treeless", "--filter=tree:0")
    gone = tmp_path / "gone"
    source.git_in(root, "remote", "set-url", "origin", f"file://{gone}")
    result = run(vell, source, root, *args)
    assert (result.returncode, result.stdout) == (3, "")
    assert result.stderr == (f"  ✗ git error: {what} is not in this partial clone, and git could "
                             f"not fetch it: '{gone}' does not appear to be a git repository\n")
    assert "tree" in missing_kinds(source, root, "HEAD~5")


# The commit id CI passes as the base, past a `--depth 2` clone's boundary.

@pytest.mark.parametrize("length", [40, 10])
@pytest.mark.parametrize("command", ["diff", "impact"])
def test_a_commit_id_past_the_boundary_says_the_clone_is_shallow(vell, source, tmp_path, command,
                                                                length):
    root = source.clone(tmp_path / "depth2", "--depth", "2")
    base = source.git_in(source.root, "rev-parse", "HEAD~5").strip()[:length]
    args = [command, base] + (["HEAD"] if command == "diff" else [])
    result = run(vell, source, root, *args)
    assert (result.returncode, result.stdout) == (3, "")
    assert result.stderr == (
        f"  ✗ git error: could not resolve '{base}' as a git ref or vell baseline: no commit of "
        "this shallow clone has that id; it may lie past the history the clone holds; "
        "`git fetch --unshallow` fetches the rest\n")

    # What the message says to run makes the clone whole, and the answer the source's.
    source.git_in(root, "fetch", "-q", "--unshallow")
    assert source.git_in(root, "rev-parse", "--is-shallow-repository") == "false\n"
    expected = run(vell, source, source.root, *args)
    result = run(vell, source, root, *args)
    assert (result.returncode, result.stdout, result.stderr) == (0, expected.stdout, "")


# The promisor fetch: never a prompt on the terminal, and git's error line as the cause.

class Unauthorised(http.server.BaseHTTPRequestHandler):
    """A server that wants credentials for everything."""

    def do_GET(self):
        self.server.requests += 1
        self.send_response(401)
        self.send_header("WWW-Authenticate", 'Basic realm="clones"')
        self.send_header("Content-Length", "0")
        self.end_headers()

    do_POST = do_GET

    def log_message(self, *args):
        pass


@pytest.fixture
def unauthorised_server():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Unauthorised)
    server.requests = 0
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    yield server
    server.shutdown()
    server.server_close()
    thread.join()


def test_a_promisor_that_wants_credentials_is_not_asked_for_them(vell, source, tmp_path,
                                                                  unauthorised_server):
    root = source.clone(tmp_path / "partial", "--filter=blob:none")
    url = f"http://127.0.0.1:{unauthorised_server.server_port}"
    source.git_in(root, "remote", "set-url", "origin", f"{url}/source.git")
    # Without a controlling terminal, git that tried to prompt would fail on opening it.
    result = subprocess.run([os.environ["VELL_BIN"], "--repo-root", str(root), "diff", "HEAD~7",
                             "HEAD"], env=dict(source.env, NO_COLOR="1"), capture_output=True,
                            text=True, start_new_session=True, timeout=60)
    assert (result.returncode, result.stdout) == (3, "")
    assert result.stderr == (f"  ✗ git error: {SYS_1} at `HEAD~7` is not in this partial clone, and "
                             f"git could not fetch it: could not read Username for '{url}': "
                             "terminal prompts disabled\n")
    assert unauthorised_server.requests > 0
    assert "blob" in missing_kinds(source, root, "--no-walk", "HEAD~7")


def test_a_failed_promisor_fetch_gives_the_error_not_the_warning_before_it(vell, source, tmp_path):
    """A server that takes no filter warns first; with protocol version 0 it also refuses ids it
    did not advertise, and says so in an error line after the warning."""
    root = source.clone(tmp_path / "partial", "--filter=blob:none")
    plain = source.clone(tmp_path / "plain.git", "--bare")
    source.git_in(root, "remote", "set-url", "origin", f"file://{plain}")
    source.git_in(root, "config", "protocol.version", "0")
    result = run(vell, source, root, "diff", "HEAD~7", "HEAD")
    assert (result.returncode, result.stdout) == (3, "")
    cause = re.fullmatch(f"  ✗ git error: {SYS_1} at `HEAD~7` is not in this partial clone, and "
                         "git could not fetch it: Server does not allow request for unadvertised "
                         "object ([0-9a-f]{40})\n", result.stderr)
    assert cause, result.stderr
    # One of the blobs wanted, which the clone still lacks.
    missing = source.git_in(root, "rev-list", "--objects", "--missing=print", "HEAD~7").split()
    assert f"?{cause[1]}" in missing
