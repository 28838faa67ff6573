"""Colour decisions and closed pipes, seen from outside the process."""

import os
import subprocess

import pytest

ESC = "\x1b["


def failing_run(vell, tmp_path, env, *extra):
    """A command that fails in an empty directory, whatever it does in a repository."""
    result = vell("--repo-root", str(tmp_path), *extra, "lint", cwd=tmp_path, env=env)
    assert result.returncode == 3
    return result


def test_plain_failure_line_without_colour(vell, vell_env, tmp_path):
    result = failing_run(vell, tmp_path, vell_env)
    assert result.stderr.startswith("  ✗ ")
    assert result.stderr.count("\n") == 1
    assert ESC not in result.stderr


def test_clicolor_force_styles_standard_error(vell, vell_env, tmp_path):
    result = failing_run(vell, tmp_path, {**vell_env, "CLICOLOR_FORCE": "1"})
    assert result.stderr.startswith(f"  {ESC}1;31m✗{ESC}0m {ESC}1m")
    assert result.stderr.endswith(f"{ESC}0m\n")


def test_no_color_wins_over_clicolor_force(vell, vell_env, tmp_path):
    result = failing_run(vell, tmp_path, {**vell_env, "CLICOLOR_FORCE": "1", "NO_COLOR": "1"})
    assert ESC not in result.stderr
    assert ESC not in result.stdout


def run_on_a_terminal(vell_bin, tmp_path, env, terminal_stream):
    """Runs a failing command with one stream on a pseudo-terminal and the other on a pipe;
    returns what reached standard error."""
    import pty

    main, side = pty.openpty()
    pipe = subprocess.PIPE
    on_terminal = {"stdout": side} if terminal_stream == "stdout" else {"stderr": side}
    streams = {"stdout": pipe, "stderr": pipe, **on_terminal}
    result = subprocess.run(
        [vell_bin, "--repo-root", str(tmp_path), "lint"], cwd=tmp_path, env=env, **streams
    )
    os.close(side)
    seen = b""
    try:
        while chunk := os.read(main, 4096):
            seen += chunk
    except OSError:  # the terminal reports its end as an error once the writer is gone
        pass
    os.close(main)
    assert result.returncode == 3
    return (seen if terminal_stream == "stderr" else result.stderr).decode()


# Styles follow standard output alone, for both streams.
@pytest.mark.parametrize("terminal_stream, styled", [("stdout", True), ("stderr", False)])
def test_standard_error_is_styled_as_standard_output_is(vell_env, tmp_path, terminal_stream, styled):
    env = {**vell_env, "TERM": "xterm"}
    stderr = run_on_a_terminal(os.environ["VELL_BIN"], tmp_path, env, terminal_stream)
    assert "✗" in stderr
    assert (ESC in stderr) == styled


def test_json_error_line_is_never_styled(vell, vell_env, tmp_path):
    result = failing_run(vell, tmp_path, {**vell_env, "CLICOLOR_FORCE": "1"}, "--json")
    assert result.stderr.startswith('{"error":')


def closed_pipe():
    read_end, write_end = os.pipe()
    os.close(read_end)
    return write_end


@pytest.mark.parametrize("args", [["--help"], ["--version"]])
def test_closed_stdout_ends_a_parser_answer_quietly(vell, args):
    write_end = closed_pipe()
    try:
        result = subprocess.run(
            [os.environ["VELL_BIN"], *args], stdout=write_end, stderr=subprocess.PIPE, text=True
        )
    finally:
        os.close(write_end)
    assert result.returncode == 0
    assert result.stderr == ""


def test_closed_stderr_stops_the_command_without_a_signal_or_a_report(vell, tmp_path):
    write_end = closed_pipe()
    try:
        result = subprocess.run(
            [os.environ["VELL_BIN"], "--repo-root", str(tmp_path), "lint"],
            cwd=tmp_path,
            stdout=subprocess.PIPE,
            stderr=write_end,
            text=True,
        )
    finally:
        os.close(write_end)
    assert result.returncode == 3  # not killed by SIGPIPE
    assert result.stdout == ""


def test_pipe_into_a_reader_that_stops_early(vell):
    binary = os.environ["VELL_BIN"]
    result = subprocess.run(
        f"'{binary}' --help | head -c 1", shell=True, capture_output=True, text=True
    )
    assert result.returncode == 0
    assert result.stdout == "R"
    assert result.stderr == ""
