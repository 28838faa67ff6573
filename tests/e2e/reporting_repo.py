"""A small committed repository for the history and output commands: two requirements, a
need and a stakeholder, with helpers to change and commit files."""

import os
import subprocess

from support import authoring_repo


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
    return {
        "HOME": str(home),
        "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
        "GIT_CONFIG_NOSYSTEM": "1",
        "GIT_AUTHOR_NAME": "Ann Author",
        "GIT_AUTHOR_EMAIL": "ann@example.com",
        "GIT_COMMITTER_NAME": "Ann Author",
        "GIT_COMMITTER_EMAIL": "ann@example.com",
    }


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
        env = dict(self.env, **(env_extra or {}))
        return subprocess.run(["git", *args], cwd=self.root, env=env, check=True,
                              capture_output=True, text=True).stdout

    def write(self, rel, text):
        path = self.root / ".vell" / rel
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)

    def commit(self, message, date=None):
        self.git("add", "-A")
        extra = {"GIT_AUTHOR_DATE": date, "GIT_COMMITTER_DATE": date} if date else None
        self.git("commit", "-q", "-m", message, env_extra=extra)
        return self.git("rev-parse", "HEAD").strip()
