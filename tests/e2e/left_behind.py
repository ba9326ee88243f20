#!/usr/bin/python3
"""Nothing left behind: an end-to-end run ended by a signal removes its folder and ends its
program; a folder left by a run that was killed outright is removed by the next run.

usage: left_behind.py [--emulator COMMAND] PROGRAM SCENARIO

Each case runs timing.py's full_run of PROGRAM as a test of its own, with a folder of
temporary files of its own (TMPDIR) and a mark in its environment that its processes inherit.
"""

import os
import shlex
import signal
import subprocess
import sys
import time

from alarms_testing import folders
from alarms_testing.checks import main
from alarms_testing.terminal import Failure

TIMING = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'timing.py')


class Run:
    """timing.py's full_run of the program as a test of its own, in a session of its own. A
    run to be ended takes real time, so that its alarms still run, for fifteen seconds, when
    the signal comes."""

    def __init__(self, program, tmp, name, real_time=True):
        self.mark = f'ALARMS_LEFT_BEHIND={os.getpid()}-{name}'
        emulator = ['--emulator', shlex.join(program.argv[:-1])] if program.emulated else []
        env = dict(os.environ, TMPDIR=tmp, ALARMS_LEFT_BEHIND=self.mark.split('=')[1])
        if real_time:
            env.pop('SHIFTED_CLOCK_RATE', None)
        self.child = subprocess.Popen(
            [sys.executable, TIMING, *emulator, program.path, 'full_run'], env=env,
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, start_new_session=True)

    def wait_for_program(self, path):
        """Until the run's program is running on its terminal."""
        end = time.monotonic() + 30
        while time.monotonic() < end and self.child.poll() is None:
            # Not the test itself, which names the program too.
            for pid in set(folders.marked(self.mark.encode())) - {self.child.pid}:
                try:
                    with open(f'/proc/{pid}/cmdline', 'rb') as f:
                        if path.encode() in f.read().split(b'\0'):
                            return
                except OSError:
                    continue
            time.sleep(0.05)
        raise Failure(f'the run\'s program did not start: {self.output()}')

    def end(self, signum):
        os.kill(self.child.pid, signum)
        return self.child.wait(30)

    def output(self):
        self.child.kill()
        return self.child.communicate()[0].decode(errors='replace')[-2000:]


def wait_until_gone(mark, what):
    """Until no process carries the mark; its programs end as soon as their terminal does."""
    end = time.monotonic() + 10
    while folders.marked(mark) and time.monotonic() < end:
        time.sleep(0.05)
    left = []
    for pid in folders.marked(mark):
        try:
            with open(f'/proc/{pid}/cmdline', 'rb') as f:
                left.append(f'{pid}: ' + f.read().replace(b'\0', b' ').decode(errors='replace'))
        except OSError:
            continue
    if left:
        raise Failure(f'{what}: processes left running:\n  ' + '\n  '.join(left))


def ended_by_signal(program):
    """SIGINT, SIGTERM and SIGHUP during the alarms: the run ends with 128 + the signal, its
    folder is gone and so is every process it started."""
    for name in ['SIGINT', 'SIGTERM', 'SIGHUP']:
        signum = getattr(signal, name)
        with folders.folder('alarms-left-') as tmp:
            run = Run(program, tmp, name)
            run.wait_for_program(program.path)
            rc = run.end(signum)
            left = [f for f in os.listdir(tmp) if f != folders.OWNER]
            if rc != 128 + signum or left:
                raise Failure(f'{name}: exit status {rc}, expected {128 + signum}; left {left}')
            wait_until_gone(run.mark.encode(), name)
            print(f'{name}: status {rc}, nothing left')


def killed(program):
    """SIGKILL leaves the run's folder, and its program running on a terminal nobody reads;
    the next run of the same kind removes the folder."""
    with folders.folder('alarms-left-') as tmp:
        run = Run(program, tmp, 'SIGKILL')
        run.wait_for_program(program.path)
        run.end(signal.SIGKILL)
        left = [f for f in os.listdir(tmp) if f != folders.OWNER]
        if not left:
            raise Failure('a run killed outright removed its folder: nothing to check here')
        # Its program, on a terminal that nobody reads, would run out its fifteen seconds.
        folders.end_marked(run.mark.encode())
        wait_until_gone(run.mark.encode(), 'SIGKILL')
        after = Run(program, tmp, 'next', real_time=False)
        rc = after.child.wait(60)
        if rc != 0:
            raise Failure(f'the next run failed ({rc}): {after.output()}')
        still = [f for f in left if os.path.exists(os.path.join(tmp, f))]
        if still:
            raise Failure(f'the next run left the killed run\'s {still}')
        print(f'SIGKILL left {left}; the next run removed it')


SCENARIOS = {f.__name__: f for f in [ended_by_signal, killed]}

if __name__ == '__main__':
    main(SCENARIOS, __doc__)
