#!/usr/bin/python3
"""Signals and the terminal: Ctrl-C, SIGTERM, SIGHUP and every other signal that ends a
process, at the title, in the alarm phase and at the closing prompt, from the very start on;
ignored signals; Ctrl-Z and fg. Whichever way the program ends, the terminal's modes are as
found, the exit status is honest and the shell's next output starts a line of its own.

usage: signals.py [--emulator COMMAND] PROGRAM SCENARIO

The program runs under dash, which repairs nothing of the terminal after it.
"""

import os
import shlex
import signal
import time

from alarms_testing.checks import (RATE, check, main, program_time, rendered, side_by_side,
                                   wait_for_first_redraws, wait_for_second)
from alarms_testing.screen import (CLEAR, CLOSING, CLOSING_TEXT, HEAD_START, HEADER_BYTES, TITLE,
                                   TITLE_TEXT, status_bytes)
from alarms_testing.terminal import Terminal, visible

# Runs the program under dash, which repairs nothing of the terminal after it, then prints a
# marker where a shell would put its prompt; dash notes first a signal that ended the program
# ("Terminated"), except Ctrl-C.
ENDED_WRAPPER = 'ulimit -c 0; stty -g > before; "$@"; echo $? > rc; stty -g > after; printf MARK'
# The trap keeps dash alive through a Ctrl-C meant for the program, which itself starts with the
# default action: a trap with a command is not inherited.
SIGNAL_WRAPPER = 'trap : INT; ' + ENDED_WRAPPER


def program_bytes(data, signum):
    """What the program wrote, without dash's note of the signal, an emulator's note before it
    and the MARK after them."""
    note = data.rfind(signal.strsignal(signum).encode())
    end = note if note >= 0 else len(data) - len(b'MARK')
    emulator = data.rfind(b'qemu: ', 0, end)
    return data[:emulator if emulator >= 0 else end]


def check_fresh_line(term, what, signum, rows):
    """The program's last screen stands whole, `rows` on top, and the shell's next output starts
    on the line below it, at its start: dash's note of the signal (none after Ctrl-C, and an
    emulator may add one of its own), then MARK. Without `rows`, the screen is what the
    program's bytes drew before dash's note."""
    data = term.data()
    check(data.endswith(b'MARK'), term, f'{what}: no MARK after the program')
    if rows is None:
        drawn, (row, column) = rendered(program_bytes(data, signum))
        check(column == 0 and not any(drawn[row:]), term,
              f'{what}: the program left the cursor at {(row, column)}, not at the start of an '
              f'empty line')
        rows = drawn[:row]
    lines = term.lines()
    check(lines[:len(rows)] == rows, term,
          f'{what}: the shell wrote over the last screen, expected {rows!r} on top')
    after = lines[len(rows):]
    shell = after[:max([n + 1 for n, line in enumerate(after) if line], default=0)]
    check(shell and all(shell) and shell[-1] == 'MARK' and not shell[0].startswith(' '), term,
          f'{what}: the shell\'s output does not start on the line below the last screen')


def check_cut_redraw(term, program, what, signum):
    """What the program wrote after its last clear, up to the fresh line the signal added, is
    one status line, whole or cut short between its prints: the signal does not wait for the
    redraw it lands in. Without the lock the threads' prints mix anyway, so nothing is
    expected of them."""
    last = program_bytes(term.data(), signum)
    last = last[last.rindex(CLEAR) + len(CLEAR):]
    # The terminal writes the fresh line, CR LF, as CR CR LF.
    check(last.endswith(b'\r\r\n'), term, f'{what}: no fresh line after the last redraw')
    if not (program.display_lock or program.sequential):
        return
    body = last[:-3].replace(b'\a', b'')
    match = HEADER_BYTES.match(body)
    whole = (status_bytes(int(match.group(1)), int(match.group(2))).replace(b'\n', b'\r\n')
             if match else b'')
    check(whole.startswith(body), term,
          f'{what}: the last redraw is not a status line, whole or cut: {visible(last)}')


