"""The two writers of `.vell/evidence.toml`, `verify` and `review`, lose none of each other's
records: each reads the file and replaces it under the exclusive lock on the `.vell` folder
that every writer there takes, and `verify` reads the file only once its results are in,
however long they take to come. Commands that write nothing take no lock."""

import errno
import json
import os
import threading
import time
import tomllib

import pytest

from reporting_repo import run_vell as run, scale_repo, scale_results, vell_env
from support import LOCK_WAIT_JSON_LINE, LOCK_WAIT_LINE, end_all, finish, hold_lock, start_vell

ACTIVITIES = 6

EVIDENCE = ".vell/evidence.toml"
TIMEOUT = 60
NOTE = "Größe geprüft — still holds"


STARTED = []


@pytest.fixture(autouse=True)
def no_process_left():
    """Ends what a failed test left waiting for results or for the lock."""
    yield
    end_all(STARTED)


def start(repo, *args, stdin=None):
    process = start_vell(args, repo.root, vell_env(repo), stdin=stdin)
    STARTED.append(process)
    return process


def settle():
    """A pause for the commands just started to get through their start (loading the set, and
    before this change reading the evidence file as it stood): what is asserted afterwards
    holds however long they take."""
    time.sleep(1.0)


def writer_end(fifo, process):
    """The writing end of `fifo` once `process` has opened it for reading."""
    deadline = time.monotonic() + TIMEOUT
    while True:
        try:
            fd = os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
        except OSError as error:
            if error.errno != errno.ENXIO:
                raise
        else:
            os.set_blocking(fd, True)
            return fd
        assert process.poll() is None, process.communicate()
        assert time.monotonic() < deadline, "vell never opened the FIFO"
        time.sleep(0.01)


def write_and_close(fd, text):
    try:
        os.write(fd, text.encode("utf-8"))
    finally:
        os.close(fd)


def evidence_of(repo):
    with open(repo.root / EVIDENCE, "rb") as f:
        return tomllib.load(f)


def activities_of(evidence):
    return [(a["id"], a["outcome"]) for a in evidence["activity"]]


def changes_of(report):
    return [(c["kind"], c["id"]) for c in report["changes"]]


def passed(*numbers):
    return [(f"VA-SYS-0001-0{n}", "passed") for n in numbers]


@pytest.fixture
def repo(tmp_path):
    """A committed repository whose requirement has six activities, each linked to one test;
    the sixth has passing evidence."""
    repo = scale_repo(tmp_path, ACTIVITIES, {f"results-{n}.xml": n for n in range(1, ACTIVITIES + 1)})
    first = run(repo, "verify", "--results", f"results-{ACTIVITIES}.xml")
    assert first.returncode == 0, first.stdout + first.stderr
    assert activities_of(evidence_of(repo)) == passed(ACTIVITIES)
    return repo


def fed_by_fifo(repo, tmp_path, number):
    """A verify of activity `number` reading its results from a FIFO, and the call that writes
    them and closes it."""
    fifo = tmp_path / f"results-{number}.fifo"
    os.mkfifo(fifo)
    process = start(repo, "--json", "verify", "--results", str(fifo))
    fd = writer_end(fifo, process)
    return process, lambda: write_and_close(fd, scale_results(number))


def fed_by_stdin(repo, tmp_path, number):
    """The same through `/dev/stdin`, a pipe whose writer writes only when asked."""
    read_end, write_end = os.pipe()
    process = start(repo, "--json", "verify", "--results", "/dev/stdin", stdin=read_end)
    os.close(read_end)
    return process, lambda: write_and_close(write_end, scale_results(number))


def finished_verify(process, number):
    code, out, err = finish(process)
    # A writer that waited long for the lock says so.
    assert code == 0 and err in ("", LOCK_WAIT_JSON_LINE), (out, err)
    report = json.loads(out)
    assert report["written"] is True
    assert changes_of(report) == [("added", f"VA-SYS-0001-0{number}")]


@pytest.mark.parametrize("feed", [fed_by_fifo, fed_by_stdin], ids=["fifo", "stdin pipe"])
def test_a_review_made_while_verify_reads_slow_results_is_kept(repo, tmp_path, feed):
    verify, release = feed(repo, tmp_path, 1)
    settle()
    reviewed = run(repo, "review", "REQ-SYS-0001", "--note", NOTE)
    assert reviewed.returncode == 0, reviewed.stdout + reviewed.stderr
    assert "Review recorded" in reviewed.stdout
    assert verify.poll() is None, "verify was still waiting for its results"

    release()
    finished_verify(verify, 1)
    evidence = evidence_of(repo)
    assert activities_of(evidence) == passed(1, ACTIVITIES)
    assert [(r["requirement"], r["note"]) for r in evidence["review"]] == [("REQ-SYS-0001", NOTE)]


