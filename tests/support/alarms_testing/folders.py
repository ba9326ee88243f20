"""Temporary folders a test owns, and the processes it must end when it is ended.

A folder made here is removed when the test ends: when it returns or fails, and when SIGINT,
SIGTERM or SIGHUP ends it, which first ends whatever the test registered (with on_end: the
processes that carry a mark of its own in their environment) and then unwinds the test as an
exit would. A test killed outright (SIGKILL, as ctest's timeout does) cannot remove anything,
so each folder names its owner, and the next test to make one of the same kind removes those
whose owner has gone.
"""

import atexit
import contextlib
import os
import shutil
import signal
import tempfile
import threading
import time

OWNER = '.owner'

_enders = []


def _identity(pid):
    """The process's start time since boot, which tells it from a later one with its pid."""
    try:
        with open(f'/proc/{pid}/stat') as f:
            return f.read().rsplit(')', 1)[1].split()[19]
    except (OSError, IndexError):
        return None


def _left_behind(prefix):
    """Removes the folders of this kind whose owner is no longer running."""
    top = tempfile.gettempdir()
    for name in os.listdir(top):
        path = os.path.join(top, name)
        if not name.startswith(prefix) or not os.path.isdir(path):
            continue
        try:
            with open(os.path.join(path, OWNER)) as f:
                pid, started = f.read().split()
        except (OSError, ValueError):
            continue  # not one of ours, or its owner is still writing it
        if _identity(int(pid)) != started:
            shutil.rmtree(path, ignore_errors=True)


def make(prefix):
    """A new folder of the test's own, removed at its end however it ends."""
    _left_behind(prefix)
    path = tempfile.mkdtemp(prefix=prefix)
    with open(os.path.join(path, OWNER), 'w') as f:
        f.write(f'{os.getpid()} {_identity(os.getpid())}')
    atexit.register(shutil.rmtree, path, True)
    return path


@contextlib.contextmanager
def folder(prefix):
    """make(prefix) for the length of a with block."""
    path = make(prefix)
    try:
        yield path
    finally:
        shutil.rmtree(path, ignore_errors=True)


def carries(pid, mark):
    """Whether process `pid` has `mark` (b'NAME=VALUE') in its environment."""
    try:
        with open(f'/proc/{pid}/environ', 'rb') as f:
            return mark in f.read().split(b'\0')
    except OSError:
        return False


def marked(mark):
    """The processes whose environment holds `mark`."""
    return [int(pid) for pid in filter(str.isdigit, os.listdir('/proc')) if carries(pid, mark)]


def end_marked(mark):
    """Kills the processes whose environment holds `mark`, each checked through a handle of
    its own, so that a number another process has taken over meanwhile is left alone. A
    process can start a child while the others are being killed, so the search is made again
    until it finds none (a killed process's environment reads empty)."""
    for _ in range(100):
        found = marked(mark)
        if not found:
            return
        for pid in found:
            try:
                handle = os.pidfd_open(pid)
            except OSError:
                continue
            try:
                if carries(pid, mark):
                    signal.pidfd_send_signal(handle, signal.SIGKILL)
            except OSError:
                pass
            finally:
                os.close(handle)
        time.sleep(0.01)


def on_end(ender):
    """Calls ender() first when a signal ends the test; returns a function that forgets it."""
    _enders.append(ender)
    return lambda: _enders.remove(ender) if ender in _enders else None


def _ended(signum, _frame):
    for ender in list(_enders):
        try:
            ender()
        except OSError:
            pass
    # Unwinds the main thread through its cleanups and then runs the exit handlers.
    raise SystemExit(128 + signum)


# Signal handlers can only be set from the main thread, which imports the test's modules.
if threading.current_thread() is threading.main_thread():
    for _signum in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        if signal.getsignal(_signum) in (signal.SIG_DFL, signal.default_int_handler):
            signal.signal(_signum, _ended)
