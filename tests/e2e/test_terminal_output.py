"""What a repository holds cannot drive the user's terminal: on a terminal, control characters
in printed text are shown as \\u{1b}; into a pipe the same output stays byte for byte."""

import os
import select
import subprocess
import termios

import pytest

from reporting_repo import requirement
from support import authoring_repo, plain_env

# An item title that, printed raw, would retitle the window (OSC ... BEL) and clear the screen
# (the one-character CSI, U+009B).
TITLE = "Boot \x1b]0;owned\x07 now\u009b2J \u061b ok"
TOML_TITLE = "Boot \\u001b]0;owned\\u0007 now\\u009b2J \u061b ok"
SHOWN_TITLE = "Boot \\u{1b}]0;owned\\u{7} now\\u{9b}2J \u061b ok"
BAD_ID = "REQ-\x1b[2J\u009b1m"
SHOWN_BAD_ID = "REQ-\\u{1b}[2J\\u{9b}1m"


@pytest.fixture
def repo(tmp_path):
    text = requirement("REQ-SYS-0001", "X", "The system shall boot.").replace(
        'title = "X"', f'title = "{TOML_TITLE}"')
    return authoring_repo(tmp_path, "requirements/SYS", files={"requirements/SYS/REQ-SYS-0001.toml": text})


def terminal():
    """A pseudo-terminal that passes line feeds through as they are written."""
    controller, child = os.openpty()
    attributes = termios.tcgetattr(child)
    attributes[1] &= ~termios.OPOST
    termios.tcsetattr(child, termios.TCSANOW, attributes)
    return controller, child


def read_all(controller):
    data = b""
    while True:
        ready, _, _ = select.select([controller], [], [], 30)
        if not ready:
            break
        try:
            chunk = os.read(controller, 65536)
        except OSError:  # EIO once the child side is closed everywhere
            break
        if not chunk:
            break
        data += chunk
    os.close(controller)
    return data


def run(args, cwd, env, on_terminal):
    """Runs vell with standard output and standard error each on a terminal of its own, or
    each into a pipe; returns the exit code and both streams' bytes."""
    if not on_terminal:
        done = subprocess.run([os.environ["VELL_BIN"], *args], cwd=cwd, env=env, capture_output=True)
        return done.returncode, done.stdout, done.stderr
    out_controller, out_child = terminal()
    err_controller, err_child = terminal()
    process = subprocess.Popen([os.environ["VELL_BIN"], *args], cwd=cwd, env=env,
                               stdin=subprocess.DEVNULL, stdout=out_child, stderr=err_child)
    os.close(out_child)
    os.close(err_child)
    out = read_all(out_controller)
    err = read_all(err_controller)
    return process.wait(timeout=60), out, err


def search_output(title):
    return (f"\n.vell/requirements/SYS/REQ-SYS-0001.toml\n  title        {title}\n"
            '\n  · 1 match for "Boot"\n').encode()


def not_found(id_):
    return f"  ✗ requirement `{id_}` not found\n".encode()


@pytest.mark.parametrize("on_terminal", [True, False], ids=["terminal", "pipe"])
def test_control_characters_reach_a_terminal_only_as_text(repo, on_terminal):
    env = plain_env()
    code, out, err = run(["search", "Boot"], repo, env, on_terminal)
    assert (code, err) == (0, b"")
    assert out == search_output(SHOWN_TITLE if on_terminal else TITLE)

    code, out, err = run(["log", BAD_ID], repo, env, on_terminal)
    assert (code, out) == (3, b"")
    assert err == not_found(SHOWN_BAD_ID if on_terminal else BAD_ID)


def test_styles_stay_while_the_text_is_shown(repo):
    env = {k: v for k, v in os.environ.items() if k not in ("NO_COLOR", "CLICOLOR_FORCE", "CLICOLOR")}
    env["TERM"] = "xterm"
    code, out, err = run(["search", "Boot"], repo, env, on_terminal=True)
    assert (code, err) == (0, b"")
    assert b"\x1b[36mtitle       \x1b[0m" in out
    assert b"\x1b[1;31mBoot\x1b[0m" in out
    assert "\x1b[2m \\u{1b}]0;owned\\u{7} now\\u{9b}2J \u061b ok\x1b[0m".encode() in out
    code, out, err = run(["log", BAD_ID], repo, env, on_terminal=True)
    assert code == 3
    assert f"requirement `{SHOWN_BAD_ID}` not found\x1b[0m\n".encode() in err

    # A JSON document escapes control characters its own way and is not rewritten.
    code, out, err = run(["--json", "search", "Boot"], repo, env, on_terminal=True)
    assert code == 0
    assert b"\\u001b]0;owned\\u0007 now" in out and b"\\u{" not in out


def test_a_raw_c1_byte_in_a_file_name_reaches_a_terminal_only_as_text(repo):
    """A file name is bytes, not text: a lone 9B byte in it is CSI to an 8-bit terminal, so
    the terminal is shown `\\x9b`; a pipe is given the name byte for byte."""
    folder = os.fsencode(repo / ".vell" / "requirements" / "SYS")
    with open(folder + b"/REQ-SYS-0002\x9b2J.toml", "wb") as file:
        file.write(requirement("REQ-SYS-0002", "Stop", "The system shall stop.").encode())
    env = plain_env()
    piped = run(["lint"], repo, env, on_terminal=False)
    shown = run(["lint"], repo, env, on_terminal=True)
    assert piped[0] == shown[0] == 1
    assert b" .vell/requirements/SYS/REQ-SYS-0002\x9b2J.toml:1 " in piped[1]
    assert shown[1] == piped[1].replace(b"\x9b", b"\\x9b")
    assert b"\x9b" not in shown[1]
    assert piped[2] == shown[2] == b""