def test_a_verify_that_finishes_while_another_waits_is_kept(repo, tmp_path):
    waiting, release = fed_by_fifo(repo, tmp_path, 1)
    settle()
    done = run(repo, "--json", "verify", "--results", "results-2.xml")
    assert (done.returncode, done.stderr) == (0, ""), done.stdout
    assert changes_of(json.loads(done.stdout)) == [("added", "VA-SYS-0001-02")]
    assert activities_of(evidence_of(repo)) == passed(2, ACTIVITIES)
    assert waiting.poll() is None

    release()
    finished_verify(waiting, 1)
    assert activities_of(evidence_of(repo)) == passed(1, 2, ACTIVITIES)

    # Each was recorded against the file as the other left it: a rerun of both finds nothing.
    again = run(repo, "verify", "--check", "--results", "results-1.xml", "results-2.xml")
    assert again.returncode == 0, again.stdout + again.stderr
    assert "Evidence is up to date" in again.stdout


def test_many_writers_released_at_once_all_keep_their_records(repo, tmp_path):
    verifies = [fed_by_fifo(repo, tmp_path, n) for n in range(1, ACTIVITIES)]
    settle()
    go = threading.Barrier(len(verifies) + 2)
    reviews = {}

    def release(feed):
        go.wait()
        feed()

    def review(requirement):
        go.wait()
        reviews[requirement] = run(repo, "review", requirement, "--note", f"{NOTE} ({requirement})")

    threads = [threading.Thread(target=release, args=(feed,)) for _, feed in verifies]
    threads += [threading.Thread(target=review, args=(r,)) for r in ("REQ-SYS-0001", "REQ-SYS-0002")]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join(TIMEOUT)
    for n, (process, _) in enumerate(verifies, start=1):
        finished_verify(process, n)
    for requirement, done in reviews.items():
        assert done.returncode == 0, (requirement, done.stdout, done.stderr)

    evidence = evidence_of(repo)
    assert activities_of(evidence) == passed(*range(1, ACTIVITIES + 1))
    assert [(r["requirement"], r["note"]) for r in evidence["review"]] == [
        ("REQ-SYS-0001", f"{NOTE} (REQ-SYS-0001)"), ("REQ-SYS-0002", f"{NOTE} (REQ-SYS-0002)")]
    # No lock file, no temporary left behind.
    assert sorted(os.listdir(repo.root / ".vell")) == [
        "config.toml", "evidence.toml", "needs", "requirements", "stakeholders"]


def test_writers_wait_for_the_lock_and_commands_that_write_nothing_do_not(repo):
    holder = hold_lock(repo.root / ".vell")
    STARTED.append(holder)
    try:
        review = start(repo, "review", "REQ-SYS-0001", "--note", NOTE)
        verify = start(repo, "--json", "verify", "--results", "results-1.xml")
        settle()
        assert review.poll() is None and verify.poll() is None, "the writers wait for the lock"

        check = run(repo, "verify", "--check", "--results", "results-1.xml")
        assert check.returncode == 1, check.stdout + check.stderr
        assert ".vell/evidence.toml is out of date" in check.stderr
        dry = run(repo, "verify", "--dry-run", "--results", "results-1.xml")
        assert dry.returncode == 0 and "Dry run: evidence not written" in dry.stdout
        dry_review = run(repo, "review", "REQ-SYS-0001", "--dry-run")
        assert dry_review.returncode == 0 and "Dry run: review not written" in dry_review.stdout
        assert run(repo, "coverage").returncode == 0

        assert review.poll() is None and verify.poll() is None
        assert activities_of(evidence_of(repo)) == passed(ACTIVITIES)
    finally:
        # However its holder ends, the lock goes with it.
        holder.kill()
        holder.wait()

    code, out, err = finish(review)
    assert (code, err) == (0, LOCK_WAIT_LINE), out
    finished_verify(verify, 1)
    evidence = evidence_of(repo)
    assert activities_of(evidence) == passed(1, ACTIVITIES)
    assert [r["note"] for r in evidence["review"]] == [NOTE]
