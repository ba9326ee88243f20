#!/usr/bin/python3
"""The Windows lab's batch file under Wine: it opens every program, each in a console of its
own.

usage: batch_lab.py BATCH [PROGRAM...]

Runs `wine cmd /c BATCH` in the batch file's folder, or, with PROGRAM given, in a new folder
that holds the batch file and the programs side by side, as the .zip has them. Checks that the
file has Windows line ends and that each program of cmake/programs.cmake is running once, from
that folder; then ends their input, which lets each run its alarms and end by itself, and waits
until Wine's server has gone, so that nothing stays behind. Only the processes of this run
count: Wine hands the environment on to the programs that cmd starts, and this run's carries
a mark of its own. Wine's environment (WINEPREFIX and the like) is taken as it is.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

from alarms_testing import folders
from alarms_testing.programs import programs

# Starting the programs in a warm prefix takes a second or two; a cold one, far longer.
START_TIMEOUT = 60
# The alarms take 15 s.
RUN_TIMEOUT = 40


def running_from(folder, names, mark):
    """{name: [pid]} of the Wine processes of this run (`mark` in their environment) running
    NAME.exe from `folder`."""
    # Wine shows a program's command line as Windows has it: Z: is the Unix root.
    where = 'Z:' + folder.replace('/', '\\') + '\\'
    found = {name: [] for name in names}
    for entry in os.listdir('/proc'):
        if not entry.isdigit():
            continue
        try:
            with open(f'/proc/{entry}/cmdline', 'rb') as f:
                argv = f.read().decode('utf-8', 'replace').split('\0')
            with open(f'/proc/{entry}/environ', 'rb') as f:
                if mark not in f.read().split(b'\0'):
                    continue
        except OSError:
            continue
        for name in names:
            if argv[0].lower() == (where + name + '.exe').lower():
                found[name].append(int(entry))
    return found


def fail(message):
    print(f'FAIL {message}')
    sys.exit(1)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    batch = os.path.abspath(sys.argv[1])
    names = [entry['name'] for entry in programs()]
    with open(batch, 'rb') as f:
        lines = f.read().split(b'\n')
    if lines[-1] or not all(line.endswith(b'\r') for line in lines[:-1]):
        fail(f'{batch}: not every line ends in CR LF')

    folder = os.path.dirname(batch)
    if len(sys.argv) > 2:
        folder = folders.make('alarms-lab-')
        for path in [batch] + sys.argv[2:]:
            shutil.copy(path, folder)
    started = time.monotonic()
    found = {}
    run = f'{os.getpid()}-{time.time_ns()}'
    mark = f'ALARMS_LAB_RUN={run}'.encode()
    # Without a display Wine gives the programs cmd's own input and output: input that stays
    # open holds each at its title, and output to a file lets cmd end before they do.
    errors = tempfile.TemporaryFile()
    cmd = subprocess.Popen(['wine', 'cmd', '/c', os.path.basename(batch)], cwd=folder,
                           env=dict(os.environ, ALARMS_LAB_RUN=run), stdin=subprocess.PIPE,
                           stdout=subprocess.DEVNULL, stderr=errors)
    try:
        rc = cmd.wait(timeout=60)
        if rc != 0:
            errors.seek(0)
            fail(f'wine cmd /c ended with status {rc}: {errors.read()[-2000:]!r}')
        while time.monotonic() - started < START_TIMEOUT:
            found = running_from(folder, names, mark)
            if all(found.values()):
                break
            time.sleep(0.2)
        counts = {name: len(pids) for name, pids in found.items()}
        print(f'after {time.monotonic() - started:.1f} s, running from {folder}: {counts}')
        if any(n != 1 for n in counts.values()):
            fail(f'expected each of {names} once')
    finally:
        # The end of their input is the key at the title and the one at the closing prompt:
        # each program runs its alarms and ends by itself.
        cmd.stdin.close()
        end = time.monotonic() + RUN_TIMEOUT
        while any(running_from(folder, names, mark).values()) and time.monotonic() < end:
            time.sleep(0.2)
        left = {name: pids for name, pids in running_from(folder, names, mark).items() if pids}
        try:
            subprocess.run(['wineserver', '-w'], timeout=30)
        except subprocess.TimeoutExpired:
            # Ends every process of the prefix, so that a stage's own wait for the server ends.
            subprocess.run(['wineserver', '-k'], timeout=30)
            fail("Wine's server still ran 30 s after the programs")
        if cmd.poll() is None:
            cmd.kill()
        if len(sys.argv) > 2:
            shutil.rmtree(folder, ignore_errors=True)
        if left:
            fail(f'still running {RUN_TIMEOUT} s after the end of their input: {left}')
    print(f'ok: the batch file started each of the {len(names)} programs once ({time.monotonic() - started:.1f} s)')


if __name__ == '__main__':
    main()
