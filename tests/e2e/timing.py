#!/usr/bin/python3
"""Timing and bells: the whole run of a program, every redraw of every alarm and each bell on
its second, read from the bytes a pseudo-terminal received or, through pipes, from the
program's own writes.

usage: timing.py [--wine | --emulator COMMAND] PROGRAM SCENARIO

PROGRAM is the path of one of the programs of cmake/programs.cmake, whose build choices the
checks follow. With --emulator the program runs under COMMAND, split as a shell would, e.g.
'qemu-arm -L /usr/arm-linux-gnueabihf' or 'env LD_PRELOAD=.../libshifted_clock.so'. With
SHIFTED_CLOCK_RATE=N in the environment the program is to read the preloaded clock running N
times as fast, and every timing check is made in its seconds. Under Wine the console is read
as it renders (wine_console.py); here only piped_run runs under --wine.
"""

import os
import select
import shlex
import subprocess
import time

from alarms_testing import folders
from alarms_testing.checks import (RATE, Failure, check, check_alarms, finish_cleanly, main,
                                   run_to_closing, send_early_in_second)
from alarms_testing.screen import CLEAR, CLOSING_BYTES, TITLE_BYTES
from alarms_testing.terminal import Recording, visible


def full_run(program, env=None, held=False):
    """Title, every redraw, the bells on their seconds, whole lines under the lock, the closing
    prompt, exit status 0 and the terminal's modes as before."""
    if program.wine:
        raise Failure("under Wine the console's rendering is checked: wine_console.py full_run")
    if RATE > 1 and 'SHIFTED_CLOCK_LOG' not in (env or {}):
        with folders.folder('alarms-clock-') as folder:
            log = os.path.join(folder, 'clock.log')
            full_run(program, dict(env or {}, SHIFTED_CLOCK_LOG=log), held)
        return
    term = run_to_closing(program, env, held)
    check_alarms(term, program)
    term.send('x')
    finish_cleanly(term)


class Piped(Recording):
    """A program with its input and output on pipes instead of a terminal: its own writes, each
    chunk stamped as it arrived. A Windows program's text mode writes a line feed as CR LF,
    which is undone here, so the bytes read as a terminal would receive them."""

    def __init__(self, program):
        self.argv = program.argv
        self.child = subprocess.Popen(self.argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.chunks = []
        self.crlf = program.wine
        self.held = b''

    def send(self, keys):
        self.child.stdin.write(keys.encode())
        self.child.stdin.flush()

    def read_until(self, text, timeout, what):
        end = time.monotonic() + timeout
        while text not in self.data():
            left = end - time.monotonic()
            if left <= 0 or not select.select([self.child.stdout], [], [], left)[0]:
                self.fail('timed out waiting for ' + what)
            data = os.read(self.child.stdout.fileno(), 65536)
            if not data:
                self.fail(f'the output ended before {what}')
            if self.crlf:
                data = self.held + data
                self.held = b'\r' if data.endswith(b'\r') else b''
                data = data[:len(data) - len(self.held)].replace(b'\r\n', b'\n')
            self.chunks.append((time.time(), data))

    def fail(self, message):
        raise Failure(f'{message}\ncommand: {shlex.join(self.argv)}\n'
                      f'last bytes: {visible(self.data())}')


def piped_run(program):
    """The whole run with input and output on pipes: every redraw and bell of the program's own
    writes, and when it arrived, where a console shows only what it has time to draw."""
    piped = Piped(program)
    try:
        piped.read_until(TITLE_BYTES, 10, 'the title')
        send_early_in_second(piped, ' ')
        piped.read_until(CLOSING_BYTES, 30, 'the closing prompt')
        check(piped.data().startswith(TITLE_BYTES) and piped.data().endswith(CLOSING_BYTES),
              piped, 'the output is not the title, the alarms and the closing prompt')
        check(CLEAR not in piped.data(), piped, 'a clear went into the pipe')
        check_alarms(piped, program, whole_lines=False)
        # A pipe is no console: under Wine the closing wait on one ends at once (0.05 s after
        # the prompt, measured), so this key may come after the program has gone.
        try:
            piped.send('x')
        except BrokenPipeError:
            pass
        rc = piped.child.wait(10)
        check(rc == 0, piped, f'exit status {rc}, expected 0')
    finally:
        if piped.child.poll() is None:
            piped.child.kill()
            piped.child.wait()


SCENARIOS = {f.__name__: f for f in [full_run, piped_run]}

if __name__ == '__main__':
    main(SCENARIOS, __doc__)
