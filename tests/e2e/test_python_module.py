"""The `vell` Python package: run_cli and the verifies decorator."""

import inspect
import os
import shutil
import subprocess
import threading
from pathlib import Path

import pytest

from support import MINIMAL_CONFIG, authoring_repo


def test_package_reexports_the_two_members(vell_py):
    assert vell_py.run_cli is vell_py._vell.run_cli
    assert vell_py.verifies is vell_py._vell.verifies
    assert vell_py._vell.__doc__ == (
        "The native part of the `vell` Python package; import from `vell` instead."
    )


def test_run_cli_version(vell_py, capfd):
    assert vell_py.run_cli(["vell", "--version"]) == 0
    out, err = capfd.readouterr()
    assert out == "vell 1.2.0\n"
    assert err == ""


def test_run_cli_accepts_a_tuple_and_a_keyword(vell_py, capfd):
    assert vell_py.run_cli(argv=("vell", "-V")) == 0
    assert capfd.readouterr().out == "vell 1.2.0\n"


def test_run_cli_empty_list_prints_help_on_stderr_and_returns_2(vell_py, capfd):
    assert vell_py.run_cli([]) == 2
    out, err = capfd.readouterr()
    assert out == ""
    assert "Usage: vell" in err


@pytest.mark.parametrize("code, argv", [(3, ["vell", "lint"]), (2, ["vell", "--bogus"])])
def test_run_cli_returns_failures_as_exit_codes(vell_py, capfd, tmp_path, code, argv):
    result = vell_py.run_cli([*argv, "--repo-root", str(tmp_path)])
    assert result == code
    assert type(result) is int
    capfd.readouterr()


@pytest.mark.parametrize("argv", ["vell --version", ["vell", 3], None, 42, [b"vell"]])
def test_run_cli_refuses_anything_but_a_sequence_of_str(vell_py, argv):
    with pytest.raises(TypeError, match="argv"):
        vell_py.run_cli(argv)


# Sequences no command line can be made of, each in an interpreter of its own: one that took
# them on trust and set aside room for their length would end it.
IMPOSSIBLE_ARGV = """
import resource, vell


class Claims:
    # A length far beyond memory, and texts as long as they are asked for, or only a few.
    def __init__(self, texts):
        self.texts = texts

    def __len__(self):
        return 2**40

    def __getitem__(self, index):
        if index < self.texts:
            return "vell"
        raise IndexError(index)


def outcome(argv):
    try:
        return f"returned {vell.run_cli(argv)}"
    except BaseException as raised:
        return type(raised).__name__


print(outcome(range(10**9)))
print(outcome(Claims(3)))
# Texts all along: the list grows until memory runs out, within a limit set for this.
soft, hard = resource.getrlimit(resource.RLIMIT_AS)
resource.setrlimit(resource.RLIMIT_AS, (1 << 28, hard))
print(outcome(Claims(2**40)))
resource.setrlimit(resource.RLIMIT_AS, (soft, hard))
print(outcome(["vell", "--version"]))
"""


def test_sequences_no_command_line_can_be_made_of_raise_and_the_interpreter_goes_on(run_python):
    result = run_python(IMPOSSIBLE_ARGV)
    assert (result.returncode, result.stderr) == (0, "")
    assert result.stdout == "TypeError\nIndexError\nMemoryError\nvell 1.2.0\nreturned 0\n"


@pytest.mark.parametrize("argv", [
    ["vell", "--repo-root", "made\0cut", "init"],
    ["vell", "init\0", "--name", "x"],
    ["vell", "--repo-root", ".", "add", "--category", "SYS", "--type", "Functional", "--title",
     "T", "--statement", "The system shall stop\0 here."],
])
def test_an_argument_with_a_nul_byte_raises_value_error_and_runs_nothing(vell_py, capfd, tmp_path,
                                                                          monkeypatch, argv):
    monkeypatch.chdir(tmp_path)
    with pytest.raises(ValueError, match="^embedded null byte$"):
        vell_py.run_cli(argv)
    assert os.listdir(tmp_path) == []
    assert capfd.readouterr() == ("", "")


