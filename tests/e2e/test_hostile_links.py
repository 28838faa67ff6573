"""A repository's own files that a committed symbolic link leads out of the repository are
refused, by every command that would read or write them, before anything is read or written:
the links point at stand-in files in a folder the test owns. Links that stay inside keep
working, and so do the skill links vell makes itself. A file of vell's own that is a device
is refused rather than read until memory runs out, and running out of memory is an error
that says so."""

import hashlib
import json
import os
import resource
import shutil
import subprocess
import threading

import pytest

from support import (authoring_repo, commit_all, git_env, git_work_tree, numbered_requirement,
                     plain_env, verified_project, verified_requirement, verifies_tests,
                     write_files)

REQUIREMENT = verified_requirement([("VA-SYS-0001-01", "Python addition")])

# A result name that a login shell would run, were it written into a login script.
RESULTS = """<?xml version="1.0" encoding="utf-8"?>
<testsuites><testsuite name="pytest">
<testcase classname="tests.test_calc" name="test_adds"/>
<testcase classname="tests.test_calc" name="$(touch ../outside/pwned)"/>
</testsuite></testsuites>
"""

SECRET = "SECRET_TOKEN=hunter2\nexport SECRET_TOKEN\n"

# The stand-in files outside the repository, below the test's own `outside` folder.
STAND_INS = {
    "AGENTS.md": "# Agents\n\nOur own notes.\n",
    "config.toml": "# the user's own configuration of something else\n",
    "export.md": "# An unrelated document\n",
    "pyproject.toml": '[project]\nname = "someone-elses-project"\n',
    "REQ-SYS-0002.toml": numbered_requirement(2),
    "SKILL.md": "---\nname: vell-requirements\n---\nan older skill text\n",
    "secrets.env": SECRET,
}


@pytest.fixture
def repo(tmp_path):
    """A committed repository `repo`, and beside it `outside` with the stand-in files."""
    outside = tmp_path / "outside"
    (outside / "folder").mkdir(parents=True)
    write_files(outside, STAND_INS)
    return verified_project(git_work_tree(tmp_path, "repo"), REQUIREMENT, {
        "tests/test_calc.py": verifies_tests(("VA-SYS-0001-01", "test_adds", "assert 1 + 1 == 2")),
        "results.xml": RESULTS,
    })


def link_out(root, at, target):
    """A committed link at `at` in the repository to `target` below the outside folder, written
    relative as an author would commit it; where it leads, as vell names it."""
    path = root / at
    path.parent.mkdir(parents=True, exist_ok=True)
    path.unlink(missing_ok=True)
    outside = root.parent / "outside"
    os.symlink(os.path.relpath(outside / target, path.parent), path)
    return os.path.realpath(outside) + "/" + target


def snapshot(base):
    """Every file, folder and link below `base` but git's own, with its bytes or target."""
    seen = {}
    for folder, dirs, files in os.walk(base):
        dirs[:] = [d for d in dirs if d not in (".git", "home")]
        for name in dirs + files:
            path = os.path.join(folder, name)
            if os.path.islink(path):
                seen[path] = ("link", os.readlink(path))
            elif os.path.isfile(path):
                with open(path, "rb") as f:
                    seen[path] = ("file", f.read())
            else:
                seen[path] = ("folder",)
    return seen


def refusal(link, target):
    return f"refusing to follow `{link}`: the symbolic link leads out of the repository, to `{target}`"


def hostile_skill_file(root):
    """A skill file linked out, its stand-in's hash held by the committed manifest: an
    install would take the stand-in for what it installed earlier and replace it."""
    target = link_out(root, ".agents/skills/vell-requirements/SKILL.md", "SKILL.md")
    digest = hashlib.sha256(STAND_INS["SKILL.md"].encode()).hexdigest()
    (root / ".agents/skills/.vell-skills.json").write_text(
        json.dumps({"vell-requirements/SKILL.md": digest}, indent=2) + "\n")
    return ".agents/skills/vell-requirements/SKILL.md", target


def linked_item(root):
    return (".vell/requirements/SYS/REQ-SYS-0002.toml",
            link_out(root, ".vell/requirements/SYS/REQ-SYS-0002.toml", "REQ-SYS-0002.toml"))