def signal_run(program, name, where, by_key=False, wrapper=SIGNAL_WRAPPER, during=None):
    """One run that signal `name` ends `where` (at the title, in the alarm phase or at the
    closing prompt), sent as Ctrl-C if by_key; during(term), if given, once the alarms run."""
    what = f'{name} {where}'
    signum = getattr(signal, name)
    # On the fast clock the alarm phase lasts under a second: there the clock stands at its
    # start until the signal, so that however late the test gets to send it, it comes while
    # the alarms run, and away from the turn of a second, where the redraws of the new one
    # are made.
    held = where == 'in the alarm phase' and RATE > 1
    term = Terminal(program.argv, shell=['/bin/dash', '-c', wrapper, 'dash', *program.argv],
                    held=held)
    try:
        term.wait_for_text(TITLE_TEXT, 10, 'the title screen')
        rows = TITLE
        if where != 'at the title':
            term.send(' ')
            wait_for_second(term, 0)
            if during:
                during(term)
        if held:
            wait_for_first_redraws(term, program)
        elif where == 'in the alarm phase':
            term.pump(0.3)
            phase = program_time(time.time()) % 1.0
            if not 0.2 <= phase < 0.9:
                time.sleep((0.2 - phase) % 1.0 / RATE)
        elif where == 'at the closing prompt':
            term.wait_for_text(CLOSING_TEXT, 30, f'{what}: the closing prompt')
            term.pump(0.3)
            rows = CLOSING + ['']
        if by_key:
            term.send('\x03')
        else:
            term.kill(signum)
        rc, before, after = term.finish(5)
        check(rc == str(128 + signum), term, f'{what}: exit status {rc}, expected {128 + signum}')
        check(before == after, term, f'{what}: terminal modes changed:\n  before {before}\n'
                                     f'  after  {after}')
        if where == 'in the alarm phase':
            check_cut_redraw(term, program, what, signum)
            rows = None
        check_fresh_line(term, what, signum, rows)
    finally:
        term.close()
    return f'{what}: terminal restored, status {rc}, the shell on a fresh line'


# Each of Ctrl-C, SIGTERM and SIGHUP in the alarm phase, where the programs differ, and one at
# the title. The closing prompt comes only after the whole alarm phase: ignored_at_start,
# which waits it out anyway, ends there by a signal.
SIGNAL_RUNS = [('SIGTERM', 'at the title'), ('SIGINT', 'in the alarm phase'),
               ('SIGTERM', 'in the alarm phase'), ('SIGHUP', 'in the alarm phase')]


def signals(program):
    """Ctrl-C, SIGTERM and SIGHUP at the title and in the alarm phase: the terminal is restored,
    the status honest, and the shell's next output starts a line of its own under the program's
    last screen."""
    for name, where in SIGNAL_RUNS:
        print(signal_run(program, name, where, by_key=name == 'SIGINT'))


ENDING_SIGNALS = ['SIGHUP', 'SIGINT', 'SIGQUIT', 'SIGILL', 'SIGTRAP', 'SIGABRT', 'SIGBUS',
                  'SIGFPE', 'SIGUSR1', 'SIGSEGV', 'SIGUSR2', 'SIGPIPE', 'SIGALRM', 'SIGTERM',
                  'SIGSTKFLT', 'SIGXCPU', 'SIGXFSZ', 'SIGVTALRM', 'SIGPROF', 'SIGIO', 'SIGPWR',
                  'SIGSYS', 'SIGRTMIN', 'SIGRTMAX']


def ending_signals(program):
    """Every signal that ends the process by default restores the modes, ends it and leaves the
    shell a fresh line."""
    names = ENDING_SIGNALS
    if program.emulated:
        # qemu-user keeps the host's first real-time signal for itself and never passes it to
        # the program, which so cannot see it.
        names = [name for name in names if name != 'SIGRTMIN']
    for first in range(0, len(names), 3):
        side_by_side([lambda name=name: signal_run(program, name, 'in the alarm phase')
                      for name in names[first:first + 3]])


def ignored_at_start(program):
    """Hangup and Ctrl-C ignored before the start stay ignored: the run goes on to the closing
    prompt, where SIGTERM, which was not ignored, ends it and leaves the shell a fresh line."""
    def deliver(term):
        wait_for_second(term, 1)
        term.send('\x03')
        term.kill(signal.SIGHUP)
        term.pump(0.5)
        check(not term.eof, term, 'the program ended on an ignored signal')

    print('ok:', signal_run(program, 'SIGTERM', 'at the closing prompt',
                            wrapper="trap '' HUP INT; " + ENDED_WRAPPER, during=deliver))


