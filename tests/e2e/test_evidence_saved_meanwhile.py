"""`.vell/evidence.toml` saved by a program that takes no lock while `verify` or `review` records
in it: git checking out, merging or pulling it (a new file renamed into place, or the file
written again in place), or bringing it where there was none. The saved text always survives:
a run that read the file before the save leaves what was saved as it is, names the file and
exits 3; a run that read it after the save records on top of it; a save after the run stands."""

import os
import random
import shutil
import subprocess
import time
import tomllib

import pytest

from interrupted import entries, writing_in
from reporting_repo import run_vell as run, scale_repo, vell_env

pytestmark = pytest.mark.skipif(shutil.which("strace") is None,
                                reason="needs strace to hold a run")

ACTIVITIES = 3
EVIDENCE = ".vell/evidence.toml"
CHANGED = "./.vell/evidence.toml changed while vell was writing; run the command again"
TIMEOUT = 60
# Saves at random moments for each command and way of saving, after one the run surely meets.
ROUNDS = 3
TRIES = 3

# What each command records, and how to tell it in the file.
COMMANDS = {
    "verify": ["verify", "--results", "results.xml"],
    "review": ["review", "REQ-SYS-0001", "--note", "Größe still holds"],
}


def recorded_by(command, evidence):
    if command == "verify":
        return any(a["id"] == "VA-SYS-0001-01" for a in evidence.get("activity", []))
    return any(r.get("note") == "Größe still holds" for r in evidence.get("review", []))


def teammates(text):
    """A teammate's evidence as git would bring it: what the run started from and a record of
    their own, which neither command touches."""
    record = text[text.index("[[activity]]"):].replace("VA-SYS-0001-03", "VA-SYS-0001-02")
    record = record.replace("test_größe_3", "test_größe_2")
    return text + "\n" + record.replace('commit = "', 'commit = "teammate-')


def theirs_kept(evidence):
    return any(a["id"] == "VA-SYS-0001-02" and a.get("commit", "").startswith("teammate-")
               for a in evidence.get("activity", []))


def save_by_rename(path, text):
    """As git's checkout or an editor: a new file written beside it and renamed over it."""
    fresh = path.with_name(".evidence.toml.lock")
    fresh.write_bytes(text)
    os.replace(fresh, path)


def save_in_place(path, text):
    """As a program that truncates the file and writes it again."""
    with open(path, "wb") as f:
        f.write(text)


@pytest.fixture(scope="module")
def repo(tmp_path_factory):
    """A committed repository whose requirement has three activities, each linked to a test;
    the third has evidence. The repository, the evidence text and the teammate's."""
    repo = scale_repo(tmp_path_factory.mktemp("saved"), ACTIVITIES, {"results.xml": 1, "first.xml": 3})
    first = run(repo, "verify", "--results", "first.xml")
    assert first.returncode == 0, first.stdout + first.stderr
    text = (repo.root / EVIDENCE).read_text(encoding="utf-8")
    return repo, text.encode(), teammates(text).encode()


def start(repo, argv):
    return subprocess.Popen(argv, cwd=repo.root, env=vell_env(repo), stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True, encoding="utf-8")


def set_up(repo, start_text):
    path = repo.root / EVIDENCE
    if start_text is None:
        path.unlink(missing_ok=True)
    else:
        path.write_bytes(start_text)
    return path


def check_outcome(repo, command, process, saved, where):
    """What every run must leave, whenever the save came: the saved text or, when the run read
    it, the saved records with the run's on top; and exit 3 naming the file when the run's
    reading was older than the save."""
    _, stderr = process.communicate(timeout=TIMEOUT)
    path = repo.root / EVIDENCE
    text = path.read_bytes()
    assert process.returncode in (0, 3), f"{where}: {stderr}"
    if process.returncode == 3:
        assert text == saved, f"{where}: the saved text was replaced"
        # A run that read the file while it was being written in place found it broken.
        assert CHANGED in stderr or (f"./{EVIDENCE}" in stderr and "failed to parse" in stderr), \
            f"{where}: {stderr}"
    elif text != saved:
        evidence = tomllib.loads(text.decode())
        assert theirs_kept(evidence) and recorded_by(command, evidence), \
            f"{where}: the saved records were lost:\n{text.decode()}"
    assert sorted(entries(path.parent)) == [
        "config.toml", "evidence.toml", "needs", "requirements", "stakeholders"], where
    return process.returncode == 3


def vell_pids(strace_pid):
    """The processes strace started (vell), found through /proc."""
    pids = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat", encoding="utf-8", errors="replace") as f:
                    stat = f.read()
            except OSError:
                continue
            if int(stat[stat.rindex(")") + 2:].split()[1]) == strace_pid:
                pids.append(int(entry))
    return pids


WAYS = {
    "by rename": (save_by_rename, True),
    "in place": (save_in_place, True),
    "made where there was none": (save_by_rename, False),
}


def held(argv):
    """argv run under strace, which holds it for a second where it makes its new file
    durable: after its reading and before its last look at the file."""
    return ["strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=fsync",
            "-e", "inject=fsync:delay_exit=1000000", *argv]


def writing_new_file(process, folder):
    """Waits until the run under strace has its new file in `folder` open for writing."""
    deadline = time.monotonic() + TIMEOUT
    while not any(writing_in(pid, folder) for pid in vell_pids(process.pid)):
        assert process.poll() is None, process.communicate()
        assert time.monotonic() < deadline, "vell never wrote its new file"
        time.sleep(0.005)


@pytest.mark.parametrize("way", WAYS)
@pytest.mark.parametrize("command", COMMANDS)
def test_a_save_at_any_moment_of_a_run_survives(repo, command, way):
    repo, start_text, saved = repo
    save, had_file = WAYS[way]
    argv = [os.environ["VELL_BIN"], *COMMANDS[command]]

    # First a save that the run surely meets: it comes while the run is held after its reading.
    path = set_up(repo, start_text if had_file else None)
    process = start(repo, held(argv))
    writing_new_file(process, path.parent)
    save(path, saved)
    assert check_outcome(repo, command, process, saved, "held"), \
        "the held run did not meet the save"

    # Then saves at random moments of a run: before its reading, meanwhile, after it ended.
    rng = random.Random(f"20261218 {command} {way}")
    path = set_up(repo, start_text if had_file else None)
    started = time.monotonic()
    start(repo, argv).communicate(timeout=TIMEOUT)
    lasts = time.monotonic() - started
    for round_number in range(ROUNDS):
        delay = rng.uniform(0, lasts)
        # A save in the moment between the run's last look and its rename is still
        # replaced (README Status), so a round counts as lost only when it loses again at the
        # same moment: a run that misses saves loses every time, the window almost never twice.
        for attempt in range(TRIES):
            path = set_up(repo, start_text if had_file else None)
            process = start(repo, argv)
            time.sleep(delay)
            save(path, saved)
            try:
                check_outcome(repo, command, process, saved,
                              f"round {round_number}, after {delay:.3f} s")
                break
            except AssertionError:
                if attempt == TRIES - 1:
                    raise