def linked(at, target):
    return lambda root: (at, link_out(root, at, target))


def uninitialised_with_linked_vell(root):
    """A repository not initialised yet whose committed `.vell` leads out."""
    shutil.rmtree(root / ".vell")
    return ".vell", link_out(root, ".vell", "folder")


ADD = ["add", "--category", "SW", "--type", "Functional", "--title", "Sub",
       "--statement", "The part shall work.", "--parent", "REQ-SYS-0001"]

# Each command that would write through a committed link, with the link. The evidence link
# dangles: its stand-in, a login script, would be created.
WRITERS = [
    ("verify", ["verify", "--results", "results.xml"], linked(".vell/evidence.toml", ".profile")),
    ("review", ["review", "REQ-SYS-0001", "--note", "ok"], linked(".vell/evidence.toml", ".profile")),
    ("export", ["export", "--format", "markdown"],
     linked(".vell/requirements/requirements-export.md", "export.md")),
    ("skills AGENTS.md", ["skills", "install"], linked("AGENTS.md", "AGENTS.md")),
    ("skills file in the manifest", ["skills", "install"], hostile_skill_file),
    ("init --force", ["init", "--force"], linked(".vell/config.toml", "config.toml")),
    ("init into a linked .vell", ["init"], uninitialised_with_linked_vell),
    ("init naming the project from a linked manifest", ["init", "--force"],
     linked("pyproject.toml", "pyproject.toml")),
    ("rehash --all", ["rehash", "--all"], linked_item),
    ("add-activity", ["add-activity", "REQ-SYS-0002", "--name", "Extra"], linked_item),
    ("baseline", ["baseline", "1.0.0"], linked_item),
    ("add into a linked category folder", ADD, linked(".vell/requirements/SW", "folder")),
]


@pytest.mark.parametrize("command,make_link", [(c, m) for _, c, m in WRITERS],
                         ids=[name for name, _, _ in WRITERS])
def test_writers_refuse_a_link_out_and_write_nothing(vell, repo, command, make_link):
    link, target = make_link(repo)
    commit_all(repo)
    before = snapshot(repo.parent)
    for mode in ([], ["--json"]):
        done = vell("--repo-root", str(repo), *mode, *command, cwd=repo,
                    env=dict(plain_env(), **git_env(repo.parent / "home")))
        assert done.returncode == 3, done.stdout + done.stderr
        assert done.stdout == ""
        if mode:
            assert json.loads(done.stderr) == {"error": {"kind": "error",
                                                         "message": refusal(link, target)}}
        else:
            assert done.stderr == f"  \u2717 {refusal(link, target)}\n"
        assert snapshot(repo.parent) == before


# Files vell only reads, linked to a file of secrets: none of it may reach the output.
READERS = [
    ("lint", ".vell/config.toml"),
    ("coverage", ".vell/evidence.toml"),
]


@pytest.mark.parametrize("command,at", READERS)
def test_readers_refuse_a_link_out_and_show_nothing_of_its_target(vell, repo, command, at):
    target = link_out(repo, at, "secrets.env")
    for mode in ([], ["--json"]):
        done = vell("--repo-root", str(repo), *mode, command, env=plain_env())
        assert done.returncode == 3
        assert "hunter2" not in done.stdout + done.stderr
        assert refusal(at, target) in done.stderr