def test_a_thread_changing_folder_meanwhile_never_mixes_two_repositories(vell_py, capfd, tmp_path,
                                                                        monkeypatch):
    # Two repositories, and a host thread that moves the process from one to the other and back
    # all the time while requirements are added with the relative root ".": each run works on
    # the one it started in, from its lock to its last file.
    repos = [authoring_repo(tmp_path / name, "requirements/SYS") for name in ("first", "second")]
    for repo in repos:
        repo.mkdir(exist_ok=True)
    monkeypatch.chdir(repos[0])
    stop = threading.Event()

    def wander():
        while not stop.is_set():
            os.chdir(repos[1])
            os.chdir(repos[0])

    wanderer = threading.Thread(target=wander)
    wanderer.start()
    try:
        codes = [vell_py.run_cli(["vell", "--repo-root", ".", "add", "--category", "SYS", "--type",
                                  "Functional", "--title", f"Run {run}", "--statement",
                                  "The system shall stay in one place."]) for run in range(40)]
    finally:
        stop.set()
        wanderer.join()
    capfd.readouterr()
    assert codes == [0] * 40
    added = []
    for repo in repos:
        folder = repo / ".vell" / "requirements" / "SYS"
        names = sorted(os.listdir(folder))
        # Numbered from 1 without a gap, each file holding its own id: nothing allocated in one
        # repository and written into the other, and no temporary left.
        assert names == [f"REQ-SYS-{n:04d}.toml" for n in range(1, len(names) + 1)], repo
        for name in names:
            assert f'id = "{name[:-5]}"' in (folder / name).read_text(encoding="utf-8")
        added.extend(names)
    assert len(added) == 40


# The documentation texts the module gives the interpreter, and what the interpreter makes of
# them: the signature line before "--" becomes the text signature, the rest the docstring.
RUN_CLI_TEXT = (
    "Run the vell command line with `argv` (`argv[0]` is the program name) and return its exit\n"
    "code. Runs in-process and releases the GIL while it works."
)


@pytest.mark.parametrize(
    "member, text_signature, doc",
    [
        ("run_cli", "(argv)", RUN_CLI_TEXT),
        # Nothing follows the signature: the class has no documentation.
        ("verifies", "(activity_id, *, case=None)", None),
    ],
)
def test_documentation_texts_are_the_signature_and_nothing_more(vell_py, member, text_signature, doc):
    member = getattr(vell_py, member)
    assert member.__text_signature__ == text_signature
    assert member.__doc__ == doc
    assert str(inspect.signature(member)) == text_signature


