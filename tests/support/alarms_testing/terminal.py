"""A program on a pseudo-terminal, as a user at a terminal would run it, and what it wrote.

Every chunk read from the terminal is stamped with the wall-clock time it arrived, so timing
checks can be made against true second boundaries. pyte renders the same bytes into a screen.
"""

import gc
import os
import select
import shlex
import signal
import subprocess
import time

import pexpect
import pyte

from . import folders
from .screen import HOME
from .stream import offsets_of

COLS, ROWS = 100, 30

# The program runs under a small shell that notes the terminal modes before it and its exit
# status. The modes after it are read once nothing runs on the terminal any more: a program may
# leave helpers that restore them as they end (Wine's console). The trap keeps the shell alive
# through the Ctrl-C meant for the program.
WRAPPER = 'trap : INT TERM HUP; stty -g > "$0/before"; "$@"; echo $? > "$0/rc"'


def default_sigpipe():
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)


class Failure(AssertionError):
    pass


def visible(data, limit=4000):
    """The bytes with control characters spelled out, the last `limit` of them."""
    text = data[-limit:].decode('latin-1')
    return ''.join(c if 32 <= ord(c) < 127 else repr(c)[1:-1] for c in text)


def terminal_name(master):
    """The name of the terminal whose master side is `master`, read from this process's own
    descriptor: the child on it may have ended already, a fast one before spawn returns."""
    with open(f'/proc/self/fdinfo/{master}') as f:
        for line in f:
            if line.startswith('tty-index:'):
                return f'/dev/pts/{int(line.split()[1])}'
    raise OSError(f'descriptor {master} is no terminal\'s master side')


class Recording:
    """Bytes as a terminal received them, each chunk with its arrival time (self.chunks), and
    the screen they render to (self.screen)."""

    def data(self):
        return b''.join(chunk for _, chunk in self.chunks)

    def offsets(self):
        """(offset, time): the time at which each byte offset had arrived."""
        return offsets_of(self.chunks)

    def lines(self):
        return [line.rstrip() for line in self.screen.display]

    def cursor(self):
        return self.screen.cursor.y, self.screen.cursor.x


