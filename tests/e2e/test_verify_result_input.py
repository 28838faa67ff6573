"""`vell verify` reads result files as `cat` reads them: from a pipe, a process substitution or
a FIFO, to the end however slowly the writer writes; a repository that fails to load or scan
is reported without waiting for results that never end; and only the attributes of test
cases are read from a result file."""

import json
import os
import subprocess
import threading
import time

import pytest

from support import plain_env, verified_project, verified_requirement, verifies_tests

REQUIREMENT = verified_requirement([("VA-SYS-0001-01", "Parser test")], title="Parsing",
                                   statement="The parser shall read generic types.")


def parse_test(name):
    return verifies_tests(("VA-SYS-0001-01", name, "assert True"))


# Cut inside the XML declaration, a tag and a two-byte character.
RESULT_PARTS = [
    b'<?xml version="1.0" encoding="utf-8"?><testsuites><testsuite name="pytest"><testca',
    b'se classname="tests.test_parse" name="test_parse_\xc3',
    b'\xb1ame" time="0.01"/></testsuite></testsuites>\n',
]

EVIDENCE = ".vell/evidence.toml"
TIMEOUT = 60


@pytest.fixture
def repo(tmp_path):
    return verified_project(tmp_path / "repo", REQUIREMENT,
                            {"tests/test_parse.py": parse_test("test_parse_ñame")})


def command(root, *results):
    return [os.environ["VELL_BIN"], "--repo-root", str(root), "--json", "verify", "--results", *results]


def write_slowly(fd, parts, pause=0.2):
    """Writes each part after a pause, so that vell finds nothing there yet again and again."""
    try:
        for part in parts:
            time.sleep(pause)
            os.write(fd, part)
    except BrokenPipeError:
        pass
    finally:
        os.close(fd)


def through_stdin(root, tmp_path):
    read_end, write_end = os.pipe()
    process = subprocess.Popen(command(root, "/dev/stdin"), stdin=read_end,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=plain_env())
    os.close(read_end)
    writer = threading.Thread(target=write_slowly, args=(write_end, RESULT_PARTS))
    writer.start()
    return process, writer, lambda: None


def through_process_substitution(root, tmp_path):
    read_end, write_end = os.pipe()
    process = subprocess.Popen(command(root, f"/dev/fd/{read_end}"), pass_fds=[read_end],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=plain_env())
    os.close(read_end)
    writer = threading.Thread(target=write_slowly, args=(write_end, RESULT_PARTS))
    writer.start()
    return process, writer, lambda: None


def through_fifo(root, tmp_path):
    fifo = tmp_path / "results.xml"
    os.mkfifo(fifo)
    process = subprocess.Popen(command(root, str(fifo)), stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, env=plain_env())

    def write():
        # The writer comes later than vell: it opens the FIFO only after a pause.
        time.sleep(0.5)
        write_slowly(os.open(fifo, os.O_WRONLY), RESULT_PARTS)

    writer = threading.Thread(target=write)
    writer.start()

    def release():
        # Should vell have gone without reading, the writer waits for a reader: give it one.
        if writer.is_alive():
            reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
            writer.join(TIMEOUT)
            os.close(reader)

    return process, writer, release


@pytest.mark.parametrize("feed", [through_stdin, through_process_substitution, through_fifo],
                         ids=["stdin pipe", "process substitution", "fifo"])
def test_results_from_a_slow_writer_are_read_to_the_end(repo, tmp_path, feed):
    process, writer, release = feed(repo, tmp_path)
    try:
        out, err = process.communicate(timeout=TIMEOUT)
    finally:
        process.kill()
        release()
        writer.join(TIMEOUT)
    assert process.returncode == 0, err.decode()
    report = json.loads(out)
    assert report["test_results"] == 1
    assert report["activities"]["VA-SYS-0001-01"]["tests"] == ["tests/test_parse.py::test_parse_ñame"]
    assert report["written"] is True
    assert 'id = "VA-SYS-0001-01"' in (repo / EVIDENCE).read_text(encoding="utf-8")


def break_schema(root):
    config = root / ".vell" / "config.toml"
    config.write_text(config.read_text().replace("schema_version = 1", "schema_version = 2"))
    return f"{config} has schema_version 2, but this vell supports schema_version 1"


def break_scan(root):
    with open(root / ".vell" / "config.toml", "a") as config:
        config.write('\n[scan]\nexclude = ["tests/[z"]\n')
    return "invalid scan exclude pattern `tests/[z`: unclosed or invalid character class"


def break_requirements(root):
    (root / ".vell" / "requirements" / "SYS" / "REQ-SYS-0001.toml").unlink()
    for folder in ("SYS", ""):
        (root / ".vell" / "requirements" / folder).rmdir()
    return f"io error on {root}/.vell/requirements: No such file or directory (os error 2)"


@pytest.mark.parametrize("results", ["fifo nobody writes", "/dev/zero"])
@pytest.mark.parametrize("breaks", [break_schema, break_scan, break_requirements],
                         ids=["config schema", "scan exclusion", "requirements folder"])
def test_a_repository_error_does_not_wait_for_results(repo, tmp_path, breaks, results):
    message = breaks(repo)
    if results == "fifo nobody writes":
        results = str(tmp_path / "nobody.xml")
        os.mkfifo(results)
    done = subprocess.run(command(repo, results), capture_output=True, text=True, env=plain_env(),
                          timeout=TIMEOUT)
    assert done.returncode == 3
    assert json.loads(done.stderr)["error"]["message"] == message
    assert not (repo / EVIDENCE).exists()


def test_only_the_attributes_of_test_cases_are_read(vell, repo):
    """Whatever stands in the attributes of other elements changes nothing; a raw `<` in a test
    case's value is the character."""
    (repo / "tests" / "test_parse.py").write_text(parse_test("test_parse"), encoding="utf-8")
    results = repo / "results.xml"
    results.write_text(
        '<?xml version="1.0"?>\n'
        '<testsuites name="R&D suite" time="<<computed>>">\n'
        '  <testsuite name="a" name="b" tests=2 errors="&#0;">\n'
        '    <properties><property name="browser" value="&nbsp;Chrome<1>"/></properties>\n'
        '    <testcase classname="tests.test_parse" name="test_parse[List<int>]" time="<<computed>>"/>\n'
        '    <testcase classname="tests.test_parse" name="test_parse[Map<K, V>]">\n'
        '      <system-out note="not & now"/>\n'
        '    </testcase>\n'
        '  </testsuite>\n'
        '</testsuites>\n', encoding="utf-8")
    done = vell("--repo-root", str(repo), "--json", "verify", "--results", str(results), env=plain_env())
    assert done.returncode == 0, done.stderr
    report = json.loads(done.stdout)
    assert report["test_results"] == 2
    assert report["activities"]["VA-SYS-0001-01"]["tests"] == [
        "tests/test_parse.py::test_parse[List<int>]", "tests/test_parse.py::test_parse[Map<K, V>]"]
