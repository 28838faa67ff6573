"""A small committed repository for the history and output commands: two requirements, a
need and a stakeholder, with helpers to change and commit files."""

import os
import subprocess

import support
from support import authoring_repo, plain_env, verified_requirement, verifies_tests


def requirement(id_, title, statement, category="SYS", extra=""):
    return (
        f'id = "{id_}"\ntitle = "{title}"\ncategory = "{category}"\ntype = "Functional"\n'
        f'state = "Draft"\npriority = "High"\nstatement = "{statement}"\n{extra}\n'
        '[verification]\nmethod = "Test"\nlevel = "System"\nphase = "Development"\n'
    )


NEED = ('id = "NEED-0001"\ntitle = "Start quickly"\nstate = "Draft"\n'
        'stakeholders = ["STK-001"]\nstatement = "Operators need a quick start."\n')
STAKEHOLDER = 'id = "STK-001"\nname = "Operator"\nrole = "Runs the system"\n'


def git_env(home):
    return support.git_env(home, "Ann Author", "ann@example.com")


class Repo:
    def __init__(self, tmp_path):
        self.home = tmp_path / "home"
        self.home.mkdir()
        self.root = tmp_path / "repo"
        self.root.mkdir()
        self.env = git_env(self.home)
        self.git("init", "-q")
        # The committer identity for vell's own git calls comes from the configuration.
        self.git("config", "user.name", "Ann Author")
        self.git("config", "user.email", "ann@example.com")
        authoring_repo(self.root, "requirements/SYS", "needs", "stakeholders", files={
            "requirements/SYS/REQ-SYS-0001.toml": requirement("REQ-SYS-0001", "Boot", "The system shall boot."),
            "requirements/SYS/REQ-SYS-0002.toml": requirement("REQ-SYS-0002", "Stop", "The system shall stop."),
            "needs/NEED-0001.toml": NEED,
            "stakeholders/STK-001.toml": STAKEHOLDER,
        })

    def git(self, *args, env_extra=None):
        return self.git_in(self.root, *args, env_extra=env_extra)

    def git_in(self, work_tree, *args, env_extra=None):
        """git run in `work_tree` (a clone, say) with this repository's environment."""
        env = dict(self.env, **(env_extra or {}))
        return subprocess.run(["git", *args], cwd=work_tree, env=env, check=True,
                              capture_output=True, text=True).stdout

    def clone(self, dest, *flags):
        """A clone of this repository at `dest`, made through a `file://` URL as CI systems
        make theirs."""
        subprocess.run(["git", "clone", "-q", *flags, f"file://{self.root}", str(dest)],
                       env=self.env, check=True, capture_output=True)
        return dest

    def write(self, rel, text):
        path = self.root / ".vell" / rel
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)

    def commit(self, message, date=None):
        self.git("add", "-A")
        extra = {"GIT_AUTHOR_DATE": date, "GIT_COMMITTER_DATE": date} if date else None
        self.git("commit", "-q", "-m", message, env_extra=extra)
        return self.git("rev-parse", "HEAD").strip()


def scale_results(*numbers):
    """A pytest result file in which the tests of activities `numbers` passed."""
    cases = "".join(f'<testcase classname="tests.test_scale" name="test_größe_{n}" time="0.01"/>'
                    for n in numbers)
    return f'<?xml version="1.0" encoding="utf-8"?><testsuite name="pytest">{cases}</testsuite>\n'


def scale_repo(base, activities, results):
    """The repository below `base` whose requirement REQ-SYS-0001 has `activities` activities,
    the n-th verified by test_größe_<n> in tests/test_scale.py, committed with the result files
    `results` (name: the number of the one activity whose test passed) at its top."""
    repo = Repo(base)
    numbers = range(1, activities + 1)
    repo.write("requirements/SYS/REQ-SYS-0001.toml", verified_requirement(
        [(f"VA-SYS-0001-0{n}", f"Prüfung {n}") for n in numbers], title="Größe",
        statement="The scale shall show the Größe in Zoll.", priority="High"))
    (repo.root / "tests").mkdir()
    (repo.root / "tests" / "test_scale.py").write_text(
        verifies_tests(*((f"VA-SYS-0001-0{n}", f"test_größe_{n}", "pass") for n in numbers)),
        encoding="utf-8")
    for name, number in results.items():
        (repo.root / name).write_text(scale_results(number), encoding="utf-8")
    repo.commit("scale")
    return repo


def vell_env(repo):
    """vell's environment in `repo`: colour off and the repository's own HOME."""
    return dict(plain_env(), HOME=str(repo.home))


def run_vell(repo, *args, timeout=60):
    """vell run to its end in the root of `repo`."""
    return subprocess.run([os.environ["VELL_BIN"], *args], cwd=repo.root, env=vell_env(repo),
                          capture_output=True, text=True, encoding="utf-8", timeout=timeout)
