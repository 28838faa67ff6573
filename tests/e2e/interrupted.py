"""Commands killed at random moments, with SIGKILL as a crash or an impatient `kill -9` would
end them, or with the signals a terminal, a CI runner or `timeout` sends, and what such a kill
may leave behind."""

import os
import resource
import signal
import subprocess
import time


def process_group_alive(group):
    """True while some process of the group runs (zombies left for an init that does not
    reap them do not count)."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", encoding="utf-8", errors="replace") as f:
                stat = f.read()
        except OSError:
            continue
        fields = stat[stat.rindex(")") + 2:].split()
        if int(fields[2]) == group and fields[0] != "Z":
            return True
    return False


def writing_in(pid, folder):
    """True when the process has a file below `folder` open for writing."""
    prefix = str(folder) + "/"
    try:
        descriptors = os.listdir(f"/proc/{pid}/fd")
    except OSError:
        return False
    for fd in descriptors:
        try:
            if not os.readlink(f"/proc/{pid}/fd/{fd}").startswith(prefix):
                continue
            with open(f"/proc/{pid}/fdinfo/{fd}", encoding="ascii") as f:
                flags = int(f.read().split("flags:")[1].split()[0], 8)
        except (OSError, IndexError, ValueError):
            continue
        if flags & os.O_ACCMODE != os.O_RDONLY:
            return True
    return False


def default_signal_actions():
    """In the child before it runs: the actions a command run from a terminal starts with
    (a parent may have left SIGINT or SIGHUP ignored, which the child would inherit)."""
    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, signal.SIG_DFL)


def limited_open_files(count):
    """In the child before it runs: at most `count` open files, as `ulimit -n` would allow."""
    _, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (count, hard))


def run_killed(argv, after, env, cwd=None, writing_below=None, with_signal=signal.SIGKILL,
               open_files=None):
    """Runs argv and kills it with `with_signal` (SIGKILL unless told) `after` seconds in,
    unless it ended before; then waits for it and the programs it started (git, say), which go
    on after it dies. With `writing_below`, the seconds count from the moment it opens a file
    below that folder for writing; with `open_files`, it may open only that many files.
    Returns its exit status, negative when killed."""

    def prepare():
        default_signal_actions()
        if open_files is not None:
            limited_open_files(open_files)

    process = subprocess.Popen(argv, cwd=cwd, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True,
                               preexec_fn=prepare)
    if writing_below is not None:
        while process.poll() is None and not writing_in(process.pid, writing_below):
            pass
    try:
        process.wait(timeout=after)
    except subprocess.TimeoutExpired:
        process.send_signal(with_signal)
        process.wait()
    deadline = time.monotonic() + 120
    while process_group_alive(process.pid):
        assert time.monotonic() < deadline, "the killed command's children did not end"
        time.sleep(0.02)
    return process.returncode


def timed(run):
    """The result of run() and the seconds it took."""
    started = time.monotonic()
    result = run()
    return result, time.monotonic() - started


def entries(folder):
    """The names in a folder, hidden ones included."""
    return set(os.listdir(folder))


def files_below(folder):
    """The paths of the files below a folder, relative to it, hidden ones included."""
    return {os.path.relpath(os.path.join(parent, name), folder)
            for parent, _, names in os.walk(folder) for name in names}
