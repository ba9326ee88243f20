#!/usr/bin/python3
"""End-to-end checks of keys, ending signals and the shell's prompt on a pseudo-terminal.

usage: keys_e2e.py [--wine | --emulator COMMAND] PROGRAM SCENARIO

The program runs under dash, which repairs nothing of the terminal after it. Each key case
presses one key at the title and, where the program still waits, one at the closing prompt;
afterwards the wrapper reads whatever input is left, without waiting, as the next reader would.
"""

import concurrent.futures
import os
import signal

from e2e import (CLOSING, ENDED_WRAPPER, check, expect_screen, finish_cleanly, run, signal_run,
                 start, wait_for_second)
from harness import Failure, Terminal, visible

# Notes the modes and the exit status, reads what input is left without waiting, then prints a
# marker where a shell would put its prompt.
KEYS_WRAPPER = ('stty -g > before; "$@"; echo $? > rc; stty -g > after; '
                'stty -icanon min 0 time 0; dd bs=4096 count=1 of=left 2>/dev/null; '
                'stty "$(cat before)"; printf PROMPT')
# Keys a terminal sends as an escape sequence: the Windows console gives them two codes, so one
# of them at the title also ends the closing wait.
ESCAPE_KEYS = {
    'Up': b'\x1b[A',
    'Left (application mode)': b'\x1bOD',
    'F1': b'\x1bOP',
    'F5': b'\x1b[15~',
    'Home': b'\x1b[H',
    'End': b'\x1b[F',
    'Delete': b'\x1b[3~',
    'PageUp': b'\x1b[5~',
    'Ctrl+Up': b'\x1b[1;5A',
}
ONE_CODE_KEYS = {
    'ä': 'ä'.encode(),
    '€ (3 bytes)': '€'.encode(),
    '😀 (4 bytes)': '😀'.encode(),
    'Enter': b'\r',
    'Tab': b'\t',
    'Backspace': b'\x7f',
    'Ctrl-D': b'\x04',
    'Escape': b'\x1b',
}
ALL_KEYS = {**ESCAPE_KEYS, **ONE_CODE_KEYS}

# (key at the title, key at the closing prompt or None): every key at the title, and every key
# at the closing prompt after a one-code key at the title.
KEY_RUNS = ([(name, None) for name in ESCAPE_KEYS] +
            [(list(ONE_CODE_KEYS)[n % len(ONE_CODE_KEYS)], name)
             for n, name in enumerate(ALL_KEYS)])
KEY_BATCHES = 9  # run as scenarios keys_1 to keys_9, the runs of each side by side

ENDING_SIGNALS = ['SIGHUP', 'SIGINT', 'SIGQUIT', 'SIGILL', 'SIGTRAP', 'SIGABRT', 'SIGBUS',
                  'SIGFPE', 'SIGUSR1', 'SIGSEGV', 'SIGUSR2', 'SIGPIPE', 'SIGALRM', 'SIGTERM',
                  'SIGSTKFLT', 'SIGXCPU', 'SIGXFSZ', 'SIGVTALRM', 'SIGPROF', 'SIGIO', 'SIGPWR',
                  'SIGSYS', 'SIGRTMIN', 'SIGRTMAX']


def start_under(program, wrapper):
    term = Terminal(program.argv, shell=['/bin/dash', '-c', wrapper, 'dash', *program.argv])
    term.wait_for_text('(mit bel. Taste weiter)', 10, 'the title screen')
    return term


def key_run(program, title_key, closing_key, wrapper=KEYS_WRAPPER, during=None):
    """One run: title_key at the title, then closing_key if the program still waits."""
    what = f'{title_key!r} at the title, {closing_key!r} at the closing prompt'
    term = start_under(program, wrapper)
    try:
        term.pump(0.2)
        term.send(ALL_KEYS[title_key])
        wait_for_second(term, 0)
        if during:
            during(term)
        term.wait_for_text('Beendigung mit bel. Taste', 30, f'{what}: the closing prompt')
        if closing_key is None:
            check(title_key in ESCAPE_KEYS, term, f'{what}: the run needs a closing key')
            term.wait_until(lambda: term.eof, 3,
                            f'{what}: the second code of the title key to end the closing wait')
        else:
            term.pump(0.5)
            check(not term.eof, term,
                  f'{what}: the program ended without a key at the closing prompt')
            term.send(ALL_KEYS[closing_key])
        rc, before, after = term.finish(3)
        check(rc == '0', term, f'{what}: exit status {rc}, expected 0')
        check(before == after, term, f'{what}: terminal modes changed:\n  before {before}\n'
                                     f'  after  {after}')
        with open(os.path.join(term.dir, 'left'), 'rb') as f:
            left = f.read()
        check(left == b'', term, f'{what}: left for the next reader: {visible(left)}')
        expect_screen(term, CLOSING + ['', 'PROMPT'], (3, 6),
                      f'{what}: the prompt after the end')
    finally:
        term.close()
    return what


def side_by_side(jobs):
    """Runs the jobs at the same time; raises the failures of all of them."""
    failures = []
    with concurrent.futures.ThreadPoolExecutor(len(jobs)) as pool:
        for future in [pool.submit(job) for job in jobs]:
            try:
                print('ok:', future.result())
            except Failure as failure:
                failures.append(str(failure))
    if failures:
        raise Failure('\n\n'.join(failures))


def key_batch(number):
    def scenario(program):
        runs = KEY_RUNS[number - 1::KEY_BATCHES]
        side_by_side([lambda run=run: key_run(program, *run) for run in runs])
    scenario.__name__ = f'keys_{number}'
    scenario.__doc__ = f'Batch {number} of the key runs.'
    return scenario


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


def umlaut_key(program):
    """ä, two bytes in UTF-8, is one key at the title: the closing prompt waits for one more."""
    term = start(program, env={'LC_ALL': 'C.UTF-8'})
    term.send('ä'.encode())
    wait_for_second(term, 0)
    term.wait_for_text('Beendigung mit bel. Taste', 30, 'the closing prompt')
    term.pump(0.5)
    check(not term.eof, term, 'the program ended without a key at the closing prompt')
    term.send('x')
    finish_cleanly(term, timeout=3)


SCENARIOS = {f.__name__: f for f in [key_batch(n) for n in range(1, KEY_BATCHES + 1)] +
             [ending_signals, ignored_at_start, umlaut_key]}


if __name__ == '__main__':
    # Python ignores SIGXFSZ, and the programs would inherit that: they keep ignored signals.
    signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
    run(SCENARIOS, __doc__)