def test_eight_threads_run_independent_command_lines(vell_py, capfd, tmp_path):
    empty = str(tmp_path)  # no repository: the commands fail the same way every time
    cases = [
        (["vell", "--version"], 0),
        (["vell", "--repo-root", empty, "lint"], 3),
        (["vell", "coverage", "--allow", "planned"], 2),
        (["vell", "--json", "--repo-root", empty, "scan"], 3),
    ] * 2
    results = [None] * len(cases)
    barrier = threading.Barrier(len(cases))

    def work(index, argv):
        barrier.wait()
        results[index] = [vell_py.run_cli(argv) for _ in range(25)]

    threads = [threading.Thread(target=work, args=(i, argv)) for i, (argv, _) in enumerate(cases)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    for (argv, expected), codes in zip(cases, results):
        assert codes == [expected] * 25, argv
    out, err = capfd.readouterr()
    assert out == "vell 1.2.0\n" * 50
    json_lines = [line for line in err.splitlines() if line.startswith('{"error":')]
    assert len(json_lines) == 50
    assert all(line.startswith('{"error":{"kind":"error","message":') for line in json_lines)


def test_verifies_class_identity_and_signature(vell_py):
    cls = vell_py.verifies
    assert cls.__module__ == "vell"
    assert cls.__name__ == "verifies"
    assert str(inspect.signature(cls)) == "(activity_id, *, case=None)"


@pytest.mark.parametrize(
    "args, kwargs, mention",
    [
        ((42,), {}, "activity_id"),
        (("VA-1",), {"case": 3}, "case"),
        (("VA-1", "case-a"), {}, "positional"),
        ((), {}, "activity_id"),
    ],
)
def test_verifies_argument_errors(vell_py, args, kwargs, mention):
    with pytest.raises(TypeError, match=mention):
        vell_py.verifies(*args, **kwargs)


def test_verifies_outside_a_repository_raises_runtime_error(vell_py, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    with pytest.raises(RuntimeError) as raised:
        vell_py.verifies("VA-SYS-001-01")
    assert str(raised.value) == (
        "vell-py: could not search requirements for `VA-SYS-001-01`: "
        "no `.vell/config.toml` found by walking up from current working directory"
    )


def test_fault_exception_is_not_an_exception(run_python, tmp_path):
    # A closed standard error turns the failure line into a fault, silently.
    code = """
import os, vell
r, w = os.pipe(); os.close(r)
saved = os.dup(2); os.dup2(w, 2)
try:
    vell.run_cli(["vell", "--repo-root", ".", "lint"])
    outcome = "returned"
except Exception as e:
    outcome = "Exception " + type(e).__name__
except BaseException as e:
    outcome = "BaseException " + type(e).__name__ + ": " + str(e)
finally:
    os.dup2(saved, 2)
print(outcome)
"""
    result = run_python(code, cwd=tmp_path)
    assert result.stdout.startswith("BaseException VellFault: failed printing to stderr: ")
    assert "(os error 32)" in result.stdout
    assert result.stderr == ""


def test_the_style_decision_holds_for_every_run_in_one_interpreter(run_python, tmp_path):
    # The first run decides; changing the environment afterwards changes nothing.
    code = """
import os, vell
os.environ["CLICOLOR_FORCE"] = "1"
vell.run_cli(["vell", "--repo-root", ".", "lint"])
os.environ["NO_COLOR"] = "1"
vell.run_cli(["vell", "--repo-root", ".", "lint"])
"""
    result = run_python(code, cwd=tmp_path)
    lines = result.stderr.splitlines()
    assert len(lines) == 2
    assert all("\x1b[" in line for line in lines)


def test_python_dash_m_runs_the_command_line(run_python):
    result = run_python("import runpy, sys; sys.argv = ['vell', '--version']; runpy.run_module('vell', run_name='__main__')")
    assert result.returncode == 0
    assert result.stdout == "vell 1.2.0\n"


@pytest.mark.parametrize("args", [[], ["--bogus"]])
def test_python_dash_m_names_vell_in_its_usage(tmp_path, args):
    env = dict(os.environ, PYTHONPATH=os.environ["VELL_PYTHONPATH"])
    result = subprocess.run(["/usr/bin/python3", "-m", "vell", *args], cwd=tmp_path, env=env,
                            capture_output=True, text=True)
    assert (result.returncode, result.stdout) == (2, "")
    assert "Usage: vell [OPTIONS] <COMMAND>" in result.stderr.splitlines()
    assert "__main__" not in result.stderr


def test_a_relative_install_dir_is_taken_below_the_prefix(tmp_path):
    # A fresh configuration of the source tree, run from a folder of its own; the module built
    # for this test run stands in for building it again, and the package's install step runs.
    source = Path(__file__).resolve().parents[2]
    build, elsewhere, prefix = tmp_path / "build", tmp_path / "elsewhere", tmp_path / "prefix"
    elsewhere.mkdir()
    configured = subprocess.run(
        ["cmake", "-S", str(source), "-B", str(build), "-G", "Ninja", "-DBUILD_TESTING=OFF",
         "-DVELL_BENCH=OFF", "-DVELL_PYTHON_INSTALL_DIR=site/packages"],
        cwd=elsewhere, capture_output=True, text=True)
    assert configured.returncode == 0, configured.stdout + configured.stderr
    shutil.copy(Path(os.environ["VELL_PYTHONPATH"]) / "vell" / "_vell.abi3.so",
                build / "python" / "vell")
    installed = subprocess.run(
        ["cmake", f"-DCMAKE_INSTALL_PREFIX={prefix}", "-P",
         str(build / "python" / "cmake_install.cmake")],
        cwd=elsewhere, capture_output=True, text=True)
    assert installed.returncode == 0, installed.stdout + installed.stderr
    assert sorted(p.name for p in (prefix / "site" / "packages" / "vell").iterdir()) == [
        "__init__.py", "__main__.py", "_vell.abi3.so"]
    assert list(elsewhere.iterdir()) == []
    env = dict(os.environ, PYTHONPATH=str(prefix / "site" / "packages"))
    version = subprocess.run(["/usr/bin/python3", "-m", "vell", "--version"], cwd=tmp_path,
                             env=env, capture_output=True, text=True)
    assert version.stdout == "vell 1.2.0\n"


# Reading a requirement file larger than the memory left fails the decorator's construction
# with Python's MemoryError; the interpreter goes on.
MEMORY_SCRIPT = """
import resource, vell
with open("/proc/self/status", encoding="ascii") as status:
    size = next(int(line.split()[1]) for line in status if line.startswith("VmSize:")) * 1024
resource.setrlimit(resource.RLIMIT_AS, (size + (64 << 20), resource.RLIM_INFINITY))
try:
    vell.verifies("VA-SYS-001-01")
    print("no error")
except MemoryError:
    print("MemoryError")
"""


def test_running_out_of_memory_in_a_decoration_is_a_memory_error(run_python, tmp_path):
    (tmp_path / ".vell" / "requirements").mkdir(parents=True)
    (tmp_path / ".vell" / "config.toml").write_text(MINIMAL_CONFIG, encoding="utf-8")
    # Half a gigabyte without a block on disk.
    with open(tmp_path / ".vell" / "requirements" / "SYS-001.toml", "wb") as huge:
        huge.truncate(512 << 20)
    result = run_python(MEMORY_SCRIPT, cwd=tmp_path)
    assert (result.returncode, result.stdout) == (0, "MemoryError\n"), result.stderr


REQUIREMENT = """id = "SYS-001"
title = "Start-up time"
statement = "The system shall start within 2 s."

[verification]
method = "Test"

[[verification.activities]]
id = "VA-SYS-001-01"
name = "Measure cold start"
status = "planned"
procedure = "Start it ten times"
"""

DOC = (
    "**Verifies** `SYS-001` — Start-up time\n\n"
    "> The system shall start within 2 s.\n\n"
    "**Activity** `VA-SYS-001-01` — Measure cold start\n\n"
    "- **Status**: planned\n"
    "- **Procedure**: Start it ten times"
)


@pytest.fixture
def repo(tmp_path, monkeypatch):
    (tmp_path / ".vell" / "requirements" / "SYS").mkdir(parents=True)
    (tmp_path / ".vell" / "config.toml").write_text(MINIMAL_CONFIG, encoding="utf-8")
    (tmp_path / ".vell" / "requirements" / "SYS" / "SYS-001.toml").write_text(
        REQUIREMENT, encoding="utf-8"
    )
    (tmp_path / "tests" / "deep").mkdir(parents=True)
    monkeypatch.chdir(tmp_path / "tests" / "deep")
    return tmp_path


@pytest.mark.parametrize("kwargs", [{}, {"case": None}])
def test_verifies_sets_doc_and_activity_and_no_case(vell_py, repo, kwargs):
    def test_start():
        pass

    decorated = vell_py.verifies("VA-SYS-001-01", **kwargs)(test_start)
    assert decorated is test_start
    assert test_start.__doc__ == DOC
    assert test_start.__vell_verifies__ == "VA-SYS-001-01"
    assert not hasattr(test_start, "__vell_case__")


def test_verifies_with_a_case_and_several_targets(vell_py, repo):
    decorator = vell_py.verifies(activity_id="VA-SYS-001-01", case="cold")

    def first():
        pass

    class Second:
        pass

    assert decorator(first) is first
    assert decorator(wraps=Second) is Second
    for target in (first, Second):
        assert target.__vell_case__ == "cold"
        assert target.__vell_verifies__ == "VA-SYS-001-01"
        assert target.__doc__ == DOC


def test_verifies_unknown_activity_raises_value_error(vell_py, repo):
    with pytest.raises(ValueError) as raised:
        vell_py.verifies("VA-NOPE")
    assert str(raised.value) == (
        "verification activity `VA-NOPE` not found in any requirement file under the "
        "configured requirements directory"
    )


def test_verifies_on_an_object_without_attributes_raises(vell_py, repo):
    with pytest.raises(AttributeError):
        vell_py.verifies("VA-SYS-001-01")(object())


def test_verifies_instances_have_no_attributes(vell_py, repo):
    decorator = vell_py.verifies("VA-SYS-001-01")
    with pytest.raises(AttributeError):
        decorator.activity_id = "other"
    assert not hasattr(decorator, "__dict__")
