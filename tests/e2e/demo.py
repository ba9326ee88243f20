#!/usr/bin/python3
"""End-to-end checks of the side-by-side demo on a 140x40 pseudo-terminal.

usage: demo.py DEMO [SCENARIO...]

DEMO is tools/demo.sh, with the release build already made. Each scenario starts the demo, sees
every program's title screen in a pane of its own and leaves in its own way; whichever way, no
process the demo started may outlive it.
"""

import os
import signal
import sys
import time
import uuid

import pexpect
import pyte

from alarms_testing.programs import programs
from alarms_testing.screen import CLOSING_TEXT, HEAD_LABEL, TITLE_TEXT

COLS, ROWS = 140, 40
PROGRAMS = [entry['name'] for entry in programs()]


class Failure(AssertionError):
    pass


class Demo:
    def __init__(self, path):
        # Every process the demo starts inherits this mark, the tmux server and its panes too.
        token = uuid.uuid4().hex
        self.mark = f'ALARMS_DEMO_RUN={token}'.encode()
        env = dict(os.environ, TERM='xterm', LANG='C.UTF-8', ALARMS_DEMO_RUN=token)
        self.child = pexpect.spawn(path, [], dimensions=(ROWS, COLS), env=env)
        self.screen = pyte.Screen(COLS, ROWS)
        self.stream = pyte.ByteStream(self.screen)

    def pump(self, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            try:
                self.stream.feed(self.child.read_nonblocking(65536, timeout=0.05))
            except pexpect.TIMEOUT:
                pass
            except pexpect.EOF:
                return False
        return True

    def text(self):
        return '\n'.join(self.screen.display)

    def wait_until(self, predicate, timeout, what):
        end = time.monotonic() + timeout
        while not predicate():
            if time.monotonic() > end or not self.pump(0.1):
                self.fail(f'timed out waiting for {what}')

    def wait_for_count(self, text, count, timeout, what):
        self.wait_until(lambda: self.text().count(text) >= count, timeout, what)

    def end(self, timeout):
        """Waits for the demo to exit; returns its exit status (None if a signal ended it)."""
        self.wait_until(lambda: not self.pump(0.1), timeout, 'the demo to exit')
        self.child.close()
        return self.child.exitstatus

    def leftovers(self):
        """Processes that carry this run's mark: whatever the demo started and left behind."""
        found = []
        for pid in filter(str.isdigit, os.listdir('/proc')):
            try:
                with open(f'/proc/{pid}/environ', 'rb') as f:
                    if self.mark not in f.read().split(b'\0'):
                        continue
                with open(f'/proc/{pid}/cmdline', 'rb') as f:
                    command = f.read().replace(b'\0', b' ').decode(errors='replace')
                found.append(f'{pid}: {command.strip()}')
            except OSError:
                continue
        return found

    def check_nothing_left(self, timeout=5):
        end = time.monotonic() + timeout
        while self.leftovers() and time.monotonic() < end:
            time.sleep(0.1)
        left = self.leftovers()
        if left:
            self.fail('processes left behind:\n  ' + '\n  '.join(left))

    def clean_up(self):
        """After a failure: ends what this run left, so the next scenario starts clean."""
        self.child.close(force=True)
        for entry in self.leftovers():
            try:
                os.kill(int(entry.split(':')[0]), signal.SIGKILL)
            except OSError:
                pass

    def fail(self, message):
        screen = '\n'.join(f'  |{line.rstrip()}' for line in self.screen.display)
        raise Failure(f'{message}\nscreen:\n{screen}')


def start(demo):
    demo.wait_for_count(TITLE_TEXT, len(PROGRAMS), 60, f'{len(PROGRAMS)} title screens')
    demo.pump(0.3)
    names = [name for name in PROGRAMS if f'"{name}"' in demo.text()]
    if names != PROGRAMS:
        demo.fail(f'pane titles show {names}, expected {PROGRAMS}')
    if 'Ctrl-b d' not in demo.text():
        demo.fail('the screen does not say how to leave the demo')


def run_alarms(demo):
    demo.child.send(' ')
    demo.wait_for_count(HEAD_LABEL, len(PROGRAMS), 10, 'the alarms in every pane')


def full_run(demo):
    """One key starts every program, one more ends them and the demo."""
    start(demo)
    run_alarms(demo)
    demo.wait_for_count(CLOSING_TEXT, len(PROGRAMS), 40, 'the closing prompt in every pane')
    demo.child.send('x')
    status = demo.end(10)
    if status != 0:
        demo.fail(f'the demo exited with {status}, expected 0')
    demo.check_nothing_left()


def leave(keys):
    def scenario(demo):
        start(demo)
        run_alarms(demo)
        demo.child.send(keys)
        demo.end(10)
        demo.check_nothing_left()
    return scenario


def hang_up(demo):
    """Closing the terminal while the alarms run."""
    start(demo)
    run_alarms(demo)
    demo.child.close(force=True)
    demo.check_nothing_left()


SCENARIOS = {'full_run': full_run, 'detach': leave('\x02d'), 'interrupt': leave('\x03'),
             'hang_up': hang_up}


def main():
    if len(sys.argv) < 2 or any(name not in SCENARIOS for name in sys.argv[2:]):
        sys.exit(__doc__ + '\nscenarios: ' + ', '.join(SCENARIOS))
    failed = 0
    for name in sys.argv[2:] or SCENARIOS:
        started = time.monotonic()
        demo = Demo(os.path.abspath(sys.argv[1]))
        try:
            SCENARIOS[name](demo)
        except Failure as failure:
            print(f'FAIL {name}: {failure}')
            demo.clean_up()
            failed += 1
            continue
        print(f'ok {name} ({time.monotonic() - started:.1f} s)')
    sys.exit(1 if failed else 0)


if __name__ == '__main__':
    main()
