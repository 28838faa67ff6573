"""`vell verify` killed at any moment while it records 20,000 activities: the evidence file is
the old one or the new one, whole, and nothing the killed run wrote stays after the next."""

import os
import random

from interrupted import entries, run_killed, timed
from support import authoring_repo, plain_env

REQUIREMENTS = 10_000
FILES = 20  # test files, each with the tests of REQUIREMENTS / FILES requirements
ROUNDS = 30


def requirement(number):
    return (
        f'id = "REQ-SYS-{number:04d}"\ntitle = "Requirement {number}"\ncategory = "SYS"\n'
        'type = "Functional"\nstate = "Draft"\npriority = "Medium"\n'
        f'statement = "The system shall do thing {number}."\n\n'
        '[verification]\nmethod = "Test"\nlevel = "System"\nphase = "Development"\n'
        + "".join(f'\n[[verification.activities]]\nid = "VA-SYS-{number:04d}-0{a}"\nname = "Check {a}"\n'
                  for a in (1, 2))
    )


def numbers_of(file_index):
    per_file = REQUIREMENTS // FILES
    return range(file_index * per_file + 1, (file_index + 1) * per_file + 1)


def source_file(file_index):
    return "import vell\n" + "".join(
        f'\n\n@vell.verifies("VA-SYS-{n:04d}-0{a}")\ndef test_r{n}_{a}():\n    pass\n'
        for n in numbers_of(file_index) for a in (1, 2))


def results(failing_every):
    cases = []
    for file_index in range(FILES):
        for n in numbers_of(file_index):
            for a in (1, 2):
                failure = '<failure message="no"/>' if failing_every and n % failing_every == 0 else ""
                cases.append(f'<testcase classname="tests.test_k{file_index:02d}" name="test_r{n}_{a}">'
                             f"{failure}</testcase>")
    return ('<?xml version="1.0" encoding="utf-8"?>\n<testsuites><testsuite name="pytest">\n'
            + "\n".join(cases) + "\n</testsuite></testsuites>\n")


def test_a_killed_verify_leaves_the_old_or_the_new_evidence_and_no_temporary(vell, tmp_path):
    files = {f"requirements/REQ-SYS-{n:04d}.toml": requirement(n) for n in range(1, REQUIREMENTS + 1)}
    root = authoring_repo(tmp_path / "repo", "requirements", files=files)
    (root / "tests").mkdir()
    for file_index in range(FILES):
        (root / "tests" / f"test_k{file_index:02d}.py").write_text(source_file(file_index))
    (tmp_path / "passing.xml").write_text(results(failing_every=0))
    (tmp_path / "mixed.xml").write_text(results(failing_every=7))
    vell_dir = root / ".vell"
    evidence = vell_dir / "evidence.toml"

    def verify(results_file):
        return vell("--repo-root", str(root), "verify", "--results", str(tmp_path / results_file),
                    env=plain_env())

    first = verify("passing.xml")
    assert first.returncode == 0, first.stderr
    old = evidence.read_bytes()
    names = entries(vell_dir)
    result, full_run = timed(lambda: verify("mixed.xml"))
    assert result.returncode == 1, result.stderr
    assert "Evidence recorded" in result.stdout
    new = evidence.read_bytes()
    assert new != old and new.count(b'outcome = "failed"') == 2 * (REQUIREMENTS // 7)

    rng = random.Random(20241217)
    argv = [os.environ["VELL_BIN"], "--repo-root", str(root), "verify", "--results",
            str(tmp_path / "mixed.xml")]
    for round_number in range(ROUNDS):
        evidence.write_bytes(old)
        if round_number % 2 == 0:
            run_killed(argv, rng.uniform(0, full_run * 1.1), plain_env())
        else:
            # The write is a small part of the run: every other kill lands soon after it starts.
            run_killed(argv, rng.uniform(0, 0.03), plain_env(), writing_below=vell_dir)
        assert evidence.read_bytes() in (old, new), f"round {round_number}: the evidence is torn"
        for extra in entries(vell_dir) - names:
            assert extra.startswith(".") and not extra.endswith(".toml"), f"round {round_number}: {extra}"
        again = verify("mixed.xml")
        assert again.returncode == 1, again.stderr
        assert evidence.read_bytes() == new
        assert entries(vell_dir) == names, f"round {round_number}: left behind"