def test_links_inside_the_repository_keep_working(vell, repo):
    # The item folder and the evidence live elsewhere in the work tree, the project itself in
    # a subfolder of it; the skill links are vell's own.
    (repo / "docs").mkdir()
    os.rename(repo / ".vell/requirements", repo / "docs/requirements")
    os.symlink("../docs/requirements", repo / ".vell/requirements")
    (repo / "records").mkdir()
    os.symlink("../records/evidence.toml", repo / ".vell/evidence.toml")
    env = plain_env()

    lint = vell("--repo-root", str(repo), "lint", env=env)
    assert lint.returncode == 0, lint.stdout + lint.stderr
    recorded = vell("--repo-root", str(repo), "verify", "--results", str(repo / "results.xml"), env=env)
    assert "Evidence recorded" in recorded.stdout, recorded.stdout + recorded.stderr
    assert os.path.islink(repo / ".vell/evidence.toml")
    assert "VA-SYS-0001-01" in (repo / "records/evidence.toml").read_text()
    exported = vell("--repo-root", str(repo), "export", "--format", "csv", env=env)
    assert exported.returncode == 0, exported.stderr
    assert (repo / "docs/requirements/requirements-export.csv").read_text().startswith("id,title")
    added = vell("--repo-root", str(repo), "add", "--category", "SYS", "--type", "Functional",
                 "--title", "More", "--statement", "The calculator shall subtract.", env=env)
    assert added.returncode == 0, added.stderr
    assert (repo / "docs/requirements/SYS/REQ-SYS-0002.toml").is_file()

    for run in range(2):
        skills = vell("--repo-root", str(repo), "--json", "skills", "install", env=env)
        assert skills.returncode == 0, skills.stderr
        links = [f for f in json.loads(skills.stdout)["files"] if "link_target" in f]
        assert len(links) == 4
        assert {f["action"] for f in links} == {"linked" if run == 0 else "unchanged"}
    assert (repo / ".claude/skills/vell-requirements/SKILL.md").is_file()

    # A project below the top of the work tree may link to the rest of it.
    project = repo / "services" / "calc"
    authoring_repo(project, "needs", "stakeholders")
    os.symlink("../../../docs/requirements", project / ".vell/requirements")
    inner = vell("--repo-root", str(project), "lint", env=env)
    assert inner.returncode == 0, inner.stdout + inner.stderr


def limited_memory(megabytes):
    def limit():
        resource.setrlimit(resource.RLIMIT_AS, (megabytes << 20, megabytes << 20))
    return limit


# Enough for a command on any number of cores, and little enough to run out of quickly.
MEMORY_MB = 512


def test_an_item_file_that_is_a_device_is_refused(vell, tmp_path):
    # The configured folder outside the repository is the user's choice and is read; a link
    # in it to an endless device is not.
    root = git_work_tree(tmp_path, "repo")
    authoring_repo(root, "needs", "stakeholders")
    config = (root / ".vell/config.toml").read_text()
    (root / ".vell/config.toml").write_text(
        config.replace('requirements_dir = ".vell/requirements"', 'requirements_dir = "../shared"'))
    (tmp_path / "shared").mkdir()
    (tmp_path / "shared/REQ-SYS-0001.toml").write_text(REQUIREMENT)
    os.symlink("/dev/zero", tmp_path / "shared/REQ-SYS-0009.toml")
    done = subprocess.run([os.environ["VELL_BIN"], "--repo-root", str(root), "--json", "lint"],
                          capture_output=True, text=True, env=plain_env(), timeout=120,
                          preexec_fn=limited_memory(MEMORY_MB))
    assert done.returncode == 1, done.stderr
    findings = json.loads(done.stdout)["diagnostics"]
    assert [(f["code"], f["message"], f["location"]["path"]) for f in findings if f["code"] == "VL100"] == [
        ("VL100", "cannot read file: not a regular file", "../shared/REQ-SYS-0009.toml")]


def stream_endless_name(fd):
    """A result whose test name never ends, written until the reader goes away."""
    try:
        os.write(fd, b'<testsuites><testsuite name="p"><testcase classname="tests.test_calc" name="')
        chunk = b"x" * (1 << 20)
        while True:
            os.write(fd, chunk)
    except OSError:
        pass
    finally:
        os.close(fd)


@pytest.mark.parametrize("mode,expected", [
    ([], "  \u2717 out of memory\n"),
    (["--json"], '{"error":{"kind":"error","message":"out of memory"}}\n'),
])
def test_running_out_of_memory_is_an_error_that_says_so(vell, repo, mode, expected):
    reading, writing = os.pipe()
    process = subprocess.Popen(
        [os.environ["VELL_BIN"], "--repo-root", str(repo), *mode, "verify", "--results", "/dev/stdin"],
        stdin=reading, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=plain_env(),
        preexec_fn=limited_memory(MEMORY_MB))
    os.close(reading)
    writer = threading.Thread(target=stream_endless_name, args=(writing,))
    writer.start()
    out, err = process.communicate(timeout=120)
    writer.join()
    assert (process.returncode, err.decode()) == (3, expected)
    assert out == b""
    assert not (repo / ".vell/evidence.toml").exists()


