#!/usr/bin/python3
"""Redirection: the program's input or output away from a terminal, or in a state a terminal
rarely leaves it in: input at end of file, output to a pipe, a pipe whose reader has gone, a
full non-blocking pipe, a terminal set non-blocking, output that cannot be written; and alarm
threads that cannot start, which the run reports as it reports a failed output.

usage: redirection.py [--wine | --emulator COMMAND] PROGRAM SCENARIO
"""

import fcntl
import os
import re
import signal
import subprocess
import sys
import time

from alarms_testing.checks import (RATE, check, check_alarms, drawing_fault, finish_cleanly,
                                   main, send_early_in_second)
from alarms_testing.screen import (BELL, CLEAR, CLOSING_BYTES, CLOSING_TEXT, SHOWN, STATUS,
                                   TITLE_BYTES, TITLE_TEXT, WAKE, status_bytes)
from alarms_testing.terminal import Failure, Terminal, visible


def run_redirected(program, stdout, popen=False):
    """Runs the program with its input at end of file and some command-line arguments; with
    popen, returns the running child."""
    argv = program.argv + ['--help', '-x', 'ä' * 300]
    options = dict(stdin=subprocess.DEVNULL, stdout=stdout, stderr=subprocess.PIPE,
                   env=dict(os.environ, TERM='dumb', COLUMNS='3'))
    if popen:
        return subprocess.Popen(argv, **options)
    return subprocess.run(argv, timeout=40, **options)


def input_at_end_of_file(program):
    """No terminal: end of file counts as the key, and the output holds the text alone."""
    result = run_redirected(program, subprocess.PIPE)
    if result.returncode != 0:
        raise Failure(f'exit status {result.returncode}: {result.stderr!r}')
    check_redirected(program, result.stdout)


def check_redirected(program, out):
    """The whole output of a run whose input is at end of file and whose output no terminal."""
    if not out.startswith(TITLE_BYTES) or not out.endswith(CLOSING_BYTES) or CLEAR in out:
        raise Failure(f'unexpected output: {visible(out, 600)}')
    # Nothing waits for a second's turn here; the exact seconds are checked in real time in the
    # full runs.
    alarms = out[len(TITLE_BYTES):len(out) - len(CLOSING_BYTES)].split(BELL.encode())
    if program.sequential:
        if alarms[-1] or len(alarms) != len(WAKE) + 1:
            raise Failure(f'not {len(WAKE)} alarms, each ending in a bell: {visible(out, 600)}')
        by_alarm = [[int(tj) for tj in SHOWN.findall(body)] for body in alarms[:len(WAKE)]]
        for idx, (body, times) in enumerate(zip(alarms, by_alarm)):
            if body != b''.join(status_bytes(idx, tj) for tj in times):
                raise Failure(f'alarm {idx} drew more than its status lines: {visible(body)}')
        fault = drawing_fault(by_alarm, True)
        if fault:
            raise Failure(fault)
    else:
        shown = [int(m[1]) for m in STATUS.finditer(out)]
        counts = [shown.count(idx) for idx in range(len(WAKE))]
        rung = out.count(BELL.encode())
        if rung != len(WAKE) or any(n < wake + 1 or (RATE == 1 and n != wake + 1)
                            for n, wake in zip(counts, WAKE)):
            raise Failure(f'unexpected output: {counts} status lines of each alarm, {rung} '
                          f'bells: {visible(out, 600)}')


def nonblocking_output(program):
    """An output that is non-blocking and full makes a print wait for room: none is lost."""
    read_end, write_end = os.pipe()
    fcntl.fcntl(write_end, fcntl.F_SETPIPE_SZ, 4096)
    filler = b'-' * 4000  # room for no more than one status line
    os.write(write_end, filler)
    os.set_blocking(write_end, False)
    with os.fdopen(read_end, 'rb') as reader:
        result = run_redirected(program, write_end, popen=True)
        os.close(write_end)
        time.sleep(0.5)  # meanwhile the program meets the full pipe
        out = reader.read()
    rc = result.wait(timeout=40)
    if rc != 0:
        raise Failure(f'exit status {rc}: {result.stderr.read()!r}')
    if not out.startswith(filler):
        raise Failure(f'the pipe lost its first bytes: {visible(out[:100])}')
    check_redirected(program, out[len(filler):])