def suspend(program):
    """Ctrl-Z gives the shell a sane terminal; fg brings the program's key mode back. On the
    fast clock the clock stands at its start until fg, so that the alarms surely go on after
    it."""
    held = RATE > 1
    term = Terminal([program.path], shell=['/bin/bash', '--norc', '--noprofile', '-i'],
                    env={'PS1': '$ ', 'HISTFILE': '/dev/null'}, held=held)
    term.wait_for_text('$', 10, 'the shell prompt')
    term.send('stty -g > before\r')
    term.pump(0.3)
    term.send(shlex.join(program.argv) + '\r')
    term.wait_for_text(TITLE_TEXT, 10, 'the title screen')
    term.send(' ')
    if held:
        wait_for_first_redraws(term, program)
    else:
        wait_for_second(term, 1)
    term.send('\x1a')
    term.wait_for_text('Stopped', 5, 'the shell to report the stop')
    term.send('stty -g > stopped\r')
    term.pump(0.5)
    term.send('fg\r')
    resumed = len(term.data())
    if held:
        term.release_clock()
    term.wait_until(lambda: HEAD_START.encode() in term.data()[resumed:], 5, 'the alarms to go on')
    typed = len(term.data())
    term.send('q')
    term.wait_for_text(CLOSING_TEXT, 30, 'the closing prompt')
    term.wait_until(lambda: term.data().rstrip().endswith(b'$'), 5,
                    'the shell prompt after the program')
    check(b'q' not in term.data()[typed:], term, 'a key typed after fg was echoed')
    term.send('echo "rc=$?"; stty -g > after; exit\r')
    term.wait_until(lambda: term.eof, 5, 'the shell to end')
    before = term.read_file('before')
    check(term.read_file('stopped') == before, term, 'the stopped program left its key mode on')
    check(term.read_file('after') == before, term, 'the terminal was not restored at the end')
    check(b'rc=0' in term.data(), term, 'the program did not end with status 0')


def signals_at_start(program):
    """SIGTERM at the very start, from before the program's first print to its title screen:
    however early it comes, the status is honest and the terminal as found."""
    for delay in [0, 0.0003, 0.001, 0.002, 0.003, 0.005, 0.008, 0.012, 0.02, 0.04] * 2:
        term = Terminal(program.argv,
                        shell=['/bin/dash', '-c', ENDED_WRAPPER, 'dash', *program.argv])
        try:
            give_up = time.monotonic() + 5
            pid = None
            while pid is None and time.monotonic() < give_up:
                pid = child_running(term.child.pid, program.path)
            check(pid is not None, term, 'the program did not start')
            time.sleep(delay)
            os.kill(pid, signal.SIGTERM)
            rc, before, after = term.finish(5)
            what = f'SIGTERM {delay * 1000:g} ms after the start'
            check(rc == str(128 + signal.SIGTERM), term, f'{what}: exit status {rc}')
            check(before == after, term, f'{what}: terminal modes changed:\n  before {before}\n'
                                         f'  after  {after}')
        finally:
            term.close()


def child_running(parent, path):
    """The pid of the child of `parent` that runs `path` (or an emulator running it), or None;
    not a child that is still dash, before it runs a command."""
    try:
        with open(f'/proc/{parent}/task/{parent}/children') as f:
            pids = f.read().split()
        for pid in pids:
            with open(f'/proc/{pid}/cmdline', 'rb') as f:
                args = f.read().split(b'\0')
            if args[0] != b'/bin/dash' and path.encode() in args:
                return int(pid)
    except OSError:  # it has just ended
        pass
    return None



SCENARIOS = {f.__name__: f for f in [signals, signals_at_start, suspend, ending_signals,
                                     ignored_at_start]}

if __name__ == '__main__':
    # Python ignores SIGXFSZ, and the programs would inherit that: they keep ignored signals.
    signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
    main(SCENARIOS, __doc__)