class Terminal(Recording):
    def __init__(self, argv, shell=None, env=None, snapshots=False, render=True, held=False):
        self.dir = folders.make('alarms-e2e-')
        # With held, the preloaded clock stands at its start until release_clock().
        self.hold = os.path.join(self.dir, 'hold') if held else None
        # Whatever runs on this terminal carries the mark, by which a signal that ends the
        # test ends it too, wherever it has gone; set before it starts.
        mark = f'ALARMS_TERMINAL={os.path.basename(self.dir)}'
        self.forget = folders.on_end(lambda: folders.end_marked(mark.encode()))
        environment = dict(os.environ, TERM='xterm', LC_ALL='C')
        environment.update(env or {})
        environment['ALARMS_TERMINAL'] = mark.split('=', 1)[1]
        if self.hold:
            open(self.hold, 'w').close()
            environment['SHIFTED_CLOCK_HOLD'] = self.hold
        if shell is None:
            command, args = '/bin/sh', ['-c', WRAPPER, self.dir] + list(argv)
        else:
            command, args = shell[0], list(shell[1:])
        # As a terminal starts its shell: with SIGPIPE's default action, which Python ignores
        # for itself, and an exec would pass on.
        self.child = pexpect.spawn(command, args, dimensions=(ROWS, COLS), env=environment,
                                   cwd=self.dir, preexec_fn=default_sigpipe)
        self.tty = terminal_name(self.child.child_fd)
        self.screen = pyte.Screen(COLS, ROWS)
        self.stream = pyte.ByteStream(self.screen)
        self.chunks = []  # (arrival time, bytes)
        self.eof = False
        self.argv = list(argv)
        self.render = render  # without it only the bytes are kept, for the benchmark
        # (arrival time, screen rows) before every cursor-home, where Wine starts each update
        self.snapshots = [] if snapshots else None

    # Reading

    def pump(self, seconds):
        """Reads whatever arrives within `seconds`."""
        end = time.monotonic() + seconds
        while not self.eof:
            left = end - time.monotonic()
            if left <= 0:
                break
            try:
                data = self.child.read_nonblocking(65536, timeout=left)
            except pexpect.TIMEOUT:
                break
            except pexpect.EOF:
                self.eof = True
                data = self.late_bytes()
                if not data:
                    break
            self.take(data)

    def late_bytes(self):
        """What the terminal still delivers after the last process on it has ended. pexpect
        reports the end as soon as the process is gone and nothing is readable at that very
        moment, but the kernel hands the last writes to the reader a little later."""
        data = b''
        while select.select([self.child.child_fd], [], [], 0.1)[0]:
            try:
                more = os.read(self.child.child_fd, 65536)
            except OSError:  # EIO: everything written has been read
                break
            if not more:
                break
            data += more
        return data

    def take(self, data):
        """Keeps a chunk with its arrival time and renders it."""
        stamp = time.time()
        self.chunks.append((stamp, data))
        if not self.render:
            return
        if self.snapshots is None:
            self.stream.feed(data)
            return
        pieces = data.split(HOME)
        for number, piece in enumerate(pieces):
            self.stream.feed((HOME if number else b'') + piece)
            self.snapshots.append((stamp, self.lines()))

    def follow(self, replies=(), timeout=60):
        """Reads until the program ends, for each (text, keys) of `replies` in turn sending the
        keys once the text has arrived. It waits for output as a terminal emulator does, so the
        reader takes no processor from the program while nothing comes, and the collector never
        pauses it mid-run."""
        replies = list(replies)
        give_up = time.monotonic() + timeout
        fd = self.child.child_fd
        gc.disable()
        try:
            while True:
                if not select.select([fd], [], [], 1)[0]:
                    if time.monotonic() > give_up:
                        self.fail(f'still running after {timeout} s')
                    continue
                try:
                    data = os.read(fd, 65536)
                except OSError:  # the program has ended and the terminal is gone
                    break
                if not data:
                    break
                self.chunks.append((time.time(), data))
                if self.render:
                    self.stream.feed(data)
                if replies and replies[0][0] in b''.join(c for _, c in self.chunks[-3:]):
                    self.send(replies.pop(0)[1])
        finally:
            gc.enable()
        self.eof = True

    def exit_status(self):
        """Once the program has ended: waits for it and returns its exit status."""
        self.child.wait()
        self.child.close()
        if self.child.signalstatus is not None:
            return -self.child.signalstatus
        return self.child.exitstatus

    def wait_until(self, predicate, timeout, what):
        end = time.monotonic() + timeout
        while not predicate():
            if self.eof or time.monotonic() > end:
                self.fail('timed out waiting for ' + what)
            self.pump(0.02)
        return time.time()

    def wait_for_text(self, text, timeout, what=None):
        return self.wait_until(lambda: any(text in line for line in self.lines()), timeout,
                               what or repr(text))

    def release_clock(self):
        """Lets the held clock run on."""
        os.remove(self.hold)

    # Writing

    def send(self, keys):
        self.child.send(keys)

    def program_pid(self):
        """The pid of the program under the wrapper shell."""
        with open(f'/proc/{self.child.pid}/task/{self.child.pid}/children') as f:
            pids = f.read().split()
        if not pids:
            self.fail('the program is not running')
        return int(pids[0])

    def kill(self, signum):
        os.kill(self.program_pid(), signum)

    # Ending

    def finish(self, timeout=10):
        """Waits for the wrapper to end; returns (exit status, modes before, modes after). The
        modes after are those the wrapper noted, or else the terminal's own once every process
        on it has gone."""
        self.wait_until(lambda: self.eof, timeout, 'the program to end')
        after = self.terminal_modes()
        self.child.close()
        if os.path.exists(os.path.join(self.dir, 'after')):
            after = self.read_file('after')
        return self.read_file('rc'), self.read_file('before'), after

    def terminal_modes(self):
        """The terminal's modes as `stty -g` gives them, read through the terminal itself."""
        fd = os.open(self.tty, os.O_RDWR | os.O_NOCTTY)
        try:
            return subprocess.run(['stty', '-g'], stdin=fd, capture_output=True, text=True,
                                  check=True).stdout.strip()
        finally:
            os.close(fd)

    def read_file(self, name):
        path = os.path.join(self.dir, name)
        if not os.path.exists(path):
            self.fail(f'the wrapper wrote no {name}')
        with open(path) as f:
            return f.read().strip()

    def fail(self, message):
        screen = '\n'.join(f'  |{line}' for line in self.lines())
        raise Failure(f'{message}\ncommand: {shlex.join(self.argv)}\nscreen (cursor at '
                      f'{self.cursor()}):\n{screen}\nlast bytes: {visible(self.data())}')

    def close(self):
        if self.child.isalive():
            self.child.kill(signal.SIGKILL)
        self.child.close(force=True)
        self.forget()