# The activity the decorated test names, in a requirement file outside the repository: a link
# that led the decorator there would put this title into the test's docstring.
OUTSIDE_REQUIREMENT = REQUIREMENT.replace('title = "Adding"', 'title = "From outside"')

# What the `verifies` decorator reads, each linked out to a stand-in of the outside folder.
DECORATOR_READS = [
    ("configuration", ".vell/config.toml", "secrets.env"),
    ("requirements folder", ".vell/requirements", "folder"),
    ("category folder", ".vell/requirements/SYS", "folder"),
    ("requirement file", ".vell/requirements/SYS/REQ-SYS-0001.toml", "folder/REQ-SYS-0001.toml"),
]


def collect_decorated_tests(root):
    """A real pytest run of the repository's decorated tests, as its test suite runs them."""
    env = dict(plain_env(), PYTHONPATH=os.environ["VELL_PYTHONPATH"], PYTHONDONTWRITEBYTECODE="1")
    return subprocess.run(["/usr/bin/python3", "-m", "pytest", "-q", "-p", "no:cacheprovider",
                           "tests"], cwd=root, env=env, capture_output=True, text=True)


@pytest.mark.parametrize("at,stand_in", [(at, s) for _, at, s in DECORATOR_READS],
                         ids=[name for name, _, _ in DECORATOR_READS])
def test_the_decorator_refuses_a_link_out_and_reads_nothing_of_its_target(repo, at, stand_in):
    (repo.parent / "outside/folder/REQ-SYS-0001.toml").write_text(OUTSIDE_REQUIREMENT)
    if (repo / at).is_dir():
        shutil.rmtree(repo / at)
    target = link_out(repo, at, stand_in)
    done = collect_decorated_tests(repo)
    output = done.stdout + done.stderr
    assert done.returncode == 2, output
    for line in [*SECRET.splitlines(), "From outside"]:
        assert line not in output
    # The requirements folder may be named where it lies instead, which the refusal says.
    remedy = ('; to read the folder there, name it in .vell/config.toml instead, under '
              f'[repository]: requirements_dir = "{target}"' if at == ".vell/requirements" else "")
    assert ("E   RuntimeError: vell-py: could not search requirements for `VA-SYS-0001-01`: "
            + refusal(at, target) + remedy) in done.stdout.splitlines()


DOCSTRING_TEST = '''import vell


@vell.verifies("VA-SYS-0001-01")
def test_adds():
    assert test_adds.__doc__.startswith("**Verifies** `REQ-SYS-0001` \u2014 Adding")
    # A plain repository is found without the git library.
    with open("/proc/self/maps", encoding="utf-8") as maps:
        assert "libgit2" not in maps.read()
'''


def test_the_decorator_follows_links_that_stay_inside(repo):
    # The requirements folder elsewhere in the work tree; then a project below the top of the
    # work tree linking to the rest of it; then a folder configured outside the repository,
    # the user's choice, reached through no link inside.
    (repo / "tests/test_calc.py").write_text(DOCSTRING_TEST)
    (repo / "docs").mkdir()
    os.rename(repo / ".vell/requirements", repo / "docs/requirements")
    os.symlink("../docs/requirements", repo / ".vell/requirements")
    done = collect_decorated_tests(repo)
    assert done.returncode == 0, done.stdout + done.stderr

    project = repo / "services/calc"
    authoring_repo(project, "needs", "stakeholders")
    os.symlink("../../../docs/requirements", project / ".vell/requirements")
    shutil.copytree(repo / "tests", project / "tests")
    done = collect_decorated_tests(project)
    assert done.returncode == 0, done.stdout + done.stderr

    os.rename(repo / "docs/requirements", repo.parent / "shared")
    config = (repo / ".vell/config.toml").read_text()
    (repo / ".vell/config.toml").write_text(config.replace(
        'requirements_dir = ".vell/requirements"', 'requirements_dir = "../shared"'))
    done = collect_decorated_tests(repo)
    assert done.returncode == 0, done.stdout + done.stderr