def closed_output(program):
    """A reader that goes away ends the program as it ends any filter, by SIGPIPE; where the
    input is a terminal, the program first gives it back as found."""
    child = subprocess.Popen(program.argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE)
    child.stdout.close()
    rc = child.wait(timeout=40)
    if rc != -signal.SIGPIPE:
        raise Failure(f'exit status {rc} with the output closed, expected {-signal.SIGPIPE}')
    wrapper = 'stty -g > before; { "$@"; echo $? > rc; } | :; stty -g > after; printf MARK'
    term = Terminal(program.argv, shell=['/bin/dash', '-c', wrapper, 'dash', *program.argv])
    try:
        # The title may have gone into the pipe before its reader ended; the alarms' redraws
        # come after.
        term.pump(0.3)
        term.send(' ')
        rc, before, after = term.finish(10)
        check(rc == str(128 + signal.SIGPIPE), term, f'on a terminal: exit status {rc}')
        check(before == after, term, f'terminal modes changed:\n  before {before}\n'
                                     f'  after  {after}')
    finally:
        term.close()


def error_line(program, stdout, shell=None):
    """Runs the program with its input at end of file, `shell` setting limits first; returns
    its exit status, output and error output as text."""
    command = program.argv if shell is None else ['/bin/sh', '-c', shell, 'sh'] + program.argv
    result = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=stdout,
                            stderr=subprocess.PIPE, timeout=40)
    return result.returncode, result.stdout, result.stderr.decode('utf-8', 'replace')


def output_failure(program):
    """Every write fails (/dev/full; under Wine the Windows program's writes fail with
    ERROR_DISK_FULL): the run goes on to its end, then says so in one German line on the error
    output and ends with status 1."""
    with open('/dev/full', 'wb') as full:
        rc, _, err = error_line(program, full)
    name = os.path.basename(program.path)
    want = (f'{name}: Die Ausgabe konnte nicht geschrieben werden (kein Speicherplatz mehr auf '
            'dem Gerät).\n')
    if program.wine:  # the Windows error code, its line ending and no .exe in the name
        want = (f'{name[:-len(".exe")]}: Die Ausgabe konnte nicht geschrieben werden (kein Platz '
                'mehr frei).\r\n')
    if rc != 1 or err != want:
        raise Failure(f'exit status {rc}, expected 1; error output {err!r}, expected {want!r}')


def thread_start_failure(program):
    """Alarm threads that cannot start, for want of address space for their stacks (1 GB each,
    2.6 GB for the whole process): the started ones are waited for and ring, the closing prompt
    comes, one German line says how many failed and the status is 1."""
    limits = 'ulimit -s 1000000 && ulimit -v 2600000 && exec "$@"'
    rc, out, err = error_line(program, subprocess.PIPE, shell=limits)
    name = re.escape(os.path.basename(program.path))
    match = re.fullmatch(rf'{name}: (\d+) Threads? konnten? nicht gestartet werden\.\n', err)
    failed = int(match.group(1)) if match else 0
    rang = out.count(b'\a')
    print(f'{failed} threads failed to start; {rang} bells')
    if rc != 1 or not 0 < failed < 5 or rang != 5 - failed:
        raise Failure(f'exit status {rc}, {rang} bells, error output {err!r}')
    if not out.endswith(CLOSING_BYTES):
        raise Failure(f'the run did not reach its closing prompt: {visible(out, 600)}')


# Sets the terminal, which is the program's input and output, non-blocking, then runs it.
NONBLOCKING = 'import os, sys; os.set_blocking(0, False); os.execvp(sys.argv[1], sys.argv[1:])'


def nonblocking_input(program):
    """With its terminal non-blocking, the program still waits for both its keys and loses no
    output."""
    term = Terminal([sys.executable, '-c', NONBLOCKING] + program.argv)
    try:
        term.wait_for_text(TITLE_TEXT, 10, 'the title screen')
        term.pump(0.5)
        check(not term.eof, term, 'the program did not wait at the title')
        send_early_in_second(term, ' ')
        term.wait_for_text(CLOSING_TEXT, 30, 'the closing prompt')
        term.pump(0.5)
        check(not term.eof, term, 'the program did not wait at the closing prompt')
        check_alarms(term, program)
        term.send('x')
        finish_cleanly(term)
    finally:
        term.close()


SCENARIOS = {f.__name__: f for f in [input_at_end_of_file, nonblocking_output, closed_output,
                                     output_failure, nonblocking_input, thread_start_failure]}

if __name__ == '__main__':
    main(SCENARIOS, __doc__)
